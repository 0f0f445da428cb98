#include "Engine/Sdk/Online/InfoText.h"

#include "Engine/ApiImpl/StringImpl.h"

#include <string>

namespace tevImpl {

namespace {

using U16 = std::u16string;

bool StartsWith(const U16& s, const char16_t* prefix)
{
    return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

void SetField(CAddressInfo& address, int32_t index, const U16& value)
{
    CString text;
    text.Set(value.c_str(), static_cast<int32_t>(value.size()));
    address.SetField(text, index);
}

void AddContact(CContactInfo& contact, int32_t type, const U16& value, const char16_t* name)
{
    CString v, n;
    v.Set(value.c_str(), static_cast<int32_t>(value.size()));
    n.Set(name ? name : u"", -1);
    contact.AddField(type, v, n);
}

bool IsDigits(const U16& s)
{
    if (s.empty())
        return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// ", " and "," become one blank; surrounding blanks go.
U16 CleanStreet(U16 s)
{
    U16 out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u',') {
            out += u' ';
            if (i + 1 < s.size() && s[i + 1] == u' ')
                ++i;
        } else {
            out += s[i];
        }
    }
    const size_t first = out.find_first_not_of(u' ');
    if (first == U16::npos)
        return U16();
    return out.substr(first, out.find_last_not_of(u' ') - first + 1);
}

void ParseStreetLine(const U16& line, CAddressInfo& address)
{
    U16 street = line;
    if (!line.empty() && line[0] == u'<') {
        const size_t close = line.find(u'>');
        if (close != U16::npos && IsDigits(line.substr(1, close - 1))) {
            SetField(address, tev::StreetNumber, line.substr(1, close - 1));
            street = line.substr(close + 1);
        }
    } else if (!line.empty() && line.back() == u'>') {
        const size_t open = line.rfind(u'<');
        if (open != U16::npos && IsDigits(line.substr(open + 1, line.size() - open - 2))) {
            SetField(address, tev::StreetNumber, line.substr(open + 1, line.size() - open - 2));
            street = line.substr(0, open);
        }
    }
    street = CleanStreet(street);
    if (!street.empty())
        SetField(address, tev::StreetName, street);
}

// "number:value;..." items of types 3 and 4; false when there was none.
bool ParseExtLine(const U16& rest, CContactInfo& contact)
{
    bool found = false;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = rest.find(u';', at);
        if (end == U16::npos)
            end = rest.size();
        const U16 item = rest.substr(at, end - at);
        const size_t colon = item.find(u':');
        if (colon != U16::npos) {
            const U16 number = item.substr(0, colon);
            if (number == u"3" || number == u"4") {
                AddContact(contact, number[0] - u'0', item.substr(colon + 1), u"Ext:");
                found = true;
            }
        }
        at = end + 1;
    }
    return found;
}

// The near-format with its first "%s" (or "%ls") replaced by text; the format comes from the
// translations resource and is never handed to a printf-style formatter.
U16 FillNearFormat(const U16& format, const U16& text)
{
    for (const char16_t* spec : {u"%ls", u"%s"}) {
        const size_t at = format.find(spec);
        if (at != U16::npos)
            return format.substr(0, at) + text +
                   format.substr(at + std::char_traits<char16_t>::length(spec));
    }
    return format;
}

void ParseLine(const U16& line, CAddressInfo& address, CContactInfo& contact,
               IInfoTextLabels* labels)
{
    if (line.size() >= 2 && line.front() == u'(' && line.back() == u')') {
        SetField(address, tev::PostalCode, line.substr(1, line.size() - 2));
        return;
    }
    if (StartsWith(line, u"Fax:"))
        return;
    const struct
    {
        const char16_t* prefix;
        int32_t type;
        uint32_t label;
    } contacts[] = {{u"Tel:", 0, KLabelPhone}, {u"Email:", 1, KLabelEmail}, {u"Web:", 2, KLabelWeb}};
    for (const auto& c : contacts) {
        if (StartsWith(line, c.prefix)) {
            AddContact(contact, c.type, line.substr(std::char_traits<char16_t>::length(c.prefix)),
                       labels ? labels->GetLabel(c.label) : nullptr);
            return;
        }
    }
    if (StartsWith(line, u"Ext:") && ParseExtLine(line.substr(4), contact))
        return;
    if (StartsWith(line, u"Near:")) {
        const char16_t* format = labels ? labels->GetLabel(KLabelNearFormat) : nullptr;
        if (format && *format)
            SetField(address, tev::StreetName, FillNearFormat(format, line.substr(4)));
        return;
    }
    ParseStreetLine(line, address);
}

} // namespace

void ParseInfoText(const char16_t* text, CAddressInfo& address, CContactInfo& contact,
                   IInfoTextLabels* labels)
{
    if (!text)
        return;
    const U16 all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(u'\r', at);
        if (end == U16::npos)
            end = all.size();
        if (end > at)
            ParseLine(all.substr(at, end - at), address, contact, labels);
        at = end + 1;
    }
}

zp::StringW GetWorldMapFileName(uint32_t version)
{
    zp::StringW name;
    if (version == 0)
        name = u"Data\\Res\\WM_*.map";
    else
        name.Format(u"Data\\Res\\WM_%d_%d.map", static_cast<int32_t>(version & 0xFFFF),
                    static_cast<int32_t>(version >> 16));
    return name;
}

} // namespace tevImpl
