#pragma once

// Support of the tiles cache tests: settings with the map's tile ids, a platform per test with a
// log capture, a fresh temporary folder per test, deterministic tile contents.

#include "DataProvider/GenericTilesCache.h"
#include "QTreeTools/QTreeIdOps.h"

#include "../Platform/Utils/LogCapture.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tctest {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;

// No tile-id functions: the cache uses the map's scheme.
inline dp::cache::TTilesCacheSettings Settings(uint32 version = 1, uint32 pageSize = 4096,
                                               int32 zones = 0, int32 levelLimit = 17)
{
    return dp::cache::TTilesCacheSettings(version, pageSize, nullptr, nullptr, nullptr, zones,
                                          zp::function<void>(), levelLimit);
}

// --- Files ---

inline std::string MakeTempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = (dir && *dir) ? dir : "/tmp";
    std::string path = base + "/tarvune_tiles_XXXXXX";
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        return std::string();
    return std::string(buf.data());
}

inline void RemoveTree(const std::string& path)
{
    if (!path.empty() && path.find("/tarvune_tiles_") != std::string::npos)
        std::system(("rm -rf '" + path + "'").c_str());
}

inline int64 FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64(st.st_size) : -1;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint64 ReadLE(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint64 v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64(b[at + size_t(i)]) << (8 * i);
    return v;
}

// --- Tile contents: a header naming tile and version, then bytes derived from both ---

inline std::vector<uint8_t> TileBytes(uint64 id, uint32 version, uint32 size)
{
    std::vector<uint8_t> b(size);
    uint64 state = id * 0x9E3779B97F4A7C15ull ^ (uint64(version) << 17) ^ size;
    for (uint32 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b[i] = uint8_t(state);
    }
    for (uint32 i = 0; i < 8 && i < size; ++i)
        b[i] = uint8_t(id >> (8 * i));
    for (uint32 i = 0; i < 4 && 8 + i < size; ++i)
        b[8 + i] = uint8_t(version >> (8 * i));
    return b;
}

// True when bytes are exactly TileBytes(id, v, size) for the version they name.
inline bool IsSomeVersion(uint64 id, const uint8_t* data, uint32 size)
{
    if (size < 12)
        return false;
    uint32 version = 0;
    for (int i = 0; i < 4; ++i)
        version |= uint32(data[8 + i]) << (8 * i);
    const std::vector<uint8_t> expect = TileBytes(id, version, size);
    return std::equal(expect.begin(), expect.end(), data);
}

// --- Fixture ---

class TilesCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        zptest::InstallCapture();
        m_dir = MakeTempFolder();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        m_cache.Close();
        zp::Platform::Shutdown(false);
        RemoveTree(m_dir);
    }

    zp::StringW Folder() const { return zp::StringW(m_dir.c_str()); }
    std::string Toc() const { return m_dir + "/tc.toc"; }
    std::string Bin() const { return m_dir + "/tc.bin"; }
    bool Open(const dp::cache::TTilesCacheSettings& s = Settings())
    {
        return m_cache.Open(Folder().GetPtr(), u"tc", s);
    }
    bool Add(uint64 id, uint32 size, uint32 version = 1, uint32 userValue = 0)
    {
        std::vector<uint8_t> b = TileBytes(id, version, size);
        return m_cache.AddCachedTile(id, b.data(), size, userValue);
    }
    // Reads the tile: true when present; bytes out.
    bool Get(uint64 id, std::vector<uint8_t>& bytes, uint32* userValue = nullptr)
    {
        zp::BinMem out;
        uint32 uv = 0;
        if (!m_cache.GetCachedTile(id, out, uv))
            return false;
        bytes.assign(out.GetData(), out.GetData() + out.GetSize());
        if (userValue)
            *userValue = uv;
        return true;
    }
    bool Same(uint64 id, uint32 size, uint32 version = 1)
    {
        std::vector<uint8_t> b;
        return Get(id, b) && b == TileBytes(id, version, size);
    }

    std::string m_dir;
    dp::cache::CGenericTilesCache m_cache;
};

// Tile ids used by the tests: level-12 tiles in one zone, and the tile of level L under a
// point of the grid.
inline uint64 TileAt(uint32 level, int32 x, int32 y)
{
    return qttools::BuildTileId64(uint32(x), uint32(y), level);
}

} // namespace tctest
