#pragma once

// tev::IPushNotificationService: the device's link to the notification service of the online
// services list (type 17): register the push token, schedule a notification for a time window,
// fetch the pending ones, have the service send a mail. Each asynchronous operation answers at
// once (0: the listener later hears NotifyStart and NotifyComplete on the main thread; otherwise
// the listener is released unheard). tev::ITopicNotificationService is not supported: every
// operation answers -4.
//
// Threads: main thread.

#include "tev/IList.h"
#include "tev/IProgressListener.h"
#include "tev/IString.h"
#include "tev/ITime.h"
#include "tev/ITransferStatistics.h"
#include "tev/Listener.h"
#include "tev/String.h"

namespace tev {

class IPushNotificationService : public ISdkOwner
{
public:
    ~IPushNotificationService() override = default;
    // -15 for an empty token; the token is kept even when it cannot be sent.
    virtual int32_t AsyncSetPushNotificationToken(const IString& token, const IString& extra,
                                                  const Listener<IProgressListener>& listener) = 0;
    // -15 unless text is set and 0 < start < end (milliseconds).
    virtual int32_t AsyncScheduleNotification(const IString& text, const ITime& start,
                                              const ITime& end,
                                              const Listener<IProgressListener>& listener) = 0;
    // The notifications are appended to result (nothing is removed first).
    virtual int32_t AsyncQueryNotifications(IList<String>* result,
                                            const Listener<IProgressListener>& listener) = 0;
    // -15 for a subject over 78 or a text over 8192 characters, or a bad recipient address.
    virtual int32_t AsyncSendMailNotification(const IString& subject, const IString& text,
                                              const IList<String>* recipients,
                                              const Listener<IProgressListener>& listener) = 0;
    // Cancels the listener's requests; it hears -3 once, whether or not one was running.
    virtual void Cancel(const Listener<IProgressListener>& listener) = 0;
    virtual const IString& GetPushNotificationToken() = 0;
    virtual ITransferStatistics* GetTransferStatistics() = 0;
};

class ITopicNotificationService : public ISdkOwner
{
public:
    ~ITopicNotificationService() override = default;
    virtual int32_t Subscribe(const IString& topic, const Listener<IProgressListener>& listener) = 0;
    virtual int32_t Unsubscribe(const IString& topic) = 0;
    virtual int32_t GetTopics(IList<String>* result, const Listener<IProgressListener>& listener) = 0;
    virtual int32_t ClearTopics() = 0;
};

} // namespace tev
