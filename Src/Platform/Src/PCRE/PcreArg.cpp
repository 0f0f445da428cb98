#include "Platform/PCRE/PcreCppBase.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace zp {
namespace {

// Integer texts longer than this fail. The group is always copied into a terminated buffer of
// our own: the characters after a group may be the end of the caller's buffer.
constexpr int32 kMaxIntegerText = 64;

bool CopyInteger(const char* text, int32 length, char* buffer)
{
    if (length <= 0 || length > kMaxIntegerText)
        return false;
    // No leading white space (strtol would skip it).
    if (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'))
        return false;
    std::memcpy(buffer, text, size_t(length));
    buffer[length] = 0;
    return true;
}

bool ReadSigned(const char* text, int32 length, int radix, int64 low, int64 high, int64& out)
{
    char buffer[kMaxIntegerText + 1];
    if (!CopyInteger(text, length, buffer))
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(buffer, &end, radix);
    if (end != buffer + length || errno == ERANGE || v < low || v > high)
        return false;
    out = v;
    return true;
}

bool ReadUnsigned(const char* text, int32 length, int radix, uint64 high, uint64& out)
{
    char buffer[kMaxIntegerText + 1];
    if (!CopyInteger(text, length, buffer) || buffer[0] == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(buffer, &end, radix);
    if (end != buffer + length || errno == ERANGE || v > high)
        return false;
    out = v;
    return true;
}

// Reads the range of T and stores into a variable of type Stored (wider for long, which is 64
// bits here but keeps the 32-bit range the conversions were written for).
template <class T, class Stored = T>
bool StoreSigned(const char* text, int32 length, int radix, void* target)
{
    int64 v = 0;
    if (!ReadSigned(text, length, radix, int64(std::numeric_limits<T>::min()),
                    int64(std::numeric_limits<T>::max()), v))
        return false;
    if (target)
        *static_cast<Stored*>(target) = Stored(T(v));
    return true;
}

template <class T, class Stored = T>
bool StoreUnsigned(const char* text, int32 length, int radix, void* target)
{
    uint64 v = 0;
    if (!ReadUnsigned(text, length, radix, uint64(std::numeric_limits<T>::max()), v))
        return false;
    if (target)
        *static_cast<Stored*>(target) = Stored(T(v));
    return true;
}

locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

} // namespace

bool PcreArg::ParseChar(const char* text, int32 length, void* target)
{
    if (length != 1)
        return false;
    if (target)
        *static_cast<char*>(target) = text[0];
    return true;
}

bool PcreArg::ParseString(const char* text, int32 length, void* target)
{
    if (target)
        static_cast<StringA*>(target)->Set(text, uint32(length));
    return true;
}

bool PcreArg::ParseText(const char* text, int32 length, void* target)
{
    if (target)
        *static_cast<PcreText*>(target) = PcreText(text, length);
    return true;
}

bool PcreArg::ParseDouble(const char* text, int32 length, void* target)
{
    // Numbers are read in the C locale, whatever the process locale says.
    char buffer[200];
    if (length <= 0 || length >= int32(sizeof(buffer)))
        return false;
    std::memcpy(buffer, text, size_t(length));
    buffer[length] = 0;
    char* end = nullptr;
    errno = 0;
    double v = strtod_l(buffer, &end, CLocale());
    if (end != buffer + length || errno == ERANGE)
        return false;
    if (target)
        *static_cast<double*>(target) = v;
    return true;
}

bool PcreArg::ParseFloat(const char* text, int32 length, void* target)
{
    double v = 0;
    if (!ParseDouble(text, length, &v))
        return false;
    if (target)
        *static_cast<float*>(target) = float(v);
    return true;
}

#define ZP_PCRE_RADIX_IMPL(r)                                                                      \
    bool PcreArg::ParseShort##r(const char* text, int32 length, void* target)                      \
    {                                                                                              \
        return StoreSigned<int16>(text, length, r, target);                                        \
    }                                                                                              \
    bool PcreArg::ParseUShort##r(const char* text, int32 length, void* target)                     \
    {                                                                                              \
        return StoreUnsigned<uint16>(text, length, r, target);                                     \
    }                                                                                              \
    bool PcreArg::ParseInt##r(const char* text, int32 length, void* target)                        \
    {                                                                                              \
        return StoreSigned<int32>(text, length, r, target);                                        \
    }                                                                                              \
    bool PcreArg::ParseUInt##r(const char* text, int32 length, void* target)                       \
    {                                                                                              \
        return StoreUnsigned<uint32>(text, length, r, target);                                     \
    }                                                                                              \
    bool PcreArg::ParseLong##r(const char* text, int32 length, void* target)                       \
    {                                                                                              \
        return StoreSigned<int32, long>(text, length, r, target);                                  \
    }                                                                                              \
    bool PcreArg::ParseULong##r(const char* text, int32 length, void* target)                      \
    {                                                                                              \
        return StoreUnsigned<uint32, unsigned long>(text, length, r, target);                      \
    }
ZP_PCRE_RADIX_IMPL(10)
ZP_PCRE_RADIX_IMPL(16)
ZP_PCRE_RADIX_IMPL(8)
ZP_PCRE_RADIX_IMPL(0)
#undef ZP_PCRE_RADIX_IMPL

PcreText::PcreText(const char* s) : m_data(s ? s : ""), m_length(s ? int32(std::strlen(s)) : 0) {}

int32 PcreText::Compare(const PcreText& o) const
{
    int32 n = m_length < o.m_length ? m_length : o.m_length;
    int r = n ? std::memcmp(m_data, o.m_data, size_t(n)) : 0;
    if (r)
        return r < 0 ? -1 : 1;
    return m_length < o.m_length ? -1 : (m_length > o.m_length ? 1 : 0);
}

bool PcreText::operator==(const PcreText& o) const
{
    return m_length == o.m_length && (m_length == 0 || !std::memcmp(m_data, o.m_data, m_length));
}

bool PcreText::StartsWith(const PcreText& prefix) const
{
    return m_length >= prefix.m_length &&
           (prefix.m_length == 0 || !std::memcmp(m_data, prefix.m_data, prefix.m_length));
}

} // namespace zp
