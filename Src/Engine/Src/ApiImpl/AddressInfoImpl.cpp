#include "Engine/ApiImpl/AddressInfoImpl.h"

#include "Engine/ApiImpl/ContactInfoImpl.h"
#include "Engine/ApiImpl/LanguageTags.h"

#include "DBTools/CountryDataResource.h"

#include "Platform/Utils/System.h"

namespace tevImpl {

namespace {

constexpr char16_t KLineBreak = u'!';
constexpr char16_t KTokenEnd = u'>';

bool IsInside(int32_t index)
{
    return index >= 0 && index < CAddressInfo::KFieldCount;
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

TFixedSizeIso<3> Gbr()
{
    TFixedSizeIso<3> code;
    code.SetIsoFromString("GBR");
    return code;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string Trimmed(const std::u16string& line)
{
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

} // namespace

// ---- the address ----

void CAddressInfo::Assign(const tev::IAddressInfo& other)
{
    if (&other == this)
        return;
    for (int32_t i = 0; i < KFieldCount; ++i)
        SetField(other.GetField(i), i);
}

bool CAddressInfo::IsEqual(const tev::IAddressInfo& other) const
{
    for (int32_t i = 0; i < tev::SegmentName; ++i)
        if (m_fields[i].Compare(other.GetField(i)) != 0)
            return false;
    return true;
}

tev::IString& CAddressInfo::GetField(int32_t index)
{
    if (!IsInside(index)) {
        // Whatever a caller wrote into it last time is gone.
        m_fields[KFieldCount].Set(u"", 0);
        return m_fields[KFieldCount];
    }
    return m_fields[index];
}

const tev::IString& CAddressInfo::GetField(int32_t index) const
{
    return m_fields[IsInside(index) ? index : KFieldCount];
}

void CAddressInfo::SetField(const char16_t* text, uint32_t index)
{
    if (index < uint32_t(KFieldCount))
        m_fields[index].Set(text ? text : u"", -1);
}

void CAddressInfo::SetFieldUtf8(const char* text, uint32_t index)
{
    if (index < uint32_t(KFieldCount))
        m_fields[index].SetUtf8(text ? text : "", -1);
}

const CString& CAddressInfo::GetFieldAt(uint32_t index) const
{
    return m_fields[index < uint32_t(KFieldCount) ? index : uint32_t(KFieldCount)];
}

size_t CAddressInfo::GetMemorySize() const
{
    size_t size = 0;
    for (const CString& field : m_fields)
        size += BufferSize(field);
    return size;
}

void CAddressInfo::SetField(const tev::IString& text, int32_t index)
{
    if (IsInside(index))
        m_fields[index].Set(text);
}

void CAddressInfo::GetFormattedAddress(tev::IString& out, const tev::IList<int>* excluded,
                                       const tev::IList<int>* included) const
{
    FormatAddress(out, *this, included, excluded);
}

void CAddressInfo::Clear()
{
    for (int32_t i = 0; i < KFieldCount; ++i)
        m_fields[i].Set(u"", 0);
}

void CAddressInfo::Trim()
{
    static const char16_t kBlanks[] = {u' ', u'\t', u'\r', u'\n', 0x200E, 0x200F, 0};
    for (int32_t i = 0; i < KFieldCount; ++i) {
        m_fields[i].Text().TrimRight(kBlanks);
        m_fields[i].Text().TrimLeft(kBlanks);
    }
}

bool CAddressInfo::Deserialize(zp::Stream& stream)
{
    for (int32_t i = 0; i < KFieldCount; ++i)
        if (!ReadText(stream, m_fields[i]))
            return false;
    return true;
}

bool CAddressInfo::Serialize(zp::Stream& stream)
{
    for (int32_t i = 0; i < KFieldCount; ++i)
        if (!WriteText(stream, m_fields[i]))
            return false;
    return true;
}

// ---- the template interpreter ----

CAddressInfo::CAddressParser::CAddressParser(const CAddressInfo& address,
                                             const char16_t* addressTemplate)
    : m_address(address), m_template(addressTemplate ? addressTemplate : u"")
{
}

CAddressInfo::CAddressParser::CAddressParser(const CAddressInfo& address) : m_address(address)
{
    const zp::StringA format =
        CCountryDataResource::GetCountryAddressFormat(TemplateCountry(address));
    CString text;
    text.SetUtf8(format.GetPtr() ? format.GetPtr() : "", -1);
    m_template.assign(text.c_str(), size_t(text.Length()));
}

TFixedSizeIso<3> CAddressInfo::CAddressParser::TemplateCountry(const CAddressInfo& address)
{
    const tev::IString& code = address.GetFieldAt(tev::CountryCode);
    const int32_t length = code.Length();
    uint32_t packed = 0;
    for (int32_t i = 0; i < length && i < 3; ++i) {
        const char16_t c = code.c_str()[i];
        if (c == 0 || c > 0x7F)
            return Gbr();
        // Two-letter codes are looked up in upper case, as the ISO table holds them.
        packed |= uint32_t(length == 2 ? Upper(c) : c) << (8 * i);
    }
    if (length == 2)
        packed = CountryIso2To3(packed);
    if (packed == 0 || (length != 2 && length != 3))
        return Gbr();
    return TFixedSizeIso<3>(int32_t(packed));
}

void CAddressInfo::CAddressParser::ParseAll()
{
    FieldMask mask;
    for (int32_t i = 0; i < tev::SegmentName; ++i)
        mask.set(size_t(i));
    ParseAll(mask);
}

void CAddressInfo::CAddressParser::ParseAll(const FieldMask& mask)
{
    m_lines.clear();
    m_mask = mask;
    m_position = 0;
    while (m_position < m_template.size()) {
        m_lines.emplace_back();
        if (!ParseNextLine(m_lines.back()))
            break;
    }
}

bool CAddressInfo::CAddressParser::ParseNextLine(std::u16string& line)
{
    if (m_position >= m_template.size())
        return false;
    size_t end = m_template.find(KLineBreak, m_position);
    if (end == std::u16string::npos)
        end = m_template.size();
    ParseLine(m_position, end, line);
    m_position = end < m_template.size() ? end + 1 : end;
    return true;
}

void CAddressInfo::CAddressParser::ParseLine(size_t start, size_t end, std::u16string& line)
{
    size_t pending = 0;
    bool found = false;
    bool group = false;
    auto dropPending = [&]() {
        line.erase(line.size() - std::min(pending, line.size()));
        pending = 0;
    };
    for (size_t i = start; i < end; ++i) {
        const char16_t c = m_template[i];
        if (c == u'?') {
            dropPending();
            if (!line.empty()) {
                line += u' ';
                pending = 1;
            }
            group = false;
        } else if (c == u',' || c == u'~') {
            dropPending();
            if (!line.empty()) {
                line += u", ";
                pending = 2;
            }
            group = c == u'~' ? found : false;
        } else if (c == u'|') {
            if (group || found) {
                // The alternative token that follows is not used.
                const size_t close = m_template.find(KTokenEnd, i);
                i = close == std::u16string::npos || close >= end ? end : close;
            }
        } else {
            const size_t close = m_template.find(KTokenEnd, i);
            if (close == std::u16string::npos || close >= end) {
                zp::System::Assert(false, "nAdvance != -1",
                                   "tevImpl::CAddressInfo::CAddressParser::ParseLine", __FILE__,
                                   __LINE__);
                break;
            }
            const int32_t field = ResolveField(m_template.data() + i + 1, close - i - 1);
            const tev::IString& text = m_address.GetField(field);
            const bool produced = m_mask.test(size_t(field)) && text.Length() > 0;
            if (produced) {
                line.append(text.c_str(), size_t(text.Length()));
                pending = 0;
            }
            found = produced;
            i = close;
        }
    }
    dropPending();
}

int32_t CAddressInfo::CAddressParser::ResolveField(const char16_t* name, size_t length)
{
    struct Keyword
    {
        const char16_t* text;
        int32_t field;
    };
    static const Keyword kKeywords[] = {
        {u"street", tev::StreetName},     {u"number", tev::StreetNumber},
        {u"zip code", tev::PostalCode},   {u"City", tev::City},
        {u"SETTLEMENT", tev::Settlement}, {u"COUNTY", tev::County},
        {u"COUNTRY", tev::Country},
    };
    for (const Keyword& keyword : kKeywords) {
        // Compared over the name's own length, ignoring case: a prefix matches.
        size_t i = 0;
        while (i < length && keyword.text[i] && Lower(keyword.text[i]) == Lower(name[i]))
            ++i;
        if (i == length)
            return keyword.field;
    }
    return tev::State;
}

// ---- formatting ----

void FormatAddress(tev::IString& out, const CAddressInfo& address, const tev::IList<int>* included,
                   const tev::IList<int>* excluded, std::vector<std::u16string>* lines)
{
    CAddressInfo::CAddressParser::FieldMask mask;
    if (included) {
        for (int index : included->Items())
            if (index >= 0 && index < CAddressInfo::KFieldCount)
                mask.set(size_t(index));
    } else {
        mask.set();
    }
    if (excluded)
        for (int index : excluded->Items())
            if (index >= 0 && index < CAddressInfo::KFieldCount)
                mask.reset(size_t(index));

    CAddressInfo::CAddressParser parser(address);
    parser.ParseAll(mask);
    std::u16string text;
    for (int32_t i = 0; i < parser.GetLineCount(); ++i) {
        const std::u16string& line = parser.GetLine(i);
        if (i > 0 && line == parser.GetLine(i - 1))
            continue;
        const std::u16string part = Trimmed(line);
        if (part.empty())
            continue;
        if (!text.empty())
            text += u", ";
        text += part;
        if (lines)
            lines->push_back(part);
    }
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u", ") == 0)
        text.resize(text.size() - 2);
    out.Set(text.c_str(), int32_t(text.size()));
}

} // namespace tevImpl
