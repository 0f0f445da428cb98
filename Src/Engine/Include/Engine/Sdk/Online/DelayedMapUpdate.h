#pragma once

// Delayed map update: how long to hold back the notification that a newer road map exists, so
// that installations are not all told at the same moment. The decision is kept in the delay
// record "Data/Maps/_delay.upd" (seconds since 1970, CR LF, map version) so that later lists and
// restarts keep the same moment; "Data/Maps/_preset_delay.upd" (first line: signed seconds) may
// preset it.
//
// Threads: the map service processing of the online services controller, on the main thread.

#include "Platform/Strings/StringW.h"

#include <atomic>
#include <cstdint>

namespace tevImpl {

class CDelayedMapUpdateLogic
{
public:
    // What the decision reads from the world; tests replace it.
    struct TEnvironment
    {
        int64_t m_Now = 0;           // core time (100 ns ticks since 1601, UTC)
        uint64_t m_MapBytes = 0;     // total size of the installed map files
        int32_t (*m_Draw)() = nullptr; // 0..32767; the calling thread's generator when null
        // The diagnostic report ("Distributed map update"); none when null.
        void (*m_Report)(const zp::StringW& title, const zp::StringW& text) = nullptr;
    };

    // Delay in ms before notifying about map version (0: now). publish is core time, 0 when
    // unknown. Uses the current time; the installed map size is 0 until the map reader lands.
    static uint32_t GetDelay(int64_t publish, uint32_t version, uint32_t maxDelayMs,
                             uint32_t storageThresholdMB, bool userDemand);
    static uint32_t GetDelay(int64_t publish, uint32_t version, uint32_t maxDelayMs,
                             uint32_t storageThresholdMB, bool userDemand,
                             const TEnvironment& env);
};

// Process-wide: a map notification is scheduled (cleared by every fresh decision).
std::atomic<bool>& MapNotificationScheduled();

} // namespace tevImpl
