#pragma once

// Support of the map tile cache tests: a platform per test with a resources root (the writer's
// grid world map under Data/Res, the loopback CA) and a data root (the online tile store's
// folder), a fake owner environment, a hand-moved clock, recording listeners, the writer's
// tiles (tiles.tsv) and the loopback map tile service.

#include "CacheTestSupport.h"

#include "DataProvider/MapDBAdapter.h"
#include "DataProvider/MapTileCache.h"
#include "DataProvider/MapTileDownloader.h"

#include "DBReader/TileHeader.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Threads/ThreadServices.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace mctest {

using cachetest::Base64;
using cachetest::Bytes;
using cachetest::FromBase64;
using cachetest::GrabRecord;
using dp::cache::CMapCache;
using dp::cache::CMapDownloader;
using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::uint8;
namespace fs = std::filesystem;

inline std::string Fixture(const std::string& file)
{
    return std::string(TARVUNE_MAP_FIXTURES) + "/grid-byte/" + file;
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The writer's stored tiles: id -> whole record (region form), by source ("w", "a", "b").
inline std::map<uint32, Bytes> WriterTiles(const std::string& source)
{
    std::map<uint32, Bytes> out;
    std::ifstream f(Fixture("tiles.tsv"));
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream row(line);
        std::string id, where, hex;
        std::getline(row, id, '\t');
        std::getline(row, where, '\t');
        std::getline(row, hex, '\t');
        if (where == source)
            out[static_cast<uint32>(std::stoul(id))] = FromHex(hex);
    }
    return out;
}

// A whole tile record in the online form: header (id, flags, sizes; section 4 as offset and
// size) and the bytes of every section but 4. SectionFourPart: a section-4 record's part, the
// header naming section 4 of that size, then its bytes.
inline Bytes MakeTile(uint32 id, const std::map<uint32, Bytes>& sections)
{
    DBReader::TTileHeader h;
    h.m_uiID = id;
    for (const auto& s : sections) {
        h.m_Flags |= 1u << s.first;
        h.m_Sizes[s.first] = static_cast<uint32>(s.second.size());
    }
    uint8 head[DBReader::kMaxTileHeaderSize];
    uint32 n = h.Encode(head, sizeof(head));
    Bytes out(head, head + n);
    for (const auto& s : sections)
        if (s.first != 4)
            out.insert(out.end(), s.second.begin(), s.second.end());
    return out;
}
inline Bytes SectionFourPart(uint32 id, const Bytes& data)
{
    Bytes out = MakeTile(id, {{4, data}});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A clock the test moves by hand (milliseconds).
class FakeClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_Now; }
    zp::int64 GetFrequency() override { return 1000; }
    zp::int64 m_Now = 1000;
};

class FakeEnv : public CMapCache::IEnvironment
{
public:
    bool IsOnlineAllowed() override { return m_Online.load(); }
    zp::StringA GetServiceAddress() override
    {
        ++m_AddressCalls;
        std::lock_guard<std::mutex> lock(m_Mutex);
        zp::StringA a;
        a.Set(m_Address.c_str());
        return a;
    }
    zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> GetTransfer() override
    {
        return zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>();
    }
    bool HasMapProvider() override { return m_HasProvider; }
    bool IsTileBusy(uint32 id) override { return m_Busy.count(id) != 0; }
    void SetAddress(const std::string& a)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Address = a;
    }

    std::atomic<bool> m_Online{true};
    std::atomic<int> m_AddressCalls{0};
    bool m_HasProvider = false;
    std::set<uint32> m_Busy;

private:
    std::mutex m_Mutex;
    std::string m_Address;
};

// A provider as the cache's listener: records OnTileChanged and OnCacheChanged.
class RecordingCacheListener : public dp::cache::ICache::IListener
{
public:
    void OnDatasetChanged(bool) override {}
    void OnTileChanged(uint64 id) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Changed.push_back(id);
    }
    void OnCacheChanged() override { ++m_CacheChanged; }
    std::vector<uint64> Changed()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Changed;
    }
    std::mutex m_Mutex;
    std::vector<uint64> m_Changed;
    std::atomic<int> m_CacheChanged{0};
};

// The downloader's listener: every OnTileDone.
class RecordingDoneListener : public CMapDownloader::IListener
{
public:
    void OnTileDone(uint32 id, int32 result) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done.emplace_back(id, result);
    }
    std::vector<std::pair<uint32, int32>> Done()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    std::mutex m_Mutex;
    std::vector<std::pair<uint32, int32>> m_Done;
};

class MapCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(false); }
    // network: the loopback server runs and its CA is trusted.
    void Start(bool network)
    {
        if (network) {
            ASSERT_TRUE(zptest::Loopback().ok) << "the loopback server did not start";
        }
        m_Root = fs::temp_directory_path() / ("tarvune-mapcache-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(s_Counter++));
        cachetest::StartPlatformAt(m_Root, m_Host, network, m_Started);
    }
    void TearDown() override
    {
        m_Cache.reset();
        if (m_Started)
            zp::Platform::Shutdown(false);
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    void PutWorldMap(const std::string& name = "WM_7_271.map")
    {
        fs::copy_file(Fixture("WM_7_271.map"), m_Root / "res/Data/Res" / name);
    }
    // A cache over its own reader of the writer's world map.
    void MakeCache(zp::MultiTimer* timers = nullptr, bool putWorld = true)
    {
        if (putWorld)
            PutWorldMap();
        m_Env = zp::make_shared<FakeEnv>();
        m_Cache =
            zp::make_shared<CMapCache>(zp::shared_ptr<CMapCache::IEnvironment>(m_Env), timers);
        ASSERT_TRUE(m_Cache);
        m_Cache->SetWeakSelf(m_Cache);
        ASSERT_TRUE(m_Cache->Init());
    }
    zp::shared_ptr<DBReader::CDBReader> Reader() { return DBReader::CDBReader::GetInstance(); }
    std::string TilesFolder() { return (m_Root / "data/Data/Temporary/Tiles/").string(); }

    // The main timer manager runs posted work (store notifications, download runs, reports).
    static void Pump()
    {
        if (zp::MultiTimer* main = zp::ThreadServices::GetTimerService(false))
            main->OnTimer();
    }
    // Pumps until done() holds; false after the limit.
    template <class P> static bool PumpUntil(P done, int seconds = 30)
    {
        return cachetest::PumpUntil(Pump, done, seconds);
    }

    // The loopback map tile service.
    static std::string Post(const std::string& path, const std::string& body)
    {
        return cachetest::PostToLoopback(path, body);
    }
    struct ServiceConfig
    {
        std::map<uint32, Bytes> tiles, s4;
        std::vector<Bytes> before, after;
        int status = 200;
        bool hold = false;
    };
    static void Serve(const ServiceConfig& c)
    {
        auto map = [](const std::map<uint32, Bytes>& m) {
            std::string s = "{";
            for (const auto& e : m)
                s += (s.size() > 1 ? "," : "") + ("\"" + std::to_string(e.first) + "\":\"") +
                     Base64(e.second) + "\"";
            return s + "}";
        };
        auto list = [](const std::vector<Bytes>& v) {
            std::string s = "[";
            for (const auto& e : v)
                s += (s.size() > 1 ? "," : "") + ("\"" + Base64(e) + "\"");
            return s + "]";
        };
        std::string json = "{\"tiles\":" + map(c.tiles) + ",\"s4\":" + map(c.s4) +
                           ",\"before\":" + list(c.before) + ",\"after\":" + list(c.after) +
                           ",\"status\":" + std::to_string(c.status) +
                           ",\"hold\":" + (c.hold ? "true" : "false") + "}";
        ASSERT_EQ(Post("/tilemap_maps7/config", json), "ok");
    }
    // The request bodies the service received so far.
    static std::vector<Bytes> ServiceLog()
    {
        std::vector<Bytes> out;
        std::istringstream lines(Post("/tilemap_maps7/log", ""));
        std::string line;
        while (std::getline(lines, line))
            out.push_back(line == "-" ? Bytes() : FromBase64(line));
        return out;
    }
    static std::string ServiceAddress() { return zptest::Loopback().Prefix(); }

    fs::path m_Root;
    bool m_Started = false;
    zptest::NetHost m_Host;
    zp::shared_ptr<FakeEnv> m_Env;
    zp::shared_ptr<CMapCache> m_Cache;
    static inline int s_Counter = 0;
};

// Decodes a request body: (version, ids, level-12 ids); false when it is not framed right.
inline bool DecodeRequest(const Bytes& b, uint32& version, std::vector<uint32>& ids,
                          std::vector<uint32>& level12)
{
    if (b.size() < 2 || b.front() != 0x03 || b.back() != 0x04)
        return false;
    size_t pos = 1, end = b.size() - 1;
    auto varint = [&](uint64& v) {
        v = 0;
        for (int shift = 0; pos < end; shift += 7) {
            uint8 c = b[pos++];
            v |= uint64(c & 0x7F) << shift;
            if (!(c & 0x80))
                return true;
        }
        return false;
    };
    ids.clear();
    level12.clear();
    while (pos < end) {
        uint64 tag = 0, v = 0;
        if (!varint(tag))
            return false;
        if (tag == 0x08) {
            if (!varint(v))
                return false;
            version = uint32(v);
        } else if (tag == 0x12 || tag == 0x1A) {
            uint64 n = 0;
            if (!varint(n))
                return false;
            size_t stop = pos + n;
            auto& out = tag == 0x12 ? ids : level12;
            while (pos < stop) {
                if (!varint(v))
                    return false;
                out.push_back(uint32(v));
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace mctest
