#include "Platform/Strings/StrOps.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/System.h"
#include "Strings/StrOpsTables.h"

#include <QChar>

#include <cstring>

namespace zp {

const uint16* const g_pFoldTable = g_kFoldTable;

namespace {

constexpr wchar16 kSpace = 0x20;
constexpr wchar16 kFoldLimit = 0x2000;

inline wchar16 Key(wchar16 c)
{
    return c < kFoldLimit ? g_kFoldTable[c] : c;
}

// Digraphs of the contraction step and their replacement, in the order they apply. No digraph's
// second letter starts another digraph except "ss" itself, so one left-to-right pass gives the
// same text as one pass per digraph in this order.
inline bool Contracts(wchar16 a, wchar16 b)
{
    return (b == u'e' && (a == u'a' || a == u'o' || a == u'u')) || (a == u's' && b == u's');
}

inline wchar16 Unit(char c)
{
    return static_cast<uint8>(c);
}
inline wchar16 Unit(wchar16 c)
{
    return c;
}

template <typename C> void Contract(C* s)
{
    uint32 w = 0;
    uint32 r = 0;
    while (s[r]) {
        const C a = s[r];
        if (s[r + 1] && Contracts(Unit(a), Unit(s[r + 1]))) {
            s[w++] = a; // the replacement is the first letter
            r += 2;
        } else {
            s[w++] = s[r++];
        }
    }
    s[w] = 0;
}

bool InRanges(wchar16 c, const uint16 (*ranges)[2], uint32 count)
{
    for (uint32 i = 0; i < count; ++i) {
        if (c >= ranges[i][0] && c <= ranges[i][1])
            return true;
    }
    return false;
}

constexpr uint16 kComplexRanges[][2] = {
    {0x0530, 0x07FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0E7F}, {0x0E80, 0x109F}, {0x1780, 0x18AF},
    {0x200E, 0x200F}, {0xD800, 0xDFFF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}, {0xFB13, 0xFB4F},
};
constexpr uint16 kRtlRanges[][2] = {{0x0590, 0x07FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}};
constexpr uint16 kCjkRanges[][2] = {
    {0x3000, 0x33FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAD9}};
constexpr uint16 kCombiningRanges[][2] = {
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
    {0x0610, 0x0615}, {0x064B, 0x065E}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x07A6, 0x07B0}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0xD80E, 0xD80E}, {0xFB1E, 0xFB1E},
};
static_assert(sizeof(kCombiningRanges) / sizeof(kCombiningRanges[0]) == 18, "18 mark ranges");

struct NativeDigits
{
    char code[5];
    wchar16 zero;
};
constexpr NativeDigits kNativeDigits[] = {
    {"Arab", 0x0660}, {"Deva", 0x0966}, {"Beng", 0x09E6}, {"Guru", 0x0A66}, {"Gujr", 0x0AE6},
    {"Orya", 0x0B66}, {"Taml", 0x0BE6}, {"Telu", 0x0C66}, {"Knda", 0x0CE6}, {"Mlym", 0x0D66},
    {"Sinh", 0x0DE6}, {"Thai", 0x0E50}, {"Laoo", 0x0ED0}, {"Tibt", 0x0F20}, {"Mymr", 0x1040},
    {"Khmr", 0x17E0}, {"Bali", 0x1B50},
};

void ReportNull(const char* expression, const char* function, uint32 line)
{
    System::Assert(false, expression, function, __FILE__, line);
}

inline int32 Sign(int32 d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The comparison loop every variant shares: map() turns one character into the value compared.
// With n (limited), reaching n characters without a difference is equality; a string that ends
// first is the smaller.
template <typename C, typename Map>
int32 Compare(const C* a, const C* b, bool limited, uint32 n, Map map)
{
    for (uint32 i = 0; !limited || i < n; ++i) {
        if (a[i] == 0)
            return b[i] == 0 ? 0 : -1;
        if (b[i] == 0)
            return 1;
        const int32 d = static_cast<int32>(map(a[i])) - static_cast<int32>(map(b[i]));
        if (d != 0)
            return Sign(d);
    }
    return 0;
}

inline uint8 AsciiLower(char c)
{
    const uint8 u = static_cast<uint8>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<uint8>(u + 32) : u;
}

inline uint16 ByteKey(char c)
{
    return g_kFoldTable[static_cast<uint8>(c)];
}

} // namespace

// --- Folding ---

void wcs_normalize(wchar16* s, bool noContraction)
{
    if (!s) {
        ReportNull("pwszString != nullptr", "zp::wcs_normalize", __LINE__);
        return;
    }
    if (noContraction) {
        for (wchar16* p = s; *p; ++p)
            *p = Key(*p);
        return;
    }
    // Folding and contraction in one pass. A digraph's second letter is dropped when it follows
    // a written letter that is not itself the result of a contraction (the scan goes on with the
    // pair after the digraph, so "ssss" gives "ss"). The write position never passes the read
    // position.
    wchar16* w = s;
    wchar16 prev = 0;
    bool contracted = false;
    for (const wchar16* r = s; *r; ++r) {
        const wchar16 k = Key(*r);
        if (!contracted && Contracts(prev, k)) {
            contracted = true;
            continue;
        }
        *w++ = k;
        prev = k;
        contracted = false;
    }
    *w = 0;
}

void str_normalize(char* s, bool noContraction)
{
    if (!s) {
        ReportNull("pszString != nullptr", "zp::str_normalize", __LINE__);
        return;
    }
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(ByteKey(*p) & 0xFF);
    if (!noContraction)
        Contract(s);
}

wchar16 FoldChar(wchar16 c)
{
    if (c >= kFoldLimit)
        return c;
    const wchar16 k = g_kFoldTable[c];
    return k == kSpace ? c : k;
}

// --- Writing systems ---

bool wcs_is_complex_script(const wchar16* s)
{
    if (!s) {
        ReportNull("pwszString != nullptr", "zp::wcs_is_complex_script", __LINE__);
        return false;
    }
    for (; *s; ++s) {
        if (InRanges(*s, kComplexRanges, sizeof(kComplexRanges) / sizeof(kComplexRanges[0])))
            return true;
    }
    return false;
}

const char* wcs_guessScript(const wchar16* s)
{
    if (!s) {
        ReportNull("pwszString != nullptr", "zp::wcs_guessScript", __LINE__);
        return "Zyyy";
    }
    for (; *s; ++s) {
        // Binary search for the last range that starts at or before the unit.
        uint32 lo = 0;
        uint32 hi = g_kScriptRangeCount;
        while (lo < hi) {
            const uint32 mid = (lo + hi) / 2;
            if (g_kScriptRanges[mid].m_first <= *s)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && *s <= g_kScriptRanges[lo - 1].m_last)
            return g_kScriptRanges[lo - 1].m_code;
    }
    return "Zyyy";
}

void wcs_applyScriptNumbers(const char* script, wchar16* s)
{
    if (!s || !script) {
        ReportNull("pwszString != nullptr", "zp::wcs_applyScriptNumbers", __LINE__);
        return;
    }
    for (const NativeDigits& d : kNativeDigits) {
        if (std::strcmp(d.code, script) != 0)
            continue;
        for (; *s; ++s) {
            if (*s >= u'0' && *s <= u'9')
                *s = static_cast<wchar16>(d.zero + (*s - u'0'));
        }
        return;
    }
}

bool IsRTLChar(wchar16 c)
{
    return InRanges(c, kRtlRanges, 3);
}

bool WcsHasRTLChars(const wchar16* s)
{
    for (; s && *s; ++s) {
        if (IsRTLChar(*s))
            return true;
    }
    return false;
}

bool IsCJKChar(wchar16 c)
{
    return InRanges(c, kCjkRanges, 4);
}

bool IsHangulSyllable(wchar16 c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

bool IsCombiningMark(wchar16 c)
{
    if (c <= 0x0590)
        return false;
    return InRanges(c, kCombiningRanges, 18);
}

bool HasLeadingMarker(const wchar16* s)
{
    return s && s[0] == 0x0007;
}

void RemoveLeadingMarker(wchar16* s)
{
    if (!HasLeadingMarker(s))
        return;
    uint32 i = 0;
    do {
        s[i] = s[i + 1];
    } while (s[i++] != 0);
}

// --- Comparisons ---

int32 StrICmp(const char* a, const char* b)
{
    return Compare(a, b, false, 0, AsciiLower);
}

int32 StrNICmp(const char* a, const char* b, uint32 n)
{
    return Compare(a, b, true, n, AsciiLower);
}

int32 StrFoldCmp(const char* a, const char* b)
{
    return Compare(a, b, false, 0, ByteKey);
}

int32 StrNFoldCmp(const char* a, const char* b, uint32 n)
{
    return Compare(a, b, true, n, ByteKey);
}

int32 WcsICmp(const wchar16* a, const wchar16* b)
{
    return Compare(a, b, false, 0, ToLowerW);
}

int32 WcsNICmp(const wchar16* a, const wchar16* b, uint32 n)
{
    return Compare(a, b, true, n, ToLowerW);
}

int32 WcsFoldCmp(const wchar16* a, const wchar16* b)
{
    return Compare(a, b, false, 0, Key);
}

int32 WcsNFoldCmp(const wchar16* a, const wchar16* b, uint32 n)
{
    return Compare(a, b, true, n, Key);
}

int32 WcsFoldICmp(const wchar16* a, const wchar16* b)
{
    return Compare(a, b, false, 0, [](wchar16 c) { return ToLowerW(Key(c)); });
}

int32 WcsNFoldICmp(const wchar16* a, const wchar16* b, uint32 n)
{
    return Compare(a, b, true, n, [](wchar16 c) { return ToLowerW(Key(c)); });
}

wchar16 ToLowerW(wchar16 c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<wchar16>(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    return static_cast<wchar16>(QChar::toLower(static_cast<uint>(c)));
}

wchar16 ToUpperW(wchar16 c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<wchar16>(c - 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const uint u = QChar::toUpper(static_cast<uint>(c));
    return u <= 0xFFFF ? static_cast<wchar16>(u) : c;
}

// --- Matching and helpers ---

namespace {

// The matcher never goes back in the text: on a mismatch the pattern returns to the point after
// the last '*' and the same text character is looked at again.
template <typename C> bool MatchWildcard(const C* text, int32 length, const C* pattern)
{
    const C* p = pattern;
    const C* restart = nullptr;
    bool search = false;
    if (*p == '*') {
        while (*p == '*')
            ++p;
        restart = p;
        search = true;
    }
    int32 used = 0;
    const C* t = text;
    while (*t && (length < 0 || used < length)) {
        if (search) {
            if (*t == *p) {
                ++p;
                search = false;
            }
            ++t;
            ++used;
        } else if (*p == *t) {
            ++p;
            ++t;
            ++used;
        } else if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == *t) {
                ++p;
            } else {
                restart = p;
                search = true;
            }
            ++t;
            ++used;
        } else if (!restart) {
            return false;
        } else {
            p = restart;
            search = true;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

} // namespace

bool StrMatchWildcard(const char* text, int32 length, const char* pattern)
{
    if (!text || !pattern)
        return false;
    return MatchWildcard(text, length, pattern);
}

bool WcsMatchWildcard(const wchar16* text, int32 length, const wchar16* pattern)
{
    if (!text || !pattern)
        return false;
    return MatchWildcard(text, length, pattern);
}

wchar16* WcsTok(wchar16* s, const wchar16* delimiters, wchar16** position)
{
    if (!position || !delimiters)
        return nullptr;
    wchar16* p = s ? s : *position;
    if (!p)
        return nullptr;
    auto isDelimiter = [delimiters](wchar16 c) {
        for (const wchar16* d = delimiters; *d; ++d) {
            if (*d == c)
                return true;
        }
        return false;
    };
    while (*p && isDelimiter(*p))
        ++p;
    if (!*p) {
        *position = p;
        return nullptr;
    }
    wchar16* token = p;
    while (*p && !isDelimiter(*p))
        ++p;
    if (*p) {
        *p = 0;
        *position = p + 1;
    } else {
        *position = p;
    }
    return token;
}

wchar16* WcsDup(const wchar16* s)
{
    if (!s)
        return nullptr;
    uint32 n = 0;
    while (s[n])
        ++n;
    wchar16* copy = static_cast<wchar16*>(CoreAlloc((static_cast<uint64>(n) + 1) * 2));
    if (copy)
        std::memcpy(copy, s, (static_cast<size_t>(n) + 1) * 2);
    return copy;
}

int32 StripReservedChars(wchar16* text, int32 length)
{
    if (!text || length <= 0) {
        if (text)
            text[0] = 0;
        return 0;
    }
    int32 w = 0;
    for (int32 r = 0; r < length; ++r) {
        const wchar16 c = text[r];
        if (c < 0x20 || c == u'[' || c == u']' || c == u'^' || c == u'{' || c == u'}' || c == u'~')
            continue;
        text[w++] = c;
    }
    text[w] = 0;
    return w;
}

} // namespace zp
