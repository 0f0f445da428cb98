// printf-style formatting into the strings, through the core's printf engine.
//
// The text is always formatted into scratch first and then copied in, so an argument may be
// the string itself (s.Format("%s/x", s.GetPtr())) and a growable string is sized once.

#include "Platform/Strings/DString.h"
#include "Platform/Strings/Printf.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/LanguageCode.h"
#include "PrintfEngine.h"
#include "StringUtil.h"

#include <cstdlib>
#include <cstring>

namespace zp {

using namespace str_detail;

namespace {

int32 Engine(char* dst, uint32 room, char separator, const char* format, va_list args)
{
    return VsnPrintfSepA(dst, room, separator, format, args);
}

int32 Engine(wchar16* dst, uint32 room, wchar16 separator, const wchar16* format, va_list args)
{
    return VsnPrintfSepW(dst, room, separator, format, args);
}

uint32 EstimateOf(const char* format, va_list args)
{
    return EstimateFormatA(format, args);
}
uint32 EstimateOf(const wchar16* format, va_list args)
{
    return EstimateFormatW(format, args);
}

// The languages that write a decimal comma.
char SeparatorOf(const TLanguageCode& language)
{
    static const char* const kComma[] = {"spa", "fra", "ita", "nld", "swe",
                                         "ell", "pol", "por", "tur", "deu"};
    for (const char* code : kComma)
        if (language.m_language == TLanguageCode::Pack(code))
            return ',';
    return '.';
}

template <typename C> struct Growable;
template <> struct Growable<char>
{
    using Type = StringA;
};
template <> struct Growable<char16_t>
{
    using Type = StringW;
};

} // namespace

template <typename C> bool TStringBase<C>::FormatSep(C separator, const C* format, va_list args)
{
    if (!format)
        return false;
    // Scratch on the stack for the usual short texts; one exact heap block for longer ones.
    C local[512];
    C* text = local;
    va_list copy;
    va_copy(copy, args);
    int32 n = Engine(local, 512, separator, format, copy);
    va_end(copy);
    if (n < 0)
        return false;
    if (n >= 512) {
        text = static_cast<C*>(std::malloc((uint64(n) + 1) * sizeof(C)));
        if (!text)
            return false;
        va_copy(copy, args);
        Engine(text, uint32(n) + 1, separator, format, copy);
        va_end(copy);
    }
    bool ok = n > 0;
    uint32 length = uint32(n);
    if (IsDynamic()) {
        // Sized from the walk of the format (one growth for text built piece by piece), and
        // never smaller than the text.
        va_copy(copy, args);
        uint32 estimate = EstimateOf(format, copy);
        va_end(copy);
        if (estimate < length)
            estimate = length;
        if (estimate >= kMaxCapacity)
            estimate = length;
        if (!SetMaxSize(estimate)) {
            ok = false;
        } else {
            std::memcpy(GetPtr(), text, length * sizeof(C));
            Terminate(length);
        }
    } else {
        uint32 room = GetMaxSize() - 1;
        if (length > room) {
            if (sizeof(C) == 1) {
                length = room; // narrow: cut, as the bounded formatter does, and succeed
            } else {
                length = 0; // wide: the counted formatter fails; leave the string empty
                ok = false;
            }
        }
        std::memcpy(GetPtr(), text, length * sizeof(C));
        Terminate(length);
    }
    if (text != local)
        std::free(text);
    return ok;
}

template <typename C> bool TStringBase<C>::FormatV(const C* format, va_list args)
{
    return FormatSep('.', format, args);
}

template <typename C> bool TStringBase<C>::Format(const C* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = FormatSep('.', format, args);
    va_end(args);
    return ok;
}

template <typename C>
bool TStringBase<C>::FormatLV_(const TLanguageCode& language, const C* format, va_list args)
{
    return FormatSep(static_cast<C>(SeparatorOf(language)), format, args);
}

template <typename C>
bool TStringBase<C>::FormatL_(const TLanguageCode& language, const C* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = FormatSep(static_cast<C>(SeparatorOf(language)), format, args);
    va_end(args);
    return ok;
}

template <typename C> bool TStringBase<C>::FormatLI_(const C* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = FormatSep('.', format, args);
    va_end(args);
    return ok;
}

template <typename C> bool TStringBase<C>::AppendFormat(const C* format, ...)
{
    typename Growable<C>::Type text;
    va_list args;
    va_start(args, format);
    bool ok = text.FormatV(format, args);
    va_end(args);
    if (ok)
        Append(text.GetPtr());
    return ok;
}

template bool TStringBase<char>::FormatSep(char, const char*, va_list);
template bool TStringBase<char>::FormatV(const char*, va_list);
template bool TStringBase<char>::Format(const char*, ...);
template bool TStringBase<char>::FormatLV_(const TLanguageCode&, const char*, va_list);
template bool TStringBase<char>::FormatL_(const TLanguageCode&, const char*, ...);
template bool TStringBase<char>::FormatLI_(const char*, ...);
template bool TStringBase<char>::AppendFormat(const char*, ...);
template bool TStringBase<char16_t>::FormatSep(char16_t, const char16_t*, va_list);
template bool TStringBase<char16_t>::FormatV(const char16_t*, va_list);
template bool TStringBase<char16_t>::Format(const char16_t*, ...);
template bool TStringBase<char16_t>::FormatLV_(const TLanguageCode&, const char16_t*, va_list);
template bool TStringBase<char16_t>::FormatL_(const TLanguageCode&, const char16_t*, ...);
template bool TStringBase<char16_t>::FormatLI_(const char16_t*, ...);
template bool TStringBase<char16_t>::AppendFormat(const char16_t*, ...);

bool StringWBase::FormatByteSize(uint64 bytes, bool binaryUnits)
{
    if (bytes < 1024)
        return Format(u"%I64uB", bytes);
    static const char16_t kUnits[] = u"KMGTPE";
    uint32 e = 0;
    while (e < 5 && bytes >= (uint64(1) << (10 * e + 20)))
        ++e;
    uint64 whole = bytes >> (10 * e + 10);
    uint64 rest = (bytes >> (10 * e)) & 1023;
    bool ok;
    if (whole < 10)
        ok = Format(u"%I64u.%02I64u", whole, (rest * 100) >> 10);
    else if (whole < 100)
        ok = Format(u"%I64u.%I64u", whole, (rest * 10) >> 10);
    else
        ok = Format(u"%I64u", whole);
    if (!ok)
        return false;
    wchar16 unit[4] = {kUnits[e], 0, 0, 0};
    if (binaryUnits) {
        unit[1] = u'i';
        unit[2] = u'B';
    } else {
        unit[1] = u'B';
    }
    return Append(unit);
}

int32 StringABase::Scan(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    int32 n = StrVScan(GetPtr(), format, args);
    va_end(args);
    return n;
}

int32 StringWBase::Scan(const wchar16* format, ...) const
{
    va_list args;
    va_start(args, format);
    int32 n = WcsVScan(GetPtr(), format, args);
    va_end(args);
    return n;
}

} // namespace zp
