#pragma once

// StdString: the client side's own IString, used where a string must exist without the engine
// (no SDK yet, or after it). It keeps its text in a std::u16string and frees itself
// (GetOwnerKind 1), so it may outlive the SDK. Only ASCII takes part in case changes and
// case-insensitive comparison; formatting leaves the text unchanged.
//
// It never throws: malformed UTF-8 or UTF-16 leaves the string as it was, a number that cannot be
// read gives 0, and an edit at a position past the end changes nothing.
//
// Threads: one thread at a time per object.

#include "tev/IString.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tev {

namespace textconv {

// UTF-8 to UTF-16; false on malformed input (out is then unspecified).
inline bool Utf8To16(const char* s, size_t n, std::u16string& out)
{
    out.clear();
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (n - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

// UTF-16 to code points; false on an unpaired surrogate.
inline bool Utf16To32(const char16_t* s, size_t n, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= n || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            out.push_back(u);
        }
    }
    return true;
}

// Code points to UTF-16; false for a value above U+10FFFF or a surrogate.
inline bool Utf32To16(const uint32_t* s, size_t n, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

inline bool Utf16To8(const char16_t* s, size_t n, std::string& out)
{
    std::u32string points;
    if (!Utf16To32(s, n, points))
        return false;
    out.clear();
    for (char32_t cp : points) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

inline size_t Length16(const char16_t* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

inline size_t Length32(const uint32_t* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace textconv

class StdString : public IString
{
public:
    StdString() = default;
    explicit StdString(const IString& other) : m_text(other.c_str(), Count(other)) {}
    StdString(const char16_t* text, int32_t length) { Set(text, length); }
    StdString(const char* text, int32_t length) { SetUtf8(text, length); }

    int32_t GetOwnerKind() const override { return 1; }

    int32_t SetUtf32(const uint32_t* text, int32_t length) override
    {
        if (!text)
            return 0;
        const size_t n = length < 0 ? textconv::Length32(text) : size_t(length);
        std::u16string units;
        if (textconv::Utf32To16(text, n, units))
            m_text.swap(units);
        return 0;
    }
    int32_t Set(const char16_t* text, int32_t length) override
    {
        if (!text)
            return 0;
        m_text.assign(text, length < 0 ? textconv::Length16(text) : size_t(length));
        return 0;
    }
    int32_t SetUtf8(const char* text, int32_t length) override
    {
        if (!text)
            return 0;
        std::u16string units;
        if (textconv::Utf8To16(text, length < 0 ? std::strlen(text) : size_t(length), units))
            m_text.swap(units);
        return 0;
    }
    int32_t Set(const IString& other) override
    {
        if (&other != this)
            m_text.assign(other.c_str(), Count(other));
        return 0;
    }
    const char16_t* c_str() const override { return m_text.c_str(); }
    int32_t Length() const override { return static_cast<int32_t>(m_text.size()); }

    // Length first (a shorter string is less), then ASCII-lowered units.
    int32_t CompareNoCase(const IString& other) const override
    {
        const size_t n = Count(other);
        if (m_text.size() != n)
            return m_text.size() < n ? -1 : 1;
        const char16_t* o = other.c_str();
        for (size_t i = 0; i < n; ++i) {
            const char16_t a = Lower(m_text[i]), b = Lower(o[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
    int32_t Compare(const char16_t* text) const override
    {
        return m_text.compare(text ? text : u"");
    }
    int32_t Compare(const char* text) const override
    {
        std::u16string units;
        if (text)
            textconv::Utf8To16(text, std::strlen(text), units);
        return m_text.compare(units);
    }
    int32_t Compare(const IString& other) const override
    {
        return m_text.compare(0, m_text.size(), other.c_str(), Count(other));
    }
    IString& FormatV(const char16_t*, va_list) override { return *this; }
    IString& Format(const char16_t*, ...) override { return *this; }
    IString& Format(const char*, ...) override { return *this; }
    bool Append(const char16_t* text, int32_t length) override
    {
        if (text)
            m_text.append(text, length < 0 ? textconv::Length16(text) : size_t(length));
        return true;
    }
    bool Append(const char* text, int32_t length) override
    {
        std::u16string units;
        if (text &&
            !textconv::Utf8To16(text, length < 0 ? std::strlen(text) : size_t(length), units))
            return false;
        m_text += units;
        return true;
    }
    int32_t Find(char16_t ch, int32_t start) const override
    {
        return start < 0 ? -1 : Position(m_text.find(ch, size_t(start)));
    }
    int32_t Find(const char16_t* text, int32_t start) const override
    {
        if (start < 0 || size_t(start) >= m_text.size())
            return -1;
        return Position(m_text.find(text ? text : u"", size_t(start)));
    }
    int32_t ReverseFind(char16_t ch, int32_t start) const override
    {
        const int32_t from = ReverseStart(start);
        return from < 0 ? -1 : Position(m_text.rfind(ch, size_t(from)));
    }
    int32_t ReverseFind(const char16_t* text, int32_t start) const override
    {
        const int32_t from = ReverseStart(start);
        return from < 0 ? -1 : Position(m_text.rfind(text ? text : u"", size_t(from)));
    }
    int32_t FindOneOf(const char16_t* set, int32_t start) const override
    {
        if (start < 0 || !set)
            return -1;
        return Position(m_text.find_first_of(set, size_t(start)));
    }
    bool Insert(const char16_t* text, int32_t index) override
    {
        if (index < 0 || size_t(index) > m_text.size())
            return false;
        m_text.insert(size_t(index), text ? text : u"");
        return true;
    }
    bool Replace(const char16_t* text, int32_t position, int32_t count) override
    {
        if (position < 0 || size_t(position) > m_text.size())
            return false;
        m_text.replace(size_t(position), count < 0 ? std::u16string::npos : size_t(count),
                       text ? text : u"");
        return true;
    }
    int32_t ReplaceAll(const char16_t* oldText, const char16_t* newText) override
    {
        if (!oldText || !*oldText)
            return 0;
        const std::u16string from(oldText), to(newText ? newText : u"");
        int32_t replaced = 0;
        for (size_t at = m_text.find(from); at != std::u16string::npos;
             at = m_text.find(from, at + to.size())) {
            m_text.replace(at, from.size(), to);
            ++replaced;
        }
        return replaced;
    }
    int32_t ReplaceChars(const char16_t* set, char16_t ch) override
    {
        if (!set)
            return 0;
        const std::u16string members(set);
        for (char16_t& unit : m_text)
            if (members.find(unit) != std::u16string::npos)
                unit = ch;
        return 0;
    }
    void Delete(int32_t index, int32_t count) override
    {
        if (index < 0 || size_t(index) > m_text.size())
            return;
        m_text.erase(size_t(index), count < 0 ? std::u16string::npos : size_t(count));
    }
    bool Prepend(const char16_t* text, int32_t length) override
    {
        if (text)
            m_text.insert(0, text, length < 0 ? textconv::Length16(text) : size_t(length));
        return true;
    }
    bool Prepend(const char* text, int32_t length) override
    {
        std::u16string units;
        if (text &&
            !textconv::Utf8To16(text, length < 0 ? std::strlen(text) : size_t(length), units))
            return false;
        m_text.insert(0, units);
        return true;
    }
    void MakeUpper(int32_t position, int32_t count) override
    {
        size_t b, e;
        if (Range(position, count, b, e))
            for (size_t i = b; i < e; ++i)
                if (m_text[i] >= u'a' && m_text[i] <= u'z')
                    m_text[i] = char16_t(m_text[i] - 32);
    }
    void MakeLower(int32_t position, int32_t count) override
    {
        size_t b, e;
        if (Range(position, count, b, e))
            for (size_t i = b; i < e; ++i)
                m_text[i] = Lower(m_text[i]);
    }
    // A decimal number from the range's beginning (blanks skipped, a sign allowed, trailing text
    // ignored); 0 when none starts there or it does not fit.
    int32_t ToInt(int32_t position, int32_t count) const override
    {
        const int64_t v = ToInt64(position, count);
        return (v < INT32_MIN || v > INT32_MAX) ? 0 : static_cast<int32_t>(v);
    }
    int64_t ToInt64(int32_t position, int32_t count) const override
    {
        const std::string text = ToUtf8(position, count);
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        return (end == text.c_str() || errno == ERANGE) ? 0 : v;
    }
    double ToDouble(int32_t position, int32_t count) const override
    {
        const std::string text = ToUtf8(position, count);
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(text.c_str(), &end);
        return (end == text.c_str() || errno == ERANGE) ? 0.0 : v;
    }
    std::string ToUtf8(int32_t position, int32_t count) const override
    {
        size_t b, e;
        std::string out;
        if (Range(position, count, b, e) && !textconv::Utf16To8(m_text.data() + b, e - b, out))
            out.clear();
        return out;
    }
    std::u16string Substring(int32_t position, int32_t count) const override
    {
        size_t b, e;
        return Range(position, count, b, e) ? m_text.substr(b, e - b) : std::u16string();
    }
    std::u32string ToUtf32(int32_t position, int32_t count) const override
    {
        size_t b, e;
        std::u32string out;
        if (Range(position, count, b, e) && !textconv::Utf16To32(m_text.data() + b, e - b, out))
            out.clear();
        return out;
    }
    // A positive length resizes (a longer one pads with 0 units); 0 empties.
    const char16_t* Truncate(int32_t length) override
    {
        m_text.resize(length > 0 ? size_t(length) : 0);
        return m_text.c_str();
    }
    // Tab, line feed, vertical tab, form feed, carriage return and space.
    void Trim() override
    {
        static const char16_t kBlanks[] = u"\t\n\v\f\r ";
        const size_t first = m_text.find_first_not_of(kBlanks);
        if (first == std::u16string::npos) {
            m_text.clear();
            return;
        }
        m_text.erase(0, first);
        m_text.erase(m_text.find_last_not_of(kBlanks) + 1);
    }
    bool HasRtlChars() const override { return false; }

private:
    static size_t Count(const IString& s) { return static_cast<size_t>(s.Length()); }
    static char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
    static int32_t Position(size_t at)
    {
        return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
    }
    int32_t ReverseStart(int32_t start) const
    {
        const int32_t n = Length();
        if (start < 0)
            start += n;
        return (start < 0 || start >= n) ? -1 : start;
    }
    // [b, e) of the range from position, count units (-1: to the end); false when position is
    // not inside the text or count is 0.
    bool Range(int32_t position, int32_t count, size_t& b, size_t& e) const
    {
        if (position < 0 || size_t(position) >= m_text.size() || count == 0)
            return false;
        b = size_t(position);
        const size_t left = m_text.size() - b;
        e = b + ((count < 0 || size_t(count) > left) ? left : size_t(count));
        return true;
    }

    std::u16string m_text;
};

} // namespace tev
