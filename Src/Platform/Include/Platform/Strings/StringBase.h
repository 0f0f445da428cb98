#pragma once

// The operations that narrow (UTF-8 bytes) and wide (UTF-16 units) strings share, written once
// for both character types. StringABase and StringWBase derive from it and add what differs.
//
// Storage: a 32-bit flag word, then either a buffer pointer or the characters themselves.
//
//   flag word   bits 0-23  capacity in characters, terminator included (at most 0xFFFFFF)
//               bits 24-28 not ours: kept unchanged by every capacity change
//               bit 29     inline: the characters live inside the object (TextA/TextW)
//               bit 30     external: m_pString points to a buffer we do not own (StringAS/WS)
//               bit 31     growable: m_pString is our own memory-manager block, or the shared
//                          empty buffer (StringA/StringW)
//
// No length is stored: the length is the position of the first 0. The length is always smaller
// than the capacity. A fixed string (inline or external) never changes buffer or capacity; an
// operation that would make its text too long fails and leaves it unchanged (only Set from a C
// string truncates). Positions and counts are in characters; out-of-range ones are clipped or
// refused, never followed outside the buffer.
//
// Threads: no lock; one string is used by one thread at a time.

#include "Platform/STL/stl_deque.h"
#include "Platform/Types.h"

#include <cstdarg>
#include <cstdint>
#include <type_traits>

namespace zp {

struct TLanguageCode;

namespace str_detail {
inline uint32 Length(const char* s)
{
    return static_cast<uint32>(__builtin_strlen(s));
}
// Four units at a time once aligned. An aligned 8-byte read never crosses into another page,
// but it may look at bytes past the terminator that belong to no object: hidden from the address
// sanitizer, as the C library's own strlen is.
__attribute__((no_sanitize_address)) inline uint32 Length(const char16_t* s)
{
    const char16_t* p = s;
    while ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
        if (!*p)
            return static_cast<uint32>(p - s);
        ++p;
    }
    for (;;) {
        uint64 v;
        __builtin_memcpy(&v, p, sizeof(v));
        if ((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull)
            break;
        p += 4;
    }
    while (*p)
        ++p;
    return static_cast<uint32>(p - s);
}
} // namespace str_detail

template <typename C> class TStringBase
{
public:
    using Char = C;

    static constexpr uint32 kCapacityMask = 0x00FFFFFFu;
    static constexpr uint32 kMaxCapacity = 0x00FFFFFFu;
    static constexpr uint32 kModeShift = 29;
    static constexpr uint32 kInline = 1u << 29;
    static constexpr uint32 kExternal = 1u << 30;
    static constexpr uint32 kDynamic = 1u << 31;

    // --- Buffer ---
    C* GetPtr() { return (m_nFlags & kInline) ? InlineChars() : m_pString; }
    const C* GetPtr() const { return (m_nFlags & kInline) ? InlineChars() : m_pString; }
    uint32 GetLength() const { return str_detail::Length(GetPtr()); }
    uint32 GetMaxSize() const { return m_nFlags & kCapacityMask; }
    bool IsDynamic() const { return (m_nFlags & kDynamic) != 0; }
    // Growable strings only: room for n characters plus the terminator. The capacity becomes
    // max(n + 1, capacity + 10), rounded up to 8 once the platform's System exists.
    bool SetMaxSize(uint32 n);
    // Terminator at n; characters in between keep what the buffer held (fill variant: the gap
    // after the old text gets fill).
    bool SetLength(uint32 n);
    bool SetLength(uint32 n, C fill);
    // Cuts to min(n, length); a growable string's own block shrinks to n + 10 (rounded).
    bool Truncate(uint32 n);

    // --- Assignment and comparison ---
    // Copies a C string (null: empty). A fixed string keeps the first capacity - 1 characters
    // and answers false when it does not fit.
    bool Set(const C* s);
    // Copies n characters, read like strncpy (a shorter source pads with 0).
    bool Set(const C* s, uint32 n);
    int32 Compare(const C* s) const;

    // --- Building and editing ---
    bool Append(const C* s, int32 n = -1);
    bool Prepend(const C* s, int32 n = -1);
    bool Insert(const C* s, uint32 index);
    // Inserts after the first (last) occurrence of ch; the insertion index or -1.
    int32 Insert(const C* s, C ch);
    int32 ReverseInsert(const C* s, C ch);
    void Delete(uint32 pos, uint32 count);
    // Overwrites n characters (0: all of s) from pos; grows when it runs past the end.
    bool Replace(const C* s, uint32 pos, uint32 n = 0);
    int32 Replace(const C* s, C ch);
    int32 ReverseReplace(const C* s, C ch);
    // Replaces [start, next ch) by s; start, or -1 when ch does not occur from start.
    int32 Replace(uint32 start, C ch, const C* s);
    // Replaces the first occurrence of oldText from start; its index or -1.
    int32 Replace(const C* oldText, const C* newText, uint32 start = 0);
    // Every occurrence from start (the search goes on after each inserted text); the count.
    uint32 ReplaceAll(const C* oldText, const C* newText, uint32 start = 0);
    void ReplaceChars(const C* set, C ch);
    // Replaces every tab by n copies of fill.
    bool ExpandTabs(uint32 n, C fill);

    // Integral positions other than the character type go to the index forms above; a
    // character of the other width is ambiguous on purpose (compile error, not a silent index).
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, C> &&
                                   !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                   !std::is_same_v<T, wchar_t> && !std::is_same_v<T, uint32>,
                               int> = 0>
    bool Insert(const C* s, T index)
    {
        if constexpr (std::is_signed_v<T>) {
            if (index < 0)
                return false;
        }
        return Insert(s, static_cast<uint32>(index));
    }
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, C> &&
                                   !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                   !std::is_same_v<T, wchar_t> && !std::is_same_v<T, uint32>,
                               int> = 0>
    bool Replace(const C* s, T pos, uint32 n = 0)
    {
        if constexpr (std::is_signed_v<T>) {
            if (pos < 0)
                return false;
        }
        return Replace(s, static_cast<uint32>(pos), n);
    }

    // --- Searching: index of the match or -1 ---
    int32 FindChar(C ch, uint32 start = 0) const;
    // Last ch at or after start.
    int32 ReverseFindChar(C ch, uint32 start = 0) const;
    // Last ch at or before pos.
    int32 ReverseFindCharFrom(C ch, uint32 pos) const;
    // ASCII letters match in either case.
    int32 FindCharNoCase(C ch, uint32 start = 0) const;
    // Scans from the last character down to the one after stop (-1: all).
    int32 ReverseFindCharNoCase(C ch, int32 stop = -1) const;
    int32 Find(const C* s, uint32 start = 0) const;
    // Last occurrence that begins at or after start.
    int32 ReverseFind(const C* s, uint32 start = 0) const;
    // Last occurrence that begins at or before pos.
    int32 ReverseFindFrom(const C* s, uint32 pos) const;
    int32 FindInSet(const C* set, uint32 start = 0) const;
    // Number of occurrences from index 0, overlapping ones included (the search goes on one
    // character after each match); each index is appended to positions when given.
    uint32 FindAll(C ch, deque<uint32>* positions = nullptr) const;
    uint32 FindAll(const C* s, deque<uint32>* positions = nullptr) const;

    // --- Case, trimming, cutting ---
    void MakeReverse();
    // Blanks: space, tab, CR, LF (the wide form also U+200E and U+200F).
    void TrimLeft();
    void TrimLeft(C ch);
    void TrimLeft(const C* set);
    // Never removes the first character (a blank string keeps one blank).
    void TrimRight();
    void TrimRight(C ch);
    void TrimRight(const C* set);
    // TrimRight then TrimLeft: a blank string becomes empty.
    void Trim();
    // Removes up to and including the last character of set (index 0 is not examined).
    void CutLeft(const C* set);
    // Cuts at the first character of set.
    void CutRight(const C* set);

    // --- Values and tests (pos: start index; count 0: to the end) ---
    int32 ToInt(uint32 pos = 0, uint32 count = 0) const;
    uint32 ToUInt(uint32 pos = 0, uint32 count = 0) const;
    int64 ToInt64(uint32 pos = 0, uint32 count = 0) const;
    uint32 ToHex(uint32 pos = 0, uint32 count = 0) const;
    bool IsNumber(bool* hasPoint = nullptr) const;
    bool IsAlpha() const;

    // --- Formatting (our printf engine: "%s" takes this width, "%S" the other one) ---
    bool Format(const C* format, ...);
    bool FormatV(const C* format, va_list args);
    // Decimal separator of the language (its ISO 639-2 part) in "%f" and "%.Nf" conversions.
    bool FormatL_(const TLanguageCode& language, const C* format, ...);
    bool FormatLV_(const TLanguageCode& language, const C* format, va_list args);
    // '.' in those conversions whatever any locale says.
    bool FormatLI_(const C* format, ...);
    bool AppendFormat(const C* format, ...);

    // The shared empty buffer of this width: one 0 character, never written.
    static C* GetEmptyBuffer() { return &s_empty; }

protected:
    explicit TStringBase(uint32 mode) : m_nFlags(mode << kModeShift), m_pString(nullptr) {}
    TStringBase(const TStringBase&) = delete;
    TStringBase& operator=(const TStringBase&) = delete;
    ~TStringBase() = default;

    void SetCapacity(uint32 capacity)
    {
        m_nFlags = (m_nFlags & ~kCapacityMask) | (capacity & kCapacityMask);
    }
    // Room check of every lengthening operation: a growable string grows to hold newLength
    // characters, a fixed one answers false when newLength is not smaller than its capacity.
    bool EnsureRoom(uint32 newLength, bool report, const char* function);
    // Writes the terminator at n (never into the shared empty buffer).
    void Terminate(uint32 n);
    // Frees an owned block and returns to the shared empty buffer (growable strings).
    void ReleaseBuffer();
    bool OwnsBlock() const { return IsDynamic() && m_pString && m_pString != &s_empty; }
    // Exchanges flag words and buffer pointers of two growable strings.
    void SwapDynamic(TStringBase& other);
    // Replaces count characters at pos (pos + count inside the text) by k characters of s
    // (which may lie in this string's own buffer).
    bool ReplaceRange(uint32 pos, uint32 count, const C* s, uint32 k, const char* function);
    // Appends k characters of s (which may lie in this string's own buffer). The common case,
    // text that fits, stays inline: nothing moves, so an aliasing source is still valid.
    bool AppendRaw(const C* s, uint32 k, const char* function)
    {
        C* p = GetPtr();
        uint32 length = str_detail::Length(p);
        if (uint64(length) + k < GetMaxSize()) {
            if (k) {
                __builtin_memmove(p + length, s, k * sizeof(C));
                p[length + k] = 0;
            }
            return true;
        }
        return ReplaceRange(length, 0, s, k, function);
    }
    // The characters [pos, pos + count) clipped to the text (count 0: to the end).
    void Range(uint32 pos, uint32 count, const C*& begin, const C*& end) const;
    // Replaces each character c of that range by map(c) (the case changes of both widths).
    template <typename Map> void MapRange(uint32 pos, uint32 count, Map map)
    {
        const C *b, *e;
        Range(pos, count, b, e);
        C* p = GetPtr();
        for (C *q = p + (b - p), *end = p + (e - p); q < end; ++q)
            *q = map(*q);
    }
    // Removes every character of set (RemoveChars of both widths; a null set is reported).
    void EraseChars(const C* set);
    // The fixed strings over a caller's memory (StringAS/StringWS). A view of a C string gets
    // the text's own size as capacity (a null text is reported for owner, "zp::Class::Method",
    // and gives the shared empty buffer); a buffer of size characters starts empty.
    void AttachView(const C* s, const char* owner);
    void AttachBuffer(C* buffer, uint32 size);
    bool FormatSep(C separator, const C* format, va_list args);

    // Reports the assertion expression for "zp::StringABase::<function>" (or StringWBase).
    static void Report(const char* expression, const char* function, const char* file, uint32 line);
    // "pszStr != nullptr" for the function.
    static void ReportNull(const char* function);

    uint32 m_nFlags;
    // Modes 2 and 4: the buffer. Mode 1: the characters start here and run on into the
    // derived class's array (TextA/TextW), so the object is freely relocatable.
    C* m_pString;

private:
    static constexpr uint32 kInlineOffset = sizeof(uint64);
    C* InlineChars() { return reinterpret_cast<C*>(reinterpret_cast<char*>(this) + kInlineOffset); }
    const C* InlineChars() const
    {
        return reinterpret_cast<const C*>(reinterpret_cast<const char*>(this) + kInlineOffset);
    }
    template <typename T> friend class TStringInline;

    static C s_empty;
};

// Characters of a fixed inline string beyond the 8 bytes the base lends it.
template <typename C, uint32 N> struct TInlineTail
{
    static_assert(N >= 1 && N <= 0x00FFFFFFu, "inline capacity out of range");
    static constexpr uint32 kInBase = sizeof(uint64) / sizeof(C);
    C m_tail[N > kInBase ? N - kInBase : 1];
};

extern template class TStringBase<char>;
extern template class TStringBase<char16_t>;

} // namespace zp
