// Distance, duration and coordinate texts, number clean-up, bit counts and polyline positions.

#include "DBTools/HelperFunctions.h"

#include "DBTools/ProtoStrings.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cmath>

using namespace zp;

namespace DBTools {

namespace {

double RoundHalfAway(double x) { return x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

const wchar16* UnitText(CProtoStrings* source, uint32 id)
{
    const wchar16* text = source ? source->GetString(id, true) : nullptr;
    return text ? text : u"";
}

// Inserts the group separator at every position p - 3k above 0, from the right.
void GroupDigits(StringW& text, int32 p)
{
    if (p < 0)
        return;
    const wchar16* sep = System::GetThousandsSeparator();
    for (int32 at = p - 3; at > 0; at -= 3)
        text.Insert(sep, static_cast<uint32>(at));
}

void DecimalText(StringW& out, double value, CProtoStrings* source, uint32 unitId,
                 bool forNavigation, const TLanguageCode& language)
{
    StringW number;
    number.FormatL_(language, forNavigation ? u"%.1f" : u"%.2f", value);
    const wchar16 decimal = System::GetDecimalSeparator()[0];
    if (decimal == u'.')
        number.ReplaceChars(u",", u'.');
    else if (!forNavigation && decimal == u',')
        number.ReplaceChars(u".", u',');
    int32 at = number.FindChar(decimal);
    if (at < 0 && !forNavigation)
        at = static_cast<int32>(number.GetLength());
    GroupDigits(number, at);
    if (source)
        out.Format(u"%s %s", number.GetPtr(), UnitText(source, unitId));
    else
        out.Format(u"%s", number.GetPtr());
}

// The spoken step: 50 from 100 m, 10 from 10 m, else 5 (the thresholds test metres).
uint32 SpokenValue(double value, uint32 meters)
{
    const double step = meters >= 100 ? 50.0 : (meters >= 10 ? 10.0 : 5.0);
    return DoubleToInt<uint32>(RoundHalfAway(value / step) * step);
}

const uint8 kBitsPerByte[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};

bool IsDigit1To9(wchar16 c) { return c >= u'1' && c <= u'9'; }

} // namespace

void CHelperFunctions::FormatGroupedInteger(StringW& out, uint32 value, CProtoStrings* pUIString,
                                            uint32 unitStringId, const TLanguageCode&)
{
    StringW number;
    number.FormatL_(TLanguageCode("eng"), u"%d", static_cast<int32>(value));
    GroupDigits(number, static_cast<int32>(number.GetLength()));
    if (pUIString)
        out.Format(u"%s %s", number.GetPtr(), UnitText(pUIString, unitStringId));
    else
        out.Format(u"%s", number.GetPtr());
}

int32 CHelperFunctions::_GetDistText(StringW& out, uint32 meters, uint32 unitSystem,
                                     CProtoStrings* pUIString, bool bForNavigation,
                                     const TLanguageCode& language)
{
    ZP_ASSERT(bForNavigation || pUIString != nullptr, "CHelperFunctions::_GetDistText");
    out.Set(u"");
    int32 kind = 0;
    if (unitSystem != KUnitsYards && unitSystem != KUnitsFeet) {
        if (meters < 1000) {
            if (!bForNavigation) {
                FormatGroupedInteger(out, meters, pUIString, KStrMetres, language);
                return 0;
            }
            kind = meters < 2 ? 5 : 6;
            const uint32 v = SpokenValue(meters, meters);
            if (v != 0)
                FormatGroupedInteger(out, v, pUIString, KStrMetres, language);
            return kind;
        }
        const double k = meters / 1000.0;
        const double r = RoundHalfAway(k);
        const double d = (k - r) * 1000.0;
        if (!bForNavigation) {
            DecimalText(out, k, pUIString, KStrKilometres, false, language);
            return 0;
        }
        kind = k < 1.05 ? 7 : 8;
        if (r >= 10.0 || d < 50.0)
            FormatGroupedInteger(out, DoubleToInt<uint32>(r), pUIString, KStrKilometres, language);
        else
            DecimalText(out, k, pUIString, KStrKilometres, true, language);
        return kind;
    }

    const bool yards = unitSystem == KUnitsYards;
    const double miles = meters * 0.0006214;
    const uint32 unitId = yards ? KStrYards : KStrFeet;
    const uint32 v = DoubleToInt<uint32>(RoundHalfAway(meters * (yards ? 1.0936 : 3.2808)));
    if (v < 975) {
        if (!bForNavigation) {
            FormatGroupedInteger(out, v, pUIString, unitId, language);
            return 0;
        }
        const uint32 w = SpokenValue(v, meters);
        if (yards)
            kind = w < 2 ? 1 : 2;
        if (w != 0)
            FormatGroupedInteger(out, w, pUIString, unitId, language);
        return kind;
    }
    const double r = RoundHalfAway(miles);
    const double d = (miles - r) * 1000.0;
    if (!bForNavigation) {
        DecimalText(out, miles, pUIString, KStrMiles, false, language);
        return 0;
    }
    kind = (miles > 0.95 && miles < 1.05) ? 3 : 4;
    if (r >= 10.0 || std::fabs(d) < 50.0)
        FormatGroupedInteger(out, DoubleToInt<uint32>(r), pUIString, KStrMiles, language);
    else
        DecimalText(out, miles, pUIString, KStrMiles, true, language);
    return kind;
}

void CHelperFunctions::FormatDuration(StringW& out, uint32 seconds, CProtoStrings* pUIString,
                                      const TLanguageCode&)
{
    out.Set(u"");
    if (seconds == 0)
        return;
    const uint32 minutes = seconds / 60;
    const uint32 hours = minutes / 60;
    const uint32 rest = minutes - 60 * hours;
    if (hours > 0)
        out.Format(u"%d %s %d %s", static_cast<int32>(hours), UnitText(pUIString, KStrHours),
                   static_cast<int32>(rest), UnitText(pUIString, KStrMinutes));
    else
        out.Format(u"%d %s %d %s", static_cast<int32>(minutes), UnitText(pUIString, KStrMinutes),
                   static_cast<int32>(seconds % 60), UnitText(pUIString, KStrSeconds));
}

void CHelperFunctions::FormatCoordinates(int32 x, int32 y, StringW& out)
{
    const float fx = static_cast<float>(x) / 100000.0f;
    const float fy = static_cast<float>(y) / 100000.0f;
    out.Format(u"%.2f %s  %.2f %s", static_cast<double>(fx), fx < 0.0f ? u"W" : u"E",
               static_cast<double>(fy), fy < 0.0f ? u"S" : u"N");
}

void CHelperFunctions::CleanNumberText(StringW& text)
{
    const wchar16* p = text.GetPtr();
    const uint32 length = text.GetLength();
    uint32 at = 0;
    bool needDigit = true;
    while (at < length) {
        if (needDigit && !IsDigit1To9(p[at]))
            break;
        needDigit = p[at] == u',';
        ++at;
    }
    if (at > 0)
        text.Delete(0, at);
    p = text.GetPtr();
    if (p[0] == u'0' && IsDigit1To9(p[1]))
        text.Delete(0, 1);
    p = text.GetPtr();
    if (p[0] == u'0' && !IsDigit1To9(p[1]))
        text.Delete(0, 1);
}

uint8 CHelperFunctions::BitCount(uint64 value)
{
    uint8 count = 0;
    for (int32 i = 0; i < 8; ++i)
        count = static_cast<uint8>(count + kBitsPerByte[(value >> (8 * i)) & 0xFF]);
    return count;
}

uint64 CHelperFunctions::GetPointAtPercentage(uint64& point, const LocalScale& scale,
                                              const vector<uint64>& polyline, double percentage,
                                              int32& segment)
{
    const uint32 n = static_cast<uint32>(polyline.size());
    segment = 0;
    point = n > 0 ? polyline[0] : 0;
    if (n < 2 || percentage == 0.0)
        return point;
    auto local = [&scale](uint64 packed) {
        return scale.ToLocal(Vec2<int32>(static_cast<int32>(static_cast<uint32>(packed)),
                                         static_cast<int32>(static_cast<uint32>(packed >> 32))));
    };
    auto length = [&local, &polyline](uint32 i) {
        const Vec2<int32> a = local(polyline[i]);
        const Vec2<int32> b = local(polyline[i + 1]);
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const int32 lastSegment = static_cast<int32>(n) - 2;
    if (percentage >= 100.0) {
        segment = lastSegment;
        point = polyline[n - 1];
        return point;
    }
    double total = 0.0;
    for (uint32 i = 0; i + 1 < n; ++i)
        total += length(i);
    if (total == 0.0)
        return point;
    const double target = total * percentage / 100.0;
    double before = 0.0;
    for (uint32 i = 0; i + 1 < n; ++i) {
        const double s = length(i);
        if (before + s > target) {
            if (s == 0.0)
                break;
            const double t = (target - before) / s;
            auto mix = [t](uint32 a, uint32 b) {
                return static_cast<uint32>(DoubleToIntRound<int32>(
                    static_cast<int32>(a) * (1.0 - t) + static_cast<int32>(b) * t));
            };
            const uint64 a = polyline[i];
            const uint64 b = polyline[i + 1];
            segment = static_cast<int32>(i);
            point = mix(static_cast<uint32>(a), static_cast<uint32>(b)) |
                    (static_cast<uint64>(mix(static_cast<uint32>(a >> 32),
                                             static_cast<uint32>(b >> 32)))
                     << 32);
            return point;
        }
        before += s;
    }
    segment = lastSegment;
    point = polyline[n - 1];
    return point;
}

} // namespace DBTools
