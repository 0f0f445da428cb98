#pragma once

// CHelperFunctions: stateless text, number and polyline helpers of the map tools.
//
// Distance texts come in two forms: for the user interface (always with a unit word, any value
// with two decimals) and for spoken navigation (rounded to speakable steps; the returned kind
// code picks the spoken unit word and the text carries only the number unless a string source
// is given). Unit and time words come from the caller's translated strings by fixed ids.
//
// The decimal and digit-group separators are the process-wide settings of zp::System (one
// character each). Packed points are WGS coordinates in 1/3,200,000 degree, the first (x)
// coordinate in the low 32 bits and the second (y) in the high 32 bits.
//
// Threads: any thread; nothing here keeps state beyond the process-wide separators.

#include "Platform/Math/LocalScale.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

class CProtoStrings;

namespace DBTools {

class CHelperFunctions
{
public:
    // String ids of the unit and time words.
    static constexpr zp::uint32 KStrMetres = 0xEC49635Du;
    static constexpr zp::uint32 KStrKilometres = 0xB121860Eu;
    static constexpr zp::uint32 KStrYards = 0xB12187B7u;
    static constexpr zp::uint32 KStrFeet = 0xB121857Au;
    static constexpr zp::uint32 KStrMiles = 0xB1218648u;
    static constexpr zp::uint32 KStrHours = 0xECADBEEFu;
    static constexpr zp::uint32 KStrMinutes = 0x7839DF19u;
    static constexpr zp::uint32 KStrSeconds = 0xECADBEFAu;

    // Unit systems; every other value is metric.
    static constexpr zp::uint32 KUnitsYards = 1;
    static constexpr zp::uint32 KUnitsFeet = 2;

    // Distance kind codes (the result of _GetDistText): 0 user interface or spoken feet,
    // 1/2 yards (below 2 / otherwise), 3/4 miles (about one / otherwise), 5/6 metres (below 2 m /
    // otherwise), 7/8 kilometres (below 1.05 / otherwise).
    //
    // The text of meters (unsigned) in the unit system; pUIString null is allowed only for
    // navigation (otherwise the assertion is logged and the text has no unit).
    static zp::int32 _GetDistText(zp::StringW& out, zp::uint32 meters, zp::uint32 unitSystem,
                                  CProtoStrings* pUIString, bool bForNavigation,
                                  const zp::TLanguageCode& language);

    // "%d" of value in the language "eng", digit-grouped, then a blank and the unit word when a
    // string source is given.
    static void FormatGroupedInteger(zp::StringW& out, zp::uint32 value, CProtoStrings* pUIString,
                                     zp::uint32 unitStringId, const zp::TLanguageCode& language);
    // "<h> h <min> min" or "<min> min <s> s"; 0 seconds give an empty text.
    static void FormatDuration(zp::StringW& out, zp::uint32 seconds, CProtoStrings* pUIString,
                               const zp::TLanguageCode& language);
    // "%.2f E  %.2f N" of x and y divided by 100,000 (W / S for negative values).
    static void FormatCoordinates(zp::int32 x, zp::int32 y, zp::StringW& out);
    // Drops a leading list of comma-separated numbers and a superfluous leading zero.
    static void CleanNumberText(zp::StringW& text);
    static zp::uint8 BitCount(zp::uint64 value);
    // The point at percentage (0 to 100) of the polyline's length measured in scale's local
    // grid, and the index of the segment that holds it. An empty polyline gives the point 0 and
    // segment 0; a single point gives itself and segment 0.
    static zp::uint64 GetPointAtPercentage(zp::uint64& point, const zp::LocalScale& scale,
                                           const zp::vector<zp::uint64>& polyline,
                                           double percentage, zp::int32& segment);
};

} // namespace DBTools
