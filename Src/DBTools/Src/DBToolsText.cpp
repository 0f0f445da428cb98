// Encoded polylines, search words and the bounded edit distance (DBTools/TextHelpers.h).

#include "DBTools/TextHelpers.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/TextConv.h"

#include <cstring>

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

namespace {

bool SameUnits(const wchar16* x, const wchar16* y, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The edit distance of two words whose first units differ and whose last units differ (what
// is left after the common prefix and suffix), when it is 1 or 2; else 3. The only edits that
// cost at most 2 and change both ends: one replacement of a one-unit word; a swap of a two-unit
// word; a deletion at one end and an insertion at the other; swaps at both ends; a swap at one
// end and a deletion or insertion at the other; deletions (or insertions) at both ends.
uint32 SmallDistance(const wchar16* a, uint32 n, const wchar16* b, uint32 m)
{
    if (n == m) {
        if (n == 1)
            return 2;
        if (a[0] == b[1] && a[1] == b[0]) {
            if (n == 2)
                return 1;
            if (n >= 4 && a[n - 2] == b[n - 1] && a[n - 1] == b[n - 2] &&
                SameUnits(a + 2, b + 2, n - 4))
                return 2;
        }
        return SameUnits(a + 1, b, n - 1) || SameUnits(a, b + 1, n - 1) ? 2 : 3;
    }
    const wchar16* l = n > m ? a : b; // the longer word
    const wchar16* s = n > m ? b : a;
    const uint32 k = n > m ? m : n; // the shorter one's length
    if (n > m + 1 || m > n + 1)     // two units longer
        return SameUnits(l + 1, s, k) ? 2 : 3;
    if (k < 2)
        return 3;
    if (l[0] == s[1] && l[1] == s[0] && SameUnits(l + 2, s + 2, k - 2))
        return 2; // a swap in front, one more unit at the end
    if (l[k - 1] == s[k - 1] && l[k] == s[k - 2] && SameUnits(l + 1, s, k - 2))
        return 2; // one more unit in front, a swap at the end
    return 3;
}

} // namespace

void GetEditDistance(uint8& result, const wchar16* a, uint32 n, const wchar16* b, uint32 m,
                     uint8 bound, int32* work)
{
    if (n == 0 || m == 0) {
        result = 255;
        return;
    }
    // The common prefix (up to a NUL in either word) and suffix cost nothing. Four units at a
    // time while both words have them: the lowest lane that differs or holds a NUL in a (a NUL
    // in b alone differs) ends the prefix; the highest lane that differs ends the suffix.
    constexpr uint64 kHigh = 0x8000800080008000ull, kRest = ~kHigh;
    // the top bit of each 16-bit lane set when the lane is not 0 (no carry leaves a lane)
    auto nonZero = [](uint64 v) { return (((v & kRest) + kRest) | v) & kHigh; };
    while (n >= 4 && m >= 4) {
        uint64 x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        const uint64 stop = nonZero(x ^ y) | (~nonZero(x) & kHigh);
        if (stop) {
            const uint32 k = static_cast<uint32>(__builtin_ctzll(stop)) / 16;
            a += k;
            b += k;
            n -= k;
            m -= k;
            break;
        }
        a += 4;
        b += 4;
        n -= 4;
        m -= 4;
    }
    while (n && m && *a && *b && *a == *b) {
        ++a;
        ++b;
        --n;
        --m;
    }
    while (n >= 4 && m >= 4) {
        uint64 x, y;
        std::memcpy(&x, a + n - 4, 8);
        std::memcpy(&y, b + m - 4, 8);
        if (x != y) {
            const uint32 k = static_cast<uint32>(__builtin_clzll(x ^ y)) / 16;
            n -= k;
            m -= k;
            break;
        }
        n -= 4;
        m -= 4;
    }
    while (n && m && a[n - 1] == b[m - 1]) {
        --n;
        --m;
    }
    if (n == 0 || m == 0) {
        result = static_cast<uint8>(n > m ? (n > 255 ? 255 : n) : (m > 255 ? 255 : m));
        return;
    }
    // A distance above the bound is reported as bound + 1 (at most 255): callers compare with
    // the bound. Past the bound, the lengths alone decide.
    const uint32 bandWidth = bound;
    const int32 inf = static_cast<int32>(bound) + 1;
    auto over = [&]() { result = static_cast<uint8>(inf > 255 ? 255 : inf); };
    if ((n > m ? n - m : m - n) > bandWidth) {
        over();
        return;
    }
    // Small bounds (the usual ones) without the table: the distances up to 2 are few shapes.
    // (Words with a NUL may still share their first unit here: those take the table.)
    if (bound <= 2 && a[0] != b[0]) {
        const uint32 d = SmallDistance(a, n, b, m);
        if (d <= bound)
            result = static_cast<uint8>(d);
        else
            over();
        return;
    }
    // Three rows over the first word: two rows back (for swaps), the previous and the current.
    // Only the band |i - j| <= bound is computed: a cell off it is at least |i - j| and so past
    // the bound, and a path to a cell within the bound never leaves the band, so the band's
    // cells within the bound (and the row minima the early exit tests) are exact.
    int32* older = work;
    int32* prev = work + (n + 1);
    int32* cur = work + 2 * (n + 1);
    for (uint32 j = 0; j <= n; ++j) {
        prev[j] = j <= bandWidth ? static_cast<int32>(j) : inf;
        older[j] = inf;
    }
    for (uint32 i = 1; i <= m; ++i) {
        const uint32 lo = i > bandWidth ? i - bandWidth : 1;
        const uint32 hi = i + bandWidth < n ? i + bandWidth : n;
        cur[0] = i <= bandWidth ? static_cast<int32>(i) : inf;
        if (lo > 1)
            cur[lo - 1] = inf;
        int32 rowMin = cur[0];
        const wchar16 bi = b[i - 1];
        // Branch-free cells (the words are outside data: their comparisons do not predict).
        const wchar16 bBefore = i > 1 ? b[i - 2] : 0;
        const bool swapRow = i > 1;
        for (uint32 j = lo; j <= hi; ++j) {
            const wchar16 aj = a[j - 1];
            int32 best = prev[j - 1] + (aj == bi ? 0 : 2);
            const int32 up = prev[j] + 1, left = cur[j - 1] + 1;
            best = up < best ? up : best;
            best = left < best ? left : best;
            const bool swap = swapRow && j > 1 && aj == bBefore && a[j - 2] == bi;
            const int32 swapped = swap ? older[j - 2] + 1 : inf;
            best = swapped < best ? swapped : best;
            best = best > inf ? inf : best;
            cur[j] = best;
            rowMin = best < rowMin ? best : rowMin;
        }
        if (hi < n)
            cur[hi + 1] = inf; // the next row reads one cell further
        if (rowMin > static_cast<int32>(bound)) {
            over();
            return;
        }
        int32* t = older;
        older = prev;
        prev = cur;
        cur = t;
    }
    if (prev[n] > static_cast<int32>(bound))
        over();
    else
        result = static_cast<uint8>(prev[n]);
}

void GetEditDistanceUtf8(uint8& result, const char* first, const wchar16* second, uint32 m,
                         uint8 bound, int32* work)
{
    const zp::StringW wide(first ? first : "");
    GetEditDistance(result, wide.GetPtr(), wide.GetLength(), second, m, bound, work);
}

} // namespace DBTools
