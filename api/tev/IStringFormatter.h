#pragma once

// tev::IStringFormatter: the SDK's stateless text formatting service: latitudes, longitudes and
// angles in three notations (0 decimal degrees, 1 degrees-minutes-seconds with hundredths,
// 2 degrees and decimal minutes; any other value gives an empty text), telephone numbers, and
// URL encoding. Numbers are written with '.' whatever the process locale.
//
// Threads: any thread (no state).

#include "tev/IString.h"

#include <cstdint>

namespace tev {

class IStringFormatter
{
public:
    virtual ~IStringFormatter() = default;
    // False, out untouched, unless -90 < latitude < 90.
    virtual bool FormatLatitude(IString& out, double latitude, int32_t format) const = 0;
    // False, out untouched, unless -180 < longitude < 180.
    virtual bool FormatLongitude(IString& out, double longitude, int32_t format) const = 0;
    // False, out untouched, unless -180 < angle < 180; no direction letter, no sign in 1 and 2.
    virtual bool FormatDegrees(IString& out, double angle, int32_t format) const = 0;
    // "+<country digits><local digits>"; without keepCountryCode only the local digits. A number
    // without '+' comes back unchanged. Always true.
    virtual bool FormatPhoneNumber(IString& out, const IString& number,
                                   bool keepCountryCode) const = 0;
    // 0, or -15 (out untouched).
    virtual int32_t UrlEncode(const IString& in, IString& out) const = 0;
    // 0, or -15 (out untouched) for a '%' without two hexadecimal digits.
    virtual int32_t UrlDecode(const IString& in, IString& out) const = 0;
};

} // namespace tev
