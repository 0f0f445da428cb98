// Encoded polylines, search words and the bounded edit distance (DBTools/TextHelpers.h).

#include "DBTools/TextHelpers.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/TextConv.h"

namespace DBTools {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;
using zp::wchar16;

namespace {

// Reads one zig-zag value of 5-bit groups (character - 63, bit 5 set on every group but the
// last). False when the text ends before the value's last group (pos is then at the end).
bool ReadPolylineValue(const char* text, uint64 length, uint64& pos, int64& value)
{
    uint64 bits = 0;
    uint32 shift = 0;
    while (pos < length) {
        const int32 group = static_cast<int32>(static_cast<uint8>(text[pos++])) - 63;
        // Groups past 64 bits can only come from damaged text; they are read and dropped.
        if (shift < 64)
            bits |= static_cast<uint64>(group & 0x1F) << shift;
        shift += 5;
        if (group < 0x20) {
            value = (bits & 1) ? static_cast<int64>(~(bits >> 1)) : static_cast<int64>(bits >> 1);
            return true;
        }
    }
    value = 0;
    return false;
}

constexpr double kPackedPerDegree = 3200000.0;

} // namespace

void DecodePolyline(const zp::StringA& text, zp::vector<zp::WgsPoint>& out)
{
    const char* s = text.GetPtr();
    const uint64 length = text.GetLength();
    uint64 pos = 0;
    // Running position in degrees (not in rounded units), so rounding never accumulates.
    double lat = 0.0, lon = 0.0;
    while (pos < length) {
        int64 dLat = 0, dLon = 0;
        if (!ReadPolylineValue(s, length, pos, dLat) || !ReadPolylineValue(s, length, pos, dLon))
            return;
        const double nextLat = lat + static_cast<double>(dLat) / 100000.0;
        const double nextLon = lon + static_cast<double>(dLon) / 100000.0;
        if (nextLat == lat && nextLon == lon)
            continue;
        lat = nextLat;
        lon = nextLon;
        zp::WgsPoint p;
        p.x = zp::DoubleToIntRound<int32>(lon * kPackedPerDegree);
        p.y = zp::DoubleToIntRound<int32>(lat * kPackedPerDegree);
        if (!out.push_back(p))
            return;
    }
}

double DecodePolylineValue(const zp::StringA& text, uint64& pos)
{
    int64 value = 0;
    if (pos < text.GetLength())
        ReadPolylineValue(text.GetPtr(), text.GetLength(), pos, value);
    return static_cast<double>(value) / 100000.0;
}

void SplitSearchWords(const zp::StringW& text, zp::vector<zp::StringW>& words)
{
    static const wchar16 kSeparators[] = u" <>.:;{}[]()+-/\\&,\r\n";
    words.clear();
    const wchar16* s = text.GetPtr();
    const uint32 length = text.GetLength();
    uint32 pos = 0;
    while (pos < length) {
        uint32 end = pos;
        while (end < length) {
            bool separator = false;
            for (const wchar16* p = kSeparators; *p; ++p)
                separator |= (s[end] == *p);
            if (separator)
                break;
            ++end;
        }
        if (end > pos) {
            zp::StringW word(s + pos, end - pos);
            zp::wcs_normalize(word.GetPtr(), false);
            word.Trim();
            if (word.GetLength() != 0)
                words.push_back(word);
        }
        pos = end + 1;
    }
}

void GetEditDistance(uint8& result, const wchar16* a, uint32 n, const wchar16* b, uint32 m,
                     uint8 bound, int32* work)
{
    if (n == 0 || m == 0) {
        result = 255;
        return;
    }
    // The common prefix (up to a NUL in either word) and suffix cost nothing.
    while (n && m && *a && *b && *a == *b) {
        ++a;
        ++b;
        --n;
        --m;
    }
    while (n && m && a[n - 1] == b[m - 1]) {
        --n;
        --m;
    }
    if (n == 0 || m == 0) {
        result = static_cast<uint8>(n > m ? (n > 255 ? 255 : n) : (m > 255 ? 255 : m));
        return;
    }
    // Three rows over the first word: two rows back (for swaps), the previous and the current.
    int32* older = work;
    int32* prev = work + (n + 1);
    int32* cur = work + 2 * (n + 1);
    for (uint32 j = 0; j <= n; ++j)
        prev[j] = static_cast<int32>(j);
    for (uint32 i = 1; i <= m; ++i) {
        cur[0] = static_cast<int32>(i);
        int32 rowMin = cur[0];
        const wchar16 bi = b[i - 1];
        for (uint32 j = 1; j <= n; ++j) {
            int32 best = (a[j - 1] == bi) ? prev[j - 1] : prev[j - 1] + 2;
            if (prev[j] + 1 < best)
                best = prev[j] + 1;
            if (cur[j - 1] + 1 < best)
                best = cur[j - 1] + 1;
            if (i > 1 && j > 1 && a[j - 1] == b[i - 2] && a[j - 2] == bi &&
                older[j - 2] + 1 < best)
                best = older[j - 2] + 1;
            cur[j] = best;
            if (best < rowMin)
                rowMin = best;
        }
        if (rowMin > bound) {
            result = static_cast<uint8>(bound == 255 ? 255 : bound + 1);
            return;
        }
        int32* t = older;
        older = prev;
        prev = cur;
        cur = t;
    }
    // A distance past one byte is reported as 255, never as its low bits.
    result = static_cast<uint8>(prev[n] > 255 ? 255 : prev[n]);
}

void GetEditDistanceUtf8(uint8& result, const char* first, const wchar16* second, uint32 m,
                         uint8 bound, int32* work)
{
    const zp::StringW wide(first ? first : "");
    GetEditDistance(result, wide.GetPtr(), wide.GetLength(), second, m, bound, work);
}

} // namespace DBTools
