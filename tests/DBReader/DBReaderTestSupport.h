#pragma once

// Shared pieces of the map reader tests: the writer's fixtures (made by tools/mapwriter at build
// time), a temporary root to open them from (the reader deletes a corrupt header), a storage that
// serves tile data from memory, and a language-utilities fake that answers codes and names from
// the writer's copy of iso-codes.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/QTreeZones.h"

#include "Platform/Strings/TextConv.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dbtest {

using namespace DBReader;

inline std::string FixtureDir(const char* name)
{
    return std::string(TARVUNE_MAP_FIXTURES) + "/" + name;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

inline std::string Utf8(const char16_t* text)
{
    if (!text)
        return std::string();
    int32_t units = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
    std::string out(static_cast<size_t>(units) * 4 + 1, '\0');
    int32_t n = zp::Utf16ToUtf8(text, units, &out[0], static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// Lines of a writer manifest split at tabs, with the writer's escapes undone.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\t') {
                fields.emplace_back();
            } else if (c == '\\' && i + 1 < line.size()) {
                char e = line[++i];
                fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

// A temporary folder removed with its files at the end of the test.
class TempRoot
{
public:
    TempRoot()
    {
        char pattern[] = "/tmp/tarvune-map-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempRoot()
    {
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        rmdir(m_path.c_str());
    }
    // Copies a fixture file (or given bytes) into the root; the copy's path.
    std::string Put(const std::string& name, const std::vector<uint8_t>& data)
    {
        std::string path = m_path + "/" + name;
        WriteFile(path, data);
        m_files.push_back(path);
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// Tile data by (tile id, data kind), served by every MemoryStorage.
inline std::map<std::pair<uint32_t, int32_t>, std::vector<uint8_t>>& TileData()
{
    static std::map<std::pair<uint32_t, int32_t>, std::vector<uint8_t>> data;
    return data;
}

inline std::vector<uint32_t>& RemovedTiles()
{
    static std::vector<uint32_t> removed;
    return removed;
}

// A storage of tiles assembled from TileData(): strings (kind 5), nodes (3), admin areas (11)
// and links (1) become sections 0, 3, 5 and 6 of a region-form tile.
class MemoryStorage : public IDBStorage, public zp::zpAlloc
{
public:
    static int& Created()
    {
        static int n = 0;
        return n;
    }
    static IDBStorage* Make(IDBStorageListener*)
    {
        ++Created();
        return new MemoryStorage;
    }
    MemoryStorage() { m_zones.Init(12, 3); }
    static std::vector<uint8_t> Tile(uint32_t id)
    {
        const std::pair<int32_t, uint32_t> kinds[] = {
            {KMapDataStrings, 0}, {KMapDataNodes, 3}, {KMapDataAdminAreas, 5}, {KMapDataLinks, 6}};
        std::vector<uint8_t> head, body;
        uint32_t flags = 0;
        std::vector<uint32_t> sizes;
        for (const auto& k : kinds) {
            auto it = TileData().find({id, k.first});
            if (it == TileData().end())
                continue;
            flags |= 1u << k.second;
            body.insert(body.end(), it->second.begin(), it->second.end());
            sizes.push_back(static_cast<uint32_t>(it->second.size()));
        }
        if (!flags)
            return {};
        auto var = [&head](uint32_t v) {
            do {
                uint8_t g = v & 0x7F;
                v >>= 7;
                head.push_back(v ? g | 0x80 : g);
            } while (v);
        };
        for (int i = 0; i < 4; ++i)
            head.push_back(static_cast<uint8_t>(id >> (8 * i)));
        var(flags);
        size_t n = 0;
        for (uint32_t s = 0; s < 7; ++s)
            if (flags >> s & 1) {
                if (s == 6)
                    head.push_back(0);
                var(sizes[n++]);
            }
        head.insert(head.end(), body.begin(), body.end());
        return head;
    }
    void Release() override { delete this; }
    void Lock() override {}
    void Unlock() override {}
    bool RegisterHeaderSections(CQTMapHeader&) override { return true; }
    bool Open(const wchar16*, const CMapBaseValues&) override { return true; }
    bool ResizeFileCaches(uint32, uint32) override { return true; }
    uint32 ReadData(uint32 zone, uint32 index, uint32 offset, void* buffer, uint32 size,
                    bool) override
    {
        std::vector<uint8_t> tile = Tile(m_zones.GetTileIdInZone(zone, index));
        if (offset >= tile.size())
            return 0;
        uint32 n = std::min<uint32>(size, static_cast<uint32>(tile.size() - offset));
        std::memcpy(buffer, tile.data() + offset, n);
        return n;
    }
    bool IsTileAvailable(uint32 tile) override { return !Tile(tile).empty(); }
    int32 GetLastTileSource() override { return 1; }
    int32 GetTileSource(uint32 tile) override { return IsTileAvailable(tile) ? 1 : 3; }
    const CQTreeZones& GetZones() override { return m_zones; }
    bool RemoveOnlineTile(uint32 tile) override
    {
        RemovedTiles().push_back(tile);
        return true;
    }

private:
    CQTreeZones m_zones;
};

// Countries from the writer's manifest (iso-codes): id = numeric code; names by alpha-3.
class FakeLanguageUtils : public ILanguageUtils
{
public:
    explicit FakeLanguageUtils(const std::string& fixture)
    {
        for (const auto& row : ReadTsv(fixture + "/countries.tsv"))
            if (row.size() >= 4) {
                m_ids[row[1]] = std::atoi(row[2].c_str());
                m_names[row[1]] = row[3];
            }
        m_language = zp::TLanguageCode("eng-ZZZ-Latn", 1);
    }
    zp::TLanguageCode GetMapLanguage() override { return m_language; }
    bool GetCountryIso(zp::StringABase& code, uint16 number) override
    {
        if (number == 0)
            return code.Set("ZZZ");
        const char* iso = reader ? reader->GetAdminCountryIso(number) : nullptr;
        return iso && code.Set(iso);
    }
    bool GetCountryId(int32* out, const char* iso) override
    {
        auto it = m_ids.find(iso);
        if (it == m_ids.end())
            return false;
        *out = it->second;
        return true;
    }
    bool GetCountryName(zp::StringWBase& name, uint16 number) override
    {
        if (number == 0)
            return name.Set(u"");
        const char* iso = reader ? reader->GetAdminCountryIso(number) : nullptr;
        if (!iso || !m_names.count(iso))
            return false;
        std::u16string w = Wide(m_names[iso]);
        return name.Set(w.c_str());
    }

    CDBReader* reader = nullptr;
    zp::TLanguageCode m_language;

private:
    std::map<std::string, int32> m_ids;
    std::map<std::string, std::string> m_names;
};

// A platform, a fresh tile-data registry and the memory storage for each test.
class ReaderTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        TileData().clear();
        RemovedTiles().clear();
        m_previousFactory = SetStorageFactory(&MemoryStorage::Make);
    }
    void TearDown() override
    {
        SetStorageFactory(m_previousFactory);
        TileData().clear();
        zptest::PlatformTest::TearDown();
    }
    TStorageFactory m_previousFactory = nullptr;
};

} // namespace dbtest
