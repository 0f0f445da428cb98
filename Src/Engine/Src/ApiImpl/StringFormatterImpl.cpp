#include "Engine/ApiImpl/StringFormatterImpl.h"

#include "tev/Result.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/Printf.h"

#include <cmath>
#include <string>

namespace tevImpl {

namespace {

constexpr char KDegree[] = "\xC2\xB0"; // U+00B0 in UTF-8

struct TAngle
{
    int32_t degrees = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
    double decimalMinutes = 0.0;
};

TAngle Split(double value)
{
    TAngle out;
    const double a = std::fabs(value);
    out.degrees = zp::DoubleToInt<int32_t>(a);
    const double minutes = (a - out.degrees) * 60.0;
    out.minutes = zp::DoubleToInt<int32_t>(minutes);
    const double seconds = (minutes - out.minutes) * 60.0;
    out.seconds = zp::DoubleToInt<int32_t>(seconds);
    out.hundredths = zp::DoubleToInt<int32_t>((seconds - out.seconds) * 100.0);
    out.decimalMinutes = std::fabs(minutes);
    return out;
}

// The text of a latitude or longitude; letters[0] for v >= 0, letters[1] below.
std::string FormatCoordinate(double value, int32_t format, const char* letters)
{
    char text[400];
    const char letter = value >= 0.0 ? letters[0] : letters[1];
    const TAngle a = Split(value);
    switch (format) {
    case 0:
        zp::SnPrintfA(text, sizeof(text), "%.6f%s", value, KDegree);
        return text;
    case 1:
        zp::SnPrintfA(text, sizeof(text), "%d%s%02d'%02d.%02d\" %c", a.degrees, KDegree, a.minutes,
                      a.seconds, a.hundredths, letter);
        return text;
    case 2:
        zp::SnPrintfA(text, sizeof(text), "%d%s %.3f' %c", a.degrees, KDegree, a.decimalMinutes,
                      letter);
        return text;
    default:
        return std::string();
    }
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool NeedsEscape(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7F)
        return true;
    switch (byte) {
    case '"':
    case '%':
    case '+':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '}':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

bool CStringFormatter::FormatLatitude(tev::IString& out, double latitude, int32_t format) const
{
    if (!(latitude > -90.0 && latitude < 90.0))
        return false;
    out.SetUtf8(FormatCoordinate(latitude, format, "NS").c_str(), -1);
    return true;
}

bool CStringFormatter::FormatLongitude(tev::IString& out, double longitude, int32_t format) const
{
    if (!(longitude > -180.0 && longitude < 180.0))
        return false;
    out.SetUtf8(FormatCoordinate(longitude, format, "EW").c_str(), -1);
    return true;
}

bool CStringFormatter::FormatDegrees(tev::IString& out, double angle, int32_t format) const
{
    if (!(angle > -180.0 && angle < 180.0))
        return false;
    char text[400] = {};
    const TAngle a = Split(angle);
    switch (format) {
    case 0:
        zp::SnPrintfA(text, sizeof(text), "%.6f", angle);
        break;
    case 1:
        zp::SnPrintfA(text, sizeof(text), "%d:%02d:%02d.%02d", a.degrees, a.minutes, a.seconds,
                      a.hundredths);
        break;
    case 2:
        zp::SnPrintfA(text, sizeof(text), "%d:%.3f", a.degrees, a.decimalMinutes);
        break;
    default:
        break;
    }
    out.SetUtf8(text, -1);
    return true;
}

bool CStringFormatter::FormatPhoneNumber(tev::IString& out, const tev::IString& number,
                                         bool keepCountryCode) const
{
    const std::u16string t(number.c_str(), size_t(number.Length()));
    const size_t plus = t.find(u'+');
    if (plus == std::u16string::npos) {
        out.Set(t.c_str(), int32_t(t.size()));
        return true;
    }
    std::u16string text;
    const size_t n = t.size();
    auto finish = [&]() {
        out.Set(text.c_str(), int32_t(text.size()));
        return true;
    };
    if (keepCountryCode)
        text += u'+';
    size_t i = plus + 1;
    // The country part: digits in parentheses, then everything up to the first '-'.
    if (i < n && t[i] == u'(') {
        for (++i; i < n && t[i] != u')'; ++i)
            if (keepCountryCode && IsDigit(t[i]))
                text += t[i];
        if (i < n)
            ++i;
    }
    for (; i < n && t[i] != u'-'; ++i)
        if (keepCountryCode && IsDigit(t[i]))
            text += t[i];
    if (i >= n)
        return finish();
    ++i;
    // The local part: a parenthesised trunk prefix, or else its first digit, is dropped.
    while (i < n && t[i] != u'(' && !IsDigit(t[i]))
        ++i;
    if (i < n && t[i] == u'(') {
        const size_t close = t.find(u')', i);
        if (close == std::u16string::npos)
            return finish();
        i = close;
    }
    ++i;
    for (; i < n; ++i)
        if (IsDigit(t[i]))
            text += t[i];
    return finish();
}

int32_t CStringFormatter::UrlEncode(const tev::IString& in, tev::IString& out) const
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string bytes = in.ToUtf8(0, -1);
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
    out.SetUtf8(text.c_str(), -1);
    return tev::KNoError;
}

int32_t CStringFormatter::UrlDecode(const tev::IString& in, tev::IString& out) const
{
    const std::string bytes = in.ToUtf8(0, -1);
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '+') {
            text += ' ';
        } else if (c == '%') {
            const int high = i + 1 < bytes.size() ? HexValue(bytes[i + 1]) : -1;
            const int low = i + 2 < bytes.size() ? HexValue(bytes[i + 2]) : -1;
            if (high < 0 || low < 0)
                return tev::KInvalidInput;
            text += char(high * 16 + low);
            i += 2;
        } else {
            text += c;
        }
    }
    out.SetUtf8(text.data(), int32_t(text.size()));
    return tev::KNoError;
}

} // namespace tevImpl
