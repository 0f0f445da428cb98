// World-map point info text into address and contact values, and world map file names.

#include "../FakeSdk.h"

#include "Engine/Sdk/Online/InfoText.h"
#include "Engine/Sdk/Online/WorldMapDB.h"

#include "Platform/Strings/DString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using tevImpl::CAddressInfo;
using tevImpl::CContactInfo;
using enginetest::Text;

class Labels : public tevImpl::IInfoTextLabels
{
public:
    const char16_t* GetLabel(uint32_t id) override
    {
        auto it = m_Texts.find(id);
        return it == m_Texts.end() ? nullptr : it->second.c_str();
    }
    std::map<uint32_t, std::u16string> m_Texts = {
        {tevImpl::KLabelPhone, u"Phone"},
        {tevImpl::KLabelEmail, u"E-mail"},
        {tevImpl::KLabelWeb, u"Web page"},
        {tevImpl::KLabelNearFormat, u"near %s"},
    };
};

class InfoTextTest : public enginetest::SdkTest
{
protected:
    void Parse(const char16_t* text) { tevImpl::ParseInfoText(text, m_Address, m_Contact, &m_Labels); }
    std::u16string Field(int32_t index) { return Text(m_Address.GetField(index)); }

    Labels m_Labels;
    CAddressInfo m_Address;
    CContactInfo m_Contact;
};

TEST_F(InfoTextTest, PhonePostalCodeAndNumberedStreet)
{
    Parse(u"Tel:+1 555\r(80331)\r\r<12>Main Street, West");
    ASSERT_EQ(1, m_Contact.GetFieldsCount());
    EXPECT_EQ(0, m_Contact.GetFieldType(0));
    EXPECT_EQ(u"+1 555", Text(m_Contact.GetFieldValue(0)));
    EXPECT_EQ(u"Phone", Text(m_Contact.GetFieldName(0)));
    EXPECT_EQ(u"80331", Field(tev::PostalCode));
    EXPECT_EQ(u"12", Field(tev::StreetNumber));
    EXPECT_EQ(u"Main Street West", Field(tev::StreetName));
}

TEST_F(InfoTextTest, LineForms)
{
    const struct
    {
        const char16_t* text;
        const char16_t* street;
        const char16_t* number;
        int32_t contacts;
    } cases[] = {
        {u"Ext:3:abc;9:x", u"", u"", 1},
        {u"Ext:9:x", u"Ext:9:x", u"", 0},
        {u"Ext:3:a;4:b", u"", u"", 2},
        {u"Near:Station", u"near :Station", u"", 0},
        {u"Fax:123", u"", u"", 0},
        {u"Email:a@b.example\rWeb:w.example", u"", u"", 2},
        {u"High Street <7>", u"High Street", u"7", 0},
        {u"  Lane,,End  ", u"Lane  End", u"", 0},
        {u"<x>Road", u"<x>Road", u"", 0},
        {u"<5>", u"", u"5", 0},
        {u"One\rTwo", u"Two", u"", 0},
        {u"\r\r\r", u"", u"", 0},
    };
    for (const auto& c : cases) {
        CAddressInfo address;
        CContactInfo contact;
        tevImpl::ParseInfoText(c.text, address, contact, &m_Labels);
        const std::string name = zp::StringA(c.text).GetPtr();
        EXPECT_EQ(c.street, Text(address.GetField(tev::StreetName))) << name;
        EXPECT_EQ(c.number, Text(address.GetField(tev::StreetNumber))) << name;
        EXPECT_EQ(c.contacts, contact.GetFieldsCount()) << name;
    }
}

TEST_F(InfoTextTest, ExtItemsKeepTheirTypeAndName)
{
    Parse(u"Ext:3:abc;9:x");
    ASSERT_EQ(1, m_Contact.GetFieldsCount());
    EXPECT_EQ(3, m_Contact.GetFieldType(0));
    EXPECT_EQ(u"abc", Text(m_Contact.GetFieldValue(0)));
    EXPECT_EQ(u"Ext:", Text(m_Contact.GetFieldName(0)));
}

TEST_F(InfoTextTest, NearFormatIsSubstitutedNotFormatted)
{
    m_Labels.m_Texts[tevImpl::KLabelNearFormat] = u"%d near %s %n";
    Parse(u"Near:X");
    EXPECT_EQ(u"%d near :X %n", Field(tev::StreetName));
    m_Labels.m_Texts.erase(tevImpl::KLabelNearFormat);
    CAddressInfo address;
    tevImpl::ParseInfoText(u"Near:X", address, m_Contact, &m_Labels);
    EXPECT_EQ(u"", Text(address.GetField(tev::StreetName)));
}

TEST_F(InfoTextTest, WorldMapFileNames)
{
    EXPECT_STREQ("Data\\Res\\WM_*.map", zp::StringA(tevImpl::GetWorldMapFileName(0)).GetPtr());
    EXPECT_STREQ("Data\\Res\\WM_1_2.map",
                 zp::StringA(tevImpl::GetWorldMapFileName(0x00020001)).GetPtr());
}

} // namespace

namespace {

// Without a world map file under the roots the database reports -36 and is still handed over.
TEST_F(InfoTextTest, WorldMapDatabaseIsCreatedAndOpened)
{
    zp::shared_ptr<tevImpl::CWorldMapDB> db;
    const int32_t code = tevImpl::CreateWorldMapDB(db, nullptr);
    ASSERT_TRUE(db);
    EXPECT_TRUE(code == 0 || code == -36) << code;
    EXPECT_EQ(DBReader::CDBReader::GetInstance().get(), db.get()); // published
    DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
    db.reset();
}

} // namespace
