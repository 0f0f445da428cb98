// The core's printf engine, one template for narrow and wide output. Numbers go through
// std::to_chars, which never reads a locale and gives the exact digits printf gives, so the
// text is the same on every host whatever the process locale is.

#include "Platform/Strings/Printf.h"

#include "Platform/Strings/TextConv.h"
#include "PrintfEngine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zp {
namespace {

// va_list is an array type on x86-64: wrap it so that it can be passed by reference.
struct ArgList
{
    va_list ap;
};

// Output with a bound: characters past room - 1 are counted but not stored.
template <typename C> struct Sink
{
    C* m_dst;
    uint64 m_room; // characters the text may occupy (room - 1 of the caller)
    uint64 m_pos = 0;

    Sink(C* dst, uint32 room) : m_dst(dst), m_room(room ? room - 1 : 0) {}

    void Put(C c)
    {
        if (m_pos < m_room)
            m_dst[m_pos] = c;
        ++m_pos;
    }
    void PutN(const C* s, uint64 n)
    {
        if (m_pos < m_room) {
            uint64 k = m_room - m_pos < n ? m_room - m_pos : n;
            std::memcpy(m_dst + m_pos, s, k * sizeof(C));
        }
        m_pos += n;
    }
    // Narrow (ASCII) text into any width.
    void PutAscii(const char* s, uint64 n)
    {
        if constexpr (sizeof(C) == 1) {
            PutN(s, n);
        } else {
            for (uint64 i = 0; i < n; ++i)
                Put(static_cast<C>(static_cast<unsigned char>(s[i])));
        }
    }
    void Fill(C c, int64 n)
    {
        for (; n > 0; --n)
            Put(c);
    }
};

enum Flags : uint32 {
    kLeft = 1,
    kPlus = 2,
    kSpace = 4,
    kAlt = 8,
    kZero = 16,
};

enum class Size {
    None,
    Char,     // hh
    Short,    // h
    Long,     // l
    LongLong, // ll, I64
    Int32,    // I32
    Max,      // j
    SizeT,    // z, I
    PtrDiff,  // t
    LongDbl,  // L
    Wide,     // w
};

struct Spec
{
    uint32 flags = 0;
    int64 width = 0;
    int64 precision = -1; // -1: none
    Size size = Size::None;
    int conv = 0; // conversion character; 0 when the format ended inside the conversion
};

template <typename C> bool IsDigit(C c)
{
    return c >= '0' && c <= '9';
}

// Reads flags, width, precision and size prefix after a '%'. '*' takes an int argument.
template <typename C> void ParseSpec(const C*& f, Spec& spec, ArgList& args)
{
    for (;; ++f) {
        C c = *f;
        if (c == '-')
            spec.flags |= kLeft;
        else if (c == '+')
            spec.flags |= kPlus;
        else if (c == ' ')
            spec.flags |= kSpace;
        else if (c == '#')
            spec.flags |= kAlt;
        else if (c == '0')
            spec.flags |= kZero;
        else
            break;
    }
    if (*f == '*') {
        int w = va_arg(args.ap, int);
        if (w < 0) {
            spec.flags |= kLeft;
            spec.width = -static_cast<int64>(w);
        } else {
            spec.width = w;
        }
        ++f;
    } else {
        while (IsDigit(*f)) {
            if (spec.width < 100000000)
                spec.width = spec.width * 10 + (*f - '0');
            ++f;
        }
    }
    if (*f == '.') {
        ++f;
        spec.precision = 0;
        if (*f == '*') {
            int p = va_arg(args.ap, int);
            spec.precision = p < 0 ? -1 : p;
            ++f;
        } else {
            while (IsDigit(*f)) {
                if (spec.precision < 100000000)
                    spec.precision = spec.precision * 10 + (*f - '0');
                ++f;
            }
        }
    }
    switch (*f) {
    case 'h':
        ++f;
        spec.size = Size::Short;
        if (*f == 'h') {
            ++f;
            spec.size = Size::Char;
        }
        break;
    case 'l':
        ++f;
        spec.size = Size::Long;
        if (*f == 'l') {
            ++f;
            spec.size = Size::LongLong;
        }
        break;
    case 'L':
        ++f;
        spec.size = Size::LongDbl;
        break;
    case 'q':
        ++f;
        spec.size = Size::LongLong;
        break;
    case 'j':
        ++f;
        spec.size = Size::Max;
        break;
    case 'z':
        ++f;
        spec.size = Size::SizeT;
        break;
    case 't':
        ++f;
        spec.size = Size::PtrDiff;
        break;
    case 'w':
        ++f;
        spec.size = Size::Wide;
        break;
    case 'I':
        ++f;
        if (f[0] == '6' && f[1] == '4') {
            f += 2;
            spec.size = Size::LongLong;
        } else if (f[0] == '3' && f[1] == '2') {
            f += 2;
            spec.size = Size::Int32;
        } else {
            spec.size = Size::SizeT;
        }
        break;
    default:
        break;
    }
    spec.conv = *f ? static_cast<int>(*f) : 0;
    if (*f)
        ++f;
}

int64 FetchSigned(Size size, ArgList& args)
{
    switch (size) {
    case Size::Char:
        return static_cast<signed char>(va_arg(args.ap, int));
    case Size::Short:
        return static_cast<short>(va_arg(args.ap, int));
    case Size::Long:
        return va_arg(args.ap, long);
    case Size::LongLong:
        return va_arg(args.ap, long long);
    case Size::Int32:
        return va_arg(args.ap, int32);
    case Size::Max:
        return va_arg(args.ap, intmax_t);
    case Size::SizeT:
    case Size::PtrDiff:
        return va_arg(args.ap, ptrdiff_t);
    default:
        return va_arg(args.ap, int);
    }
}

uint64 FetchUnsigned(Size size, ArgList& args)
{
    switch (size) {
    case Size::Char:
        return static_cast<unsigned char>(va_arg(args.ap, unsigned));
    case Size::Short:
        return static_cast<unsigned short>(va_arg(args.ap, unsigned));
    case Size::Long:
        return va_arg(args.ap, unsigned long);
    case Size::LongLong:
        return va_arg(args.ap, unsigned long long);
    case Size::Int32:
        return va_arg(args.ap, uint32);
    case Size::Max:
        return va_arg(args.ap, uintmax_t);
    case Size::SizeT:
    case Size::PtrDiff:
        return va_arg(args.ap, size_t);
    default:
        return va_arg(args.ap, unsigned);
    }
}

// Whether a string or character conversion takes the wide form in a format of width C.
template <typename C> bool IsWideArg(const Spec& spec)
{
    if (spec.size == Size::Long || spec.size == Size::Wide)
        return true;
    if (spec.size == Size::Short)
        return false;
    bool upper = spec.conv == 'S' || spec.conv == 'C';
    return (sizeof(C) == 2) != upper;
}

template <typename C> void PadStart(Sink<C>& out, const Spec& spec, int64 length)
{
    if (!(spec.flags & kLeft))
        out.Fill(' ', spec.width - length);
}

template <typename C> void PadEnd(Sink<C>& out, const Spec& spec, int64 length)
{
    if (spec.flags & kLeft)
        out.Fill(' ', spec.width - length);
}

// Emits sign/prefix, zero padding, digits, with the width rules of printf.
template <typename C>
void EmitNumber(Sink<C>& out, const Spec& spec, const char* prefix, uint32 prefixLen,
                const char* body, uint64 bodyLen, int64 zeros)
{
    int64 length = static_cast<int64>(prefixLen + bodyLen) + (zeros > 0 ? zeros : 0);
    int64 pad = spec.width - length;
    if (!(spec.flags & kLeft) && !(spec.flags & kZero))
        out.Fill(' ', pad);
    out.PutAscii(prefix, prefixLen);
    if (!(spec.flags & kLeft) && (spec.flags & kZero))
        out.Fill('0', pad);
    out.Fill('0', zeros);
    out.PutAscii(body, bodyLen);
    if (spec.flags & kLeft)
        out.Fill(' ', pad);
}

template <typename C> void FormatInteger(Sink<C>& out, Spec spec, ArgList& args)
{
    int conv = spec.conv;
    bool negative = false;
    uint64 value;
    if (conv == 'd' || conv == 'i') {
        int64 v = FetchSigned(spec.size, args);
        negative = v < 0;
        value = negative ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v);
    } else {
        value = FetchUnsigned(spec.size, args);
    }
    char digits[32];
    char* end = digits + sizeof(digits);
    char* p = end;
    unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    const char* set = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint64 v = value; v; v /= base)
        *--p = set[v % base];
    int64 ndigits = end - p;
    if (spec.precision >= 0)
        spec.flags &= ~kZero;
    int64 zeros = spec.precision > ndigits ? spec.precision - ndigits : 0;
    if (value == 0 && spec.precision != 0)
        zeros = zeros > 0 ? zeros : 1;
    char prefix[3];
    uint32 prefixLen = 0;
    if (conv == 'd' || conv == 'i') {
        if (negative)
            prefix[prefixLen++] = '-';
        else if (spec.flags & kPlus)
            prefix[prefixLen++] = '+';
        else if (spec.flags & kSpace)
            prefix[prefixLen++] = ' ';
    } else if ((spec.flags & kAlt) && value != 0 && base == 16) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = static_cast<char>(conv);
    } else if ((spec.flags & kAlt) && base == 8 && zeros == 0) {
        zeros = 1;
    }
    EmitNumber(out, spec, prefix, prefixLen, p, static_cast<uint64>(ndigits), zeros);
}

template <typename C> void FormatPointer(Sink<C>& out, const Spec& spec, ArgList& args)
{
    // As the Windows runtime writes it: all digits of the address, upper case, no prefix.
    uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args.ap, void*));
    char digits[2 * sizeof(uintptr_t)];
    for (int i = static_cast<int>(sizeof(digits)) - 1; i >= 0; --i, v >>= 4)
        digits[i] = "0123456789ABCDEF"[v & 15];
    Spec plain = spec;
    plain.flags &= kLeft;
    EmitNumber(out, plain, "", 0, digits, sizeof(digits), 0);
}

// Text of a finite double in one of printf's forms, written by to_chars (exact, no locale).
// Returns the length, 0 when the buffer is too small.
template <typename F>
uint64 FloatText(char* buf, uint64 size, F v, int conv, int64 precision, bool alt)
{
    char* end = buf + size;
    std::to_chars_result r{};
    switch (conv) {
    case 'f':
    case 'F':
        r = std::to_chars(buf, end, v, std::chars_format::fixed, static_cast<int>(precision));
        break;
    case 'e':
    case 'E':
        r = std::to_chars(buf, end, v, std::chars_format::scientific, static_cast<int>(precision));
        break;
    case 'a':
    case 'A':
        if (size < 3)
            return 0;
        buf[0] = '0';
        buf[1] = 'x';
        r = precision < 0 ? std::to_chars(buf + 2, end, v, std::chars_format::hex)
                          : std::to_chars(buf + 2, end, v, std::chars_format::hex,
                                          static_cast<int>(precision));
        break;
    default: { // g, G: the style follows the exponent X of the value rounded to P digits
        int64 P = precision < 0 ? 6 : (precision == 0 ? 1 : precision);
        r = std::to_chars(buf, end, v, std::chars_format::scientific, static_cast<int>(P - 1));
        if (r.ec != std::errc())
            return 0;
        // The exponent after 'e' (the text is not terminated).
        const char* e = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
        int64 X = 0;
        if (e) {
            bool negative = e[1] == '-';
            for (const char* d = e + 2; d < r.ptr; ++d)
                X = X * 10 + (*d - '0');
            X = negative ? -X : X;
        }
        if (P > X && X >= -4)
            r = std::to_chars(buf, end, v, std::chars_format::fixed, static_cast<int>(P - 1 - X));
        if (r.ec != std::errc())
            return 0;
        if (!alt) { // drop trailing zeros of the fraction, and a lone point
            char* ePos = static_cast<char*>(std::memchr(buf, 'e', r.ptr - buf));
            char* fracEnd = ePos ? ePos : r.ptr;
            if (std::memchr(buf, '.', fracEnd - buf)) {
                char* q = fracEnd;
                while (q[-1] == '0')
                    --q;
                if (q[-1] == '.')
                    --q;
                uint64 tail = static_cast<uint64>(r.ptr - fracEnd);
                std::memmove(q, fracEnd, tail);
                r.ptr = q + tail;
            }
        }
        break;
    }
    }
    if (r.ec != std::errc())
        return 0;
    uint64 n = static_cast<uint64>(r.ptr - buf);
    if (alt && !std::memchr(buf, '.', n)) { // '#' always writes a decimal point
        if (n + 1 > size)
            return 0;
        char* at = buf + n;
        for (char* q = buf; q < buf + n; ++q) {
            if (*q == 'e' || *q == 'p') {
                at = q;
                break;
            }
        }
        std::memmove(at + 1, at, static_cast<uint64>(buf + n - at));
        *at = '.';
        ++n;
    }
    if (conv == 'E' || conv == 'G' || conv == 'A' || conv == 'F') {
        for (uint64 i = 0; i < n; ++i)
            if (buf[i] >= 'a' && buf[i] <= 'z')
                buf[i] = static_cast<char>(buf[i] - 'a' + 'A');
    }
    return n;
}

template <typename C, typename F> void FormatFloatValue(Sink<C>& out, Spec spec, F v, C separator)
{
    int conv = spec.conv;
    bool upper = conv == 'E' || conv == 'G' || conv == 'A' || conv == 'F';
    bool negative = std::signbit(v);
    char prefix[4];
    uint32 prefixLen = 0;
    if (negative)
        prefix[prefixLen++] = '-';
    else if (spec.flags & kPlus)
        prefix[prefixLen++] = '+';
    else if (spec.flags & kSpace)
        prefix[prefixLen++] = ' ';
    if (std::isnan(v) || std::isinf(v)) {
        spec.flags &= ~kZero;
        const char* t = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        EmitNumber(out, spec, prefix, prefixLen, t, 3, 0);
        return;
    }
    F magnitude = negative ? -v : v;
    int64 precision = spec.precision;
    if (precision < 0 && conv != 'a' && conv != 'A')
        precision = 6;
    // Fixed form: up to 309 integer digits (4933 for long double), the fraction, the point.
    uint64 intDigits = sizeof(F) > sizeof(double) ? 4940 : 320;
    uint64 need = static_cast<uint64>(precision < 0 ? 0 : precision) + intDigits + 16;
    char local[512];
    char* buf = local;
    if (need > sizeof(local)) {
        buf = static_cast<char*>(std::malloc(need));
        if (!buf)
            return;
    }
    uint64 n = FloatText(buf, need > sizeof(local) ? need : sizeof(local), magnitude, conv,
                         precision, (spec.flags & kAlt) != 0);
    if (separator != '.' && (conv == 'f')) {
        char* dot = static_cast<char*>(std::memchr(buf, '.', n));
        if (dot && separator < 0x80)
            *dot = static_cast<char>(separator);
    }
    const char* body = buf;
    if ((conv == 'a' || conv == 'A') && n >= 2) { // "0x" goes before any zero padding
        prefix[prefixLen++] = buf[0];
        prefix[prefixLen++] = buf[1];
        body += 2;
        n -= 2;
    }
    EmitNumber(out, spec, prefix, prefixLen, body, n, 0);
    if (buf != local)
        std::free(buf);
}

template <typename C> void FormatFloat(Sink<C>& out, const Spec& spec, ArgList& args, C separator)
{
    if (spec.size == Size::LongDbl)
        FormatFloatValue(out, spec, va_arg(args.ap, long double), separator);
    else
        FormatFloatValue(out, spec, va_arg(args.ap, double), separator);
}

// UTF-8 bytes of one code point (surrogate pairs were joined by the caller); 1 to 4 bytes.
uint32 EncodeUtf8(uint32 cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Length of the text a string conversion writes, and the writing itself. The precision limits
// the characters written (bytes of narrow output, units of wide output) and never cuts a
// multi-byte sequence or a surrogate pair.
template <typename C> struct StringArg
{
    const char* narrow = nullptr;
    const wchar16* wide = nullptr;
};

uint64 LimitedLength(const char* s, int64 precision)
{
    if (precision < 0)
        return std::strlen(s);
    return strnlen(s, static_cast<size_t>(precision));
}

uint64 LimitedLength(const wchar16* s, int64 precision)
{
    uint64 n = 0;
    while (s[n] && (precision < 0 || n < static_cast<uint64>(precision)))
        ++n;
    return n;
}

// Wide text as UTF-8 into the sink: measuring (out null) or writing; at most limit bytes.
uint64 WideToNarrow(Sink<char>* out, const wchar16* s, int64 limit)
{
    uint64 total = 0;
    for (uint64 i = 0; s[i]; ++i) {
        uint32 cp = s[i];
        uint32 units = 1;
        if (cp >= 0xD800 && cp < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            units = 2;
        }
        char bytes[4];
        uint32 n = EncodeUtf8(cp, bytes);
        if (limit >= 0 && total + n > static_cast<uint64>(limit))
            break;
        if (out)
            out->PutN(bytes, n);
        total += n;
        i += units - 1;
    }
    return total;
}

void WriteString(Sink<char>& out, const Spec& spec, const char* narrow, const wchar16* wide)
{
    if (narrow) {
        uint64 n = LimitedLength(narrow, spec.precision);
        PadStart(out, spec, static_cast<int64>(n));
        out.PutN(narrow, n);
        PadEnd(out, spec, static_cast<int64>(n));
    } else {
        uint64 n = WideToNarrow(nullptr, wide, spec.precision);
        PadStart(out, spec, static_cast<int64>(n));
        WideToNarrow(&out, wide, spec.precision);
        PadEnd(out, spec, static_cast<int64>(n));
    }
}

void WriteString(Sink<wchar16>& out, const Spec& spec, const char* narrow, const wchar16* wide)
{
    if (wide) {
        uint64 n = LimitedLength(wide, spec.precision);
        PadStart(out, spec, static_cast<int64>(n));
        out.PutN(wide, n);
        PadEnd(out, spec, static_cast<int64>(n));
        return;
    }
    // UTF-8 decoded by the core's one reader, through a scratch buffer.
    uint64 bytes = std::strlen(narrow);
    if (bytes > 0x7FFFFFF0u)
        return;
    int32 len = static_cast<int32>(bytes);
    wchar16 local[256];
    wchar16* units = local;
    if (bytes + 1 > 256) {
        units = static_cast<wchar16*>(std::malloc((bytes + 1) * sizeof(wchar16)));
        if (!units)
            return;
    }
    int32 n = len ? Utf8ToUtf16(narrow, len, units, len, true) : 0;
    uint64 count = static_cast<uint64>(n);
    if (spec.precision >= 0 && count > static_cast<uint64>(spec.precision)) {
        count = static_cast<uint64>(spec.precision);
        if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] < 0xDC00)
            --count; // never leave half a pair
    }
    PadStart(out, spec, static_cast<int64>(count));
    out.PutN(units, count);
    PadEnd(out, spec, static_cast<int64>(count));
    if (units != local)
        std::free(units);
}

template <typename C> void FormatString(Sink<C>& out, const Spec& spec, ArgList& args)
{
    static const char kNullA[] = "(null)";
    static const wchar16 kNullW[] = u"(null)";
    if (IsWideArg<C>(spec)) {
        const wchar16* s = va_arg(args.ap, const wchar16*);
        WriteString(out, spec, nullptr, s ? s : kNullW);
    } else {
        const char* s = va_arg(args.ap, const char*);
        WriteString(out, spec, s ? s : kNullA, nullptr);
    }
}

template <typename C> void FormatChar(Sink<C>& out, const Spec& spec, ArgList& args)
{
    int v = va_arg(args.ap, int);
    if (IsWideArg<C>(spec)) {
        wchar16 s[2] = {static_cast<wchar16>(v), 0};
        Spec plain = spec;
        plain.precision = -1;
        if (s[0] == 0) { // a 0 character is written as itself
            PadStart(out, spec, 1);
            out.Put(0);
            PadEnd(out, spec, 1);
            return;
        }
        WriteString(out, plain, nullptr, s);
    } else {
        char c = static_cast<char>(v);
        if (sizeof(C) == 2 && static_cast<unsigned char>(c) >= 0x80)
            return; // a lone byte from 0x80 up is no UTF-8 character
        PadStart(out, spec, 1);
        out.Put(static_cast<C>(static_cast<unsigned char>(c)));
        PadEnd(out, spec, 1);
    }
}

template <typename C> bool SeparatorApplies(const C* specStart, const Spec& spec)
{
    // "%f" and "%.<digits or *>f" with an optional l/L: the forms the core formats for people.
    if (spec.conv != 'f' || spec.flags != 0)
        return false;
    const C* p = specStart; // right after '%'
    if (*p == 'f')
        return true;
    if (*p != '.')
        return false;
    ++p;
    if (*p == '*')
        ++p;
    else
        while (IsDigit(*p))
            ++p;
    if (*p == 'l' || *p == 'L')
        ++p;
    return *p == 'f';
}

template <typename C> int32 Engine(C* dst, uint32 room, C separator, const C* format, va_list ap)
{
    if (!format) {
        if (dst && room)
            dst[0] = 0;
        return -1;
    }
    if (!dst)
        room = 0;
    Sink<C> out(dst, room);
    ArgList args;
    va_copy(args.ap, ap);
    const C* f = format;
    while (*f) {
        const C* run = f;
        while (*f && *f != '%')
            ++f;
        if (f != run)
            out.PutN(run, static_cast<uint64>(f - run));
        if (!*f)
            break;
        const C* start = ++f;
        if (*f == '%') {
            out.Put('%');
            ++f;
            continue;
        }
        Spec spec;
        ParseSpec(f, spec, args);
        switch (spec.conv) {
        case 0: // the format ended inside the conversion: the output ends here
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            FormatInteger(out, spec, args);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            FormatFloat(out, spec, args,
                        SeparatorApplies(start, spec) ? separator : static_cast<C>('.'));
            break;
        case 's':
        case 'S':
            FormatString(out, spec, args);
            break;
        case 'c':
        case 'C':
            FormatChar(out, spec, args);
            break;
        case 'p':
            FormatPointer(out, spec, args);
            break;
        case '%': // "%-5%" and the like: a percent sign, as the runtimes write it
            out.Put('%');
            break;
        case 'n':
            // Storing the count through a pointer argument is how format strings get abused;
            // the argument is taken and nothing is written.
            (void)va_arg(args.ap, void*);
            break;
        default:
            // Unknown conversion: written as it stands, no argument taken.
            out.Put('%');
            out.PutN(start, static_cast<uint64>(f - start));
            break;
        }
        if (spec.conv == 0)
            break;
    }
    va_end(args.ap);
    if (room)
        dst[out.m_pos < out.m_room ? out.m_pos : out.m_room] = 0;
    return out.m_pos > static_cast<uint64>(std::numeric_limits<int32>::max())
               ? -1
               : static_cast<int32>(out.m_pos);
}

// --- The size estimate of growable strings ---

template <typename C> uint64 ArgLength(const Spec& spec, ArgList& args)
{
    if (IsWideArg<C>(spec)) {
        const wchar16* s = va_arg(args.ap, const wchar16*);
        return s ? LimitedLength(s, -1) : 6;
    }
    const char* s = va_arg(args.ap, const char*);
    return s ? std::strlen(s) : 6;
}

template <typename C> uint32 Estimate(const C* format, va_list ap)
{
    if (!format)
        return 0;
    ArgList args;
    va_copy(args.ap, ap);
    uint64 total = 0;
    for (const C* f = format; *f;) {
        if (*f != '%') {
            ++total;
            ++f;
            continue;
        }
        ++f;
        if (*f == '%') {
            ++total;
            ++f;
            continue;
        }
        Spec spec;
        ParseSpec(f, spec, args);
        if (spec.flags & kAlt)
            total += 2;
        uint64 width = static_cast<uint64>(spec.width);
        uint64 precision = spec.precision < 0 ? 0 : static_cast<uint64>(spec.precision);
        uint64 add = 0;
        switch (spec.conv) {
        case 'c':
        case 'C':
            (void)va_arg(args.ap, int);
            add = 2;
            break;
        case 's':
        case 'S': {
            uint64 len = ArgLength<C>(spec, args);
            if (len == 0)
                len = 1;
            if (precision > 0 && precision <= len)
                len = precision;
            add = len > width ? len : width;
            break;
        }
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.size == Size::LongDbl)
                (void)va_arg(args.ap, long double);
            else
                (void)va_arg(args.ap, double);
            add = width + precision > 128 ? width + precision : 128;
            break;
        case 'f':
        case 'F':
            if (spec.size == Size::LongDbl)
                (void)va_arg(args.ap, long double);
            else
                (void)va_arg(args.ap, double);
            add = width > precision + 318 ? width : precision + 318;
            break;
        case 'd':
        case 'i':
            (void)FetchSigned(spec.size, args);
            add = width + precision > 32 ? width + precision : 32;
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            (void)FetchUnsigned(spec.size, args);
            add = width + precision > 32 ? width + precision : 32;
            break;
        case 'p':
            (void)va_arg(args.ap, void*);
            add = width + precision > 32 ? width + precision : 32;
            break;
        case 'n':
            (void)va_arg(args.ap, void*);
            break;
        case '%':
            add = 1;
            break;
        default:
            break;
        }
        total += add;
        if (spec.conv == 0)
            break;
    }
    va_end(args.ap);
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(total);
}

} // namespace

int32 VsnPrintfA(char* dst, uint32 room, const char* format, va_list args)
{
    return Engine<char>(dst, room, '.', format, args);
}

int32 VsnPrintfW(wchar16* dst, uint32 room, const wchar16* format, va_list args)
{
    return Engine<wchar16>(dst, room, u'.', format, args);
}

int32 VsnPrintfSepA(char* dst, uint32 room, char separator, const char* format, va_list args)
{
    return Engine<char>(dst, room, separator, format, args);
}

int32 VsnPrintfSepW(wchar16* dst, uint32 room, wchar16 separator, const wchar16* format,
                    va_list args)
{
    return Engine<wchar16>(dst, room, separator, format, args);
}

int32 SnPrintfA(char* dst, uint32 room, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32 n = Engine<char>(dst, room, '.', format, args);
    va_end(args);
    return n;
}

int32 SnPrintfW(wchar16* dst, uint32 room, const wchar16* format, ...)
{
    va_list args;
    va_start(args, format);
    int32 n = Engine<wchar16>(dst, room, u'.', format, args);
    va_end(args);
    return n;
}

uint32 EstimateFormatA(const char* format, va_list args)
{
    return Estimate<char>(format, args);
}

uint32 EstimateFormatW(const wchar16* format, va_list args)
{
    return Estimate<wchar16>(format, args);
}

} // namespace zp
