#pragma once

// tev::IChronometer: up to 128 successive time intervals measured with the monotonic counter
// (shareable kind). Readings are milliseconds; the average of no interval is a NaN.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"

#include <cstdint>

namespace tev {

class IChronometer : public IShared
{
public:
    // Copies the other's whole state, a running interval included. 0.
    virtual int32_t Assign(const IChronometer& other) = 0;
    virtual void Reset() = 0;
    // Nothing once 128 intervals are complete.
    virtual void Start() = 0;
    // Nothing unless an interval runs.
    virtual void Stop() = 0;
    virtual int32_t GetIntervalCount() const = 0;
    virtual int32_t IsRunning() const = 0;
    // The running interval so far; 0 when none runs.
    virtual double GetCurrentMs() = 0;
    // A completed interval; an index at or beyond the count is reported and answers 0.
    virtual double GetIntervalMs(int32_t index) = 0;
    virtual double GetTotalMs() = 0;
    virtual double GetAverageMs() = 0;
};

template <> struct ApiTraits<IChronometer> : ApiTraitsBase<IChronometer>
{
    static int32_t Create(ISdk& sdk, IChronometer*& out) { return sdk.CreateChronometer(out); }
    static void Assign(IChronometer& target, const IChronometer& source) { target.Assign(source); }
};

} // namespace tev
