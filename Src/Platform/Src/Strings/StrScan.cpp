// Locale-independent number readers and the core's scanf-like reader.

#include "Platform/Strings/StrOps.h"

#include "Platform/Strings/Printf.h"
#include "Platform/Utils/System.h"

#include <cstdlib>
#include <cwchar>
#include <locale.h>

namespace zp {
namespace {

constexpr uint32 kMaxDigits = 100; // characters of a number token, terminator included
constexpr uint32 kMaxWidthDigits = 5;

// The C locale as an object, so reading never depends on (or touches) the process locale.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

template <typename C> inline bool IsSpace(C c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

template <typename C> inline bool IsDigit(C c)
{
    return c >= '0' && c <= '9';
}

template <typename C> inline bool IsHexDigit(C c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal integer of a token (sign allowed first), saturated to the int32 range.
template <typename C> int32 TokenToInt(const C* token)
{
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    int64 v = 0;
    for (; IsDigit(*token); ++token) {
        if (v <= 0x80000000LL)
            v = v * 10 + (*token - '0');
    }
    if (negative)
        v = -v;
    return static_cast<int32>(v > 0x7FFFFFFF ? 0x7FFFFFFF
                                             : (v < -0x80000000LL ? -0x80000000LL : v));
}

template <typename C> uint32 TokenToHex(const C* token)
{
    uint64 v = 0;
    for (; IsHexDigit(*token); ++token) {
        const C c = *token;
        const uint32 d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        if (v <= 0xFFFFFFFFu)
            v = v * 16 + d;
    }
    return static_cast<uint32>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v);
}

template <typename C> double TokenToDouble(const C* token);
template <> double TokenToDouble(const char* token)
{
    return StrToDouble(token);
}
template <> double TokenToDouble(const wchar16* token)
{
    return WcsToDouble(token);
}

// What a number token may hold.
enum class NumberKind {
    Decimal, // digits, sign first
    Hex,     // hexadecimal digits, no sign
    Real,    // digits, sign first, at most one '.'
};

template <typename C> bool TokenChar(NumberKind kind, C c, uint32 index, bool& sawPoint)
{
    switch (kind) {
    case NumberKind::Hex:
        return IsHexDigit(c);
    case NumberKind::Decimal:
        return IsDigit(c) || (index == 0 && (c == '+' || c == '-'));
    case NumberKind::Real:
        if (c == '.' && !sawPoint) {
            sawPoint = true;
            return true;
        }
        return IsDigit(c) || (index == 0 && (c == '+' || c == '-'));
    }
    return false;
}

const char* HandlerName(NumberKind kind, bool wide)
{
    switch (kind) {
    case NumberKind::Decimal:
        return wide ? "zp::whandled" : "zp::ahandled";
    case NumberKind::Hex:
        return wide ? "zp::whandlehex" : "zp::ahandlehex";
    default:
        return wide ? "zp::whandlef" : "zp::ahandlef";
    }
}

// One scan over narrow or wide text; C is the character type.
template <typename C> class Scanner
{
public:
    Scanner(const C* text, va_list args) : m_text(text) { va_copy(m_args, args); }
    ~Scanner() { va_end(m_args); }

    int32 Run(const C* format)
    {
        const C* f = format;
        while (*f && *m_text) {
            if (IsSpace(*f)) {
                while (IsSpace(*m_text))
                    ++m_text;
                ++f;
                continue;
            }
            if (*f == '%') {
                const C* q = f + 1;
                bool store = true;
                if (*q == '*') {
                    store = false;
                    ++q;
                }
                const uint32 width = ReadWidth(q);
                if (IsConversion(*q)) {
                    if (!Convert(*q, store ? width : 0, store))
                        break;
                    f = q + 1;
                    continue;
                }
                // Not a conversion: the '%' is an ordinary character.
            }
            if (*f != *m_text)
                break;
            ++f;
            ++m_text;
        }
        return m_count;
    }

private:
    static constexpr bool kWide = sizeof(C) == 2;

    static bool IsConversion(C c)
    {
        switch (c) {
        case 'C':
        case 'c':
        case 'd':
        case 'E':
        case 'e':
        case 'f':
        case 'G':
        case 'g':
        case 'i':
        case 'o':
        case 'p':
        case 'S':
        case 's':
        case 'u':
        case 'x':
            return true;
        default:
            return false;
        }
    }

    // Width digits (0: no limit). Five or more digits are reported and count as 9999.
    static uint32 ReadWidth(const C*& q)
    {
        uint32 width = 0;
        uint32 count = 0;
        for (; IsDigit(*q); ++q, ++count) {
            if (count < kMaxWidthDigits - 1)
                width = width * 10 + (*q - '0');
        }
        if (count >= kMaxWidthDigits) {
            System::Assert(false, "nCount < KWIDTH_DIGIT",
                           kWide ? "zp::wreadWidth" : "zp::areadWidth", __FILE__, __LINE__);
            width = 9999;
        }
        return width;
    }

    bool Convert(C conversion, uint32 width, bool store)
    {
        switch (conversion) {
        case 'c':
        case 'C': {
            if (store) {
                *va_arg(m_args, C*) = *m_text;
                ++m_count;
            }
            ++m_text;
            return true;
        }
        case 's':
        case 'S':
            return String(width, store);
        case 'p': {
            if (store) {
                *va_arg(m_args, const C**) = m_text;
                ++m_count;
            }
            return true;
        }
        case 'x':
            return Number(NumberKind::Hex, width, store, [](const C* t, void* out) {
                *static_cast<uint32*>(out) = TokenToHex(t);
            });
        case 'd':
        case 'i':
        case 'o':
        case 'u':
            return Number(NumberKind::Decimal, width, store,
                          [](const C* t, void* out) { *static_cast<int32*>(out) = TokenToInt(t); });
        default: // e E f g G
            return Number(NumberKind::Real, width, store, [](const C* t, void* out) {
                *static_cast<float*>(out) = static_cast<float>(TokenToDouble(t));
            });
        }
    }

    // Characters up to a blank, the end or the width; no blanks are skipped before the token.
    bool String(uint32 width, bool store)
    {
        C* out = store ? va_arg(m_args, C*) : nullptr;
        uint32 n = 0;
        while (m_text[n] && !IsSpace(m_text[n]) && (width == 0 || n < width))
            ++n;
        if (n == 0)
            return false;
        if (out) {
            for (uint32 i = 0; i < n; ++i)
                out[i] = m_text[i];
            out[n] = 0;
            ++m_count;
        }
        m_text += n;
        return true;
    }

    template <typename Put> bool Number(NumberKind kind, uint32 width, bool store, Put put)
    {
        void* out = store ? va_arg(m_args, void*) : nullptr;
        C token[kMaxDigits];
        uint32 n = 0;
        bool sawPoint = false;
        while (m_text[n] && (width == 0 || n < width) && TokenChar(kind, m_text[n], n, sawPoint)) {
            if (n < kMaxDigits - 1)
                token[n] = m_text[n];
            ++n;
        }
        if (n == 0)
            return false;
        if (n >= kMaxDigits) {
            // Only the first 99 characters are converted; the text still moves past the token.
            System::Assert(false, "nDigitsNo < KMAX_DIGIT_NO", HandlerName(kind, kWide), __FILE__,
                           __LINE__);
        }
        token[n < kMaxDigits ? n : kMaxDigits - 1] = 0;
        m_text += n;
        if (out) {
            put(token, out);
            ++m_count;
        }
        return true;
    }

    const C* m_text;
    va_list m_args;
    int32 m_count = 0;
};

} // namespace

// --- Numbers and text ---

double StrToDouble(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0.0;
    char* stop = nullptr;
    const double v = strtod_l(text, &stop, CLocale());
    if (end)
        *end = stop;
    return v;
}

double WcsToDouble(const wchar16* text, const wchar16** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0.0;
    // A number is ASCII: copy units one to one up to the first other one, so the offset of the
    // end is the same in both texts.
    char buffer[512];
    uint32 n = 0;
    while (n + 1 < sizeof(buffer) && text[n] != 0 && text[n] < 0x80) {
        buffer[n] = static_cast<char>(text[n]);
        ++n;
    }
    buffer[n] = 0;
    const char* stop = buffer;
    const double v = StrToDouble(buffer, &stop);
    if (end)
        *end = text + (stop - buffer);
    return v;
}

double WcsToDoubleRT(const wchar16* text)
{
    if (!text)
        return 0.0;
    wchar_t buffer[512];
    uint32 n = 0;
    while (n + 1 < sizeof(buffer) / sizeof(buffer[0]) && text[n] != 0) {
        buffer[n] = static_cast<wchar_t>(text[n]);
        ++n;
    }
    buffer[n] = 0;
    return std::wcstod(buffer, nullptr);
}

char* DoubleToStr(double value, char* dst)
{
    if (!dst)
        return dst;
    SnPrintfA(dst, 320, "%f", value);
    for (char* p = dst; *p; ++p) {
        if (*p == ',')
            *p = '.';
    }
    return dst;
}

// --- Scanner ---

int32 StrVScan(const char* text, const char* format, va_list args)
{
    if (!text || !format || !*format)
        return 0;
    return Scanner<char>(text, args).Run(format);
}

int32 StrScan(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32 n = StrVScan(text, format, args);
    va_end(args);
    return n;
}

int32 WcsVScan(const wchar16* text, const wchar16* format, va_list args)
{
    if (!text || !format || !*format)
        return 0;
    return Scanner<wchar16>(text, args).Run(format);
}

} // namespace zp
