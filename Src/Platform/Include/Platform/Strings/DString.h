#pragma once

// The growable strings: StringA (UTF-8 bytes) and StringW (UTF-16 units). Each owns a block of
// the memory manager, or points to its width's shared empty buffer (capacity 1) so that an empty
// string costs no allocation and GetPtr is never null. Value types: copied, moved (moving never
// allocates and leaves the source empty) and returned by value.
//
// Growing needs the platform object (the memory manager is reached through it): before
// Platform::Init and after Shutdown a string cannot take text and its operations answer false.

#include "Platform/Strings/StringBaseA.h"
#include "Platform/Strings/StringBaseW.h"

namespace zp {

class StringA : public StringABase
{
public:
    StringA();
    StringA(const char* s);
    StringA(const char* s, uint32 n);
    explicit StringA(char ch);
    explicit StringA(wchar16 ch);
    StringA(const wchar16* s);
    StringA(const wchar16* s, uint32 n);
    StringA(const StringABase& s);
    StringA(const StringWBase& s);
    StringA(const StringA& s);
    StringA(StringA&& s) noexcept;
    StringA(uint32 n, char fill);
    ~StringA();

    StringA& operator=(const StringA& s)
    {
        Set(s.GetPtr());
        return *this;
    }
    StringA& operator=(StringA&& s) noexcept;
    using StringABase::operator=;

    // Hands over the owned block (null for the shared empty buffer); the string becomes empty.
    // The caller frees the block with CoreFree.
    char* Detach();
    // UTF-8 copy of wide text in a block the caller frees with CoreFree (null when empty).
    static char* DupUTF8(const wchar16* s);

    StringA Left(uint32 n) const;
    StringA Mid(uint32 pos) const;
    // Empty for a negative count.
    StringA Mid(uint32 pos, int32 count) const;
    StringA Right(uint32 n) const;
    // From start up to (not including) the next ch; the whole string when ch does not occur.
    StringA SpanTo(char ch, uint32 start = 0) const;
    // Up to the next character of s (inSet) or the next occurrence of s.
    StringA SpanTo(const char* s, bool inSet, uint32 start = 0) const;

    // Appends the pieces between separator characters ('a,,b': 'a', '', 'b'; skipEmpty drops
    // the empty ones; a trailing separator gives no piece). False for null pieces or separators.
    bool Split(deque<StringA>* pieces, const char* separators, bool skipEmpty) const;
    deque<StringA> Split(const char* separators, bool skipEmpty) const;

    // "0x" and two lower-case hexadecimal digits per byte.
    static StringA HexEncode(const StringABase& s);
    // Bytes of "0x..." digit pairs (length / 2 - 1 of them); other text is copied.
    static StringA HexDecode(const StringABase& s);
};

class StringW : public StringWBase
{
public:
    StringW();
    StringW(const wchar16* s);
    StringW(const wchar16* s, uint32 n);
    explicit StringW(wchar16 ch);
    explicit StringW(char ch);
    StringW(const char* s);
    StringW(const char* s, uint32 n);
    StringW(const StringWBase& s);
    StringW(const StringABase& s);
    StringW(const StringW& s);
    StringW(StringW&& s) noexcept;
    StringW(uint32 n, wchar16 fill);
    ~StringW();

    StringW& operator=(const StringW& s)
    {
        Set(s.GetPtr());
        return *this;
    }
    StringW& operator=(StringW&& s) noexcept;
    using StringWBase::operator=;

    wchar16* Detach();
    // UTF-16 copy of UTF-8 text in a block the caller frees with CoreFree (null when empty).
    static wchar16* DupUTF16(const char* s);
    // Capacity in bytes.
    uint32 GetMaxSizeInBytes() const { return GetMaxSize() * 2; }

    // Units [start, stop), clipped to the text.
    StringW GetSubString(uint32 start, uint32 stop) const;
    StringW Left(uint32 n) const;
    StringW Mid(uint32 pos) const;
    // A negative count is reported and takes the rest of the string.
    StringW Mid(uint32 pos, int32 count) const;
    StringW Right(uint32 n) const;
    StringW SpanTo(wchar16 ch, uint32 start = 0) const;
    StringW SpanTo(const wchar16* s, bool inSet, uint32 start = 0) const;
    bool Split(deque<StringW>* pieces, const wchar16* separators, bool skipEmpty) const;
    deque<StringW> Split(const wchar16* separators, bool skipEmpty) const;
};

} // namespace zp
