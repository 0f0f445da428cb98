#include "Engine/Sdk/Online/DelayedMapUpdate.h"

#include "Platform/DateTime/Time.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Math/Random.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace tevImpl {

namespace {

const char KComponent[] = "SDK";
const char KFunction[] = "CDelayedMapUpdateLogic::GetDelay";
const char16_t KMapsFolder[] = u"Data/Maps";
const char16_t KDelayFile[] = u"_delay.upd";
const char16_t KPresetFile[] = u"_preset_delay.upd";
constexpr int64_t KTicksPerMs = zp::Time::kTicksPerMs;
constexpr uint32_t KNotifyNowMs = 600000; // drawn delays below ten minutes notify at once

// name in "Data/Maps" under root type (1 resources, 2 data); empty when the root is not set.
zp::StringW PathUnder(int32_t rootType, const char16_t* name)
{
    zp::StringW path;
    if (!zp::System::GetPath(rootType, path) || path.GetLength() == 0)
        return zp::StringW();
    zp::Path::Append(path, KMapsFolder);
    zp::Path::Append(path, name);
    return path;
}

// Copies of name found under the roots, data root first.
int32_t FindUnderRoots(const char16_t* name, zp::StringW found[2])
{
    int32_t n = 0;
    for (int32_t type : {2, 1}) {
        zp::StringW path = PathUnder(type, name);
        if (path.GetLength() == 0 || zp::Files::GetFileSize(path.GetPtr()) < 0)
            continue;
        if (n == 1 && zp::Path::IsSamePath(found[0].GetPtr(), path.GetPtr()))
            continue;
        found[n++] = path;
    }
    return n;
}

bool ReadLine(zp::BinFile& file, zp::StringA& line)
{
    line = "";
    return file.ReadLine(line);
}

zp::StringA Iso(int64_t ticks)
{
    return zp::StringA(zp::Time(ticks).FormatISO8601(true, false));
}

int64_t Seconds(int64_t ticks) { return zp::Time(ticks).ToUnixSeconds(); }

} // namespace

std::atomic<bool>& MapNotificationScheduled()
{
    static std::atomic<bool> s_scheduled{false};
    return s_scheduled;
}

uint32_t CDelayedMapUpdateLogic::GetDelay(int64_t publish, uint32_t version, uint32_t maxDelayMs,
                                          uint32_t storageThresholdMB, bool userDemand)
{
    TEnvironment env;
    zp::Time now;
    now.SetNowUTC();
    env.m_Now = now.GetTicks();
    return GetDelay(publish, version, maxDelayMs, storageThresholdMB, userDemand, env);
}

uint32_t CDelayedMapUpdateLogic::GetDelay(int64_t publish, uint32_t version, uint32_t maxDelayMs,
                                          uint32_t storageThresholdMB, bool userDemand,
                                          const TEnvironment& env)
{
    const int64_t now = env.m_Now;
    zp::StringW records[2];
    const int32_t recordCount = FindUnderRoots(KDelayFile, records);
    if (recordCount > 0 && !userDemand) {
        zp::BinFile file;
        zp::StringA first, second;
        if (file.Open(records[0].GetPtr(), 2) && ReadLine(file, first) && ReadLine(file, second) &&
            std::strtoull(second.GetPtr(), nullptr, 10) == version) {
            file.Close();
            zp::Time until;
            until.SetTicks(zp::Time::kUnixEpoch +
                           static_cast<int64_t>(std::strtoull(first.GetPtr(), nullptr, 10)) *
                               zp::Time::kTicksPerSecond);
            if (now < until.GetTicks()) {
                const int64_t remainingMs = (until.GetTicks() - now) / KTicksPerMs;
                ZP_LOG(zp::Log::Info,
                       "<%s><%s> Map update blocked : still wait %u sec until %s", KComponent,
                       KFunction, static_cast<uint32_t>(remainingMs / 1000),
                       Iso(until.GetTicks()).GetPtr());
                return remainingMs > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(remainingMs);
            }
            ZP_LOG(zp::Log::Info, "<%s><%s> Map update allowed : wait finished", KComponent,
                   KFunction);
            return 0;
        }
    }
    for (int32_t i = 0; i < recordCount; ++i)
        zp::Files::DeleteFile(records[i].GetPtr());

    int64_t until = zp::Time::kUnixEpoch;
    uint32_t delay = 0;
    bool presetRead = false;
    if (userDemand) {
        MapNotificationScheduled().store(false);
        ZP_LOG(zp::Log::Info, "<%s><%s> Map update allowed : on user demand", KComponent,
               KFunction);
    } else {
        int64_t preset = 0;
        zp::StringW presets[2];
        if (FindUnderRoots(KPresetFile, presets) > 0) {
            zp::BinFile file;
            if (file.Open(presets[0].GetPtr(), 2)) {
                zp::StringA line;
                preset = ReadLine(file, line) ? std::strtoll(line.GetPtr(), nullptr, 10) : -1;
            }
        }
        MapNotificationScheduled().store(false);
        if (preset >= 0) {
            presetRead = true;
            // Presets beyond the millisecond range of the answer are held at its longest.
            const int64_t presetMs = preset > UINT32_MAX / 1000 ? UINT32_MAX : preset * 1000;
            until = now + presetMs * KTicksPerMs;
            ZP_LOG(zp::Log::Info,
                   "<%s><%s> Map update blocked : preset to notify after %u sec ( %s )",
                   KComponent, KFunction, static_cast<uint32_t>(presetMs / 1000),
                   Iso(until).GetPtr());
            delay = static_cast<uint32_t>(presetMs);
        } else {
            const uint32_t sizeMB =
                static_cast<uint32_t>((env.m_MapBytes + (1ull << 19)) >> 20);
            const int64_t ageMs = (now - publish) / KTicksPerMs;
            if (sizeMB <= storageThresholdMB) {
                ZP_LOG(zp::Log::Info,
                       "<%s><%s> Map update allowed : low storage size, %u MB VS %u MB",
                       KComponent, KFunction, sizeMB, storageThresholdMB);
            } else if (ageMs < 0 ? false : static_cast<uint64_t>(ageMs) >= maxDelayMs) {
                ZP_LOG(zp::Log::Info,
                       "<%s><%s> Map update allowed : too old publish, %u h from %s VS %u h",
                       KComponent, KFunction, static_cast<uint32_t>(ageMs / 3600000),
                       Iso(publish).GetPtr(), maxDelayMs / 3600000);
            } else {
                const int64_t end = publish + static_cast<int64_t>(maxDelayMs) * KTicksPerMs;
                int64_t limit = (end - now) / KTicksPerMs;
                if (limit > maxDelayMs)
                    limit = maxDelayMs;
                if (limit < 0)
                    limit = 0;
                const int64_t r = env.m_Draw ? env.m_Draw() : zp::Rand15();
                delay = static_cast<uint32_t>(r * limit / zp::KRand15Max);
                if (delay < KNotifyNowMs) {
                    ZP_LOG(zp::Log::Info, "<%s><%s> Map update allowed: notify now", KComponent,
                           KFunction);
                    until = now;
                    delay = 0;
                } else {
                    until = now + static_cast<int64_t>(delay) * KTicksPerMs;
                    ZP_LOG(zp::Log::Info, "<%s><%s> Map update blocked : notify after %u h ( %s )",
                           KComponent, KFunction,
                           static_cast<uint32_t>((until - now) / KTicksPerMs / 3600000),
                           Iso(until).GetPtr());
                }
            }
        }
    }

    const zp::StringW target = PathUnder(2, KDelayFile).GetLength() > 0
                                   ? PathUnder(2, KDelayFile)
                                   : PathUnder(1, KDelayFile);
    bool written = false;
    if (target.GetLength() > 0) {
        zp::BinFile file;
        zp::Files::CreateParentFolder(target.GetPtr());
        if (file.Open(target.GetPtr(), 3)) {
            char text[48];
            const int n = std::snprintf(text, sizeof(text), "%" PRId64 "\r\n%u", Seconds(until),
                                        version);
            written = n > 0 && file.Write(text, static_cast<uint64_t>(n)) ==
                                   static_cast<uint64_t>(n);
            file.Close();
        }
    }
    if (!presetRead && written && env.m_Report) {
        zp::StringW text;
        text.Format(u"version: %u\r\npublish: %s\r\nnow: %s\r\ndelay: %u sec\r\nsurpressed: %u",
                    version, zp::Time(publish).FormatISO8601(true, false).GetPtr(),
                    zp::Time(now).FormatISO8601(true, false).GetPtr(), delay / 1000,
                    userDemand ? 1u : 0u);
        env.m_Report(zp::StringW(u"Distributed map update"), text);
    }
    return delay;
}

} // namespace tevImpl
