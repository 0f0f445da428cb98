// Administrative areas: references to records or countries turned into texts with brackets,
// separators, country names and codes.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

using namespace dbtest;

namespace {

constexpr uint32 kTile = 0x97FF2FFE;

// Literal-dictionary text records of one language (deu, number 1).
Bytes NameRecord(const std::u16string& text)
{
    BitWriter b;
    b.Bit(0).Bit(0).Field(0, kLangBits).Bit(0); // one language, no phoneme, index 0, dictionary A
    for (char16_t u : text)
        b.Field(u, 16);
    b.Field(0xFFFC, 16);
    return b.b;
}

class Admin : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        std::string dir = FixtureDir("grid-byte");
        auto sections = ParseSections(ReadFile(dir + "/WM_7_271.map"));
        Bytes header = BuildHeader({*FindSection(sections, 0),
                                    {1, LanguageTable()},
                                    *FindSection(sections, 2),
                                    {3, LiteralOtm()}});
        utils.reset(new FakeLanguageUtils(dir));
        reader = zp::make_shared<CDBReader>(utils.get());
        utils->reader = reader.get();
        ASSERT_TRUE(reader->Create(Wide(root.Put("admin.map", header)).c_str(), nullptr));
        // Level names at known offsets.
        Bytes strings;
        for (const char16_t* name : {u"Oakland", u"Alameda", u"California", u"California", u""}) {
            offsets.push_back(static_cast<uint32>(strings.size()));
            Bytes r = NameRecord(name);
            strings.insert(strings.end(), r.begin(), r.end());
        }
        // A level name in two languages: deu "Alameda", rus "Alamida".
        offsets.push_back(static_cast<uint32>(strings.size()));
        BitWriter two;
        two.Bit(1).Bit(0).Bit(0).Field(0, kLangBits).Field(1, kLangBits).Field(1, kLangBits);
        for (const char16_t* t : {u"Alameda", u"Alamida"}) {
            two.Bit(0);
            for (const char16_t* c = t; *c; ++c)
                two.Field(*c, 16);
            two.Field(0xFFFC, 16);
        }
        strings.insert(strings.end(), two.b.begin(), two.b.end());
        TileData()[{kTile, KMapDataStrings}] = strings;
        usa = reader->FindAdminCountryByIso("USA");
    }
    void TearDown() override
    {
        reader.reset();
        ReaderTest::TearDown();
    }
    // Records in the tile's admin data; the reference of each (offset << 1 | 1).
    std::vector<uint32> PutRecords(const std::vector<Bytes>& records)
    {
        Bytes data;
        std::vector<uint32> refs;
        for (const Bytes& r : records) {
            refs.push_back(static_cast<uint32>(data.size()) << 1 | 1);
            data.insert(data.end(), r.begin(), r.end());
        }
        TileData()[{kTile, KMapDataAdminAreas}] = data;
        return refs;
    }
    // country, then levels (level -> offset index), highest first then ascending.
    Bytes Record(uint32 country, const std::map<uint32, uint32>& levels)
    {
        Writer w;
        w.Var(country);
        uint32 bits = 0;
        for (const auto& l : levels)
            bits |= 1u << (3 + l.first);
        w.U8(bits | static_cast<uint32>(levels.size()));
        if (!levels.empty()) {
            w.Var(offsets[levels.rbegin()->second]);
            for (const auto& l : levels)
                if (l.first != levels.rbegin()->first)
                    w.Var(offsets[l.second]);
        }
        return w.b;
    }
    std::string Load(uint32 ref, uint16& flags, bool chunked = false)
    {
        zp::StringW name;
        uint16 country = 0;
        bool ok = chunked
                      ? reader->LoadAdminArea_ChunkRead(kTile, ref, name, country, flags, nullptr,
                                                        reader->GetReaderCustomization(0))
                      : reader->LoadAdminArea(kTile, ref, name, country, flags, nullptr, nullptr,
                                              reader->GetReaderCustomization(0));
        lastCountry = country;
        return ok ? Utf8(name.GetPtr()) : "<false>" + Utf8(name.GetPtr());
    }

    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    std::vector<uint32> offsets; // Oakland, Alameda, California, California, "", Alameda/Alamida
    uint32 usa = 0;
    uint16 lastCountry = 0;
};

TEST_F(Admin, Texts)
{
    // levels 1 (city), 2 (county), 4 (state) present
    std::vector<uint32> refs =
        PutRecords({Record(usa, {{1, 0}, {2, 1}, {4, 2}}), Record(usa, {{3, 3}, {4, 2}}),
                    Record(usa, {{2, 4}, {4, 2}})});
    const std::string us = "United States";
    struct Case
    {
        const char* name;
        uint32 ref;
        uint16 flags;
        std::string text;
        uint16 result;
    } cases[] = {
        {"brackets, levels 4 and 2", refs[0], 0x00D4, "[California;;Alameda;]", 0x0014},
        {"CR separators", refs[0], 0x0054, "\rCalifornia\r\rAlameda\r\r", 0x0014},
        {"no separators", refs[0], 0x001E, "CaliforniaAlamedaOakland", 0x0016},
        {"with country and code", refs[0], 0x00F7, "[California;;Alameda;Oakland;" + us + ";USA]",
         0x0037},
        {"repeated names marked", refs[1], 0x01D8, "[California;California;]", 0x0010},
        {"empty fields skipped", refs[2], 0x01D4, "[California;]", 0x0014},
        {"no level requested", refs[0], 0x0021, us + "\rUSA", 0x0021},
        {"country only, no record", usa << 1, 0x00E1, "[;;;;" + us + ";USA]", 0x0021},
        {"country only, CR", usa << 1, 0x0061, "\r\r\r\r\r" + us + "\rUSA\r", 0x0021},
        {"reference 0xF2", 0xF2, 0x0020, "KIR", 0x0020},
    };
    for (const Case& c : cases) {
        for (int chunked = 0; chunked < 2; ++chunked) {
            uint16 flags = c.flags;
            EXPECT_EQ(Load(c.ref, flags, chunked), c.text) << c.name;
            EXPECT_EQ(flags, c.result) << c.name;
        }
    }
    uint16 flags = 0x20;
    Load(0xF2, flags);
    EXPECT_EQ(lastCountry, 121);
    EXPECT_STREQ(reader->GetAdminCountryIso(121), "KIR");
    EXPECT_EQ(reader->GetAdminAreaCountryId(0xF2, kTile, reader->GetReaderCustomization(0)), 121);
    EXPECT_EQ(reader->GetAdminAreaCountryId(refs[1], kTile, reader->GetReaderCustomization(0)),
              usa);
}

TEST_F(Admin, QueryMatching)
{
    std::vector<uint32> refs = PutRecords({Record(usa, {{2, 5}, {4, 2}})});
    zp::StringW name;
    uint16 country = 0;
    uint16 flags = 0x0214; // levels 4 and 2, by query
    int32 selector = 0;
    // Level 4 is read by query without a match, level 2 matches in another script: the
    // selector becomes the match's, negated for the earlier miss.
    ASSERT_TRUE(reader->LoadAdminArea(kTile, refs[0], name, country, flags, &selector, u"alamida",
                                      reader->GetReaderCustomization(0)));
    EXPECT_EQ(Utf8(name.GetPtr()), "CaliforniaAlamida");
    EXPECT_EQ(flags, 0x0414);
    EXPECT_EQ(selector, -3);
    // Without 0x200 the query is not looked at.
    flags = 0x0014;
    selector = 0;
    ASSERT_TRUE(reader->LoadAdminArea(kTile, refs[0], name, country, flags, &selector, u"alamida",
                                      reader->GetReaderCustomization(0)));
    EXPECT_EQ(flags, 0x0014);
    EXPECT_EQ(selector, 0);
}

TEST_F(Admin, AllLanguagesToASink)
{
    std::vector<uint32> refs = PutRecords({Record(usa, {{1, 0}, {2, 5}, {4, 2}})});
    std::vector<std::string> got;
    auto sink = CDBReader::TAdminNameSink(
        [&](uint32 level, const wchar16* texts, uint32 count, const uint8* mask) {
            std::string line = std::to_string(level) + ":" + std::to_string(count) + ":";
            for (uint32 i = 0; i < (count ? count : 1); ++i) {
                line += Utf8(texts) + "|";
                texts += std::char_traits<char16_t>::length(texts) + 1;
            }
            if (mask)
                line += std::to_string(mask[0]) + "/" + std::to_string(mask[1]);
            got.push_back(line);
        });
    uint16 country = 0;
    // Levels 4 and 2 asked; level 1 is in the record but not asked.
    ASSERT_TRUE(reader->LoadAdminArea(kTile, refs[0], country, 0x14, sink,
                                      reader->GetReaderCustomization(0)));
    EXPECT_EQ(country, usa);
    EXPECT_EQ(got, (std::vector<std::string>{"0:1:United States|", "4:0:California|0/1",
                                             "2:2:Alameda|Alamida|2/1"}));
    // A country reference passes the country only; an unreadable record fails.
    got.clear();
    ASSERT_TRUE(reader->LoadAdminArea(kTile, usa << 1, country, 0x1E, sink,
                                      reader->GetReaderCustomization(0)));
    EXPECT_EQ(got, (std::vector<std::string>{"0:1:United States|"}));
    zptest::ClearCapture();
    EXPECT_FALSE(reader->LoadAdminArea(kTile, 999u << 1 | 1, country, 0x1E, sink,
                                       reader->GetReaderCustomization(0)));
    EXPECT_EQ(zptest::LinesWith("LoadAdminAreaNameAllLanguages: Record at offset 999:").size(), 1u);
}

TEST_F(Admin, UnreadableRecords)
{
    // Three offsets for two levels; and a record whose last varint runs off the data.
    Bytes mismatch = Writer().Var(usa).U8(0x30 | 3).Var(offsets[1]).Var(offsets[0]).Var(0).b;
    Bytes cut = Writer().Var(usa).U8(0x10 | 1).U8(0x80).b;
    std::vector<uint32> refs = PutRecords({mismatch, cut});
    struct Case
    {
        const char* name;
        uint32 ref;
    } cases[] = {
        {"beyond the data", 1000u << 1 | 1},
        {"offset count differs from the levels", refs[0]},
        {"record cut short", refs[1]},
    };
    for (const Case& c : cases) {
        zptest::ClearCapture();
        uint16 flags = 0x1E;
        EXPECT_EQ(Load(c.ref, flags), "<false>") << c.name;
        EXPECT_EQ(lastCountry, 0) << c.name;
        EXPECT_EQ(zptest::LinesWith("LoadAdminAreaName: Record at offset").size(), 1u) << c.name;
    }
    EXPECT_EQ(
        reader->GetAdminAreaCountryId(1000u << 1 | 1, kTile, reader->GetReaderCustomization(0)), 0);
    // A country the table does not have: the code lookup fails.
    uint16 flags = 0x20;
    EXPECT_EQ(Load(999u << 1, flags), "<false>");
}

} // namespace
