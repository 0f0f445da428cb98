#pragma once

// The host's timer: the client implements ITimerService (the QML layer's manager over a Qt timer
// of the GUI thread) and ticks the engine's ITimerListener on every interval. That tick is the
// engine's main-loop step. Every call is made on the GUI thread.

#include <cstdint>

namespace tev {

class ITimerListener
{
public:
    virtual ~ITimerListener() = default;
    virtual void OnTimer() = 0;
};

class ITimerService
{
public:
    virtual ~ITimerService() = default;
    // 0 on success.
    virtual int32_t SetListener(ITimerListener* listener) = 0;
    virtual void RemoveListener() = 0;
    // 0 when the timer started ticking every intervalMs milliseconds.
    virtual int32_t Start(int32_t intervalMs) = 0;
    virtual int32_t Stop() = 0;
};

} // namespace tev
