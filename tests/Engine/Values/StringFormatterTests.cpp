// The string formatter: coordinate and angle notations, telephone numbers, URL coding.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/StringFormatterImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using tevImpl::CStringFormatter;

struct S : tevImpl::CString
{
    explicit S(const char* text) { SetUtf8(text, -1); }
};

class StringFormatterTest : public enginetest::SdkTest
{
protected:
    CStringFormatter formatter;
};

TEST_F(StringFormatterTest, CoordinateNotations)
{
    enum Kind { Latitude, Longitude, Degrees };
    struct Case
    {
        Kind kind;
        double value;
        int32_t format;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {Latitude, 90, 0, false, "untouched"},
        {Latitude, -90, 1, false, "untouched"},
        {Latitude, 45.5, 0, true, "45.500000\xC2\xB0"},
        {Latitude, -33.8568, 1, true,
         "33\xC2\xB0"
         "51'24.47\" S"},
        {Latitude, 0, 1, true,
         "0\xC2\xB0"
         "00'00.00\" N"},
        {Longitude, 151.2153, 2, true, "151\xC2\xB0 12.918' E"},
        {Longitude, -0.5, 2, true, "0\xC2\xB0 30.000' W"},
        {Longitude, 180, 0, false, "untouched"},
        {Degrees, -12.25, 2, true, "12:15.000"},
        {Degrees, 47.25, 1, true, "47:15:00.00"},
        {Degrees, 180, 0, false, "untouched"},
        {Degrees, -1.5, 0, true, "-1.500000"},
        {Latitude, 10, 7, true, ""},
    };
    // The numbers keep '.' whatever the process locale says.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        S out("untouched");
        bool ok = false;
        switch (c.kind) {
        case Latitude:
            ok = formatter.FormatLatitude(out, c.value, c.format);
            break;
        case Longitude:
            ok = formatter.FormatLongitude(out, c.value, c.format);
            break;
        case Degrees:
            ok = formatter.FormatDegrees(out, c.value, c.format);
            break;
        }
        EXPECT_EQ(c.ok, ok) << c.value;
        EXPECT_EQ(c.text, out.ToUtf8(0, -1)) << c.value << " format " << c.format;
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(StringFormatterTest, PhoneNumbers)
{
    struct Case
    {
        const char* number;
        bool keep;
        const char* text;
    };
    const Case cases[] = {
        {"+7-(0)1-2", true, "+712"},    {"+7-01-2", true, "+712"},
        {"+7-(0)1-2", false, "12"},     {"+7-01-2", false, "12"},
        {"06 1 234", true, "06 1 234"}, {"+71 2", true, "+712"},
        {"+71 2", false, ""},           {"+(36)-(1)-234 5678", true, "+362345678"},
    };
    for (const Case& c : cases) {
        S out("");
        EXPECT_TRUE(formatter.FormatPhoneNumber(out, S(c.number), c.keep));
        EXPECT_EQ(c.text, out.ToUtf8(0, -1)) << c.number << (c.keep ? " keep" : " drop");
    }
}

TEST_F(StringFormatterTest, UrlCoding)
{
    S out("");
    EXPECT_EQ(0, formatter.UrlEncode(S("a b&c\xC3\xA9+%"), out));
    EXPECT_EQ("a%20b&c%C3%A9%2B%25", out.ToUtf8(0, -1));
    EXPECT_EQ(0, formatter.UrlDecode(S("x+y%41%c3%a9"), out));
    EXPECT_EQ("x yA\xC3\xA9", out.ToUtf8(0, -1));
    EXPECT_EQ(tev::KInvalidInput, formatter.UrlDecode(S("bad%4g"), out));
    EXPECT_EQ(tev::KInvalidInput, formatter.UrlDecode(S("end%4"), out));
    EXPECT_EQ("x yA\xC3\xA9", out.ToUtf8(0, -1));
}

TEST_F(StringFormatterTest, TheSdkHandsOutOneFormatter)
{
    tev::IStringFormatter* first = m_sdk->GetStringFormatter();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, m_sdk->GetStringFormatter());
}

} // namespace
