#pragma once

// tev::IString: the text of the public interface (names, identifiers, messages, paths, codes).
// UTF-16 code units; lengths, positions and counts are in units, a length or count of -1 means
// "to the end". The engine implements it over its own strings (tevImpl::CString, CText); the
// client side has StdString (StdString.h).
//
// Threads: one thread at a time per object; concurrent readers are safe.

#include "tev/Shared.h"

#include <cstdarg>
#include <cstdint>
#include <string>

namespace tev {

class IString : public IShared
{
public:
    // 2.-5. Replace the text; a null text clears it. Always 0.
    virtual int32_t SetUtf32(const uint32_t* text, int32_t length) = 0;
    virtual int32_t Set(const char16_t* text, int32_t length) = 0;
    virtual int32_t SetUtf8(const char* text, int32_t length) = 0;
    virtual int32_t Set(const IString& other) = 0;
    // 6.-7. The terminated units (never null) and their count.
    virtual const char16_t* c_str() const = 0;
    virtual int32_t Length() const = 0;
    // 8.-11. Comparisons: -1/0/1 ignoring case; ordinal by unit value otherwise.
    virtual int32_t CompareNoCase(const IString& other) const = 0;
    virtual int32_t Compare(const char16_t* text) const = 0;
    virtual int32_t Compare(const char* text) const = 0;
    virtual int32_t Compare(const IString& other) const = 0;
    // 12.-14. printf-style formatting that replaces the text; the object itself.
    virtual IString& FormatV(const char16_t* format, va_list args) = 0;
    virtual IString& Format(const char16_t* format, ...) = 0;
    virtual IString& Format(const char* format, ...) = 0;
    // 15.-16. False when the text does not fit.
    virtual bool Append(const char16_t* text, int32_t length) = 0;
    virtual bool Append(const char* text, int32_t length) = 0;
    // 17.-21. Positions or -1.
    virtual int32_t Find(char16_t ch, int32_t start) const = 0;
    virtual int32_t Find(const char16_t* text, int32_t start) const = 0;
    virtual int32_t ReverseFind(char16_t ch, int32_t start) const = 0;
    virtual int32_t ReverseFind(const char16_t* text, int32_t start) const = 0;
    virtual int32_t FindOneOf(const char16_t* set, int32_t start) const = 0;
    // 22.-28. Edits.
    virtual bool Insert(const char16_t* text, int32_t index) = 0;
    virtual bool Replace(const char16_t* text, int32_t position, int32_t count) = 0;
    virtual int32_t ReplaceAll(const char16_t* oldText, const char16_t* newText) = 0;
    virtual int32_t ReplaceChars(const char16_t* set, char16_t ch) = 0;
    virtual void Delete(int32_t index, int32_t count) = 0;
    virtual bool Prepend(const char16_t* text, int32_t length) = 0;
    virtual bool Prepend(const char* text, int32_t length) = 0;
    // 29.-36. Ranges from position, count units (-1: to the end).
    virtual void MakeUpper(int32_t position, int32_t count) = 0;
    virtual void MakeLower(int32_t position, int32_t count) = 0;
    virtual int32_t ToInt(int32_t position, int32_t count) const = 0;
    virtual int64_t ToInt64(int32_t position, int32_t count) const = 0;
    virtual double ToDouble(int32_t position, int32_t count) const = 0;
    virtual std::string ToUtf8(int32_t position, int32_t count) const = 0;
    virtual std::u16string Substring(int32_t position, int32_t count) const = 0;
    virtual std::u32string ToUtf32(int32_t position, int32_t count) const = 0;
    // 37. Writes the terminator at length (clamped to the text) through c_str.
    virtual const char16_t* Truncate(int32_t length)
    {
        const int32_t n = Length();
        const int32_t at = length < 0 ? 0 : (length > n ? n : length);
        char16_t* units = const_cast<char16_t*>(c_str());
        if (at < n)
            units[at] = 0;
        return units;
    }
    // 38.-39.
    virtual void Trim() = 0;
    virtual bool HasRtlChars() const = 0;

    // The other spellings of the same operations.
    const char16_t* CStr() const { return c_str(); }
    std::u16string Mid(int32_t position, int32_t count) const { return Substring(position, count); }
    int32_t FindChar(char16_t ch, int32_t start) const { return Find(ch, start); }
    int32_t ReverseFindChar(char16_t ch, int32_t start) const { return ReverseFind(ch, start); }
    int32_t FindInSet(const char16_t* set, int32_t start) const { return FindOneOf(set, start); }
    bool ReplaceRange(const char16_t* text, int32_t position, int32_t count)
    {
        return Replace(text, position, count);
    }
    int32_t Replace(const char16_t* oldText, const char16_t* newText)
    {
        return ReplaceAll(oldText, newText);
    }
};

} // namespace tev
