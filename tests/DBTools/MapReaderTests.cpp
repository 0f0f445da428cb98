// The custom map reader over the map writer's fixtures: its tile header cache against the plain
// reader's storage path (same headers, same tile reads), the cache's order and sizes, the
// never-cached all-ones id, a customization without a reader; its own translations (two readers,
// independent languages) and its country answers.

#include "TranslationsWriter.h"

#include "../DBReader/DBReaderTestSupport.h"

#include "DBTools/MapReader.h"

#include <QFile>

#include <cstring>
#include <filesystem>

using namespace dbtest;
using DBReader::CMapReader;
using DBReader::CMapReaderCustomization;

namespace {

class MapReaderTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-mapreader-XXXXXX";
        m_root = mkdtemp(pattern);
        const std::string dir = FixtureDir("roadgrid-byte");
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::create_directories(m_root + "/Data/Res");
        std::filesystem::create_directories(m_root + "/cache");
        std::filesystem::copy_file(dir + "/WM_7_271.map", m_root + "/WM_7_271.map");
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string());
        ASSERT_TRUE(zp::System::SetPaths(Wide(m_root + "/").c_str(), true,
                                         Wide(m_root + "/").c_str(), true));
        for (const auto& row : ReadTsv(dir + "/tiles.tsv"))
            if (!row.empty() && !row[0].empty())
                tiles.push_back(static_cast<uint32>(std::stoul(row[0])));
        ASSERT_GE(tiles.size(), 4u);
    }
    void TearDown() override
    {
        readers.clear();
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    zp::shared_ptr<CMapReader> Open(const std::string& resources)
    {
        auto reader = zp::make_shared<CMapReader>();
        reader->SetWeakSelf(zp::shared_ptr<DBReader::CDBReader>(reader));
        const std::u16string res = Wide(resources);
        if (!reader->Open(Wide(m_root + "/WM_7_271.map").c_str(), Wide(m_root + "/cache/").c_str(),
                          resources.empty() ? nullptr : res.c_str()))
            return zp::shared_ptr<CMapReader>();
        readers.push_back(reader);
        return reader;
    }

    void WriteTranslations()
    {
        Resource r;
        r.ids = {10, 20};
        Language eng;
        eng.code = "eng";
        eng.name = "English";
        eng.strings = {"Ten", "Twenty"};
        Language deu = eng;
        deu.code = "deu";
        deu.name = "Deutsch";
        deu.strings = {"Zehn", "Zwanzig"};
        r.languages = {eng, deu};
        r.withAliases = false;
        QFile f(QString::fromStdString(m_root + "/Data/Res/Translations.proto"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Bytes bytes = r.Build();
        f.write(bytes.data(), qint64(bytes.size()));
    }

    std::string m_root;
    std::vector<uint32> tiles;
    std::vector<zp::shared_ptr<CMapReader>> readers;
};

std::u16string Text(CMapReader& reader, uint32 id)
{
    zp::StringW out;
    reader.GetTranslatedText(out, id);
    return std::u16string(out.GetPtr());
}

} // namespace

TEST_F(MapReaderTest, CachedHeadersEqualTheStoragePath)
{
    auto reader = Open("");
    ASSERT_TRUE(reader);
    CMapReaderCustomization* cache = reader->GetCustomization();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetTableSize(), 10007u);
    EXPECT_EQ(cache->GetSlotCount(), 5003u);
    for (uint32 tile : tiles) {
        DBReader::TTileHeader plain;
        bool plainFound = false;
        const DBReader::TTileHeader* expected =
            reader->GetTileHeader(tile, &plain, &plainFound, DBReader::TReaderCustomization());
        bool found = false;
        const DBReader::TTileHeader* cached = cache->GetTileHeader(tile, &found, 4);
        ASSERT_EQ(found, plainFound) << tile;
        ASSERT_EQ(cached != nullptr, expected != nullptr) << tile;
        if (!cached)
            continue;
        EXPECT_EQ(cached->m_uiID, tile);
        EXPECT_EQ(cached->m_Flags, expected->m_Flags);
        EXPECT_EQ(cached->m_Extra, expected->m_Extra);
        EXPECT_EQ(cached->m_Level, expected->m_Level) << tile;
        EXPECT_EQ(std::memcmp(&cached->m_Rect, &expected->m_Rect, sizeof(cached->m_Rect)), 0);
        EXPECT_EQ(std::memcmp(cached->m_Sizes, expected->m_Sizes, sizeof(cached->m_Sizes)), 0);
        EXPECT_EQ(std::memcmp(cached->m_Offsets, expected->m_Offsets, sizeof(cached->m_Offsets)),
                  0);
        // A section read through the reader's customization gives the storage path's bytes.
        for (int32 type : {DBReader::KMapDataLinks, DBReader::KMapDataStrings}) {
            std::vector<uint8_t> a(4096), b(4096);
            const int32 na = reader->ReadMapData(tile, 0, a.data(), 4096,
                                                 DBReader::TMapDataTypes(type),
                                                 DBReader::TReaderCustomization());
            const int32 nb = reader->ReadMapData(tile, 0, b.data(), 4096,
                                                 DBReader::TMapDataTypes(type),
                                                 reader->GetReaderCustomization(4));
            ASSERT_EQ(na, nb) << tile << " type " << type;
            if (na > 0) {
                EXPECT_EQ(std::memcmp(a.data(), b.data(), size_t(na)), 0);
            }
        }
    }
    EXPECT_GT(cache->GetCachedCount(), 0u);
}

TEST_F(MapReaderTest, CacheOrderSizesAndTheEmptyKey)
{
    auto reader = Open("");
    ASSERT_TRUE(reader);
    CMapReaderCustomization* cache = reader->GetCustomization();
    bool found = false;
    EXPECT_EQ(cache->GetTileHeader(0xFFFFFFFFu, &found, 4), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(cache->GetCachedCount(), 0u);

    // Three slots: A, B, C; A again through the hash (the shortcut holds C and B) moves it to
    // the front, so D reuses B's slot.
    ASSERT_TRUE(cache->SetCacheSize(3));
    EXPECT_EQ(cache->GetTableSize(), 7u);
    EXPECT_EQ(cache->GetSlotCount(), 3u);
    const uint32 A = tiles[0], B = tiles[1], C = tiles[2], D = tiles[3];
    for (uint32 t : {A, B, C, A, D}) {
        ASSERT_NE(cache->GetTileHeader(t, &found, 4), nullptr) << t;
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(cache->IsCached(A));
    EXPECT_FALSE(cache->IsCached(B));
    EXPECT_TRUE(cache->IsCached(C));
    EXPECT_TRUE(cache->IsCached(D));

    // Two slots: A, B, then A and B alternating are served by the shortcut without reordering,
    // so C reuses A's slot.
    ASSERT_TRUE(cache->SetCacheSize(2));
    EXPECT_EQ(cache->GetSlotCount(), 2u);
    EXPECT_EQ(cache->GetCachedCount(), 0u);
    for (uint32 t : {A, B, A, B, A, C})
        ASSERT_NE(cache->GetTileHeader(t, &found, 4), nullptr) << t;
    EXPECT_FALSE(cache->IsCached(A));
    EXPECT_TRUE(cache->IsCached(B));
    EXPECT_TRUE(cache->IsCached(C));

    // A tile the map does not have leaves no entry.
    const uint32 missing = 0x80000000u;
    EXPECT_EQ(cache->GetTileHeader(missing, &found, 4), nullptr);
    EXPECT_FALSE(found);
    EXPECT_FALSE(cache->IsCached(missing));
    EXPECT_EQ(cache->GetTileHeader(missing, &found, 4), nullptr);
    EXPECT_FALSE(found);
}

TEST_F(MapReaderTest, ACustomizationWithoutReaderFindsNothing)
{
    CMapReaderCustomization alone(4, zp::weak_ptr<DBReader::CDBReader>());
    EXPECT_EQ(alone.GetTableSize(), 3u);
    EXPECT_EQ(alone.GetSlotCount(), 1u);
    ASSERT_TRUE(alone.SetCacheSize(0));
    EXPECT_EQ(alone.GetTableSize(), 10007u);
    EXPECT_EQ(alone.GetSlotCount(), 5003u);
    bool found = true;
    EXPECT_EQ(alone.GetTileHeader(tiles[0], &found, 4), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(alone.GetCachedCount(), 0u);
    // A reader gone after the customization was made.
    {
        auto reader = Open("");
        ASSERT_TRUE(reader);
        readers.clear();
        CMapReaderCustomization late(4, zp::weak_ptr<DBReader::CDBReader>(
                                            zp::shared_ptr<DBReader::CDBReader>(reader)));
        reader.reset();
        EXPECT_EQ(late.GetTileHeader(tiles[0], &found, 4), nullptr);
        EXPECT_FALSE(found);
    }
}

TEST_F(MapReaderTest, TwoReadersKeepTheirOwnLanguages)
{
    WriteTranslations();
    auto first = Open(m_root + "/Data/Res");
    auto second = Open(m_root + "/Data/Res");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetStrings(), nullptr);
    first->SetUILanguage(zp::TLanguageCode("eng"));
    second->SetUILanguage(zp::TLanguageCode("deu"));
    EXPECT_EQ(Text(*first, 10), u"Ten");
    ASSERT_NE(first->GetStrings(), nullptr); // made by the first lookup
    EXPECT_EQ(Text(*second, 20), u"Zwanzig");
    EXPECT_EQ(Text(*first, 20), u"Twenty");
    first->SetUILanguage(zp::TLanguageCode("deu"));
    EXPECT_EQ(Text(*first, 10), u"Zehn");
    second->SetUILanguage(zp::TLanguageCode("eng"));
    EXPECT_EQ(Text(*second, 10), u"Ten");
    zp::StringW path;
    first->GetStrings()->GetResourcePath(path);
    EXPECT_EQ(std::u16string(path.GetPtr()), Wide(m_root + "/Data/Res/Translations.proto"));
}

TEST_F(MapReaderTest, WithoutResourceFolderTheBareFileNameFailsQuietly)
{
    auto reader = Open("");
    ASSERT_TRUE(reader);
    reader->SetUILanguage(zp::TLanguageCode("eng"));
    EXPECT_EQ(Text(*reader, 10), u"");
    ASSERT_NE(reader->GetStrings(), nullptr); // kept although its load failed
    zp::StringW path;
    reader->GetStrings()->GetResourcePath(path);
    EXPECT_EQ(std::u16string(path.GetPtr()), u"Translations.proto");
    EXPECT_EQ(Text(*reader, 10), u"");
}

TEST_F(MapReaderTest, LanguageAndCountryAnswers)
{
    auto reader = Open("");
    ASSERT_TRUE(reader);
    DBReader::ILanguageUtils& utils = *reader;
    EXPECT_EQ(utils.GetMapLanguage().m_language, 0u);
    reader->SetSettingsLanguage(zp::TLanguageCode("fra"));
    reader->SetUILanguage(zp::TLanguageCode("deu"));
    EXPECT_EQ(utils.GetMapLanguage().m_language, zp::TLanguageCode::Pack("fra"));
    EXPECT_EQ(utils.GetSecondaryLanguage().m_language, zp::TLanguageCode::Pack("deu"));
    zp::StringA iso;
    EXPECT_TRUE(utils.GetCountryIso(iso, 60000));
    EXPECT_STREQ(iso.GetPtr(), "ZZZ");
    EXPECT_TRUE(utils.GetCountryIso(iso, 1));
    EXPECT_STREQ(iso.GetPtr(), reader->GetAdminCountryIso(1));
    zp::int32 id = 0;
    EXPECT_TRUE(utils.GetCountryId(&id, "DEU"));
    EXPECT_EQ(id, 0x554544);
    zp::StringW name;
    EXPECT_FALSE(utils.GetCountryName(name, 60000));
    EXPECT_EQ(utils.GetCountryTokenCount(), 0u);
    EXPECT_EQ(utils.GetCountryCodeOfIndex(0), 0);
}
