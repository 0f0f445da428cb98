#pragma once

// A map database on disk for the storage tests: a world map header (a writer fixture's sections
// plus a world tiles section), region files in Data/Maps/ and a cache folder, opened through the
// reader with the real storage client.

#include "DBReaderTestSupport.h"
#include "RegionFileBuilder.h"

#include "DBReader/Storage/Client/StorageClient.h"

#include "Platform/Utils/System.h"

#include <array>
#include <filesystem>

namespace dbtest {

// Records what the storage tells its listener.
struct RecordingListener : IDBStorageListener
{
    std::vector<std::string> events;
    bool allowRemove = true;
    void OnTileWritten(uint32 id, bool update, uint32 length) override
    {
        events.push_back("written " + std::to_string(id) + (update ? " update " : " ") +
                         std::to_string(length));
    }
    void OnTileAborted(uint32 id, bool update) override
    {
        events.push_back("aborted " + std::to_string(id) + (update ? " update" : ""));
    }
    void OnWriteFailed() override { events.push_back("failed"); }
    bool CanRemoveZone(uint32) override { return allowRemove; }
    void OnZoneRemoved(uint32 key) override { events.push_back("removed " + std::to_string(key)); }
    void OnTileDiscarded(uint32 id) override
    {
        events.push_back("discarded " + std::to_string(id));
    }
};

class StorageTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-storage-XXXXXX";
        root = mkdtemp(pattern);
        maps = root + "/Data/Maps/";
        cache = root + "/cache/";
        std::filesystem::create_directories(maps);
        std::filesystem::create_directories(cache);
        ASSERT_TRUE(
            zp::System::SetPaths(Wide(root + "/").c_str(), true, Wide(root + "/").c_str(), true));
    }
    void TearDown() override
    {
        reader.reset();
        std::filesystem::remove_all(root);
        zptest::PlatformTest::TearDown();
    }
    // Writes the world header: the fixture's sections but its world tiles, then section 10 when
    // world is given.
    void WriteWorld(const std::string& fixture, const std::string& file, const Bytes* world)
    {
        std::vector<TSection> sections;
        for (const TSection& s : ParseSections(ReadFile(FixtureDir(fixture.c_str()) + "/" + file)))
            if (s.id != 10)
                sections.push_back(s);
        if (world)
            sections.push_back({10, *world});
        Bytes header = BuildHeader(sections);
        worldPath = root + "/" + file;
        WriteFile(worldPath, header);
    }
    // Creates the reader over the world header and opens the maps.
    bool Open()
    {
        reader = zp::make_shared<CDBReader>(nullptr);
        return reader->Create(Wide(worldPath).c_str(), &listener) &&
               reader->OpenMaps(Wide(cache).c_str());
    }
    CDBStorage_Client& Client() { return *static_cast<CDBStorage_Client*>(reader->GetStorage()); }
    const CQTreeZones& Zones() { return reader->GetStorage()->GetZones(); }
    std::string PutRegion(const std::string& name, uint32 id, const Bytes& zoneIndex,
                          const std::vector<std::pair<uint8_t, Bytes>>& more = {})
    {
        RegionFile r;
        r.id = id;
        r.version = version;
        r.sections = {{1, zoneIndex}};
        for (const auto& s : more)
            r.sections.push_back(s);
        WriteFile(maps + name, r.Build());
        return maps + name;
    }
    Bytes Read(uint32 tile, TMapDataTypes kind, uint32 offset, uint32 size, int32* source = nullptr,
               const TReaderCustomization& c = TReaderCustomization())
    {
        Bytes out(size);
        TReadResult result;
        int32 n = reader->ReadMapData(tile, offset, out.data(), size, kind, c, &result);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (source)
            *source = result.m_Source;
        return out;
    }

    std::string root, maps, cache, worldPath;
    uint32 version = 0;
    RecordingListener listener;
    zp::shared_ptr<CDBReader> reader;
};

} // namespace dbtest
