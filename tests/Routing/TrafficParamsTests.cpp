// The traffic side of the parameters resource and CTrafficParams: the worked example byte for
// byte, fixed arrays, provider names, the tests and colours, and the store built when missing.

#include "LogCapture.h"
#include "PlatformFixture.h"
#include "WireWriter.h"

#include "ParamsResourceDecoder.h"
#include "Routing/Helpers/TrafficAndRoutingParameters.h"
#include "Routing/Helpers/TrafficParams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zp;
using zptest::Wire;

namespace {

class TrafficDecodeTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_routing = new TRoutingParamStore(CDefRoutingParams::GetInstance());
        m_traffic = new TTrafficParamStore();
    }
    void TearDown() override
    {
        delete m_routing;
        delete m_traffic;
        zptest::PlatformTest::TearDown();
    }
    bool DecodeBytes(std::vector<uint8> bytes)
    {
        BinMem mem(bytes.data(), bytes.size(), false);
        return TResDecoder::Decode(mem, *m_routing, *m_traffic);
    }
    bool Decode(const Wire& body)
    {
        std::vector<uint8> bytes{'t', '3', '9', 't', 'r', 'a', 'f', 'f', 'i', 'c'};
        bytes.insert(bytes.end(), body.b.begin(), body.b.end());
        return DecodeBytes(bytes);
    }
    static Wire Packed(std::vector<uint32> v)
    {
        Wire w;
        for (uint32 x : v)
            w.Varint(x);
        return w;
    }
    TRoutingParamStore* m_routing = nullptr;
    TTrafficParamStore* m_traffic = nullptr;
};

class TrafficAccessTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("traffic-params-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data" / "Res");
        const std::string dir = m_dir.string();
        const std::u16string wide(dir.begin(), dir.end());
        ASSERT_TRUE(CRoutingParams::SetTrafficResourceFolder(wide.c_str()));
    }
    void TearDown() override
    {
        CRoutingParams::SetTrafficResourceFolder(u"");
        // The traffic store lives until a traffic instance dies or a reload: each test starts
        // without stores.
        CTrafficParams::DropStore();
        CRoutingParams::DropStore();
        std::filesystem::remove_all(m_dir);
        zptest::PlatformTest::TearDown();
    }
    void WriteResource(const Wire& body)
    {
        std::ofstream out(m_dir / "Data" / "Res" / "Traffic.proto", std::ios::binary);
        out << "t39traffic";
        out.write(reinterpret_cast<const char*>(body.b.data()),
                  static_cast<std::streamsize>(body.b.size()));
    }
    std::filesystem::path m_dir;
};

} // namespace

TEST_F(TrafficDecodeTest, WorkedExampleByteForByte)
{
    ASSERT_TRUE(DecodeBytes(
        {'t', '3', '9', 't', 'r', 'a', 'f', 'f', 'i', 'c', 0x03, 0x12, 0x02, 0x28, 0x0A, 0x04}));
    EXPECT_EQ(m_traffic->uiProbeMinInterval, 10u);
    ASSERT_TRUE(DecodeBytes(
        {'t', '3', '9', 't', 'r', 'a', 'f', 'f', 'i', 'c', 0x03, 0x12, 0x02, 0x28, 0x07, 0x04}));
    EXPECT_EQ(m_traffic->uiProbeMinInterval, 7u);
    EXPECT_EQ(m_traffic->uiTrafficRefreshPeriod, 240u); // construction value
}

TEST_F(TrafficDecodeTest, FixedArrays)
{
    struct Case
    {
        const char* name;
        std::vector<uint32> values;
        bool ok;
        std::vector<uint32> want;
    };
    const Case cases[] = {
        {"two values", {1, 2}, true, {1, 2, 0xFF00AAFF, 0xFF00AAFF, 0xFF808080}},
        {"five values", {1, 2, 3, 4, 5}, true, {1, 2, 3, 4, 5}},
        {"six values", {1, 2, 3, 4, 5, 6}, false, {}},
    };
    for (const Case& c : cases) {
        delete m_traffic;
        m_traffic = new TTrafficParamStore();
        EXPECT_EQ(Decode(Wire().Begin().Len(2, Wire().Len(26, Packed(c.values))).End()), c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(
                std::vector<uint32>(m_traffic->arrTrafficColors, m_traffic->arrTrafficColors + 5),
                c.want)
                << c.name;
        }
    }
    double half[2] = {0.25, 0.75};
    ASSERT_TRUE(Decode(
        Wire()
            .Begin()
            .Len(3, Wire().U(1, 9).Len(2, Packed({20, 30})).U(4, 1).Len(7, Wire().Raw(half, 16)))
            .End()));
    const CTrafficParams::TAvoidTrafficProfile& a = m_traffic->AvoidTrafficProfile;
    EXPECT_EQ(a.uiValue1, 9u);
    EXPECT_EQ(std::vector<uint32>(a.arrValue2, a.arrValue2 + 5),
              (std::vector<uint32>{20, 30, 10, 10, 10}));
    EXPECT_TRUE(a.bValue4);
    EXPECT_EQ(a.arrValue7[0], 0.25f);
    EXPECT_EQ(a.arrValue7[1], 0.75f);
    EXPECT_EQ(a.arrValue7[2], 0.0f);
    EXPECT_EQ(a.arrValue5[0], 10000u);
}

TEST_F(TrafficDecodeTest, ProviderNamesAndTrafficValues)
{
    const Wire names =
        Wire().Varint(3).Raw("OSM", 3).Varint(4).Raw("HERE", 4).Varint(2).Raw("TT", 2);
    const Wire lower = Wire().Varint(3).Raw("osm", 3);
    ASSERT_TRUE(Decode(Wire()
                           .Begin()
                           .Len(2, Wire()
                                       .Len(6, names)
                                       .Len(6, lower)
                                       .Str(1, "probes")
                                       .U(2, 0)
                                       .F64(21, 0.5)
                                       .U(13, 1)
                                       .U(25, 77))
                           .End()));
    ASSERT_EQ(m_traffic->nProviders, 2u);
    EXPECT_EQ(m_traffic->arrProviders[0], 12);
    EXPECT_EQ(m_traffic->arrProviders[1], 2);
    EXPECT_EQ(m_traffic->strProbeStoreName.Compare("probes"), 0);
    EXPECT_FALSE(m_traffic->bProbeCountryFilter);
    EXPECT_EQ(m_traffic->fTrafficInnerRatio, 0.5f);
    EXPECT_EQ(m_traffic->uiTrafficFastestB, 77u);
    EXPECT_FALSE(Decode(Wire().Begin().Len(2, Wire().U(26, 1)).End())); // array as varint
}

TEST_F(TrafficAccessTest, ConstructionValuesColoursAndTests)
{
    WriteResource(Wire().Begin().End());
    shared_ptr<CRoutingParams> r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    struct Colour
    {
        uint32 index, percent, want;
    };
    const Colour colours[] = {{0, 0, 0xFF0303E5},
                              {3, 70, 0xFF00AAFF},
                              {5, 0, 0},
                              {0, 50, 0xFF0256F2},
                              {4, 0, 0xFF808080}};
    for (const Colour& c : colours)
        EXPECT_EQ(CTrafficParams::GetTrafficColor(c.index, c.percent), c.want) << c.index;
    EXPECT_EQ(CTrafficParams::GetTrafficRouteValue(true, false), 5000u);
    EXPECT_EQ(CTrafficParams::GetTrafficRouteValue(false, true), 36000u);
    EXPECT_EQ(CTrafficParams::GetBetterRouteMinGain(), 60u);
    const uint8 countries[] = {3, 7, 0};
    EXPECT_FALSE(CTrafficParams::IsProbeDataAllowed(countries, 12)); // no provider listed
    EXPECT_FALSE(CTrafficParams::IsTrafficCovered(countries));
    vector<uint8> sorted{2, 7, 9};
    EXPECT_TRUE(CTrafficParams::ContainsAnyCountry(sorted, countries)); // the second byte
    const uint8 none[] = {0};
    EXPECT_FALSE(CTrafficParams::ContainsAnyCountry(sorted, none));
    vector<uint8> out;
    CTrafficParams::GetCoverageCountries(out);
    EXPECT_TRUE(out.empty());
}

TEST_F(TrafficAccessTest, ProbeDataWithoutCountryFilter)
{
    const Wire names = Wire().Varint(2).Raw("TT", 2);
    WriteResource(Wire().Begin().Len(2, Wire().Len(6, names).U(2, 0)).End());
    shared_ptr<CRoutingParams> r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    const uint8 empty[] = {0};
    EXPECT_TRUE(CTrafficParams::IsProbeDataAllowed(empty, 2));
    EXPECT_FALSE(CTrafficParams::IsProbeDataAllowed(empty, 12));
}

// The traffic instance outlives every routing instance: a new routing instance still finds a
// routing store, and the traffic store keeps its values (providers are not stored twice).
TEST_F(TrafficAccessTest, MissingStoreIsBuiltForANewRoutingInstance)
{
    const Wire names = Wire().Varint(3).Raw("OSM", 3);
    WriteResource(Wire().Begin().Len(2, Wire().Len(6, names)).Len(4, Wire().U(9, 42)).End());
    shared_ptr<CTrafficParams> t = make_shared<CTrafficParams>();
    ASSERT_TRUE(t);
    CTrafficParams::SetInstance(t);
    EXPECT_EQ(CTrafficParams::LockInstance().get(), t.get());
    shared_ptr<CRoutingParams> r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    r.reset(); // frees the routing store
    r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetFerryBoardingTime(), 42u);
    const uint8 empty[] = {0};
    EXPECT_FALSE(CTrafficParams::IsProbeDataAllowed(empty, 12)); // country filter on
    vector<uint8> out;
    CTrafficParams::GetCoverageCountries(out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(CTrafficParams::Reload());
    EXPECT_EQ(r->GetFerryBoardingTime(), 42u);
    r.reset();
    t.reset();
    EXPECT_FALSE(CTrafficParams::LockInstance());
}

// The generator's resource loads without the failure line and gives back what it wrote.
TEST_F(TrafficAccessTest, GeneratedResourceRoundTrips)
{
    const std::string dir = TARVUNE_RESOURCE_DIR;
    const std::u16string wide(dir.begin(), dir.end());
    ASSERT_TRUE(CRoutingParams::SetTrafficResourceFolder(wide.c_str()));
    zptest::ClearCapture();
    shared_ptr<CRoutingParams> r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    EXPECT_TRUE(zptest::LinesWith("Decode fail").empty());
    EXPECT_EQ(r->GetMaxCarSpeed(), 120u);
    EXPECT_EQ(r->GetFerryBoardingTime(), 300u);
    EXPECT_EQ(r->GetPenaltyForEnteringRestrictedLinks(true, 4), 50000u);
    EXPECT_EQ(r->GetCarParams().uiSpeed, 70u);
    EXPECT_EQ(r->GetPedestrianParams().uiSpeed, 5u);
    EXPECT_EQ(r->GetPedestrianParams().arrGrades.size(), 20u);
    EXPECT_EQ(r->GetBikeParams().arrGradeHillWeights.size(), 16u);
    EXPECT_EQ(r->GetBikeParams().uiMaxBikeStreetSpeed, 55u);
    for (uint32 kind = 0; kind < 4; ++kind) {
        const auto& p = r->GetBikeProfileParams(kind);
        const auto& d = CDefRoutingParams::GetInstance()->GetBikeProfileParams(kind);
        EXPECT_EQ(p.uiSpeed, d.uiSpeed) << kind;
        EXPECT_EQ(p.fBikeWeight, d.fBikeWeight) << kind;
        EXPECT_EQ(p.uiValue6, d.uiValue6) << kind;
        EXPECT_EQ(std::vector<float>(p.arrSpeedClassFactors.begin(), p.arrSpeedClassFactors.end()),
                  std::vector<float>(d.arrSpeedClassFactors.begin(), d.arrSpeedClassFactors.end()))
            << kind;
        EXPECT_EQ(p.arrStreetClassFactors[4], d.arrStreetClassFactors[4]) << kind;
    }
    EXPECT_EQ(r->GetEBikeParams().fEfficiency2, 0.98f);
    EXPECT_EQ(CRoutingParams::GetLengthStepTable().size(), 5u);
    EXPECT_EQ(CTrafficParams::GetTrafficColor(0, 50), 0xFF0256F2u);
    EXPECT_EQ(CTrafficParams::GetTrafficAreaRadiusLong(), 300000u);
    EXPECT_EQ(CTrafficParams::GetTrafficInnerRatio(), 0.35f);
    EXPECT_EQ(CTrafficParams::GetAvoidTrafficProfile().arrValue7[0], 0.5f);
    EXPECT_EQ(CTrafficParams::GetAvoidTrafficProfile().arrValue5[0], 10000u);
    const uint8 empty[] = {0};
    EXPECT_FALSE(CTrafficParams::IsProbeDataAllowed(empty, 2)); // listed, but filtered by country
}

// Country codes: the packed form, the repeated form of the hand-made fixture, codes longer than
// four characters, and the position record of the translations section.
TEST_F(TrafficDecodeTest, CountryCodesAndTranslationsPosition)
{
    struct Case
    {
        const char* name;
        Wire codes;
        bool ok;
    };
    const Case cases[] = {
        {"packed", Wire().Varint(3).Raw("DEU", 3).Varint(3).Raw("AUT", 3), true},
        {"repeated form", Wire().Raw("DEUX", 4), true},
        {"five bytes", Wire().Raw("DEUXY", 5), false},
        {"packed item of five", Wire().Varint(5).Raw("DEUXY", 5), false},
        {"packed item cut", Wire().Varint(3).Raw("DE", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(Wire().Begin().Len(1, c.codes).End()), c.ok) << c.name;
    EXPECT_EQ(m_traffic->nCoverageCountries, 0u); // no map database to resolve them against

    std::ifstream in(std::string(ROUTING_FIXTURES) + "/TrafficRepeatedCodes.proto",
                     std::ios::binary);
    std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 26u);
    ASSERT_TRUE(DecodeBytes(bytes));
    EXPECT_EQ(m_traffic->uiProbeMinInterval, 10u);

    // "t39traffic" 03 12 05 A2 01 02 xx yy 04: the section's payload starts at offset 16.
    ASSERT_TRUE(Decode(Wire().Begin().Len(2, Wire().Tag(20, 2).Varint(2).Byte(7).Byte(8)).End()));
    EXPECT_EQ(m_traffic->posTranslations.iOffset, 16);
    EXPECT_EQ(m_traffic->posTranslations.uiLength, 2u);
}

namespace {

std::string RawDeflate(const std::string& plain)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(compressBound(plain.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A translations section: ids 5 and 9, then one entry per (language, texts).
Wire Translations(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Wire section = Wire().Begin().Len(1, Wire().Varint(5).Varint(9));
    for (const auto& e : entries) {
        const std::string block = RawDeflate(e.second);
        section.Len(2, Wire().Str(1, e.first).Str(2, block).U(3, 64));
    }
    return section.End();
}

} // namespace

TEST_F(TrafficAccessTest, TrafficTexts)
{
    const Wire section = Translations({{"deu", std::string("Stau\0Sperrung\0", 14)},
                                       {"eng", std::string("Jam\0Closed\0", 11)},
                                       {"eng", std::string("Other\0Texts\0", 12)}});
    WriteResource(Wire().Begin().Len(2, Wire().Len(20, section)).End());
    shared_ptr<CRoutingParams> r = CRoutingParams::GetInstance();
    ASSERT_TRUE(r);
    const TLanguageCode eng("eng", 2), deu("deu", 2);
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(9, eng)), u"Closed");
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(5, eng)), u"Jam");
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(6, eng)), u"Unknown");
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(5, deu)), u"Stau");
    // The texts of a language are loaded once: a changed file shows only after a reload.
    const Wire other = Translations({{"deu", std::string("Neu\0Zu\0", 7)}});
    WriteResource(Wire().Begin().Len(2, Wire().Len(20, other)).End());
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(9, deu)), u"Sperrung");
    EXPECT_TRUE(CTrafficParams::Reload());
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(9, deu)), u"Zu");
    CTrafficParams::ResetTextLanguage();
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(5, deu)), u"Neu");
    // A block with fewer texts than identifiers fails the load.
    const Wire shortBlock = Translations({{"eng", std::string("One\0", 4)}});
    WriteResource(Wire().Begin().Len(2, Wire().Len(20, shortBlock)).End());
    EXPECT_TRUE(CTrafficParams::Reload());
    EXPECT_EQ(std::u16string(CTrafficParams::GetTrafficText(5, eng)), u"Unknown");
}

TEST_F(TrafficAccessTest, ReloadDuringACalculationIsReported)
{
    WriteResource(Wire().Begin().End());
    zptest::ClearCapture();
    CRoutingParams::BeginCalculation();
    EXPECT_TRUE(CTrafficParams::Reload());
    EXPECT_EQ(zptest::LinesWith("CTrafficParams::Reload").size(), 1u);
    CRoutingParams::EndCalculation();
    zptest::ClearCapture();
    EXPECT_TRUE(CTrafficParams::Reload());
    EXPECT_TRUE(zptest::LinesWith("CTrafficParams::Reload").empty());
}
