#pragma once

// tevImpl::CAddressInfo, the engine's IAddressInfo, and its address-template interpreter.
//
// Stored form: the nineteen fields in index order, each a length-prefixed UTF-8 text.
//
// Address templates: lines separated by "!"; a line is field tokens and separators. A token is
// an opening character, a field name and ">" ("<street>"); "?" is a space, "," and "~" are ", "
// ("~" joins only after a field that produced text), "|" makes the next token an alternative
// used only when nothing before it was found. A separator is written only between two fields
// that both produced text:
//   "<zip code>?<City>,<COUNTRY>"  with no country  ->  "1011 Budapest"
// The template of an address is its country's address format in the country data (by the
// country code field); without country data an address formats as an empty text.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/StreamSerializable.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/IAddressInfo.h"

#include "DBTools/CountryDataBase.h"

#include "Platform/Alloc/MemMgr.h"

#include <bitset>
#include <string>
#include <vector>

namespace tevImpl {

class CAddressInfo : public tev::IAddressInfo, public zp::IStreamSerializable, public zp::zpAlloc
{
public:
    static constexpr int32_t KFieldCount = tev::AddressFieldCount;

    // Turns an address into lines of text through a template.
    class CAddressParser
    {
    public:
        using FieldMask = std::bitset<KFieldCount>;

        CAddressParser(const CAddressInfo& address, const char16_t* addressTemplate);
        // The template of the address's country (TemplateCountry) from the country data;
        // empty without country data or when the data has no such country.
        explicit CAddressParser(const CAddressInfo& address);
        // The country whose template formats the address: the country code field's three
        // letters as given, or two letters in their three-letter form; "GBR" for anything else
        // (also for two letters that name no country).
        static TFixedSizeIso<3> TemplateCountry(const CAddressInfo& address);
        // Every line of the template; the mask's clear fields are never written. Without a
        // mask: fields 0..17.
        void ParseAll(const FieldMask& mask);
        void ParseAll();
        int32_t GetLineCount() const { return int32_t(m_lines.size()); }
        const std::u16string& GetLine(int32_t index) const { return m_lines[size_t(index)]; }

    private:
        bool ParseNextLine(std::u16string& line);
        void ParseLine(size_t start, size_t end, std::u16string& line);
        // The field a token's name selects.
        static int32_t ResolveField(const char16_t* name, size_t length);

        const CAddressInfo& m_address;
        std::u16string m_template;
        size_t m_position = 0;
        std::vector<std::u16string> m_lines;
        FieldMask m_mask;
    };

    CAddressInfo() = default;
    CAddressInfo(const CAddressInfo&) = delete;
    CAddressInfo& operator=(const CAddressInfo&) = delete;

    void Assign(const tev::IAddressInfo& other) override;
    bool IsEqual(const tev::IAddressInfo& other) const override;
    tev::IString& GetField(int32_t index) override;
    const tev::IString& GetField(int32_t index) const override;
    void SetField(const tev::IString& text, int32_t index) override;
    void GetFormattedAddress(tev::IString& out, const tev::IList<int>* excluded,
                             const tev::IList<int>* included) const override;
    virtual void Clear();
    // Each field loses trailing, then leading blanks and the marks U+200E and U+200F.
    virtual void Trim();

    // For core code. Setters ignore indices above 18 and read a null text as empty; the getter
    // answers the always-empty text there.
    void SetField(const char16_t* text, uint32_t index);
    void SetFieldUtf8(const char* text, uint32_t index);
    const CString& GetFieldAt(uint32_t index) const;
    // Bytes held by the twenty texts' buffers.
    size_t GetMemorySize() const;

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    // The nineteen fields, then the always-empty text of indices outside them.
    CString m_fields[KFieldCount + 1];
};

// The address as one text through its country's template: the fields of included (all when
// null; indices outside 0..18 ignored) less those of excluded are written; the template's lines
// are joined with ", " in order, each trimmed of blanks, skipping empty lines and a line equal
// to the one before it. lines (may be null) receives the lines used.
void FormatAddress(tev::IString& out, const CAddressInfo& address, const tev::IList<int>* included,
                   const tev::IList<int>* excluded, std::vector<std::u16string>* lines = nullptr);

} // namespace tevImpl
