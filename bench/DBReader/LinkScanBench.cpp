// LinkScan: reading every link of a large link section (the route part, the points and the name
// reference of each record) against SQLite reading the same links from one table (tile, offset,
// name TEXT, points BLOB) with a full scan through its C API. The section is the map fixture
// writer's road grid tile (bit-coded) repeated to about 400,000 links; SQLite holds the same
// links, decoded once, in an in-memory database.
//
// LinkWindow: the links of a 2 km box. Ours: the grid tile's records laid out as 64 x 64 tiles
// side by side (each copy decoded against its own tile rectangle), the tiles under the box
// found from the tile grid, their records decoded and the links meeting the box kept. SQLite:
// the same links with an R-tree of their boxes, the window query joined with the links' rows.

#include "BenchMain.h"

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace DBReader;

constexpr zp::uint32 kLinks = 400000;
constexpr zp::int32 kWindowTiles = 64;   // copies per side of the window map
constexpr zp::int32 kWindowSide = 57600; // 2 km in map units (3,200,000 per degree)

struct TBox
{
    zp::int32 x0, y0, x1, y1;
    bool Meets(const TBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

struct TData
{
    zp::shared_ptr<CDBReader> reader;
    TTileHeader tile;
    std::vector<zp::uint8> area; // the repeated records
    zp::uint32 count = 0;
    sqlite3* db = nullptr;
    // the window map: one copy's records, its pitch and the box queried
    std::vector<zp::uint8> copy;
    zp::uint32 perCopy = 0;
    zp::int32 pitchX = 0, pitchY = 0;
    TBox extent{}; // copy 0's links
    TBox window{};
    zp::uint32 inWindow = 0; // links meeting the box (both sides must find them all)
};

TData* g_Data = nullptr;

void LinkScan_ours(benchmark::State& state);
void LinkScan_sqlite(benchmark::State& state);
void LinkWindow_ours(benchmark::State& state);
void LinkWindow_sqlite(benchmark::State& state);
bool SetUpWindow(TData& d);

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    const std::string root = TARVUNE_BENCH_ROADS;
    char pattern[] = "/tmp/tarvune-bench-links-XXXXXX";
    if (!mkdtemp(pattern) ||
        !zp::System::SetPaths(Wide(root + "/").c_str(), false, Wide(root + "/").c_str(), false))
        return false;
    d.reader = zp::make_shared<CDBReader>(nullptr);
    d.reader->SetWeakSelf(d.reader);
    if (!d.reader->Create(Wide(root + "/WM_7_409.map").c_str(), nullptr) ||
        !d.reader->OpenMaps(Wide(std::string(pattern) + "/").c_str()))
        return false;
    rmdir(pattern);
    FILE* f = std::fopen((root + "/links.tsv").c_str(), "r");
    unsigned long id = 0;
    if (!f || std::fscanf(f, "tile\t%lu", &id) != 1)
        return false;
    std::fclose(f);
    bool found = false;
    TReaderCustomization custom;
    if (!d.reader->GetTileHeader(static_cast<zp::uint32>(id), &d.tile, &found, custom) || !found)
        return false;
    const zp::uint32 size = d.tile.m_Sizes[6], start = d.tile.m_Extra;
    std::vector<zp::uint8> section(size);
    if (d.reader->ReadMapData(d.tile.m_uiID, 0, section.data(), size, KMapDataLinks, custom) !=
        static_cast<zp::int32>(size))
        return false;
    zp::uint32 perCopy = 0;
    for (zp::uint32 at = 0; at < start;) // group words
        perCopy += section[at++] >> 2;
    while (d.count < kLinks) {
        d.area.insert(d.area.end(), section.begin() + start, section.end());
        d.count += perCopy;
    }
    // the same links, decoded once, in SQLite
    if (sqlite3_open(":memory:", &d.db) != SQLITE_OK ||
        sqlite3_exec(d.db,
                     "CREATE TABLE links(tile INTEGER, offset INTEGER, name TEXT, points BLOB)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO links VALUES(?,?,?,?)", -1, &insert, nullptr);
    const CMapBaseValues& values = *d.reader->GetBaseValues();
    CLinkRouteParser parser(values, d.reader->GetLinksDecoder());
    std::unique_ptr<TLinkRoutingData> link(new TLinkRoutingData());
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(values.LINK_MAX_SHAPE_POINTS);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<zp::uint32>(points.size());
    TBitSpan span(d.area.data(), d.area.size());
    zp::uint32 offset = 0;
    for (zp::uint32 i = 0; i < d.count; ++i) {
        TLinkCursor c(span, static_cast<zp::uint64>(offset) * 8, d.reader->GetLinksDecoder());
        TLinkParseState st;
        st.dwOffset = offset;
        if (!parser.Parse(c, link.get(), st, d.tile, 0) ||
            !parser.ParseRoad(c, *road, st, d.tile, 0))
            return false;
        std::string name = "Street " + std::to_string(road->dwNameOffset);
        sqlite3_bind_int64(insert, 1, d.tile.m_uiID);
        sqlite3_bind_int64(insert, 2, offset);
        sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, points.data(),
                          static_cast<int>(road->nNumPoints * sizeof(zp::WgsPoint)),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
        offset += c.BytesSince(static_cast<zp::uint64>(offset) * 8);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    std::fprintf(stderr, "LinkScan: %u links, %zu bytes of records\n", d.count, d.area.size());
    d.copy.assign(section.begin() + start, section.end());
    d.perCopy = perCopy;
    if (!SetUpWindow(d))
        return false;
    benchmark::RegisterBenchmark("LinkScan:ours", LinkScan_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinkScan:sqlite", LinkScan_sqlite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinkWindow:ours", LinkWindow_ours)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LinkWindow:sqlite", LinkWindow_sqlite)
        ->Unit(benchmark::kMicrosecond);
    return true;
}

// The tile of copy (cx, cy): the grid tile's header with its rectangle moved by the pitch.
TTileHeader CopyTile(const TData& d, zp::int32 cx, zp::int32 cy)
{
    TTileHeader t = d.tile;
    t.m_Rect.x0 += cx * d.pitchX;
    t.m_Rect.x1 += cx * d.pitchX;
    t.m_Rect.y0 += cy * d.pitchY;
    t.m_Rect.y1 += cy * d.pitchY;
    return t;
}

// Decodes every record of one copy into road; calls out(link box, record offset) for each.
template <class F>
bool ForCopy(const TData& d, const TTileHeader& tile, CLinkRouteParser& parser,
             TLinkRoutingData* link, TLinkAllData& road, F&& out)
{
    TBitSpan span(d.copy.data(), d.copy.size());
    zp::uint32 offset = 0;
    for (zp::uint32 i = 0; i < d.perCopy; ++i) {
        TLinkCursor c(span, static_cast<zp::uint64>(offset) * 8, d.reader->GetLinksDecoder());
        TLinkParseState st;
        st.dwOffset = offset;
        if (!parser.Parse(c, link, st, tile, 0) || !parser.ParseRoad(c, road, st, tile, 0) ||
            road.nNumPoints <= 0)
            return false;
        TBox b{road.pPoints[0].x, road.pPoints[0].y, road.pPoints[0].x, road.pPoints[0].y};
        for (zp::int32 k = 1; k < road.nNumPoints; ++k) {
            const zp::WgsPoint& p = road.pPoints[k];
            b = {p.x < b.x0 ? p.x : b.x0, p.y < b.y0 ? p.y : b.y0, p.x > b.x1 ? p.x : b.x1,
                 p.y > b.y1 ? p.y : b.y1};
        }
        out(b, offset);
        offset += c.BytesSince(static_cast<zp::uint64>(offset) * 8);
    }
    return true;
}

bool SetUpWindow(TData& d)
{
    const CMapBaseValues& values = *d.reader->GetBaseValues();
    CLinkRouteParser parser(values, d.reader->GetLinksDecoder());
    std::unique_ptr<TLinkRoutingData> link(new TLinkRoutingData());
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(values.LINK_MAX_SHAPE_POINTS);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<zp::uint32>(points.size());
    // the extent of one copy's links: the pitch between copies, with a 10% gap
    TBox all{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    if (!ForCopy(d, d.tile, parser, link.get(), *road, [&](const TBox& b, zp::uint32) {
            all = {b.x0 < all.x0 ? b.x0 : all.x0, b.y0 < all.y0 ? b.y0 : all.y0,
                   b.x1 > all.x1 ? b.x1 : all.x1, b.y1 > all.y1 ? b.y1 : all.y1};
        }))
        return false;
    d.extent = all;
    d.pitchX = (all.x1 - all.x0) + (all.x1 - all.x0) / 10 + 1;
    d.pitchY = (all.y1 - all.y0) + (all.y1 - all.y0) / 10 + 1;
    // the box in the middle of the window map
    const zp::int32 cx = all.x0 + kWindowTiles / 2 * d.pitchX - kWindowSide / 2;
    const zp::int32 cy = all.y0 + kWindowTiles / 2 * d.pitchY - kWindowSide / 2;
    d.window = {cx, cy, cx + kWindowSide, cy + kWindowSide};
    if (sqlite3_exec(d.db,
                     "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1, y0, y1);"
                     "CREATE TABLE wlinks(id INTEGER PRIMARY KEY, tile INTEGER, offset INTEGER, "
                     "name TEXT, points BLOB)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* box = nullptr;
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO boxes VALUES(?,?,?,?,?)", -1, &box, nullptr);
    sqlite3_prepare_v2(d.db, "INSERT INTO wlinks VALUES(?,?,?,?,?)", -1, &row, nullptr);
    zp::int64 id = 0;
    bool ok = true;
    for (zp::int32 y = 0; y < kWindowTiles && ok; ++y)
        for (zp::int32 x = 0; x < kWindowTiles && ok; ++x) {
            const zp::int64 tileKey = y * kWindowTiles + x;
            ok = ForCopy(d, CopyTile(d, x, y), parser, link.get(), *road,
                         [&](const TBox& b, zp::uint32 at) {
                             ++id;
                             d.inWindow += b.Meets(d.window);
                             sqlite3_bind_int64(box, 1, id);
                             sqlite3_bind_int(box, 2, b.x0);
                             sqlite3_bind_int(box, 3, b.x1);
                             sqlite3_bind_int(box, 4, b.y0);
                             sqlite3_bind_int(box, 5, b.y1);
                             std::string name = "Street " + std::to_string(road->dwNameOffset);
                             sqlite3_bind_int64(row, 1, id);
                             sqlite3_bind_int64(row, 2, tileKey);
                             sqlite3_bind_int64(row, 3, at);
                             sqlite3_bind_text(row, 4, name.c_str(), -1, SQLITE_TRANSIENT);
                             sqlite3_bind_blob(
                                 row, 5, road->pPoints,
                                 static_cast<int>(road->nNumPoints * sizeof(zp::WgsPoint)),
                                 SQLITE_TRANSIENT);
                             ok = sqlite3_step(box) == SQLITE_DONE &&
                                  sqlite3_step(row) == SQLITE_DONE && ok;
                             sqlite3_reset(box);
                             sqlite3_reset(row);
                         }) &&
                 ok;
        }
    sqlite3_finalize(box);
    sqlite3_finalize(row);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    std::fprintf(stderr, "LinkWindow: %lld links in %d x %d tiles, %u in the 2 km box\n",
                 static_cast<long long>(id), kWindowTiles, kWindowTiles, d.inWindow);
    return ok && d.inWindow > 0;
}

void TearDown()
{
    sqlite3_close(g_Data->db);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

void LinkScan_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    const CMapBaseValues& values = *d.reader->GetBaseValues();
    CLinkRouteParser parser(values, d.reader->GetLinksDecoder());
    parser.KeepMasterChains(true); // records in order, data unchanged
    TLinkRoutingDataEx link(d.reader);
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(values.LINK_MAX_SHAPE_POINTS);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<zp::uint32>(points.size());
    TBitSpan span(d.area.data(), d.area.size());
    for (auto _ : state) {
        zp::uint64 sum = 0;
        zp::uint32 offset = 0;
        for (zp::uint32 i = 0; i < d.count; ++i) {
            TLinkCursor c(span, static_cast<zp::uint64>(offset) * 8, d.reader->GetLinksDecoder());
            TLinkParseState st;
            st.dwOffset = offset;
            if (!parser.Parse(c, &link, st, d.tile, 0) ||
                !parser.ParseRoad(c, *road, st, d.tile, 0))
                state.SkipWithError("record");
            sum += static_cast<zp::uint32>(road->nNumPoints) + road->dwNameOffset +
                   static_cast<zp::uint32>(points[0].x);
            offset += c.BytesSince(static_cast<zp::uint64>(offset) * 8);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.count));
}

void LinkScan_sqlite(benchmark::State& state)
{
    TData& d = *g_Data;
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT tile, offset, name, points FROM links", -1, &scan, nullptr);
    for (auto _ : state) {
        zp::uint64 sum = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            sum += static_cast<zp::uint64>(sqlite3_column_int64(scan, 0)) +
                   static_cast<zp::uint64>(sqlite3_column_int64(scan, 1));
            const unsigned char* name = sqlite3_column_text(scan, 2);
            const auto* pts = static_cast<const zp::WgsPoint*>(sqlite3_column_blob(scan, 3));
            int bytes = sqlite3_column_bytes(scan, 3);
            sum += name[0] + static_cast<zp::uint32>(bytes) +
                   static_cast<zp::uint32>(bytes ? pts[0].x : 0);
        }
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(scan);
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.count));
}

// Copies whose links may meet the box along one axis: [first, last], clamped to the map.
void CopyRange(zp::int32 lo, zp::int32 hi, zp::int32 extentLo, zp::int32 extentHi,
               zp::int32 pitch, zp::int32& first, zp::int32& last)
{
    // copy c spans [extentLo + c pitch, extentHi + c pitch]
    auto floorDiv = [](zp::int32 a, zp::int32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    first = -floorDiv(extentHi - lo, pitch); // ceil((lo - extentHi) / pitch)
    last = floorDiv(hi - extentLo, pitch);
    first = first < 0 ? 0 : first;
    last = last >= kWindowTiles ? kWindowTiles - 1 : last;
}

void LinkWindow_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    const CMapBaseValues& values = *d.reader->GetBaseValues();
    CLinkRouteParser parser(values, d.reader->GetLinksDecoder());
    parser.KeepMasterChains(true); // each copy's records in order, data unchanged
    // one routing holder for every record
    TLinkRoutingDataEx link(d.reader);
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(values.LINK_MAX_SHAPE_POINTS);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<zp::uint32>(points.size());
    for (auto _ : state) {
        zp::uint64 sum = 0;
        zp::uint32 found = 0;
        // the tiles under the box, from the tile grid
        zp::int32 x0, x1, y0, y1;
        CopyRange(d.window.x0, d.window.x1, d.extent.x0, d.extent.x1, d.pitchX, x0, x1);
        CopyRange(d.window.y0, d.window.y1, d.extent.y0, d.extent.y1, d.pitchY, y0, y1);
        for (zp::int32 y = y0; y <= y1; ++y)
            for (zp::int32 x = x0; x <= x1; ++x)
                if (!ForCopy(d, CopyTile(d, x, y), parser, &link, *road,
                             [&](const TBox& b, zp::uint32 at) {
                                 if (!b.Meets(d.window))
                                     return;
                                 ++found;
                                 sum += at + road->dwNameOffset +
                                        static_cast<zp::uint32>(road->nNumPoints) +
                                        static_cast<zp::uint32>(points[0].x);
                             }))
                    state.SkipWithError("record");
        if (found != d.inWindow)
            state.SkipWithError("links of the box");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.inWindow));
}

void LinkWindow_sqlite(benchmark::State& state)
{
    TData& d = *g_Data;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(d.db,
                       "SELECT l.tile, l.offset, l.name, l.points FROM boxes b JOIN wlinks l "
                       "ON l.id = b.id WHERE b.x1 >= ?1 AND b.x0 <= ?2 AND b.y1 >= ?3 AND "
                       "b.y0 <= ?4",
                       -1, &query, nullptr);
    for (auto _ : state) {
        zp::uint64 sum = 0;
        zp::uint32 found = 0;
        sqlite3_bind_int(query, 1, d.window.x0);
        sqlite3_bind_int(query, 2, d.window.x1);
        sqlite3_bind_int(query, 3, d.window.y0);
        sqlite3_bind_int(query, 4, d.window.y1);
        while (sqlite3_step(query) == SQLITE_ROW) {
            ++found;
            sum += static_cast<zp::uint64>(sqlite3_column_int64(query, 0)) +
                   static_cast<zp::uint64>(sqlite3_column_int64(query, 1));
            const unsigned char* name = sqlite3_column_text(query, 2);
            const auto* pts = static_cast<const zp::WgsPoint*>(sqlite3_column_blob(query, 3));
            int bytes = sqlite3_column_bytes(query, 3);
            sum += name[0] + static_cast<zp::uint32>(bytes) +
                   static_cast<zp::uint32>(bytes ? pts[0].x : 0);
        }
        sqlite3_reset(query);
        if (found != d.inWindow)
            state.SkipWithError("links of the box");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(query);
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.inWindow));
}

} // namespace
