// providerdump: prints what the offline map providers make of every tile of a written map, read
// the way the engine reads it: the map tile cache finds the world map under the resources root
// and opens its own reader, each provider gets the tile's section from the cache and Process
// fills a tile. The checker (check_providers.py) compares the lines with the writer's input.
//
//   providerdump FIXTURE_DIR WORLD_MAP_FILE
//
// FIXTURE_DIR holds the world map, Data/Maps/*.cmap and tiles.tsv (the tiles written). A
// temporary root gets copies of the map files. Output, one JSON object a line:
//   {"link": tile, "level", "class", "flags", "points": [[x, y]...] (drawn), "names": [[kind,
//    text]...]}
//   {"node": tile, "type", "category", "x", "y", "name" (first, plain), "full"}
//   {"area": tile, "line", "type", "points", "triangles", "name" (null without one)}
//   {"building": tile, "points" (absolute, as delivered), "n", "strip", "hidden"}
//   {"tile": id, "level", "partial": [links, nodes, areas, buildings], "counts": [...]}
// Exit code 1 when the map does not open.

#include "../DBReader/DumpJson.h"

#include "DataProvider/AreaDataProvider.h"
#include "DataProvider/BuildingDataProvider.h"
#include "DataProvider/LinkDataProvider.h"
#include "DataProvider/MapTileCache.h"
#include "DataProvider/NodeDataProvider.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using zp::uint32;
using zp::uint64;

namespace {

using dumptool::Json;

std::string Points(const zp::WgsPoint* p, uint32 n, int32_t dx = 0, int32_t dy = 0)
{
    std::string out = "[";
    for (uint32 i = 0; p && i < n; ++i)
        out += (i ? ",[" : "[") + std::to_string(p[i].x + dx) + "," + std::to_string(p[i].y + dy) +
               "]";
    return out + "]";
}

template <class T> std::string List(const T* v, uint32 n)
{
    std::string out = "[";
    for (uint32 i = 0; v && i < n; ++i)
        out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

// The section of the map data type through the cache; false when the tile has none.
bool Section(dp::cache::CMapCache& cache, uint32 id, uint32 type, zp::BinMem& out)
{
    return cache.GetTile(id, type, out, false);
}

template <class P> zp::shared_ptr<P> Provider(const zp::shared_ptr<dp::cache::CMapCache>& cache)
{
    zp::shared_ptr<P> p = dp::MakeProvider<P>();
    p->SetMapCache(cache);
    return p;
}

int Dump(const std::string& fixture, const std::string& world)
{
    char pattern[] = "/tmp/providerdump-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root(pattern);
    struct TRemove
    {
        fs::path path;
        ~TRemove()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } remove{root};
    fs::create_directories(root / "Data/Res");
    fs::copy_file(fs::path(fixture) / world, root / "Data/Res" / world);
    if (fs::exists(fs::path(fixture) / "Data/Maps"))
        fs::copy(fs::path(fixture) / "Data/Maps", root / "Data/Maps", fs::copy_options::recursive);
    if (!zp::Platform::Init(false))
        return 1;
    const std::string slash = root.string() + "/";
    zp::StringW paths(slash.c_str());
    if (!zp::System::SetPaths(paths.GetPtr(), false, paths.GetPtr(), false))
        return 1;
    int rc = 0;
    {
        auto cache = zp::make_shared<dp::cache::CMapCache>(
            zp::shared_ptr<dp::cache::CMapCache::IEnvironment>());
        cache->SetWeakSelf(cache);
        if (!cache->Init() || !DBReader::CDBReader::GetInstance()) {
            std::fprintf(stderr, "providerdump: cannot open the map\n");
            rc = 1;
        }
        auto links = Provider<dp::CLinkDataProvider>(cache);
        auto nodes = Provider<dp::CNodeDataProvider>(cache);
        auto areas = Provider<dp::CAreaDataProvider>(cache);
        auto buildings = Provider<dp::CBuildingDataProvider>(cache);

        std::set<uint32> ids;
        std::ifstream index(fixture + "/tiles.tsv");
        std::string line;
        while (rc == 0 && std::getline(index, line))
            ids.insert(uint32(std::stoul(line.substr(0, line.find('\t')))));
        for (uint32 id : ids) {
            const dp::cache::CMapCache::TTileHeader* header = cache->GetValidTileHeader(id);
            if (!header)
                continue;
            const int level = header->m_Level;
            int partial[4] = {0, 0, 0, 0};
            uint64 counts[4] = {0, 0, 0, 0};
            zp::BinMem data;
            if (Section(*cache, id, 1, data)) {
                auto tile = links->CreateTile(id);
                links->Process(tile, data);
                auto* t = static_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
                partial[0] = t->IsPartial();
                for (auto& link : t->GetLinks()) {
                    std::string names = "[";
                    for (const auto& n : link.GetNames())
                        names += (names.size() > 1 ? ",[" : "[") + std::to_string(n.m_kind) + "," +
                                 Json(n.m_text) + "]";
                    std::printf("{\"link\":%u,\"level\":%d,\"class\":%u,\"flags\":%u,"
                                "\"points\":%s,\"names\":%s]}\n",
                                id, level, link.GetClass(), link.GetRecord().m_uiFlags,
                                Points(link.GetPoints(), link.GetPointCount()).c_str(),
                                names.c_str());
                    ++counts[0];
                }
            }
            zp::BinMem nodeData;
            if (Section(*cache, id, 3, nodeData)) {
                auto tile = nodes->CreateTile(id);
                nodes->Process(tile, nodeData);
                auto* t = static_cast<dp::CNodeDataProvider::CNodeTile*>(tile.get());
                partial[1] = t->IsPartial();
                for (auto& node : t->GetNodes()) {
                    const std::string name = Json(node.GetName(false, false));
                    std::printf("{\"node\":%u,\"type\":%u,\"category\":%u,\"x\":%d,\"y\":%d,"
                                "\"name\":%s,\"full\":%s}\n",
                                id, node.GetType(), node.GetCategory(), node.GetPosition().x,
                                node.GetPosition().y, name.c_str(),
                                Json(node.GetName(false, true)).c_str());
                    ++counts[1];
                }
            }
            zp::BinMem areaData;
            if (Section(*cache, id, 2, areaData)) {
                auto tile = areas->CreateTile(id);
                areas->Process(tile, areaData);
                auto* t = static_cast<dp::CAreaDataProvider::CAreaTile*>(tile.get());
                partial[2] = t->IsPartial();
                for (auto& area : t->GetAreas()) {
                    const std::string name = area.HasName() ? Json(area.GetName()) : "null";
                    std::printf("{\"area\":%u,\"line\":%d,\"type\":%u,\"points\":%s,"
                                "\"triangles\":%s,\"name\":%s}\n",
                                id, area.IsLine() ? 1 : 0, area.GetType(),
                                Points(area.GetPoints(), area.GetPointCount()).c_str(),
                                List(area.GetIndices(), area.GetIndexCount()).c_str(),
                                name.c_str());
                    ++counts[2];
                }
            }
            zp::BinMem buildingData;
            if (Section(*cache, id, 4, buildingData)) {
                auto tile = buildings->CreateTile(id);
                buildings->Process(tile, buildingData);
                auto* t = static_cast<dp::CBuildingDataProvider::CBuildingTile*>(tile.get());
                partial[3] = t->IsPartial();
                for (auto& b : t->GetBuildings()) {
                    std::printf(
                        "{\"building\":%u,\"points\":%s,\"n\":%u,\"strip\":%s,\"hidden\":%s}\n", id,
                        Points(b.m_pPoints, b.m_usPointCount & 0x7FFF, b.m_Envelope[0],
                               b.m_Envelope[1])
                            .c_str(),
                        dp::CBuildingDataProvider::OutlineCount(b),
                        List(b.m_pIndices, b.m_usIndexCount).c_str(),
                        List(b.m_pEdgeSkips, b.m_usEdgeSkipCount).c_str());
                    ++counts[3];
                }
            }
            std::printf("{\"tile\":%u,\"level\":%d,\"partial\":%s,\"counts\":%s}\n", id, level,
                        List(partial, 4).c_str(), List(counts, 4).c_str());
        }
        DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
    }
    zp::Platform::Shutdown(false);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: providerdump FIXTURE_DIR WORLD_MAP_FILE\n");
        return 2;
    }
    return Dump(argv[1], argv[2]);
}
