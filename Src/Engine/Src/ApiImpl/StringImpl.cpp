#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Strings/TextConv.h"

namespace tevImpl {

namespace {

uint32 TextLength(const char16_t* s)
{
    return zp::str_detail::Length(s);
}

bool IsRtl(wchar16 u)
{
    return (u >= 0x0590 && u <= 0x07FF) || (u >= 0xFB1D && u <= 0xFDFF) ||
           (u >= 0xFE70 && u <= 0xFEFF);
}

} // namespace

template <typename S, bool G> int32_t CStringImplT<S, G>::SetUnits(const wchar16* s, uint32 n)
{
    if constexpr (G) {
        return m_text.Set(s, n) ? tev::KNoError : tev::KNoMemory;
    } else {
        const uint32 room = m_text.GetMaxSize() - 1;
        m_text.Set(s, n < room ? n : room);
        return tev::KNoError;
    }
}

template <typename S, bool G>
bool CStringImplT<S, G>::CoreRange(int32_t position, int32_t count, uint32& pos, uint32& n) const
{
    const uint32 length = m_text.GetLength();
    if (position < 0 || uint32(position) >= length || count == 0)
        return false;
    pos = uint32(position);
    const uint32 rest = length - pos;
    // A negative count (-1 and any other, read as unsigned) takes the rest; the core's 0 does.
    n = (count < 0 || uint32(count) >= rest) ? 0 : uint32(count);
    return true;
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::SetUtf32(const uint32_t* text, int32_t length)
{
    if (!text)
        return SetUnits(nullptr, 0);
    zp::StringW units;
    const bool ok =
        length < 0 ? units.SetFromUtf32(text) : units.SetFromUtf32(text, uint32(length));
    if (!ok && (length < 0 ? *text != 0 : length > 0))
        return G ? tev::KNoMemory : tev::KNoError;
    return SetUnits(units.GetPtr(), units.GetLength());
}

template <typename S, bool G> int32_t CStringImplT<S, G>::Set(const char16_t* text, int32_t length)
{
    if (!text)
        return SetUnits(nullptr, 0);
    return SetUnits(text, length < 0 ? TextLength(text) : uint32(length));
}

template <typename S, bool G> int32_t CStringImplT<S, G>::SetUtf8(const char* text, int32_t length)
{
    if (!text)
        return SetUnits(nullptr, 0);
    const uint32 bytes = length < 0 ? zp::str_detail::Length(text) : uint32(length);
    zp::StringW units;
    if (!units.Set(text, bytes) && bytes > 0 && units.GetLength() == 0 && G)
        return tev::KNoMemory;
    return SetUnits(units.GetPtr(), units.GetLength());
}

template <typename S, bool G> int32_t CStringImplT<S, G>::Set(const tev::IString& other)
{
    if (&other == this)
        return tev::KNoError;
    return SetUnits(other.c_str(), uint32(other.Length()));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::CompareNoCase(const tev::IString& other) const
{
    // The fixed text (codes) also ignores accents: units below U+2000 go through the folding
    // table first.
    const int32 r =
        G ? m_text.CompareNoCase(other.c_str()) : m_text.CompareNoCaseSimple(other.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename S, bool G> int32_t CStringImplT<S, G>::Compare(const char* text) const
{
    if (!text)
        return m_text.Compare(static_cast<const wchar16*>(nullptr));
    zp::StringW units(text);
    return m_text.Compare(units.GetPtr());
}

template <typename S, bool G>
tev::IString& CStringImplT<S, G>::FormatV(const char16_t* format, va_list args)
{
    m_text.FormatV(format, args);
    return *this;
}

template <typename S, bool G> tev::IString& CStringImplT<S, G>::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text.FormatV(format, args);
    va_end(args);
    return *this;
}

template <typename S, bool G> tev::IString& CStringImplT<S, G>::Format(const char* format, ...)
{
    zp::StringW wide(format);
    va_list args;
    va_start(args, format);
    m_text.FormatV(format ? wide.GetPtr() : nullptr, args);
    va_end(args);
    return *this;
}

template <typename S, bool G> bool CStringImplT<S, G>::Append(const char16_t* text, int32_t length)
{
    return m_text.Append(text, length);
}

template <typename S, bool G> bool CStringImplT<S, G>::Append(const char* text, int32_t length)
{
    return m_text.Append(text, length);
}

template <typename S, bool G> int32_t CStringImplT<S, G>::Find(char16_t ch, int32_t start) const
{
    if (start < 0 || uint32(start) >= m_text.GetLength())
        return -1;
    return m_text.FindChar(ch, uint32(start));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::Find(const char16_t* text, int32_t start) const
{
    if (!text)
        return m_text.Find(text, 0);
    if (start < 0 || uint32(start) >= m_text.GetLength())
        return -1;
    return m_text.Find(text, uint32(start));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::ReverseFind(char16_t ch, int32_t start) const
{
    const int32 length = int32(m_text.GetLength());
    if (start < 0)
        start += length;
    if (start < 0 || start >= length)
        return -1;
    return m_text.ReverseFindCharFrom(ch, uint32(start));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::ReverseFind(const char16_t* text, int32_t start) const
{
    if (!text)
        return m_text.ReverseFindFrom(text, 0);
    const int32 length = int32(m_text.GetLength());
    if (start < 0)
        start += length;
    if (start < 0 || start >= length)
        return -1;
    return m_text.ReverseFindFrom(text, uint32(start));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::FindOneOf(const char16_t* set, int32_t start) const
{
    if (!set)
        return m_text.FindInSet(set, 0);
    if (start < 0)
        return -1;
    return m_text.FindInSet(set, uint32(start));
}

template <typename S, bool G> bool CStringImplT<S, G>::Insert(const char16_t* text, int32_t index)
{
    if (!text)
        return m_text.Insert(text, uint32(0));
    if (index < 0 || uint32(index) > m_text.GetLength())
        return false;
    return m_text.Insert(text, uint32(index));
}

template <typename S, bool G>
bool CStringImplT<S, G>::Replace(const char16_t* text, int32_t position, int32_t count)
{
    // A null text is reported by the core and changes nothing; positions outside the text and
    // negative counts are refused.
    if (!text)
        return m_text.Insert(text, uint32(0));
    if (position < 0 || uint32(position) > m_text.GetLength() || count < 0)
        return false;
    m_text.Delete(uint32(position), uint32(count));
    return m_text.Insert(text, uint32(position));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::ReplaceAll(const char16_t* oldText, const char16_t* newText)
{
    return int32(m_text.ReplaceAll(oldText, newText, 0));
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::ReplaceChars(const char16_t* set, char16_t ch)
{
    m_text.ReplaceChars(set, ch);
    return 0;
}

template <typename S, bool G> void CStringImplT<S, G>::Delete(int32_t index, int32_t count)
{
    if (index < 0 || count <= 0)
        return;
    m_text.Delete(uint32(index), uint32(count));
}

template <typename S, bool G> bool CStringImplT<S, G>::Prepend(const char16_t* text, int32_t length)
{
    return m_text.Prepend(text, length);
}

template <typename S, bool G> bool CStringImplT<S, G>::Prepend(const char* text, int32_t length)
{
    return m_text.Prepend(text, length);
}

template <typename S, bool G> void CStringImplT<S, G>::MakeUpper(int32_t position, int32_t count)
{
    uint32 pos, n;
    if (CoreRange(position, count, pos, n))
        m_text.MakeUpper(pos, n);
}

template <typename S, bool G> void CStringImplT<S, G>::MakeLower(int32_t position, int32_t count)
{
    uint32 pos, n;
    if (CoreRange(position, count, pos, n))
        m_text.MakeLower(pos, n);
}

template <typename S, bool G>
int32_t CStringImplT<S, G>::ToInt(int32_t position, int32_t count) const
{
    uint32 pos, n;
    return CoreRange(position, count, pos, n) ? m_text.ToInt(pos, n) : 0;
}

template <typename S, bool G>
int64_t CStringImplT<S, G>::ToInt64(int32_t position, int32_t count) const
{
    uint32 pos, n;
    return CoreRange(position, count, pos, n) ? m_text.ToInt64(pos, n) : 0;
}

template <typename S, bool G>
double CStringImplT<S, G>::ToDouble(int32_t position, int32_t count) const
{
    uint32 pos, n;
    return CoreRange(position, count, pos, n) ? m_text.ToDouble(pos, n) : 0.0;
}

template <typename S, bool G>
std::string CStringImplT<S, G>::ToUtf8(int32_t position, int32_t count) const
{
    const std::u16string units = Substring(position, count);
    if (units.empty())
        return std::string();
    const int32 n = int32(units.size());
    const int32 bytes = zp::Utf16ToUtf8(units.data(), n, nullptr, 0, false);
    std::string out(size_t(bytes), '\0');
    zp::Utf16ToUtf8(units.data(), n, out.data(), bytes, false);
    return out;
}

template <typename S, bool G>
std::u16string CStringImplT<S, G>::Substring(int32_t position, int32_t count) const
{
    uint32 pos, n;
    if (!CoreRange(position, count, pos, n))
        return std::u16string();
    const uint32 take = n == 0 ? m_text.GetLength() - pos : n;
    return std::u16string(m_text.GetPtr() + pos, take);
}

template <typename S, bool G>
std::u32string CStringImplT<S, G>::ToUtf32(int32_t position, int32_t count) const
{
    const std::u16string units = Substring(position, count);
    std::u32string out(units.size(), U'\0');
    const int32 n = zp::Utf16ToUtf32(units.data(), int32(units.size()),
                                     reinterpret_cast<uint32*>(out.data()), int32(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

template <typename S, bool G> bool CStringImplT<S, G>::HasRtlChars() const
{
    for (const wchar16* p = m_text.GetPtr(); *p; ++p)
        if (IsRtl(*p))
            return true;
    return false;
}

template class CStringImplT<zp::StringW, true>;
template class CStringImplT<zp::TextW<4>, false>;

} // namespace tevImpl
