#pragma once

// tevImpl::CStringFormatter: the SDK's IStringFormatter. Holds no data.
//
// Angles split with truncation toward zero: a = |v|, d = trunc(a), m = trunc((a - d) 60),
// s = trunc(((a - d) 60 - m) 60), hundredths = trunc((((a - d) 60 - m) 60 - s) 100), decimal
// minutes = (a - d) 60.
//
// Threads: any thread.

#include "tev/IStringFormatter.h"

#include "Platform/Alloc/MemMgr.h"

namespace tevImpl {

class CStringFormatter : public tev::IStringFormatter, public zp::zpAlloc
{
public:
    bool FormatLatitude(tev::IString& out, double latitude, int32_t format) const override;
    bool FormatLongitude(tev::IString& out, double longitude, int32_t format) const override;
    bool FormatDegrees(tev::IString& out, double angle, int32_t format) const override;
    bool FormatPhoneNumber(tev::IString& out, const tev::IString& number,
                           bool keepCountryCode) const override;
    int32_t UrlEncode(const tev::IString& in, tev::IString& out) const override;
    int32_t UrlDecode(const tev::IString& in, tev::IString& out) const override;
};

} // namespace tevImpl
