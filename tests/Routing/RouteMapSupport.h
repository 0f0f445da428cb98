#pragma once

// Routing tests over a map writer fixture: a temporary folder made the platform's two roots,
// with the fixture's world map in "Data/Res/" and its region maps in "Data/Maps/", as an
// installation holds them.

#include "../DBReader/DBReaderTestSupport.h"

#include "DBTools/DBTools.h"

#include "Platform/Math/WgsTypes.h"
#include "Platform/Utils/System.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace routetest {

using dbtest::FixtureDir;
using dbtest::Wide;

// The numbers after "key": in a line of the map writer's road graph (graph.jsonl), at most
// count of them; null counts as -1.
inline std::vector<long long> GraphNumbers(const std::string& line, const std::string& key,
                                           size_t count)
{
    std::vector<long long> out;
    size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return out;
    at += key.size() + 3;
    while (out.size() < count && at < line.size()) {
        const size_t first = line.find_first_of("-0123456789n", at);
        if (first == std::string::npos)
            break;
        if (line[first] == 'n') {
            out.push_back(-1);
            at = first + 4;
            continue;
        }
        size_t used = 0;
        out.push_back(std::stoll(line.substr(first), &used));
        at = first + used;
    }
    return out;
}

// A link of the writer's road graph: where its record stands (tile, offset), its ends, its
// length (metres) and whether it is one-way.
struct GraphLink
{
    zp::uint32 tile = 0;
    zp::uint32 offset = 0;
    zp::WgsPoint start, end;
    zp::uint32 length = 0;
    zp::int32 oneway = 0;

    // The link's id as the map tools give it: tile in the high word, offset in the low.
    zp::uint64 Id() const { return zp::uint64(tile) << 32 | offset; }
};

// The links of a graph.jsonl; a line lacking one of their fields is passed over.
inline std::vector<GraphLink> ReadGraph(const std::string& path)
{
    std::vector<GraphLink> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto tile = GraphNumbers(line, "tile", 1), offset = GraphNumbers(line, "offset", 1);
        const auto start = GraphNumbers(line, "start", 2), end = GraphNumbers(line, "end", 2);
        const auto length = GraphNumbers(line, "length", 1);
        const auto oneway = GraphNumbers(line, "oneway", 1);
        if (tile.empty() || offset.empty() || start.size() != 2 || end.size() != 2 ||
            length.empty() || oneway.empty())
            continue;
        GraphLink g;
        g.tile = static_cast<zp::uint32>(tile[0]);
        g.offset = static_cast<zp::uint32>(offset[0]);
        g.start = zp::WgsPoint{static_cast<zp::int32>(start[0]), static_cast<zp::int32>(start[1])};
        g.end = zp::WgsPoint{static_cast<zp::int32>(end[0]), static_cast<zp::int32>(end[1])};
        g.length = static_cast<zp::uint32>(length[0]);
        g.oneway = static_cast<zp::int32>(oneway[0]);
        out.push_back(g);
    }
    return out;
}

// A point as one 64-bit key: x in the low word, y in the high.
inline zp::uint64 PackPoint(const zp::WgsPoint& p)
{
    return zp::uint64(zp::uint32(p.x)) | zp::uint64(zp::uint32(p.y)) << 32;
}

class MapRootTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-routing-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        ASSERT_TRUE(zp::System::SetPaths(Wide(m_root + "/").c_str(), true,
                                         Wide(m_root + "/").c_str(), true));
    }
    void TearDown() override
    {
        CloseTools();
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    // Copies a fixture's world map (under the name given) and its region maps into the root.
    void InstallFixture(const char* fixture, const char* world, const char* nameInRoot)
    {
        InstallFixtureFrom(FixtureDir(fixture), world, nameInRoot);
    }
    void InstallFixtureFrom(const std::string& dir, const char* world, const char* nameInRoot)
    {
        std::filesystem::create_directories(m_root + "/Data/Res");
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::copy_file(dir + "/" + world, m_root + "/Data/Res/" + nameInRoot,
                                   std::filesystem::copy_options::overwrite_existing);
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // Opens the installed world map with a reader of the test's own (not the process's) and
    // makes map tools over it with mode 4.
    bool OpenTools(const char* fixture, const char* world)
    {
        return OpenToolsFrom(FixtureDir(fixture), world);
    }
    bool OpenToolsFrom(const std::string& dir, const char* world)
    {
        tools.reset();
        reader.reset();
        utils.reset(new dbtest::FakeLanguageUtils(dir));
        reader = zp::make_shared<DBReader::CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        if (!reader->Create(Wide(m_root + "/Data/Res/" + world).c_str(), nullptr) ||
            !reader->OpenMaps(Wide(m_root + "/cache/").c_str()))
            return false;
        tools = DBTools::CDBTools::Create(4, reader);
        return static_cast<bool>(tools);
    }
    void CloseTools()
    {
        tools.reset();
        reader.reset();
    }

    std::string m_root;
    std::unique_ptr<dbtest::FakeLanguageUtils> utils;
    zp::shared_ptr<DBReader::CDBReader> reader;
    zp::shared_ptr<DBTools::CDBTools> tools;
};

} // namespace routetest
