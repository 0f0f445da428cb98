// House numbers of links: the address block of a link record (bit-coded maps only) read into
// the caller's output, and the look-ups on its points and ranges.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Utils/Log.h"

#include <stdio.h>

namespace DBReader {

using namespace zp;

uint32 GetAddressNumber(const TAddressPoint& point)
{
    if (point.nNumber)
        return point.nNumber;
    uint64 n = 0;
    const wchar16* p = point.strLabel.GetPtr();
    for (; p && *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + static_cast<uint32>(*p - u'0');
        if (n > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32>(n);
}

bool MatchAddressRange(const TAddressRange& range, uint32 number, int32& side, bool& parityMismatch,
                       double& ratio)
{
    const uint32 parity = number & 1;
    parityMismatch = (range.nFirst1 & 1) == (range.nFirst2 & 1) &&
                     (range.nFirst2 & 1) == (range.nFirst0 & 1) && (range.nFirst1 & 1) != parity;
    const struct
    {
        int32 side;
        uint32 first, last;
    } sides[3] = {{1, range.nFirst1, range.nLast1},
                  {2, range.nFirst2, range.nLast2},
                  {0, range.nFirst0, range.nLast0}};
    for (const auto& s : sides) {
        if (!parityMismatch && (s.first & 1) != parity)
            continue;
        const uint32 low = s.first < s.last ? s.first : s.last;
        const uint32 high = s.first < s.last ? s.last : s.first;
        if (number < low || number > high)
            continue;
        side = s.side;
        ratio = s.first == s.last ? 0.0
                                  : (static_cast<double>(number) - s.first) /
                                        (static_cast<double>(s.last) - s.first);
        if (s.last < s.first)
            ratio = 1.0 - ratio;
        return true;
    }
    side = -1;
    ratio = 0.0;
    return false;
}

namespace {

bool AddPoint(const WgsPoint& base, int32 dx, int32 dy, WgsPoint& out)
{
    const int64 x = static_cast<int64>(base.x) + dx, y = static_cast<int64>(base.y) + dy;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        return false;
    out.x = static_cast<int32>(x);
    out.y = static_cast<int32>(y);
    return true;
}

} // namespace

bool CDBReader::ReadAddressBlock(TLinkCursor& c, uint32 stringTile, const WgsPoint& base,
                                 TAddressOutput* out, const TReaderCustomization& customization)
{
    if (!c.IsBitCoded())
        return false; // byte-coded maps carry no address blocks
    if (out) {
        out->vPoints.clear();
        out->vRanges.clear();
    }
    // every value takes at least one bit: a count above the bits left is no count
    auto bounded = [&c](uint32 count, uint32 values) {
        const uint64 left = c.Span().m_LimitBits - c.GetBitPos();
        return static_cast<uint64>(count) * values <= left;
    };
    uint32 points = 0;
    if (!c.Varint(points) || !bounded(points, 3))
        return false;
    for (uint32 i = 0; i < points; ++i) {
        int32 dx = 0, dy = 0;
        uint32 e = 0;
        if (!c.Signed(dx) || !c.Signed(dy) || !c.Varint(e))
            return false;
        if (!out)
            continue;
        TAddressPoint p;
        WgsPoint at;
        if (!AddPoint(base, dx, dy, at))
            return false;
        p.x = at.x;
        p.y = at.y;
        if (e & 1) {
            const wchar16* text = ReadString(e >> 1, stringTile, customization, 0);
            if (text && !p.strLabel.Set(text))
                return false;
        } else {
            char digits[16];
            snprintf(digits, sizeof digits, "%u", e >> 1);
            p.nNumber = e >> 1;
            p.strLabel = StringW(digits);
        }
        if (!out->vPoints.push_back(p))
            return false;
    }
    uint32 ranges = 0;
    if (!c.Varint(ranges) || !bounded(ranges, 8))
        return false;
    for (uint32 i = 0; i < ranges; ++i) {
        int32 d[4] = {0, 0, 0, 0};
        uint32 n[4] = {0, 0, 0, 0};
        for (int32& v : d)
            if (!c.Signed(v))
                return false;
        for (uint32& v : n)
            if (!c.Varint(v))
                return false;
        if (!out)
            continue;
        TAddressRange r;
        if (!AddPoint(base, d[0], d[1], r.aPoints[0]) ||
            !AddPoint(r.aPoints[0], d[2], d[3], r.aPoints[1]))
            return false;
        r.nFirst1 = n[0];
        r.nLast1 = n[1];
        r.nFirst2 = n[2];
        r.nLast2 = n[3];
        if (!out->vRanges.push_back(r))
            return false;
    }
    return true;
}

} // namespace DBReader
