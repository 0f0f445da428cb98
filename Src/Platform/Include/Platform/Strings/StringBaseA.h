#pragma once

// Narrow strings: 8-bit text, by convention UTF-8. StringABase carries every operation; StringA
// (growable, DString.h), TextA<N> (inline) and StringAS (over a caller's buffer, SString.h)
// differ only in where the characters live. Classification and case changes are ASCII only.

#include "Platform/Strings/StringBase.h"

namespace zp {

class StringWBase;

class StringABase : public TStringBase<char>
{
public:
    using TStringBase<char>::Set;
    using TStringBase<char>::Append;

    // UTF-8 form of wide text (null: empty). A fixed string that cannot hold it becomes empty.
    bool Set(const wchar16* s);
    bool Set(const wchar16* s, uint32 n);

    StringABase& operator=(const char* s)
    {
        Set(s);
        return *this;
    }
    StringABase& operator=(const wchar16* s)
    {
        Set(s);
        return *this;
    }
    StringABase& operator=(const StringWBase& s);
    StringABase& operator=(const StringABase& s)
    {
        Set(s.GetPtr());
        return *this;
    }

    StringABase& operator+=(const char* s)
    {
        if (s)
            AppendRaw(s, str_detail::Length(s), "operator +=");
        else
            ReportNull("operator +=");
        return *this;
    }
    StringABase& operator+=(const wchar16* s);
    StringABase& operator+=(char ch);

    // -1, 0 or 1, ASCII letters folded.
    int32 CompareNoCase(const char* s) const;

    // s[start, start + count) clipped to s; count < 0: to the end of s.
    bool AppendEx(const char* s, uint32 start, int32 count);
    // As Delete; a negative count cuts at pos. Always true.
    bool DeleteEx(uint32 pos, int32 count);
    // this[start, start + count) becomes s[sStart, sStart + sCount); ranges clipped, negative
    // counts run to the end.
    bool ReplaceEx(uint32 start, int32 count, const char* s, uint32 sStart, int32 sCount);
    // Removes every character of set.
    StringABase& RemoveChars(const char* set);

    int32 FindNoCase(const char* s, uint32 start = 0) const;
    int32 ReverseFindNoCase(const char* s, uint32 start = 0) const;
    static int32 FindNoCase(const char* buffer, uint32 bufferLength, const char* s,
                            uint32 start = 0);

    // ASCII case of count characters from pos (0: to the end).
    void MakeUpper(uint32 pos = 0, uint32 count = 0);
    void MakeLower(uint32 pos = 0, uint32 count = 0);

    // Locale-independent decimal reader of the range.
    double ToDouble(uint32 pos = 0, uint32 count = 0) const;
    // h = h * 31 + c over the bytes taken as signed values (wrap-around).
    uint32 GetHashCode() const;

    // Reads values out of the string with the core's scanf-like reader; values stored.
    int32 Scan(const char* format, ...) const;

    // URL-encodes (decodes) the text into out; false, with out emptied, when the result does
    // not fit out or the text cannot be decoded.
    bool UrlEncode(StringABase& out) const;
    bool UrlDecode(StringABase& out) const;

protected:
    explicit StringABase(uint32 mode) : TStringBase<char>(mode) {}
    ~StringABase() = default;
    StringABase(const StringABase&) = delete;
};

} // namespace zp
