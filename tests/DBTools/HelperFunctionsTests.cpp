// Distance, duration and coordinate texts, number clean-up, bit counts and polyline positions,
// against the tables of the helpers' contract. Unit words come from a translations fixture
// written by the test.

#include "TranslationsWriter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/HelperFunctions.h"
#include "DBTools/ProtoStrings.h"

#include "Platform/Utils/System.h"

#include <QFile>
#include <QTemporaryDir>

using DBTools::CHelperFunctions;

namespace {

class FileStrings : public CProtoStrings
{
public:
    bool GetResourcePath(zp::StringW& out) override
    {
        out = zp::StringW(reinterpret_cast<const zp::wchar16*>(path.utf16()));
        return true;
    }
    QString path;
};

std::u16string S(const zp::StringW& s) { return std::u16string(s.GetPtr()); }

class HelperFunctionsTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        dbtest::Resource r;
        r.ids = {CHelperFunctions::KStrMinutes,    CHelperFunctions::KStrFeet,
                 CHelperFunctions::KStrKilometres, CHelperFunctions::KStrMiles,
                 CHelperFunctions::KStrYards,      CHelperFunctions::KStrMetres,
                 CHelperFunctions::KStrHours,      CHelperFunctions::KStrSeconds};
        dbtest::Language eng;
        eng.code = "eng";
        eng.name = "English";
        eng.strings = {"min", "ft", "km", "mi", "yd", "m", "h", "s"};
        r.languages = {eng};
        r.withAliases = false;
        strings.reset(new FileStrings);
        strings->path = dir.path() + "/Translations.proto";
        QFile f(strings->path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const dbtest::Bytes bytes = r.Build();
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        ASSERT_TRUE(strings->SetCurrentLanguage("eng"));
        zp::System::SetDecimalSeparator(u'.');
        zp::System::SetThousandsSeparator(u',');
    }

    void TearDown() override
    {
        strings.reset();
        zptest::PlatformTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<FileStrings> strings;
    zp::TLanguageCode eng{"eng"};
};

struct DistCase
{
    zp::uint32 meters;
    zp::uint32 units;
    bool withSource;
    std::u16string text;
    zp::int32 kind;
};

} // namespace

TEST_F(HelperFunctionsTest, SpokenDistancesRoundToSpeakableSteps)
{
    const DistCase cases[] = {
        // metric
        {7, 0, false, u"5", 6},       {1, 0, false, u"", 5},       {149, 0, false, u"150", 6},
        {57, 0, false, u"60", 6},     {1049, 0, false, u"1", 7},   {1300, 0, false, u"1.3", 8},
        {1700, 0, false, u"2", 8},    {12345, 0, false, u"12", 8}, {1300, 0, true, u"1.3 km", 8},
        {149, 0, true, u"150 m", 6},
        // yards and miles
        {7, 1, false, u"10", 2},      {1, 1, false, u"", 1},       {1609, 1, false, u"1", 3},
        {2736, 1, false, u"1.7", 4},  {16737, 1, false, u"10", 4}, {200, 1, true, u"200 yd", 2},
        // feet: the kind stays 0 below the miles
        {50, 2, false, u"160", 0},    {2736, 2, false, u"1.7", 4},
    };
    for (const DistCase& c : cases) {
        zp::StringW out;
        out.Set(u"old");
        const zp::int32 kind = CHelperFunctions::_GetDistText(
            out, c.meters, c.units, c.withSource ? strings.get() : nullptr, true, eng);
        EXPECT_EQ(S(out), c.text) << c.meters << " units " << c.units;
        EXPECT_EQ(kind, c.kind) << c.meters << " units " << c.units;
    }
}

TEST_F(HelperFunctionsTest, InterfaceDistancesCarryUnitsAndSeparators)
{
    const DistCase cases[] = {
        {999, 0, true, u"999 m", 0},          {0, 0, true, u"0 m", 0},
        {1234567, 0, true, u"1,234.57 km", 0}, {1000, 0, true, u"1.00 km", 0},
        {100, 1, true, u"109 yd", 0},          {100, 2, true, u"328 ft", 0},
        {16093, 1, true, u"10.00 mi", 0},      {5000000, 2, true, u"3,107.00 mi", 0},
    };
    for (const DistCase& c : cases) {
        zp::StringW out;
        EXPECT_EQ(CHelperFunctions::_GetDistText(out, c.meters, c.units, strings.get(), false, eng),
                  c.kind);
        EXPECT_EQ(S(out), c.text) << c.meters;
    }
    // A comma decimal setting turns the point into a comma and groups before it.
    zp::System::SetDecimalSeparator(u',');
    zp::System::SetThousandsSeparator(u'.');
    zp::StringW out;
    CHelperFunctions::_GetDistText(out, 1234567, 0, strings.get(), false, eng);
    EXPECT_EQ(S(out), u"1.234,57 km");
    // Spoken: the one-decimal text is neither converted nor grouped.
    CHelperFunctions::_GetDistText(out, 1300, 0, nullptr, true, eng);
    EXPECT_EQ(S(out), u"1.3");
}

TEST_F(HelperFunctionsTest, AnInterfaceTextWithoutSourceLogsAndHasNoUnit)
{
    zp::StringW out;
    EXPECT_EQ(CHelperFunctions::_GetDistText(out, 999, 0, nullptr, false, eng), 0);
    EXPECT_EQ(S(out), u"999");
    EXPECT_EQ(zptest::LinesWith("bForNavigation || pUIString != nullptr").size(), 1u);
    CHelperFunctions::FormatGroupedInteger(out, 4294967295u, nullptr, 0, eng);
    EXPECT_FALSE(out.GetLength() == 0);
}

TEST_F(HelperFunctionsTest, DurationsShowTwoParts)
{
    const struct
    {
        zp::uint32 seconds;
        std::u16string text;
    } cases[] = {{0, u""},
                 {5, u"0 min 5 s"},
                 {125, u"2 min 5 s"},
                 {3600, u"1 h 0 min"},
                 {3725, u"1 h 2 min"},
                 {90061, u"25 h 1 min"}};
    for (const auto& c : cases) {
        zp::StringW out;
        out.Set(u"old");
        CHelperFunctions::FormatDuration(out, c.seconds, strings.get(), eng);
        EXPECT_EQ(S(out), c.text) << c.seconds;
    }
}

TEST_F(HelperFunctionsTest, CoordinatesKeepTheirSignAndHemisphere)
{
    zp::StringW out;
    CHelperFunctions::FormatCoordinates(-12345678, 4512345, out);
    EXPECT_EQ(S(out), u"-123.46 W  45.12 N");
    CHelperFunctions::FormatCoordinates(1300000, -3350000, out);
    EXPECT_EQ(S(out), u"13.00 E  -33.50 S");
}

TEST_F(HelperFunctionsTest, CleanNumberTextTable)
{
    const struct
    {
        std::u16string in, out;
    } cases[] = {{u"0123", u"123"}, {u"00", u"0"},     {u"12,3,A5", u"A5"}, {u"12,3", u""},
                 {u"0", u""},       {u"", u""},        {u"0A", u"A"},      {u"A12", u"A12"},
                 {u"7,0x", u"x"},  {u"12,", u""}};
    for (const auto& c : cases) {
        zp::StringW text;
        text.Set(c.in.c_str());
        CHelperFunctions::CleanNumberText(text);
        EXPECT_EQ(S(text), c.out) << std::string(c.in.begin(), c.in.end());
    }
}

TEST_F(HelperFunctionsTest, BitCountCountsEveryByte)
{
    EXPECT_EQ(CHelperFunctions::BitCount(0), 0);
    EXPECT_EQ(CHelperFunctions::BitCount(~0ull), 64);
    EXPECT_EQ(CHelperFunctions::BitCount(0x8000000000000001ull), 2);
    EXPECT_EQ(CHelperFunctions::BitCount(0x00F0F0F000000000ull), 12);
}

TEST_F(HelperFunctionsTest, PointAtPercentageWalksLocalLengths)
{
    zp::LocalScale scale(0);
    // Along the latitude: local lengths 30 and 10 half-metres at the equator.
    auto P = [](zp::int32 x, zp::int32 y) {
        return zp::uint64(zp::uint32(x)) | (zp::uint64(zp::uint32(y)) << 32);
    };
    zp::vector<zp::uint64> line;
    line.push_back(P(0, 0));
    line.push_back(P(0, 432));
    line.push_back(P(0, 575));
    ASSERT_EQ(scale.ToLocal(zp::Vec2<zp::int32>(0, 432)).y, 30);
    ASSERT_EQ(scale.ToLocal(zp::Vec2<zp::int32>(0, 575)).y, 40);
    const struct
    {
        double percentage;
        zp::uint64 point;
        zp::int32 segment;
    } cases[] = {{50.0, P(0, 288), 0}, {100.0, P(0, 575), 1}, {250.0, P(0, 575), 1},
                 {0.0, P(0, 0), 0},    {75.0, P(0, 432), 1},  {87.5, P(0, 504), 1}};
    for (const auto& c : cases) {
        zp::uint64 point = 1;
        zp::int32 segment = -5;
        EXPECT_EQ(CHelperFunctions::GetPointAtPercentage(point, scale, line, c.percentage, segment),
                  c.point)
            << c.percentage;
        EXPECT_EQ(point, c.point);
        EXPECT_EQ(segment, c.segment) << c.percentage;
    }
    // Negative coordinates interpolate with their sign.
    zp::vector<zp::uint64> west;
    west.push_back(P(-1000, -432));
    west.push_back(P(-1000, 0));
    zp::uint64 point = 0;
    zp::int32 segment = 0;
    CHelperFunctions::GetPointAtPercentage(point, scale, west, 50.0, segment);
    EXPECT_EQ(point, P(-1000, -216));
}

TEST_F(HelperFunctionsTest, ShortPolylinesReadNothingOutside)
{
    zp::LocalScale scale(0);
    zp::vector<zp::uint64> line;
    for (double p : {0.0, 50.0, 100.0}) {
        zp::uint64 point = 7;
        zp::int32 segment = 3;
        EXPECT_EQ(CHelperFunctions::GetPointAtPercentage(point, scale, line, p, segment), 0u);
        EXPECT_EQ(segment, 0);
    }
    line.push_back(0x0000000500000009ull);
    for (double p : {0.0, 50.0, 100.0}) {
        zp::uint64 point = 7;
        zp::int32 segment = 3;
        EXPECT_EQ(CHelperFunctions::GetPointAtPercentage(point, scale, line, p, segment),
                  0x0000000500000009ull);
        EXPECT_EQ(segment, 0);
    }
    line.push_back(0x0000000500000009ull); // zero total length: the first point
    zp::uint64 point = 0;
    zp::int32 segment = 3;
    CHelperFunctions::GetPointAtPercentage(point, scale, line, 40.0, segment);
    EXPECT_EQ(point, 0x0000000500000009ull);
    EXPECT_EQ(segment, 0);
}
