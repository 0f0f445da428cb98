#pragma once

// CPushNotificationService: the push notification service over the notification service (type
// 17) of the online services controller. Request bodies and replies are protobuf messages framed
// as a group (0x03 ... 0x04); replies carry a code (field 1), a message (2) and, for the query,
// notifications (3, each a nested message with the text in field 1).
//
// Every request kind it sends (register, schedule, query, mail, topic) is cancelled and waited
// for before its statistics object goes. Query results are decoded into the session's own list
// and appended to the client's list on the main thread, right before NotifyComplete. Push tokens
// and mail addresses are never logged.
//
// Threads: the public operations on the main thread; the sessions' callbacks on the pool's
// engine threads; SendTopicNotification blocks its caller (any thread but a pool engine's).

#include "tev/IPushNotificationService.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_shared_ptr.h"

#include <functional>

namespace tevImpl {

class COnlineServicesController;

// What a request needs from its surroundings; the SDK fills it, tests substitute.
struct TPushEnvironment
{
    // The controller that says whether type 17 is usable and gives its URL (null: none).
    std::function<COnlineServicesController*()> controller;
    std::function<zp::StringA()> language;        // current UI language code text
    std::function<zp::StringA()> applicationName; // narrow
    std::function<zp::StringA()> clientId;        // the topic request's client identifier
    zp::HTTPConnectionPool* pool = nullptr;       // null: the platform's
};

class CPushNotificationService : public tev::IPushNotificationService,
                                 public tev::ITopicNotificationService,
                                 public zp::zpAlloc
{
public:
    static constexpr zp::uint32 KRegister = 0x11000001;
    static constexpr zp::uint32 KSchedule = 0x11000002;
    static constexpr zp::uint32 KQuery = 0x11000003;
    static constexpr zp::uint32 KMail = 0x11000004;
    static constexpr zp::uint32 KTopic = 0x11000005;

    explicit CPushNotificationService(const TPushEnvironment& environment);
    ~CPushNotificationService() override;

    // --- tev::IPushNotificationService ---
    int32_t AsyncSetPushNotificationToken(const tev::IString& token, const tev::IString& extra,
                                          const tev::Listener<tev::IProgressListener>& listener) override;
    int32_t AsyncScheduleNotification(const tev::IString& text, const tev::ITime& start,
                                      const tev::ITime& end,
                                      const tev::Listener<tev::IProgressListener>& listener) override;
    int32_t AsyncQueryNotifications(tev::IList<tev::String>* result,
                                    const tev::Listener<tev::IProgressListener>& listener) override;
    int32_t AsyncSendMailNotification(const tev::IString& subject, const tev::IString& text,
                                      const tev::IList<tev::String>* recipients,
                                      const tev::Listener<tev::IProgressListener>& listener) override;
    void Cancel(const tev::Listener<tev::IProgressListener>& listener) override;
    const tev::IString& GetPushNotificationToken() override { return m_token; }
    tev::ITransferStatistics* GetTransferStatistics() override { return m_statistics.get(); }

    // --- tev::ITopicNotificationService: not supported ---
    int32_t Subscribe(const tev::IString&, const tev::Listener<tev::IProgressListener>&) override;
    int32_t Unsubscribe(const tev::IString&) override;
    int32_t GetTopics(tev::IList<tev::String>*, const tev::Listener<tev::IProgressListener>&) override;
    int32_t ClearTopics() override;

    // The blocking topic request: -4 without flag, -24 without the service, -21 when refused or
    // answered with a status other than 200, -6 for a reply body, else the pool's code.
    int32_t SendTopicNotification(const char* topic, const char* message, bool flag);

    // The address check of the mail recipients.
    static bool IsValidAddress(const char16_t* address);

    // The request bodies (for tests).
    bool BuildRegisterBody(zp::BinMem& out, const tev::IString& token, const tev::IString& extra);
    bool BuildScheduleBody(zp::BinMem& out, const tev::IString& text, int64_t startMs, int64_t endMs);
    bool BuildQueryBody(zp::BinMem& out);
    static bool BuildMailBody(zp::BinMem& out, const tev::IString& subject, const tev::IString& text,
                              const tev::IList<tev::String>* recipients);

private:
    class TSession;
    int32_t Send(zp::uint32 kind, const char* path, const zp::shared_ptr<zp::BinMem>& body,
                 const tev::Listener<tev::IProgressListener>& listener,
                 tev::IList<tev::String>* result);
    zp::HTTPConnectionPool* Pool() const;

    TPushEnvironment m_environment;
    CString m_token;
    zp::shared_ptr<TOffboardDataTransferStatistics> m_statistics;
};

} // namespace tevImpl
