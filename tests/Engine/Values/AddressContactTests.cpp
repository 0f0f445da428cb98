// Address and contact values: field access out of range, equality rules, trimming, stored forms,
// and the address-template table.

#include "../../DBTools/MapResourcesWriter.h"
#include "../FakeSdk.h"

#include "Engine/ApiImpl/AddressInfoImpl.h"
#include "Engine/ApiImpl/ContactInfoImpl.h"
#include "Engine/ApiImpl/ListImplBase.h"

#include "DBTools/CountryDataResource.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tevImpl::CAddressInfo;
using tevImpl::CContactInfo;

struct S : tevImpl::CString
{
    explicit S(const char* text) { SetUtf8(text, -1); }
};

std::string U8(const tev::IString& text)
{
    return text.ToUtf8(0, -1);
}

class AddressContactTest : public enginetest::SdkTest
{
};

TEST_F(AddressContactTest, AddressFieldsOutOfRange)
{
    CAddressInfo address;
    for (int index : {19, 100, -1}) {
        address.SetField(S("x"), index);
        EXPECT_EQ(0, address.GetField(index).Length()) << index;
    }
    address.GetField(19).Set(u"written", -1);
    EXPECT_EQ(0, address.GetField(19).Length());
    address.SetField(S("Main"), tev::StreetName);
    EXPECT_EQ("Main", U8(address.GetField(tev::StreetName)));
}

TEST_F(AddressContactTest, AddressCoreSettersAndMemorySize)
{
    CAddressInfo address;
    const size_t emptySize = address.GetMemorySize();
    address.SetField(u"Fő utca", uint32_t(tev::StreetName));
    address.SetFieldUtf8("Győr", uint32_t(tev::City));
    address.SetFieldUtf8(nullptr, uint32_t(tev::PostalCode));
    EXPECT_EQ("Fő utca", U8(address.GetFieldAt(uint32_t(tev::StreetName))));
    EXPECT_EQ("Győr", U8(address.GetField(tev::City)));
    EXPECT_EQ(0, address.GetFieldAt(uint32_t(tev::PostalCode)).Length());
    // Each text holds at least its characters and terminator.
    EXPECT_GE(address.GetMemorySize(), emptySize + (7u + 1u + 4u + 1u) * sizeof(char16_t));

    // Above 18: ignored by the setters, the always-empty text from the getter.
    for (uint32_t index : {19u, 100u, 0xFFFFFFFFu}) {
        address.SetField(u"x", index);
        address.SetFieldUtf8("x", index);
        EXPECT_EQ(0, address.GetFieldAt(index).Length()) << index;
    }
    EXPECT_EQ("Fő utca", U8(address.GetFieldAt(uint32_t(tev::StreetName))));
}

TEST_F(AddressContactTest, AddressEqualityIgnoresTheSegmentName)
{
    CAddressInfo a, b;
    a.SetField(S("Main"), tev::StreetName);
    b.Assign(a);
    EXPECT_TRUE(a.IsEqual(b));
    b.SetField(S("segment"), tev::SegmentName);
    EXPECT_TRUE(a.IsEqual(b));
    b.SetField(S("corner"), tev::Crossing2);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST_F(AddressContactTest, AddressTrimAndStoredForm)
{
    CAddressInfo address;
    address.SetField(S("  K\xC3\xB6rút\r\n"), tev::StreetName);
    address.SetField(S("\xE2\x80\x8E"
                       "12"),
                     tev::StreetNumber); // a left-to-right mark first
    address.Trim();
    EXPECT_EQ("K\xC3\xB6rút", U8(address.GetField(tev::StreetName)));
    EXPECT_EQ("12", U8(address.GetField(tev::StreetNumber)));

    zp::BinMem stream;
    ASSERT_TRUE(address.Serialize(stream));
    // 19 length prefixes, the street's 7 UTF-8 bytes and the number's 2.
    EXPECT_EQ(19 + 7 + 2, stream.GetSize());
    stream.SeekStart();
    CAddressInfo read;
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_TRUE(read.IsEqual(address));

    // A length longer than the stream is refused.
    const std::vector<zp::uint8> corrupt = {0xFC, 0xFF, 0xFF, 0x0F, 'a'};
    zp::BinMem bad(corrupt.data(), corrupt.size(), false);
    EXPECT_FALSE(read.Deserialize(bad));
}

TEST_F(AddressContactTest, AddressTemplates)
{
    struct Case
    {
        const char16_t* addressTemplate;
        const char* street;
        const char* number;
        const char* zip;
        const char* city;
        const char* settlement;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"<street>?<number>", "Main", "5", "", "", "", {u"Main 5"}},
        {u"<street>?<number>", "Main", "", "", "", "", {u"Main"}},
        {u"<street>?<number>", "", "5", "", "", "", {u"5"}},
        {u"<zip code>?<City>,<COUNTRY>", "", "", "1011", "Budapest", "", {u"1011 Budapest"}},
        {u"<street>|<SETTLEMENT>", "Main", "", "", "", "Village", {u"Main"}},
        {u"<street>|<SETTLEMENT>", "", "", "", "", "Village", {u"Village"}},
        {u"<street>!<City>", "Main", "", "", "Town", "", {u"Main", u"Town"}},
        {u"<street>!<City>", "", "", "", "", "", {u"", u""}},
        {u"", "Main", "", "", "", "", {}},
        {u"<region>", "", "", "", "", "", {u"Pest"}}, // no keyword: the state
        {u"<count>", "", "", "", "", "", {u"Pest county"}},
        {u"<number>~<street>", "Main", "5", "", "", "", {u"5, Main"}},
    };
    for (const Case& c : cases) {
        CAddressInfo address;
        address.SetField(S(c.street), tev::StreetName);
        address.SetField(S(c.number), tev::StreetNumber);
        address.SetField(S(c.zip), tev::PostalCode);
        address.SetField(S(c.city), tev::City);
        address.SetField(S(c.settlement), tev::Settlement);
        address.SetField(S("Pest"), tev::State);
        address.SetField(S("Pest county"), tev::County);
        CAddressInfo::CAddressParser parser(address, c.addressTemplate);
        parser.ParseAll();
        std::vector<std::u16string> lines;
        for (int32_t i = 0; i < parser.GetLineCount(); ++i)
            lines.push_back(parser.GetLine(i));
        EXPECT_EQ(c.lines, lines) << std::string(c.street) + "/" + c.number;
    }
}

// Country data with an address format for three countries (records in code order).
class FormattedAddressTest : public AddressContactTest
{
protected:
    void SetUp() override
    {
        AddressContactTest::SetUp();
        using namespace maptest;
        const Bytes file = CountriesFile(
            Country("DEU", "DE", Len(3, "<Street>?<Number>!<Zip Code>?<City>")) +
            Country("GBR", "GB", Len(3, "<Number>?<Street>!<City>!<Zip Code>")) +
            Country("USA", "US", Len(3, "<street>!<City>!<SETTLEMENT>~<region>!<COUNTRY>")));
        m_path = std::filesystem::temp_directory_path() /
                 ("tarvune-address-" + std::to_string(::getpid()) + ".proto");
        ASSERT_TRUE(WriteBytes(m_path.string(), file));
        m_countries = zp::make_shared<CCountryDataResource>();
        const zp::StringW path(m_path.string().c_str());
        ASSERT_TRUE(m_countries->Load(path.GetPtr(), zp::TLanguageCode("eng", 2)));
        CCountryDataResource::SetInstance(m_countries); // held weakly: the test keeps it
    }
    void TearDown() override
    {
        CCountryDataResource::SetInstance(zp::shared_ptr<CCountryDataResource>());
        m_countries = zp::shared_ptr<CCountryDataResource>();
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
        AddressContactTest::TearDown();
    }
    std::filesystem::path m_path;
    zp::shared_ptr<CCountryDataResource> m_countries;
};

using Ints = std::vector<int>;

TEST_F(FormattedAddressTest, CountryTemplatesByCode)
{
    struct Case
    {
        const char* countryCode;
        const Ints* included; // null: every field
        const Ints* excluded;
        const char* text;
    };
    const Ints streetOnly = {tev::StreetName, tev::StreetNumber, 40, -1};
    const Ints noZip = {tev::PostalCode};
    const Ints zipAndStreet = {tev::PostalCode, tev::StreetName};
    const Case cases[] = {
        {"DEU", nullptr, nullptr, "Hauptstr. 5, 10115 Berlin"},
        {"DE", nullptr, nullptr, "Hauptstr. 5, 10115 Berlin"},
        {"de", nullptr, nullptr, "Hauptstr. 5, 10115 Berlin"},
        {"GBR", nullptr, nullptr, "5 Hauptstr., Berlin, 10115"},
        {"", nullptr, nullptr, "5 Hauptstr., Berlin, 10115"},     // no code: the default
        {"XX", nullptr, nullptr, "5 Hauptstr., Berlin, 10115"},   // names no country
        {"DEUT", nullptr, nullptr, "5 Hauptstr., Berlin, 10115"}, // not a code
        {"FRA", nullptr, nullptr, ""},                            // no template in the data
        {"DEU", &streetOnly, nullptr, "Hauptstr. 5"},
        {"DEU", nullptr, &noZip, "Hauptstr. 5, Berlin"},
        {"DEU", &zipAndStreet, &noZip, "Hauptstr."},
        // The same line twice is written once; empty lines are skipped.
        {"USA", nullptr, nullptr, "Hauptstr., Berlin"},
    };
    for (const Case& c : cases) {
        CAddressInfo address;
        address.SetFieldUtf8("Hauptstr.", tev::StreetName);
        address.SetFieldUtf8("5", tev::StreetNumber);
        address.SetFieldUtf8("10115", tev::PostalCode);
        address.SetFieldUtf8("Berlin", tev::City);
        address.SetFieldUtf8("Berlin", tev::Settlement);
        address.SetFieldUtf8(c.countryCode, tev::CountryCode);
        tevImpl::CListImpl<int> included, excluded;
        if (c.included)
            included.Items() = *c.included;
        if (c.excluded)
            excluded.Items() = *c.excluded;
        tevImpl::CString out;
        out.SetUtf8("old", -1);
        address.GetFormattedAddress(out, c.excluded ? &excluded : nullptr,
                                    c.included ? &included : nullptr);
        EXPECT_EQ(c.text, U8(out)) << c.countryCode;
    }
}

TEST_F(FormattedAddressTest, LinesAreTrimmedAndHandedOut)
{
    CAddressInfo address;
    address.SetFieldUtf8(" Main Street\t", tev::StreetName);
    address.SetFieldUtf8("Springfield\r\n", tev::City);
    address.SetFieldUtf8("Illinois", tev::State);
    address.SetFieldUtf8("United States", tev::Country);
    address.SetFieldUtf8("US", tev::CountryCode);
    S out("");
    std::vector<std::u16string> lines;
    tevImpl::FormatAddress(out, address, nullptr, nullptr, &lines);
    EXPECT_EQ("Main Street, Springfield, Illinois, United States", U8(out));
    EXPECT_EQ((std::vector<std::u16string>{u"Main Street", u"Springfield", u"Illinois",
                                           u"United States"}),
              lines);

    // Without country data nothing can be formatted.
    m_countries = zp::shared_ptr<CCountryDataResource>();
    address.GetFormattedAddress(out, nullptr, nullptr);
    EXPECT_EQ("", U8(out));
}

TEST_F(AddressContactTest, ContactFields)
{
    CContactInfo contact;
    EXPECT_EQ(0, contact.GetFieldsCount());
    EXPECT_EQ(tev::KOutOfRange, contact.RemoveField(0));
    EXPECT_EQ(0, contact.RemoveField(-1));
    contact.AddField(1, S("A"), S("N"));
    contact.AddField(2, S("B"), S("M"));
    EXPECT_EQ(2, contact.GetFieldsCount());
    EXPECT_EQ("M", U8(contact.GetFieldName(1)));
    EXPECT_EQ("A", U8(contact.GetFieldValue(0)));

    // Out of range: the assertion, then 0 or an empty text; nothing changes.
    EXPECT_EQ(0, contact.GetFieldType(5));
    EXPECT_EQ(0, contact.GetFieldName(-1).Length());
    EXPECT_EQ(0, contact.SetField(2, 9, S("Z"), S("Z")));
    EXPECT_EQ(2u, zptest::LinesWith("(unsigned)index<m_fields.size()").size());
    EXPECT_EQ(1u, zptest::LinesWith("(unsigned)index < m_fields.size()").size());
    EXPECT_EQ(2, contact.GetFieldsCount());

    EXPECT_EQ(0, contact.RemoveField(0));
    EXPECT_EQ("B", U8(contact.GetFieldValue(0)));
    EXPECT_EQ(2, contact.GetFieldType(0));
}

TEST_F(AddressContactTest, ContactEqualityIgnoresOrder)
{
    CContactInfo a, b, c;
    a.AddField(1, S("A"), S("N"));
    a.AddField(2, S("B"), S("M"));
    b.AddField(2, S("B"), S("M"));
    b.AddField(1, S("A"), S("N"));
    c.AddField(1, S("A"), S("N"));
    c.AddField(2, S("X"), S("M"));
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    CContactInfo copy;
    copy.Assign(c);
    EXPECT_TRUE(copy.IsEqual(c));
}

TEST_F(AddressContactTest, ContactStoredForm)
{
    CContactInfo contact;
    zp::BinMem empty;
    ASSERT_TRUE(contact.Serialize(empty));
    ASSERT_EQ(1, empty.GetSize());
    EXPECT_EQ(0, empty.GetData()[0]);

    contact.AddField(3, S("+36 1 234"), S("phone"));
    contact.AddField(4, S("a@b.c"), S("mail"));
    zp::BinMem stream;
    ASSERT_TRUE(contact.Serialize(stream));
    stream.SeekStart();
    CContactInfo read;
    read.AddField(9, S("old"), S("old"));
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_TRUE(read.IsEqual(contact));

    zp::BinMem truncated(stream.GetData(), uint64_t(stream.GetSize() - 1), false);
    EXPECT_FALSE(read.Deserialize(truncated));
    EXPECT_EQ(1, read.GetFieldsCount()); // the field read before the failure stays
}

TEST_F(AddressContactTest, ContactWideTextsAndMemorySize)
{
    CContactInfo contact;
    EXPECT_EQ(0u, contact.GetMemorySize());
    contact.AddField(1, u"+36 1 234", u"phone");
    contact.AddField(2, nullptr, u"mail");
    EXPECT_EQ(2, contact.GetFieldsCount());
    EXPECT_EQ("+36 1 234", U8(contact.GetFieldValue(0)));
    EXPECT_EQ("", U8(contact.GetFieldValue(1)));
    EXPECT_EQ("mail", U8(contact.GetFieldName(1)));

    const size_t twoFields = contact.GetMemorySize();
    // Each field holds at least its value's characters and terminator.
    EXPECT_GE(twoFields, (9u + 1u) * sizeof(char16_t));

    EXPECT_EQ(0, contact.SetField(1, 7, u"a@b.c", u"e-mail"));
    EXPECT_EQ(7, contact.GetFieldType(1));
    EXPECT_EQ("a@b.c", U8(contact.GetFieldValue(1)));
    EXPECT_EQ("e-mail", U8(contact.GetFieldName(1)));

    // Out of range: the assertion, nothing changes.
    EXPECT_EQ(0, contact.SetField(2, 9, u"Z", u"Z"));
    EXPECT_EQ(1u, zptest::LinesWith("(unsigned)index < m_fields.size()").size());
    EXPECT_EQ(2, contact.GetFieldsCount());

    const size_t beforeRemove = contact.GetMemorySize();
    contact.RemoveField(0);
    EXPECT_LT(contact.GetMemorySize(), beforeRemove);
    EXPECT_GT(contact.GetMemorySize(), 0u);
    contact.Clear();
    EXPECT_EQ(0u, contact.GetMemorySize());
}

TEST_F(AddressContactTest, Factories)
{
    tev::IAddressInfo* address = tev::CreateNew<tev::IAddressInfo>();
    tev::IContactInfo* contact = tev::CreateNew<tev::IContactInfo>();
    ASSERT_TRUE(address && contact);
    EXPECT_EQ(0, address->GetField(tev::City).Length());
    EXPECT_EQ(0, contact->GetFieldsCount());
    address->Release();
    contact->Release();
}

} // namespace
