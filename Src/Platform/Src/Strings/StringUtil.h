#pragma once

// Character helpers of the string classes, one overload per width. None reads the C locale.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/StringBase.h"

#include <QChar>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Reports an assertion of the string operation named, from our own file and line.
#define STR_REPORT(expression, function) Report(expression, function, __FILE__, __LINE__)

namespace zp {
namespace str_detail {

inline uint32 StrLen(const char* s)
{
    return Length(s);
}
inline uint32 StrLen(const char16_t* s)
{
    return Length(s);
}

inline uint32 StrNLen(const char* s, uint32 n)
{
    return static_cast<uint32>(strnlen(s, n));
}
inline uint32 StrNLen(const char16_t* s, uint32 n)
{
    uint32 i = 0;
    while (i < n && s[i])
        ++i;
    return i;
}

// -1, 0 or 1; characters compared as unsigned.
template <typename C> inline int32 StrCmp(const C* a, const C* b)
{
    using U = std::make_unsigned_t<C>;
    for (;; ++a, ++b) {
        U x = static_cast<U>(*a), y = static_cast<U>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}
inline int32 StrCmp(const char* a, const char* b)
{
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

inline const char* StrChr(const char* s, char c)
{
    return std::strchr(s, c);
}
inline const char16_t* StrChr(const char16_t* s, char16_t c)
{
    for (; *s; ++s)
        if (*s == c)
            return s;
    return nullptr;
}

inline bool StrNCmpEq(const char* a, const char* b, uint32 n)
{
    return std::memcmp(a, b, n) == 0;
}
inline bool StrNCmpEq(const char16_t* a, const char16_t* b, uint32 n)
{
    return std::memcmp(a, b, n * sizeof(char16_t)) == 0;
}

inline const char* StrStr(const char* s, const char* t)
{
    return std::strstr(s, t);
}
inline const char16_t* StrStr(const char16_t* s, const char16_t* t)
{
    if (!*t)
        return s;
    // Compare unit by unit: the text may end before n units, and its terminator (a mismatch
    // against the pattern's non-zero unit) stops the comparison there.
    for (; *s; ++s) {
        const char16_t* a = s;
        const char16_t* b = t;
        while (*b && *a == *b) {
            ++a;
            ++b;
        }
        if (!*b)
            return s;
    }
    return nullptr;
}

template <typename C> inline bool InSet(const C* set, C c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

template <typename C> inline C AsciiUpper(C c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<C>(c - 'a' + 'A') : c;
}
template <typename C> inline C AsciiLower(C c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c - 'A' + 'a') : c;
}

// Space, tab, CR and LF; wide text also the bidirectional marks U+200E and U+200F.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x200E || c == 0x200F;
}

template <typename C> inline int HexDigit(C c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsLetter(char16_t c)
{
    return QChar::isLetter(static_cast<uint>(c));
}

// Searches of both widths that compare characters through lower (ASCII case for narrow text,
// Unicode lower case for wide text). p[0, length) is the text; the first occurrence of s that
// begins at or after start, or -1.
template <typename C, typename Lower>
bool EqualFolded(const C* a, const C* b, uint32 n, Lower lower)
{
    for (uint32 i = 0; i < n; ++i)
        if (a[i] != b[i] && lower(a[i]) != lower(b[i]))
            return false;
    return true;
}
template <typename C, typename Lower>
int32 FindFolded(const C* p, uint32 length, const C* s, uint32 start, Lower lower)
{
    uint32 n = StrLen(s);
    if (start > length || n > length - start)
        return -1;
    for (uint32 i = start; i + n <= length; ++i)
        if (EqualFolded(p + i, s, n, lower))
            return int32(i);
    return -1;
}
// The last occurrence that begins at or after start, or -1.
template <typename C, typename Lower>
int32 ReverseFindFolded(const C* p, uint32 length, const C* s, uint32 start, Lower lower)
{
    int64 n = StrLen(s);
    for (int64 i = int64(length) - n; i >= int64(start); --i)
        if (EqualFolded(p + i, s, uint32(n), lower))
            return int32(i);
    return -1;
}

// The locale-independent decimal reader over [b, e). Numbers are ASCII: wide units outside it
// become a character that ends the number.
template <typename C> double RangeToDouble(const C* b, const C* e)
{
    if constexpr (sizeof(C) == 1) {
        if (*e == 0)
            return StrToDouble(b);
    }
    // The reader needs a terminated narrow text: copy the range.
    uint32 n = uint32(e - b);
    char local[128];
    char* text = n < sizeof(local) ? local : static_cast<char*>(std::malloc(n + 1));
    if (!text)
        return 0;
    for (uint32 i = 0; i < n; ++i)
        text[i] = sizeof(C) == 1 || b[i] < 0x80 ? char(b[i]) : '\x7f';
    text[n] = 0;
    double v = StrToDouble(text);
    if (text != local)
        std::free(text);
    return v;
}

// The source of an edit: the caller's text, or a copy of it when it lies in the string's own
// buffer (which the edit may move, or shift under it).
template <typename C> class SourceCopy
{
public:
    SourceCopy(const C* s, uint32 length, const TStringBase<C>& owner) : m_ptr(s), m_length(length)
    {
        uintptr_t b = reinterpret_cast<uintptr_t>(owner.GetPtr());
        uintptr_t e = b + uintptr_t(owner.GetMaxSize()) * sizeof(C);
        uintptr_t p = reinterpret_cast<uintptr_t>(s);
        if (p < b || p >= e || length == 0)
            return;
        C* copy = length <= kLocal ? m_local : static_cast<C*>(std::malloc(length * sizeof(C)));
        if (copy)
            std::memcpy(copy, s, length * sizeof(C));
        m_heap = copy != m_local ? copy : nullptr;
        m_ptr = copy;
    }
    ~SourceCopy()
    {
        if (m_heap)
            std::free(m_heap);
    }
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;

    bool Ok() const { return m_ptr != nullptr || m_length == 0; }
    const C* Ptr() const { return m_ptr; }
    uint32 Length() const { return m_length; }

private:
    static constexpr uint32 kLocal = 64;
    const C* m_ptr;
    uint32 m_length;
    C* m_heap = nullptr;
    C m_local[kLocal];
};

} // namespace str_detail
} // namespace zp
