// The reader against the map fixture writer's header files: every table reads back what the
// writer put in; damaged sections fail with their messages and the file is deleted; the
// process-wide instance, listeners and small lookups.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace dbtest;

namespace {

struct TFixture
{
    const char* dir;
    const char* file;
    uint32 version;
    uint16 format;
};

const TFixture kFixtures[] = {
    {"grid-byte", "WM_7_271.map", 271u << 16 | 7, 2},
    {"grid-bit", "WM_7_409.map", 409u << 16 | 7, 12},
#if TARVUNE_HAVE_OSM
    {"oakland-byte", "WM_7_271.map", 271u << 16 | 7, 2},
    {"munich-bit", "WM_7_409.map", 409u << 16 | 7, 12},
#endif
};

class Reader : public ReaderTest
{
protected:
    // A reader over a copy of the fixture's header in a temporary root.
    bool Open(const TFixture& f, const Bytes* replacement = nullptr)
    {
        utils.reset(new FakeLanguageUtils(FixtureDir(f.dir)));
        reader = zp::make_shared<CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        path = root.Put(f.file,
                        replacement ? *replacement : ReadFile(FixtureDir(f.dir) + "/" + f.file));
        return reader->Create(Wide(path).c_str(), nullptr);
    }
    void TearDown() override
    {
        reader.reset();
        ReaderTest::TearDown();
    }

    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    std::string path;
};

TEST_F(Reader, WriterHeadersOpen)
{
    for (const TFixture& f : kFixtures) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        EXPECT_EQ(reader->GetMapVersion(), f.version);
        uint32 extracted = 0;
        EXPECT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(path).c_str(), &extracted));
        EXPECT_EQ(extracted, f.version);
        const CMapBaseValues* mbv = reader->GetBaseValues();
        ASSERT_NE(mbv, nullptr);
        EXPECT_EQ(mbv->m_Format, f.format);
        EXPECT_EQ(mbv->m_MaxLevel, 12);
        // Links are bit-coded only from format 12 on; areas use PFor there.
        bool bit = f.format == 12;
        EXPECT_EQ(reader->GetLinksDecoder() != nullptr, bit);
        EXPECT_EQ(reader->GetAreasDecoder() != nullptr, !bit);
        if (bit) {
            EXPECT_EQ(reader->GetLinksDecoder()->GetExtra(), 1);
        }
        EXPECT_EQ(mbv->m_SignPatterns.size(), 2u);
        EXPECT_EQ(mbv->m_SignPatterns[0].GetColor(0), 0xFFFFFFFFu);
        EXPECT_EQ(mbv->m_SignPatterns[0].GetColor(1), 0xFF0000FFu);
        EXPECT_EQ(mbv->m_Pairs[5], 1ull << 40);
        EXPECT_EQ(mbv->m_BuildingScale, 16);
        EXPECT_TRUE(zptest::LinesWith("<DBReader>").empty());
        reader.reset();
    }
}

TEST_F(Reader, AdminCountriesReadBackFromIsoCodes)
{
    ASSERT_TRUE(Open(kFixtures[0]));
    auto rows = ReadTsv(FixtureDir(kFixtures[0].dir) + "/countries.tsv");
    ASSERT_GT(rows.size(), 200u);
    ASSERT_EQ(reader->GetAdminCountryCount(), rows.size());
    for (const auto& row : rows) {
        uint32 n = static_cast<uint32>(std::atoi(row[0].c_str()));
        uint32 numeric = static_cast<uint32>(std::atoi(row[2].c_str()));
        ASSERT_STREQ(reader->GetAdminCountryIso(n), row[1].c_str());
        EXPECT_EQ(reader->GetEntryIdByIndex(n), numeric);
        EXPECT_EQ(reader->FindAdminCountryByIso(row[1].c_str()), n);
        EXPECT_EQ(reader->FindAdminCountryById(numeric), n);
        EXPECT_STREQ(reader->FindIsoByCode(numeric), row[1].c_str());
        EXPECT_EQ(reader->GetAdminCountryInfo(n), 1);
        zp::StringW name;
        ASSERT_TRUE(utils->GetCountryName(name, static_cast<uint16>(n)));
        EXPECT_EQ(Utf8(name.GetPtr()), row[3]);
    }
    EXPECT_EQ(reader->GetEntryIdByIndex(0), 0xFFFFFFFFu);
    EXPECT_EQ(reader->GetEntryIdByIndex(static_cast<uint32>(rows.size()) + 1), 0xFFFFFFFFu);
    EXPECT_EQ(reader->FindAdminCountryById(0xABCDEF), 0u);
    EXPECT_EQ(reader->FindIsoByCode(0), nullptr);
    // Covered flags come from installed maps; the info is reported only for covered records.
    uint8 info = 9;
    ASSERT_TRUE(reader->GetAdminCountry(0, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(info, 0);
    reader->SetCountryCovered(1, true);
    ASSERT_TRUE(reader->GetAdminCountry(0, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(info, 1);
    zp::deque<uint32> covered;
    reader->GetCoveredCountryIds(covered);
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0], reader->GetEntryIdByIndex(1));
    EXPECT_FALSE(reader->GetAdminCountry(static_cast<uint32>(rows.size()), &info, nullptr, nullptr,
                                         nullptr));
}

TEST_F(Reader, LanguagesAndAbbreviationsReadBack)
{
    ASSERT_TRUE(Open(kFixtures[0]));
    const CStringReader* sr = reader->GetStringReader();
    ASSERT_NE(sr, nullptr);
    auto langs = ReadTsv(FixtureDir(kFixtures[0].dir) + "/languages.tsv");
    ASSERT_EQ(sr->GetLanguageCount(), langs.size());
    for (size_t i = 0; i < langs.size(); ++i) {
        const TLanguageRecord* rec = sr->GetLanguageRecord(static_cast<uint32>(i));
        ASSERT_NE(rec, nullptr);
        zp::TLanguageCode expected((langs[i][1] + "-" + langs[i][2] + "-" + langs[i][3]).c_str(),
                                   1);
        EXPECT_EQ(rec->m_Code.m_language, expected.m_language) << langs[i][1];
        EXPECT_EQ(rec->m_Code.m_script, expected.m_script) << langs[i][1];
        EXPECT_EQ(Utf8(rec->m_FirstName.GetPtr()), langs[i][4]);
        EXPECT_EQ(Utf8(rec->m_SecondName.GetPtr()), langs[i][5]);
    }
    EXPECT_EQ(sr->GetLanguageWord(100), 0xFFFFFFFFu);
    EXPECT_EQ(sr->GetLanguageSelectorCount(), langs.size() + 2);
    auto abbreviations = ReadTsv(FixtureDir(kFixtures[0].dir) + "/abbreviations.tsv");
    uint32 pairs = 0;
    for (const auto& row : abbreviations) {
        if (row[0] == "word") {
            EXPECT_TRUE(reader->IsListedWord(row[1].c_str())) << row[1];
            continue;
        }
        ++pairs;
        EXPECT_TRUE(reader->IsAbbreviationPair(row[1].c_str(), row[2].c_str())) << row[1];
        EXPECT_TRUE(reader->IsAbbreviation(row[1].c_str())) << row[1];
    }
    EXPECT_EQ(sr->GetAbbreviationCount(), pairs);
    EXPECT_FALSE(reader->IsAbbreviationPair("St", "Strasse"));
    EXPECT_FALSE(reader->IsAbbreviation("Street"));
    EXPECT_FALSE(reader->IsListedWord("thee"));
}

TEST_F(Reader, SmallTables)
{
    ASSERT_TRUE(Open(kFixtures[1]));
    // Lane patterns: texts, first-kind lists stored + 1, second-kind lists as they are.
    uint16 length = 0;
    const uint8* text = reader->GetLanePatternText(1, length);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), "AB");
    uint32 count = 0;
    const zp::int16* first = reader->GetLanePatternFirst(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[1], 0);
    const zp::int16* second = reader->GetLanePatternSecond(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(second[0], 3);
    EXPECT_EQ(second[1], 1);
    EXPECT_EQ(reader->GetLanePatternText(0, length), nullptr);
    EXPECT_EQ(length, 0);
    // Data provider exceptions: signed key bytes, the first of two equal keys, 15 = none.
    EXPECT_EQ(reader->GetDataProvider(0xFFFF8001u), 3);
    EXPECT_EQ(reader->GetDataProvider(0x8001u), 12);
    EXPECT_EQ(reader->GetDataProvider(0x107u), 9);
    EXPECT_EQ(reader->GetDataProvider(5u), 12);
    // Tile ISO: the grid lies in the USA's list at the deepest level; nothing elsewhere.
    uint32 usa = reader->FindAdminCountryByIso("USA");
    const uint32* sizes = reader->GetBaseValues()->m_LevelTileSizes;
    uint32 inside = qttools::PointToTileId(sizes, zp::WgsPoint{1000, 1000}, 12);
    const uint8* numbers = reader->FindCountryIndexesForTile(inside);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers[0], usa);
    EXPECT_EQ(numbers[1], 0);
    const uint32* ids = reader->FindMapForTile(inside);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], reader->GetEntryIdByIndex(usa));
    EXPECT_EQ(ids[1], 0u);
    uint32 outside = qttools::PointToTileId(sizes, zp::WgsPoint{-100000000, 1000}, 12);
    EXPECT_EQ(reader->FindMapForTile(outside), nullptr);
    // The bit profile has one level list: the level above has none.
    EXPECT_EQ(reader->FindMapForTile(qttools::PointToTileId(sizes, zp::WgsPoint{1000, 1000}, 11)),
              nullptr);
    EXPECT_FALSE(reader->IsTileCovered(inside));
    reader->SetCountryCovered(usa, true);
    EXPECT_TRUE(reader->IsTileCovered(inside));
}

// Section payloads cut by one byte fail with their message; one byte more fails sections 3, 5
// and 6 only. Every failure deletes the (copied) header file.
struct TDamage
{
    const char* fixture;
    uint8_t id;
    const char* message; // on truncation; null: only the corrupted-file line
    bool extensionFails;
};

const TDamage kDamage[] = {
    {"grid-bit", 0, "Error reading MBV", false},
    {"grid-bit", 1, "Error reading map language table", false},
    {"grid-bit", 2, "Error reading admin country records", false},
    {"grid-bit", 3, "Error reading OTM strings dictionary", true},
    {"grid-bit", 4, nullptr, false},
    {"grid-bit", 5, "Error reading lane patterns", true},
    {"grid-bit", 6, "Error reading sign color patterns", true},
    {"grid-byte", 7, nullptr, false},
    {"grid-bit", 9, "Error reading tile ISO", false},
    {"grid-bit", 12, "Error reading data provider exceptions", false},
    {"grid-bit", 13, "Error reading abbreviations", false},
    {"grid-bit", 14, "MBV not initialized!", false},
};

TEST_F(Reader, DamagedSections)
{
    for (const TDamage& d : kDamage) {
        const TFixture& f = std::string(d.fixture) == "grid-bit" ? kFixtures[1] : kFixtures[0];
        std::vector<TSection> sections = ParseSections(ReadFile(FixtureDir(f.dir) + "/" + f.file));
        for (int extend = 0; extend < 2; ++extend) {
            SCOPED_TRACE(std::to_string(d.id) + (extend ? " extended" : " truncated"));
            std::vector<TSection> damaged = sections;
            for (TSection& s : damaged)
                if (s.id == d.id) {
                    if (extend)
                        s.payload.push_back(0);
                    else
                        s.payload.pop_back();
                }
            Bytes file = BuildHeader(damaged);
            zptest::ClearCapture();
            bool fails = !extend || d.extensionFails;
            EXPECT_EQ(Open(f, &file), !fails);
            EXPECT_EQ(Exists(path), !fails);
            EXPECT_EQ(zptest::LinesWith("Corrupted world map header file").size(), fails ? 1u : 0u);
            if (!extend && d.message) {
                EXPECT_EQ(zptest::LinesWith(d.message).size(), 1u);
            }
            reader.reset();
        }
    }
}

TEST_F(Reader, MissingBaseValuesDeleteTheFile)
{
    std::vector<TSection> sections =
        ParseSections(ReadFile(FixtureDir("grid-byte") + "/WM_7_271.map"));
    // Only sections that do not need the base values: the file reads to its end.
    std::vector<TSection> without;
    for (const TSection& s : sections)
        if (s.id == 1 || s.id == 2 || s.id == 3 || s.id == 13 || s.id == 5 || s.id == 12)
            without.push_back(s);
    Bytes file = BuildHeader(without);
    EXPECT_FALSE(Open(kFixtures[0], &file));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(zptest::LinesWith("Corrupted world map header file").size(), 1u);
    // The sections read before the end stay.
    EXPECT_EQ(reader->GetAdminCountryCount(), 249u);
}

TEST_F(Reader, CorruptHeaderBehindALinkOrInResourcesIsNotDeleted)
{
    Bytes bad = {0, 1, 0, 0, 0};
    std::string target = root.Put("target.map", bad);
    std::string link = root.Path() + "/WM_link.map";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    FakeLanguageUtils u(FixtureDir("grid-byte"));
    CDBReader r(&u);
    EXPECT_FALSE(r.Create(Wide(link).c_str(), nullptr));
    struct stat st;
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(Exists(target));
    unlink(link.c_str());
    zptest::ClearCapture();
    EXPECT_FALSE(r.Create(u":/__TARVUNE_DATA__/Data/Res/WM_none.map", nullptr));
    EXPECT_EQ(zptest::LinesWith("Error opening world map header").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Corrupted world map header file").size(), 1u);
}

TEST_F(Reader, CreateReusesItsStorage)
{
    MemoryStorage::Created() = 0;
    ASSERT_TRUE(Open(kFixtures[0]));
    std::string second = root.Put("again.map", ReadFile(FixtureDir("grid-byte") + "/WM_7_271.map"));
    EXPECT_TRUE(reader->Create(Wide(second).c_str(), nullptr));
    EXPECT_EQ(MemoryStorage::Created(), 1);
    EXPECT_TRUE(reader->HasStorage());
    reader->ReleaseStorage();
    EXPECT_FALSE(reader->HasStorage());
}

TEST_F(Reader, ExtractMapVersion)
{
    Bytes file = BuildHeader({{3, {}}, {0, Writer().U16(7).U16(386).U16(12).b}});
    std::string p = root.Put("v.map", file);
    uint32 version = 0;
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(p).c_str(), &version));
    EXPECT_EQ(version, 386u << 16 | 7);
    std::string shortFile = root.Put("short.map", Bytes{0, 4, 0, 0, 0, 7});
    EXPECT_FALSE(CDBReader::ExtractMapVersionFromHeader(Wide(shortFile).c_str(), &version));
    zptest::ClearCapture();
    EXPECT_FALSE(CDBReader::ExtractMapVersionFromHeader(u"/nonexistent/WM.map", &version));
    EXPECT_EQ(zptest::LinesWith("Error opening world map header (map version extraction)").size(),
              1u);
}

TEST_F(Reader, HandWrittenTileIsoAndLevelLists)
{
    std::vector<TSection> sections =
        ParseSections(ReadFile(FixtureDir("grid-bit") + "/WM_7_409.map"));
    const TSection* mbv = FindSection(sections, 0);
    ASSERT_NE(mbv, nullptr);
    Writer countries;
    countries.U16(5);
    for (const char* iso : {"USA", "DEU", "FRA", "ESP", "ITA"})
        countries.Raw(iso).U8(0);
    // List 0: records 3, 1, 5 (stored reversed); list 1: record 2. One level list (feature 11)
    // with keys 0 -> list 0 and 65536 -> list 1.
    Writer iso;
    iso.Var(2).Var(4).Var(2 * 3 + 1).Var(2 * 1 + 1).Var(2 * 5).Var(2 * 2);
    iso.Var(2).Var(0).Var(0).Var(65536).Var(1);
    Bytes file = BuildHeader({*mbv, {2, countries.b}, {9, iso.b}});
    ASSERT_TRUE(Open(kFixtures[1], &file));
    auto id = [](uint32 row, uint32 column) { return qttools::MakeTileId(column, row, 12); };
    const uint8* bytes = reader->FindCountryIndexesForTile(id(0, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{5, 1, 3, 0}));
    const uint32* ids = reader->FindMapForTile(id(0, 65535));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], reader->GetEntryIdByIndex(3));
    EXPECT_EQ(ids[1], reader->GetEntryIdByIndex(1));
    EXPECT_EQ(ids[2], reader->GetEntryIdByIndex(5));
    EXPECT_EQ(ids[3], 0u);
    bytes = reader->FindCountryIndexesForTile(id(1, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 2);

    // A first key of 5 answers nothing below it; references beyond M and unsorted keys fail.
    struct Bad
    {
        Bytes payload;
        bool opens;
    } cases[] = {
        {Writer().Var(1).Var(1).Var(2).Var(1).Var(5).Var(0).b, true},
        {Writer().Var(1).Var(1).Var(2 * 1 + 1).Var(2).Var(1).Var(0).Var(0).b, false},
        {Writer().Var(1).Var(1).Var(2).Var(2).Var(4).Var(0).Var(0).Var(0).b, false},
        {Writer().Var(1).Var(1).Var(2 * 6).Var(1).Var(0).Var(0).b, false},
        {Writer().Var(1).Var(1).Var(2).Var(1).Var(0).Var(1).b, false},
    };
    for (const Bad& c : cases) {
        reader.reset();
        Bytes bad = BuildHeader({*mbv, {2, countries.b}, {9, c.payload}});
        EXPECT_EQ(Open(kFixtures[1], &bad), c.opens);
        if (c.opens) {
            EXPECT_EQ(reader->FindMapForTile(id(0, 3)), nullptr);
            EXPECT_NE(reader->FindMapForTile(id(0, 5)), nullptr);
        }
    }
}

// --- instance and listeners ---

TEST_F(Reader, InstanceIsNeverRevived)
{
    FakeLanguageUtils u(FixtureDir("grid-byte"));
    auto r1 = zp::make_shared<CDBReader>(&u);
    CDBReader::SetInstance(r1);
    EXPECT_EQ(CDBReader::GetInstance().get(), r1.get());
    auto r2 = zp::make_shared<CDBReader>(&u);
    CDBReader::SetInstance(r2);
    // Destroying the older reader leaves the current one installed.
    r1.reset();
    EXPECT_EQ(CDBReader::GetInstance().get(), r2.get());
    r2.reset();
    EXPECT_FALSE(CDBReader::GetInstance());

    // One thread drops the last reference while another takes references.
    for (int round = 0; round < 20; ++round) {
        auto r = zp::make_shared<CDBReader>(&u);
        CDBReader::SetInstance(r);
        std::atomic<bool> go{false};
        std::thread taker([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < 200; ++i) {
                zp::shared_ptr<CDBReader> got = CDBReader::GetInstance();
                if (got) {
                    EXPECT_TRUE(got->IsClientSide());
                }
            }
        });
        go = true;
        r.reset();
        taker.join();
        EXPECT_FALSE(CDBReader::GetInstance());
    }
    CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
}

struct Recorder : IUpdateListener
{
    Recorder(std::string n, std::vector<std::string>& l, bool now, bool front)
        : IUpdateListener(now, front), name(std::move(n)), log(l)
    {
    }
    void OnUpdate(TUpdType type) override
    {
        log.push_back(name + std::to_string(type));
        if (action)
            action();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};

TEST_F(Reader, ListenersInOrder)
{
    FakeLanguageUtils u(FixtureDir("grid-byte"));
    auto r = zp::make_shared<CDBReader>(&u);
    CDBReader::SetInstance(r);
    std::vector<std::string> log;
    {
        Recorder a("A", log, true, false), b("B", log, true, true), c("C", log, true, false);
        Recorder late("L", log, false, false);
        EXPECT_EQ(r->GetListenerCount(), 3u);
        r->AddListener(&a, true); // already there: stays where it is
        EXPECT_EQ(r->GetListenerCount(), 3u);
        r->NotifyListeners(IUpdateListener::KUpd3);
        EXPECT_EQ(log, (std::vector<std::string>{"B3", "A3", "C3"}));

        // Changes from inside OnUpdate: B removes A (never called after) and adds L.
        log.clear();
        b.action = [&] {
            r->RemoveListener(&a);
            r->AddListener(&late, false);
        };
        r->NotifyListeners(IUpdateListener::KUpd1);
        EXPECT_EQ(log, (std::vector<std::string>{"B1", "C1"}));
        b.action = nullptr;
        log.clear();
        r->NotifyListeners(IUpdateListener::KUpd2);
        EXPECT_EQ(log, (std::vector<std::string>{"B2", "C2", "L2"}));
    }
    EXPECT_EQ(r->GetListenerCount(), 0u);
    CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
}

TEST_F(Reader, ConnectionSchemes)
{
    FakeLanguageUtils u(FixtureDir("grid-byte"));
    CDBReader r(&u);
    const uint8 expected[9][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}, {2, 3},
                                  {3, 2}, {2, 0}, {0, 2}, {0, 0}};
    for (uint8 s = 0; s < 9; ++s) {
        uint8 a = 9, b = 9;
        r.GetConLinks(s, &a, &b);
        EXPECT_EQ(a, expected[s][0]);
        EXPECT_EQ(b, expected[s][1]);
    }
    EXPECT_EQ(zptest::LinesWith("Connection scheme is not valid 8").size(), 1u);
}

TEST_F(Reader, TilesInRect)
{
    ASSERT_TRUE(Open(kFixtures[0]));
    const uint32* sizes = reader->GetBaseValues()->m_LevelTileSizes;
    qttools::TTileRect inside{10, 10, 20, 20};
    std::vector<std::pair<uint32, uint32>> seen;
    EXPECT_TRUE(reader->EnumTilesInRect(
        inside, zp::function<bool, uint32, uint32>([&](uint32 id, uint32 count) {
            seen.emplace_back(id, count);
            return true;
        }),
        12));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, qttools::PointToTileId(sizes, zp::WgsPoint{10, 10}, 12));
    EXPECT_EQ(seen[0].second, 1u);
    // Three by two tiles, rows outer; stops at the first false.
    int32 s = int32(sizes[12]);
    qttools::TTileRect t;
    ASSERT_TRUE(qttools::TileIdToRect(sizes, seen[0].first, t));
    qttools::TTileRect r{t.x0, t.y0, t.x0 + 3 * s, t.y0 + 2 * s};
    seen.clear();
    EXPECT_FALSE(
        reader->EnumTilesInRect(r, zp::function<bool, uint32, uint32>([&](uint32 id, uint32 count) {
                                    seen.emplace_back(id, count);
                                    return seen.size() < 4;
                                }),
                                12));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, 6u);
    EXPECT_EQ(seen[3].first, qttools::PointToTileId(sizes, zp::WgsPoint{t.x0, t.y0 + s}, 12));
    zp::vector<uint32> out;
    EXPECT_TRUE(reader->GetTilesInRect(r, out, reader->GetReaderCustomization(0), true, 12));
    EXPECT_EQ(out.size(), 6u);
    EXPECT_FALSE(reader->HasTile(out[0], reader->GetReaderCustomization(0)));
    // Data tiles: type 5 is stored at 12, 10, 8 and 4.
    uint32 at11 = qttools::PointToTileId(sizes, zp::WgsPoint{10, 10}, 11);
    EXPECT_EQ(reader->FindTileTable(at11, 5),
              qttools::PointToTileId(sizes, zp::WgsPoint{10, 10}, 10));
    EXPECT_EQ(reader->GetBaseValues()->GetDataTileId(at11, 5), reader->FindTileTable(at11, 5));
    uint32 at12 = qttools::PointToTileId(sizes, zp::WgsPoint{10, 10}, 12);
    EXPECT_EQ(reader->FindTileTable(at12, 5), at12);
}

} // namespace

namespace {

TEST_F(Reader, DecoderAndHuffmanSections)
{
    std::vector<TSection> byteSections =
        ParseSections(ReadFile(FixtureDir("grid-byte") + "/WM_7_271.map"));
    std::vector<TSection> bitSections =
        ParseSections(ReadFile(FixtureDir("grid-bit") + "/WM_7_409.map"));
    Bytes huffman = Writer().U16(1).U16(2).U16(1).U16(2).U16(7).U16(9).b;
    // Section 11: the offset of the indexes table, the points table at 4, the indexes after it.
    Bytes buildings = Writer().U32(4 + static_cast<uint32_t>(huffman.size())).b;
    buildings.insert(buildings.end(), huffman.begin(), huffman.end());
    Bytes single = Writer().U16(0).U16(1).U16(4).b;
    buildings.insert(buildings.end(), single.begin(), single.end());
    struct Case
    {
        const char* name;
        const std::vector<TSection>* base;
        std::vector<TSection> extra;
        bool opens, areas, links, location, buildingTables;
    } cases[] = {
        {"byte profile with location and building tables",
         &byteSections,
         {{8, huffman}, {11, buildings}},
         true,
         true,
         false,
         true,
         true},
        {"feature 4 ignores section 7",
         &bitSections,
         {{7, Writer().U16(3).U16(6).b}},
         true,
         false,
         true,
         false,
         false},
        {"empty section 7 leaves no decoder",
         &byteSections,
         {{7, {}}},
         true,
         false,
         false,
         false,
         false},
        {"areas decoder order below 2",
         &byteSections,
         {{7, Writer().U16(1).U16(6).b}},
         false,
         false,
         false,
         false,
         false},
        {"building indexes beyond the section",
         &byteSections,
         {{11, Writer().U32(1000).U16(0).U16(1).U16(4).b}},
         false,
         false,
         false,
         false,
         false},
        {"short location table",
         &byteSections,
         {{8, Writer().U16(1).U16(2).U16(1).b}},
         false,
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's sections replace the fixture's of the same id.
        std::vector<TSection> sections;
        for (const TSection& s : *c.base) {
            bool replaced = false;
            for (const TSection& e : c.extra)
                replaced |= e.id == s.id;
            if (!replaced)
                sections.push_back(s);
        }
        sections.insert(sections.end(), c.extra.begin(), c.extra.end());
        Bytes file = BuildHeader(sections);
        const TFixture& f = c.base == &byteSections ? kFixtures[0] : kFixtures[1];
        ASSERT_EQ(Open(f, &file), c.opens);
        if (c.opens) {
            EXPECT_EQ(reader->GetAreasDecoder() != nullptr, c.areas);
            EXPECT_EQ(reader->GetLinksDecoder() != nullptr, c.links);
            EXPECT_EQ(reader->GetLocationHuffman() != nullptr, c.location);
            EXPECT_EQ(reader->GetBuildingPointsTable() != nullptr, c.buildingTables);
        }
        if (c.buildingTables) {
            BitWriter b;
            b.Bit(1);
            uint64 pos = 0;
            uint16 symbol = 0;
            ASSERT_TRUE(reader->GetBuildingPointsTable()->Decode(TBitSpan(b.b.data(), b.b.size()),
                                                                 pos, symbol));
            EXPECT_EQ(symbol, 9);
            pos = 0;
            ASSERT_TRUE(reader->GetBuildingIndexesTable()->Decode(TBitSpan(b.b.data(), b.b.size()),
                                                                  pos, symbol));
            EXPECT_EQ(symbol, 4);
        }
        reader.reset();
    }
}

TEST_F(Reader, OpenMapsAndRecordBuffers)
{
    FakeLanguageUtils u(FixtureDir("grid-byte"));
    CDBReader empty(&u);
    EXPECT_FALSE(empty.OpenMaps(nullptr)); // no storage, no base values
    ASSERT_TRUE(Open(kFixtures[0]));
    EXPECT_TRUE(reader->OpenMaps(u"/nonexistent-cache"));
    TReaderCustomization c = reader->GetReaderCustomization(7);
    EXPECT_EQ(c.m_Context, 7);
    EXPECT_EQ(c.m_pTileAccess, nullptr);
    EXPECT_TRUE(reader->ResizeFileCaches(1500, 10, 1, c));
    // Record buffers: grown with their contents, given back to the pool and reused.
    {
        TReadBuffer b(reader);
        ASSERT_TRUE(b.Resize(16));
        EXPECT_GE(b.GetSize(), 65536u);
        std::memset(b.Get(), 0x5A, 16);
        ASSERT_TRUE(b.Resize(200000));
        EXPECT_EQ(b.Get()[15], 0x5A);
    }
    EXPECT_EQ(reader->GetBufferPool().GetUsedCount(), 0u);
    {
        TReadBuffer again(*reader);
        ASSERT_TRUE(again.Resize(1));
        EXPECT_EQ(reader->GetBufferPool().GetCount(), 1u);
    }
    // An unknown data kind is an error of the caller.
    uint8 byte = 0;
    zptest::ClearCapture();
    EXPECT_EQ(reader->ReadMapData(0x80, 0, &byte, 1, static_cast<TMapDataTypes>(4), c), -1);
    EXPECT_EQ(zptest::LinesWith("DBReader::CDBReader::ReadMapData").size(), 1u);
}

} // namespace

namespace {

// A tile access that knows some tiles and records what is asked of it.
struct FakeTileAccess : ITileAccess
{
    std::vector<uint32> known, requested;
    bool initAnswer = true;
    int inits = 0;
    bool InitTileAccess(uint8, int32 context) override
    {
        ++inits;
        EXPECT_EQ(context, 5);
        return initAnswer;
    }
    const TTileHeader* GetTileHeader(uint32 id, bool* found, int32) override
    {
        *found = std::find(known.begin(), known.end(), id) != known.end();
        return nullptr;
    }
    bool RequestTiles(const zp::vector<uint32>& ids, int32 context) override
    {
        EXPECT_EQ(context, 5);
        requested.assign(ids.data(), ids.data() + ids.size());
        return true;
    }
};

TEST_F(Reader, TileAccessOfACustomization)
{
    ASSERT_TRUE(Open(kFixtures[0]));
    const uint32* sizes = reader->GetBaseValues()->m_LevelTileSizes;
    qttools::TTileRect t;
    ASSERT_TRUE(
        qttools::TileIdToRect(sizes, qttools::PointToTileId(sizes, zp::WgsPoint{10, 10}, 12), t));
    int32 s = int32(sizes[12]);
    qttools::TTileRect r{t.x0, t.y0, t.x0 + 2 * s, t.y0 + s};
    FakeTileAccess access;
    TReaderCustomization c;
    c.m_Context = 5;
    c.m_pTileAccess = &access;
    uint32 first = qttools::PointToTileId(sizes, zp::WgsPoint{t.x0, t.y0}, 12);
    uint32 second = qttools::PointToTileId(sizes, zp::WgsPoint{t.x0 + s, t.y0}, 12);
    access.known = {first};
    zp::vector<uint32> out;
    ASSERT_TRUE(reader->GetTilesInRect(r, out, c, true, 12));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(access.requested, std::vector<uint32>{second});
    EXPECT_TRUE(reader->HasTile(first, c));
    EXPECT_FALSE(reader->HasTile(second, c));
    // Without the check nothing is asked.
    access.requested.clear();
    ASSERT_TRUE(reader->GetTilesInRect(r, out, c, false, 12));
    EXPECT_TRUE(access.requested.empty());
    // Resizing the caches asks the tile access first; its refusal ends the resize.
    EXPECT_TRUE(reader->ResizeFileCaches(1500, 10, 1, c));
    access.initAnswer = false;
    EXPECT_FALSE(reader->ResizeFileCaches(1500, 10, 1, c));
    EXPECT_EQ(access.inits, 2);
    zp::vector<uint32> ids;
    ids.push_back(first);
    EXPECT_TRUE(reader->RequestTiles(ids, c));
    EXPECT_FALSE(reader->RequestTiles(ids, reader->GetReaderCustomization(5)));
}

} // namespace
