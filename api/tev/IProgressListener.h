#pragma once

// tev::IProgressListener: what a client implements to follow an asynchronous operation. The
// engine calls it only on the main thread: one NotifyStart per run, progress no more often than
// GetNotifyProgressInterval asks (0 and 100 always pass), status changes, and exactly one
// NotifyComplete with the result code and a hint text.

#include "tev/String.h"

#include <cstdint>

namespace tev {

class IProgressListener
{
public:
    virtual ~IProgressListener() = default;
    virtual void NotifyStart(bool hasProgress) = 0;
    virtual int32_t GetProgressMultiple() { return 100; }
    // The shortest time between two progress notifications, in milliseconds.
    virtual int32_t GetNotifyProgressInterval() { return 200; }
    virtual void NotifyProgress(int32_t progress) {}
    virtual void NotifyStatusChanged(int32_t status) {}
    virtual void NotifyComplete(int32_t code, const String& hint) = 0;
};

} // namespace tev
