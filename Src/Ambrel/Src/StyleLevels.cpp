// The level-interpolated getters of style properties.
//
//   stops:   |k0 ........ k1 ........ k2|
//   level:        ^ lower = k0, upper = k1, t = (level - k0) / (k1 - k0)
//
// lower is the last stop below the level (the first stop when none is), upper the first stop at
// or above it. Below the first stop and above the last there is no pair, so the outer stop's
// value holds.

#include "Ambrel/StyleContainer.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Easing.h"

namespace zp {

namespace {

constexpr uint32 KEasingKey = 57;

struct TStopPair
{
    const IStyleContainer* m_lower = nullptr;
    const IStyleContainer* m_upper = nullptr; // null when no blend applies
    double m_factor = 0.0;                    // eased t
};

// False when the node has no stops.
bool FindStops(const IStyleContainer* stops, int32 level, int32 defaultEasing, TStopPair& pair)
{
    if (!stops || stops->GetChildren().empty())
        return false;
    int32 mode = 0;
    if (!stops->GetIntValue(KEasingKey, mode) || mode == 0)
        mode = defaultEasing;
    const int64 at = level;
    const IStyleContainer::TChildren& children = stops->GetChildren();
    int64 lowerKey = 0;
    int64 upperKey = 0;
    bool haveUpper = false;
    for (const auto& stop : children) {
        if (stop.first < at) {
            pair.m_lower = stop.second.get();
            lowerKey = stop.first;
        } else {
            pair.m_upper = stop.second.get();
            upperKey = stop.first;
            haveUpper = true;
            break;
        }
    }
    if (!pair.m_lower) {
        // Nothing below the level: the first stop holds, with nothing to blend.
        pair.m_lower = children.begin()->second.get();
        pair.m_upper = nullptr;
        return pair.m_lower != nullptr;
    }
    if (!haveUpper || !pair.m_upper)
        return true;
    const float t = static_cast<float>(at - lowerKey) / static_cast<float>(upperKey - lowerKey);
    pair.m_factor = StyleEase(static_cast<double>(t), mode);
    return true;
}

// The integer getter's reading: set -> value; declared but unset -> 0; absent -> untouched.
bool ReadInt(const IStyleContainer& node, uint32 key, int32& out)
{
    return node.GetIntValue(key, out);
}

bool HasInt(const IStyleContainer& node, uint32 key)
{
    return node.GetInts().find(static_cast<int64>(key)) != node.GetInts().end();
}

} // namespace

double StyleEase(double t, int32 mode)
{
    if (mode <= 0 || static_cast<uint32>(mode) >= KEasingCurveCount)
        return EaseLinear(t);
    return KEasingCurves[mode](t);
}

bool GetColorAtLevel(uint32& out, const IStyleContainer* stops, uint32 valueKey, int32 level,
                     int32 defaultEasing)
{
    TStopPair pair;
    if (!FindStops(stops, level, defaultEasing, pair))
        return false;
    int32 value = static_cast<int32>(out);
    const bool set = ReadInt(*pair.m_lower, valueKey, value);
    out = static_cast<uint32>(value);
    if (pair.m_upper && HasInt(*pair.m_upper, valueKey)) {
        int32 upperValue = 0;
        ReadInt(*pair.m_upper, valueKey, upperValue);
        const uint32 u = static_cast<uint32>(upperValue);
        uint32 blended = 0;
        for (uint32 shift = 0; shift < 32; shift += 8) {
            const double from = static_cast<double>((out >> shift) & 0xFF);
            const double to = static_cast<double>((u >> shift) & 0xFF);
            const int64 channel = DoubleToInt<int64>((to - from) * pair.m_factor + from);
            blended |= (static_cast<uint32>(channel) & 0xFF) << shift;
        }
        out = blended;
    }
    return set;
}

bool GetDoubleAtLevel(double& out, const IStyleContainer* stops, int64 valueKey, int32 level,
                      int32 defaultEasing)
{
    TStopPair pair;
    if (!FindStops(stops, level, defaultEasing, pair))
        return false;
    const bool set = pair.m_lower->GetDoubleValue(valueKey, out);
    double u = 0.0;
    if (pair.m_upper && pair.m_upper->GetDoubleValue(valueKey, u))
        out = (u - out) * pair.m_factor + out;
    return set;
}

bool GetIntAtLevel(int32& out, const IStyleContainer* stops, uint32 valueKey, int32 level,
                   int32 defaultEasing)
{
    TStopPair pair;
    if (!FindStops(stops, level, defaultEasing, pair))
        return false;
    const bool set = ReadInt(*pair.m_lower, valueKey, out);
    if (pair.m_upper && HasInt(*pair.m_upper, valueKey)) {
        int32 u = 0;
        ReadInt(*pair.m_upper, valueKey, u);
        // The factor is truncated first: integers step from one stop to the next.
        const int64 step = DoubleToInt<int32>(pair.m_factor);
        const uint64 delta = static_cast<uint64>(static_cast<int64>(u) - out);
        out = static_cast<int32>(static_cast<uint64>(out) + delta * static_cast<uint64>(step));
    }
    return set;
}

bool GetBoolAtLevel(bool& out, const IStyleContainer* stops, int64 valueKey, int32 level,
                    int32 defaultEasing)
{
    TStopPair pair;
    if (!FindStops(stops, level, defaultEasing, pair))
        return false;
    const bool set = pair.m_lower->GetBoolValue(valueKey, out);
    bool u = false;
    // A NaN factor counts as not 0.
    if (pair.m_upper && pair.m_upper->GetBoolValue(valueKey, u) && !out && u &&
        !(pair.m_factor == 0.0))
        out = true;
    return set;
}

} // namespace zp
