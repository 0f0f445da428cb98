#include "Engine/ApiImpl/PushNotificationsImpl.h"

#include "Engine/ApiImpl/PostToMain.h"
#include "Engine/ApiImpl/SafeProgressListener.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/UrlEncoding.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/Result.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tevImpl {

namespace {

constexpr int32_t kService = 17;
constexpr uint64_t kMaxReply = 1 << 20; // a reply larger than 1 MiB is refused (-15)
constexpr int kTopicWaitSeconds = 120;  // bounded wait of the blocking topic request

using TProgress = ProgressListenerTemplate<tev::Listener<tev::IProgressListener>>;

// --- Body writing: protobuf wire fields on a growable memory stream ---

bool Varint(zp::BinMem& out, uint64_t value)
{
    do {
        const zp::uint8 low = zp::uint8(value & 0x7F);
        value >>= 7;
        if (!out.Write(zp::uint8(value != 0 ? low | 0x80 : low)))
            return false;
    } while (value != 0);
    return true;
}

bool VarintField(zp::BinMem& out, uint32_t field, uint64_t value)
{
    return Varint(out, uint64_t(field) << 3) && Varint(out, value);
}

// Always written, even when empty.
bool BytesField(zp::BinMem& out, uint32_t field, const std::string& bytes)
{
    return Varint(out, (uint64_t(field) << 3) | 2) && Varint(out, bytes.size()) &&
           (bytes.empty() || out.Write(bytes.data(), bytes.size()) == bytes.size());
}

// Nothing when empty.
bool OptionalField(zp::BinMem& out, uint32_t field, const std::string& bytes)
{
    return bytes.empty() || BytesField(out, field, bytes);
}

std::string Utf8(const char16_t* text)
{
    zp::StringA a;
    a.Set(text ? text : u"");
    return a.GetPtr() ? a.GetPtr() : "";
}

std::string Utf8(const tev::IString& text)
{
    return Utf8(text.c_str());
}

size_t Length(const char16_t* text)
{
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

// --- Reply decoding ---

bool ReadVarint(const std::string& s, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= s.size())
            return false;
        const uint8_t b = uint8_t(s[at++]);
        value |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

struct TReply
{
    bool hasCode = false;
    int32_t code = -1;
    std::string message;
    std::vector<std::string> notifications;
};

// Fields of one message in [at, end); nested notifications for field 3. False: malformed.
bool DecodeMessage(const std::string& s, size_t at, size_t end, TReply& reply, bool nested,
                   std::string* nestedText)
{
    while (at < end) {
        if (!nested && s[at] == '\x04')
            return true; // end of the top-level group
        uint64_t key = 0;
        if (!ReadVarint(s, at, key))
            return false;
        const uint32_t field = uint32_t(key >> 3);
        switch (key & 7) {
        case 0: {
            uint64_t v = 0;
            if (!ReadVarint(s, at, v))
                return false;
            if (!nested && field == 1) {
                reply.hasCode = true;
                reply.code = int32_t(uint32_t(v));
            }
            break;
        }
        case 2: {
            uint64_t n = 0;
            if (!ReadVarint(s, at, n) || n > end - at)
                return false;
            if (nested && field == 1 && nestedText) {
                nestedText->assign(s, at, size_t(n));
            } else if (!nested && field == 2) {
                reply.message.assign(s, at, size_t(n));
            } else if (!nested && field == 3) {
                std::string text;
                if (!DecodeMessage(s, at, at + size_t(n), reply, true, &text))
                    return false;
                reply.notifications.push_back(text);
            }
            at += size_t(n);
            break;
        }
        case 1:
            at += 8;
            break;
        case 5:
            at += 4;
            break;
        default:
            return false;
        }
    }
    return at == end || !nested ? true : false;
}

} // namespace

// One asynchronous request: owned by the pool once accepted, destroyed after its completion.
class CPushNotificationService::TSession : public zp::HttpEngineObserver
{
public:
    TSession(const char* name, const tev::Listener<tev::IProgressListener>& listener,
             tev::IList<tev::String>* result)
        : m_name(name), m_progress(listener), m_result(result)
    {
        if (m_result)
            m_result->AddRef();
    }
    ~TSession() override
    {
        if (m_result)
            m_result->Release();
    }

    void HttpHeaderReceived(zp::HttpEngineHeader* header) override
    {
        m_haveHeader = true;
        m_status = header ? header->GetStatusCode() : 0;
    }
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override
    {
        if (m_body.size() + length > kMaxReply)
            return tev::KInvalidInput;
        m_body.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }
    // Every status reaches the completion, which turns it into the listener's code.
    zp::int32 MapHttpStatus(zp::int32) override { return 0; }
    zp::StringA GetRequestDescription(zp::StringA& out) override
    {
        out.Set(m_name.c_str());
        return out;
    }
    void HttpRequestCompleted(zp::int32 code, const char* /*text*/) override
    {
        TReply reply;
        int32_t result = code;
        if (m_haveHeader) {
            reply.code = m_status != 200 ? tev::KNetworkFailed : 0;
            if (!m_body.empty()) {
                reply.code = -1;
                size_t at = m_body[0] == '\x03' ? 1 : 0;
                if (!DecodeMessage(m_body, at, m_body.size(), reply, false, nullptr))
                    reply.code = tev::KInvalidInput;
            }
            if (code == 0)
                result = reply.code;
        }
        if (result != 0)
            ZP_LOG(zp::Log::Error, "<%s><%s> Session ( %s ) error %d ( %s )", "SDK",
                   "tevImpl::CPushNotificationService::CPrivateImpl::TSession::HttpRequestCompleted",
                   m_name.c_str(), result, reply.message.c_str());
        // A cancelled request stays silent: Cancel told the listener.
        if (result == tev::KCancel || !m_progress.GetHolder().IsLive())
            return;
        // The results go into the client's list on the main thread, right before the completion.
        tev::IList<tev::String>* list = m_result;
        if (list)
            list->AddRef();
        TProgress progress = m_progress;
        std::vector<std::string> notifications =
            result == 0 ? std::move(reply.notifications) : std::vector<std::string>();
        const void* owner = progress.GetListener();
        PostToMainThread(TEV_HERE, 0, zp::procedure<void>([list, progress, notifications, result]() mutable {
                             if (list) {
                                 for (const std::string& text : notifications) {
                                     zp::StringW wide;
                                     wide.Set(text.c_str());
                                     list->Append(tev::String(wide.GetPtr()));
                                 }
                                 list->Release();
                             }
                             progress.NotifyComplete(result, tev::String());
                         }),
                         owner);
    }

private:
    std::string m_name;
    TProgress m_progress;
    tev::IList<tev::String>* m_result;
    bool m_haveHeader = false;
    zp::int32 m_status = 0;
    std::string m_body;
};

namespace {

// The blocking topic request's observer: its own done flag, so a pool code of -1 is a result.
class TNotifier : public zp::HttpEngineObserver
{
public:
    explicit TNotifier(const char* topic) : m_name(std::string("Topic: ") + topic) {}
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = header ? header->GetStatusCode() : 0;
    }
    zp::int32 HttpDataReceived(const zp::uint8*, zp::uint32) override { return tev::KIo; }
    zp::int32 MapHttpStatus(zp::int32) override { return 0; }
    zp::StringA GetRequestDescription(zp::StringA& out) override
    {
        out.Set(m_name.c_str());
        return out;
    }
    void HttpRequestCompleted(zp::int32 code, const char*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = m_status == 200 ? code : tev::KInternalAbort;
        m_done = true;
        m_cv.notify_all(); // under the lock: the waiter may destroy this at once
    }
    // False when the bound passed first.
    bool Wait(int32_t& result)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(kTopicWaitSeconds), [this] { return m_done; }))
            return false;
        result = m_result;
        return true;
    }

private:
    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    zp::int32 m_status = 200;
    int32_t m_result = -1;
};

} // namespace

// --- The service ---

CPushNotificationService::CPushNotificationService(const TPushEnvironment& environment)
    : m_environment(environment)
{
    if (zp::HTTPConnectionPool* pool = Pool())
        for (zp::uint32 kind : {KRegister, KSchedule, KQuery, KMail, KTopic})
            pool->RegisterGroup(kind);
    m_statistics = zp::make_shared<TOffboardDataTransferStatistics>(kService);
}

CPushNotificationService::~CPushNotificationService()
{
    // Every kind this service sends, waited for, before the hook they count into goes.
    if (zp::HTTPConnectionPool* pool = Pool())
        for (zp::uint32 kind : {KRegister, KSchedule, KQuery, KMail, KTopic})
            pool->CancelRequests(kind, false, nullptr, true, true);
    m_statistics.reset();
}

zp::HTTPConnectionPool* CPushNotificationService::Pool() const
{
    return m_environment.pool ? m_environment.pool : zp::Platform::GetHttpPool();
}

bool CPushNotificationService::IsValidAddress(const char16_t* address)
{
    const size_t n = Length(address);
    if (n > 254)
        return false;
    size_t at = n;
    for (size_t i = 0; i < n; ++i) {
        if (address[i] == u'@') {
            if (at != n)
                return false; // a second at sign
            at = i;
        }
    }
    if (at == n)
        return false;
    for (size_t i = at + 2; i < n; ++i)
        if (address[i] == u'.')
            return i + 1 < n;
    return false;
}

bool CPushNotificationService::BuildRegisterBody(zp::BinMem& out, const tev::IString& token,
                                                 const tev::IString& extra)
{
    const int16_t offset = int16_t(zp::Time::GetLocalOffsetMinutes());
    const uint16_t zigzag = uint16_t((uint16_t(offset) << 1) ^ uint16_t(offset >> 15));
    const std::string language = m_environment.language ? m_environment.language().GetPtr() : "";
    const std::string application =
        m_environment.applicationName ? m_environment.applicationName().GetPtr() : "";
    return out.Write(zp::uint8(0x03)) && BytesField(out, 1, Utf8(token)) &&
           VarintField(out, 2, uint32_t(zp::System::GetOSKind())) &&
           OptionalField(out, 3, language) && VarintField(out, 4, zigzag) &&
           VarintField(out, 5, 0) && BytesField(out, 6, application) &&
           BytesField(out, 7, Utf8(extra)) && out.Write(zp::uint8(0x04));
}

bool CPushNotificationService::BuildScheduleBody(zp::BinMem& out, const tev::IString& text,
                                                 int64_t startMs, int64_t endMs)
{
    return out.Write(zp::uint8(0x03)) && OptionalField(out, 1, Utf8(m_token)) &&
           BytesField(out, 2, Utf8(text)) && VarintField(out, 3, uint32_t(startMs / 1000)) &&
           VarintField(out, 4, uint32_t(endMs / 1000)) && out.Write(zp::uint8(0x04));
}

bool CPushNotificationService::BuildQueryBody(zp::BinMem& out)
{
    return out.Write(zp::uint8(0x03)) && OptionalField(out, 1, Utf8(m_token)) &&
           out.Write(zp::uint8(0x04));
}

bool CPushNotificationService::BuildMailBody(zp::BinMem& out, const tev::IString& subject,
                                             const tev::IString& text,
                                             const tev::IList<tev::String>* recipients)
{
    if (!out.Write(zp::uint8(0x03)) || !BytesField(out, 1, Utf8(subject)) ||
        !BytesField(out, 2, Utf8(text)))
        return false;
    const int32_t count = recipients ? recipients->Size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tev::String* address = recipients->At(i);
        zp::BinMem nested;
        if (!BytesField(nested, 1, Utf8(address ? address->c_str() : u"")))
            return false;
        const std::string bytes(reinterpret_cast<const char*>(nested.GetData()),
                                size_t(nested.GetSize()));
        if (!BytesField(out, 3, bytes))
            return false;
    }
    return out.Write(zp::uint8(0x04));
}

int32_t CPushNotificationService::Send(zp::uint32 kind, const char* path,
                                       const zp::shared_ptr<zp::BinMem>& body,
                                       const tev::Listener<tev::IProgressListener>& listener,
                                       tev::IList<tev::String>* result)
{
    static const char* const kNames[] = {"Set notification token", "Schedule notification",
                                         "Query notifications", "Send mail notification"};
    COnlineServicesController* controller =
        m_environment.controller ? m_environment.controller() : nullptr;
    if (!controller || !controller->GetRegistry().CheckService(kService, nullptr))
        return tev::KNoConnection;
    const TUrlPtr base = controller->GetRegistry().GetServiceURL(kService, true);
    if (!base || base->GetLength() == 0)
        return tev::KNoConnection;
    if (!body)
        return tev::KNoMemory;
    zp::StringA url(base->GetPtr());
    url += path;
    auto* session = new TSession(kNames[(kind & 0xFF) - 1], listener, result);
    if (!session)
        return tev::KNoMemory;
    zp::HTTPConnectionPool* pool = Pool();
    body->SeekStart();
    if (!pool || !pool->DoRequest(url, zp::shared_ptr<zp::Stream>(body), zp::HttpObserverRef(session),
                                  kind, listener.Address(), true, m_statistics.get(), 0, 0, false)) {
        delete session;
        return -1;
    }
    TProgress(listener).NotifyStart(false);
    return tev::KNoError;
}

int32_t CPushNotificationService::AsyncSetPushNotificationToken(
    const tev::IString& token, const tev::IString& extra,
    const tev::Listener<tev::IProgressListener>& listener)
{
    if (Length(token.c_str()) == 0)
        return tev::KInvalidInput;
    m_token.Set(token);
    // The platform keeps its own UTF-8 copy for the services that send it along.
    zp::System::SetPushToken(m_token.c_str());
    // The token itself is never logged.
    ZP_LOG(zp::Log::Error, "<%s><%s> Push notification token set", "SDK",
           "tevImpl::CPushNotificationService::AsyncSetPushNotificationToken");
    auto body = zp::make_shared<zp::BinMem>();
    if (body && !BuildRegisterBody(*body, token, extra))
        return tev::KNoMemory;
    return Send(KRegister, "/notifications/register", body, listener, nullptr);
}

int32_t CPushNotificationService::AsyncScheduleNotification(
    const tev::IString& text, const tev::ITime& start, const tev::ITime& end,
    const tev::Listener<tev::IProgressListener>& listener)
{
    const int64_t startMs = start.GetUnixMilliseconds();
    const int64_t endMs = end.GetUnixMilliseconds();
    if (Length(text.c_str()) == 0 || startMs == 0 || endMs == 0 || startMs >= endMs)
        return tev::KInvalidInput;
    auto body = zp::make_shared<zp::BinMem>();
    if (body && !BuildScheduleBody(*body, text, startMs, endMs))
        return tev::KNoMemory;
    return Send(KSchedule, "/notifications/push", body, listener, nullptr);
}

int32_t CPushNotificationService::AsyncQueryNotifications(
    tev::IList<tev::String>* result, const tev::Listener<tev::IProgressListener>& listener)
{
    auto body = zp::make_shared<zp::BinMem>();
    if (body && !BuildQueryBody(*body))
        return tev::KNoMemory;
    return Send(KQuery, "/notifications/pop", body, listener, result);
}

int32_t CPushNotificationService::AsyncSendMailNotification(
    const tev::IString& subject, const tev::IString& text,
    const tev::IList<tev::String>* recipients, const tev::Listener<tev::IProgressListener>& listener)
{
    if (Length(subject.c_str()) > 78 || Length(text.c_str()) > 8192)
        return tev::KInvalidInput;
    const int32_t count = recipients ? recipients->Size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tev::String* address = recipients->At(i);
        if (!address || !IsValidAddress(address->c_str()))
            return tev::KInvalidInput;
    }
    auto body = zp::make_shared<zp::BinMem>();
    if (body && !BuildMailBody(*body, subject, text, recipients))
        return tev::KNoMemory;
    return Send(KMail, "/notifications/mail", body, listener, nullptr);
}

void CPushNotificationService::Cancel(const tev::Listener<tev::IProgressListener>& listener)
{
    if (zp::HTTPConnectionPool* pool = Pool())
        pool->CancelRequests(0, true, listener.Address(), false, true);
    TProgress(listener).NotifyComplete(tev::KCancel, tev::String());
}

int32_t CPushNotificationService::Subscribe(const tev::IString&,
                                            const tev::Listener<tev::IProgressListener>&)
{
    return tev::KNotSupported;
}

int32_t CPushNotificationService::Unsubscribe(const tev::IString&)
{
    return tev::KNotSupported;
}

int32_t CPushNotificationService::GetTopics(tev::IList<tev::String>*,
                                            const tev::Listener<tev::IProgressListener>&)
{
    return tev::KNotSupported;
}

int32_t CPushNotificationService::ClearTopics()
{
    return tev::KNotSupported;
}

int32_t CPushNotificationService::SendTopicNotification(const char* topic, const char* message,
                                                        bool flag)
{
    if (!flag)
        return tev::KNotSupported;
    COnlineServicesController* controller =
        m_environment.controller ? m_environment.controller() : nullptr;
    if (!controller || !controller->GetRegistry().CheckService(kService, nullptr))
        return tev::KNoConnection;
    const TUrlPtr base = controller->GetRegistry().GetServiceURL(kService, true);
    if (!base || base->GetLength() == 0)
        return tev::KNoConnection;
    const zp::StringA client = m_environment.clientId ? m_environment.clientId() : zp::StringA("");
    zp::StringA url(base->GetPtr());
    url += "/notifications/topic?client=";
    if (!zp::AppendPercentEncoded(url, client.GetPtr() ? client.GetPtr() : "", 0))
        return tev::KNoMemory;
    url += "&topic=";
    if (!zp::AppendPercentEncoded(url, topic ? topic : "", 0))
        return tev::KNoMemory;
    url += "&message=";
    if (!zp::AppendPercentEncoded(url, message ? message : "", 0))
        return tev::KNoMemory;
    TNotifier notifier(topic ? topic : "");
    zp::HTTPConnectionPool* pool = Pool();
    if (!pool || !pool->DoRequest(url, zp::HttpObserverRef(&notifier), KTopic, &notifier, false,
                                  m_statistics.get(), 1, 0, false))
        return tev::KInternalAbort;
    int32_t result = -1;
    if (!notifier.Wait(result)) {
        // Past the bound: end the request before its observer goes.
        pool->CancelRequests(KTopic, false, &notifier, false, true);
        notifier.Wait(result);
        return tev::KInternalAbort;
    }
    return result;
}

} // namespace tevImpl
