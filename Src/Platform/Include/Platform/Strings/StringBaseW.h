#pragma once

// Wide strings: UTF-16 units in char16_t. StringWBase carries every operation; StringW
// (growable, DString.h), TextW<N> (inline) and StringWS (over a caller's buffer, SString.h)
// differ only in where the units live. Case changes follow Unicode, independent of any locale.

#include "Platform/Strings/StringBase.h"

namespace zp {

class StringABase;

class StringWBase : public TStringBase<wchar16>
{
public:
    using TStringBase<wchar16>::Set;
    using TStringBase<wchar16>::Append;
    using TStringBase<wchar16>::Prepend;

    // Decodes UTF-8 (null: empty). False only when a non-empty source gave no unit.
    bool Set(const char* s);
    bool Set(const char* s, uint32 n);
    // From 32-bit code points (pairs above U+FFFF); false only when a non-empty source gave
    // nothing.
    bool SetFromUtf32(const uint32* values);
    bool SetFromUtf32(const uint32* values, uint32 count);
    // One unit at index (index must be inside the text).
    void Set(uint32 index, wchar16 ch);

    StringWBase& operator=(const wchar16* s)
    {
        Set(s);
        return *this;
    }
    StringWBase& operator=(const char* s)
    {
        Set(s);
        return *this;
    }
    StringWBase& operator=(const StringABase& s);
    StringWBase& operator=(const StringWBase& s)
    {
        Set(s.GetPtr());
        return *this;
    }

    StringWBase& operator+=(const wchar16* s)
    {
        if (s)
            AppendRaw(s, str_detail::Length(s), "operator +=");
        else
            ReportNull("operator +=");
        return *this;
    }
    StringWBase& operator+=(const char* s);
    StringWBase& operator+=(wchar16 ch);

    // Decodes n bytes of UTF-8 (-1: all); needs room for n units whatever the decoding gives.
    bool Append(const char* s, int32 n = -1);
    bool Prepend(const char* s, int32 n = -1);

    // -1, 0 or 1 by Unicode lower case.
    int32 CompareNoCase(const wchar16* s) const;
    // Units below U+2000 through the search folding table, then lower case.
    int32 CompareNoCaseSimple(const wchar16* s) const;

    StringWBase& RemoveChars(const wchar16* set);

    int32 FindNoCase(const wchar16* s, uint32 start = 0) const;
    int32 ReverseFindNoCase(const wchar16* s, uint32 start = 0) const;
    // Last unit at or before start that belongs to set.
    int32 ReverseFindInSet(const wchar16* set, uint32 start) const;

    void MakeUpper(uint32 pos = 0, uint32 count = 0);
    void MakeLower(uint32 pos = 0, uint32 count = 0);

    // Locale-independent decimal reader of the range ('.' is the decimal point).
    double ToDouble(uint32 pos = 0, uint32 count = 0) const;
    // h = h * 31 + u over the units taken as unsigned.
    uint32 GetHashCode() const;

    int32 Scan(const wchar16* format, ...) const;

    // A byte count with a unit: "1000B", "1.50KiB", "10.5KiB", "150MiB" ...
    bool FormatByteSize(uint64 bytes, bool binaryUnits);

protected:
    explicit StringWBase(uint32 mode) : TStringBase<wchar16>(mode) {}
    ~StringWBase() = default;
    StringWBase(const StringWBase&) = delete;
};

} // namespace zp
