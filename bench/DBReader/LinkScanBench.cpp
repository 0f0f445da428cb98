// LinkScan: reading every link of a large link section (the route part, the points and the name
// reference of each record) against SQLite reading the same links from one table (tile, offset,
// name TEXT, points BLOB) with a full scan through its C API. The section is the map fixture
// writer's road grid tile (bit-coded) repeated to about 400,000 links; SQLite holds the same
// links, decoded once, in an in-memory database.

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
};

TData* g_Data = nullptr;

void LinkScan_ours(benchmark::State& state);
void LinkScan_sqlite(benchmark::State& state);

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
    benchmark::RegisterBenchmark("LinkScan:ours", LinkScan_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinkScan:sqlite", LinkScan_sqlite)
        ->Unit(benchmark::kMillisecond);
    return true;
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

} // namespace
