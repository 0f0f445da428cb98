// The location index over the writer's location fixture (about 20,000 names):
// "LocPrefix": 100,000 prefix searches of the base table (ours: CDBTools::SearchLocIndexTable)
// against SQLite's indexed range query over the same names in memory
// (name >= prefix AND name < the prefix's successor; peer "sqlite").
// "LocFuzzy": 10,000 fuzzy searches of names with one or two edits (ours:
// CDBTools::SearchLocIndexTable_Fuzzy, ratio 0.5, distance at most 4) against an FTS5 table with
// the trigram tokenizer, any of the text's trigrams, followed by the same edit-distance filter
// and score cut (peer "sqlite-fts5"). Both sides return the matching rows' data ranges.

#include "BenchMain.h"

#include "DBTools/DBTools.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using DBTools::CDBTools;

constexpr int kPrefixes = 100000;
constexpr int kFuzzy = 10000;
constexpr double kRatio = 0.5;
constexpr zp::uint8 kMaxDistance = 4;

std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string Narrow(const std::u16string& w)
{
    std::string out(w.size() * 3 + 1, '\0');
    int32_t n = zp::Utf16ToUtf8(w.c_str(), static_cast<int32_t>(w.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

struct TData
{
    zp::shared_ptr<DBReader::CDBReader> reader;
    zp::shared_ptr<CDBTools> tools;
    zp::vector<DBTools::TFuzzyCode> index;
    std::vector<std::string> names;
    std::vector<zp::StringW> prefixes;
    std::vector<std::string> prefixKeys, prefixEnds;
    std::vector<zp::StringW> fuzzyTexts;
    std::vector<std::u16string> fuzzyWide;
    sqlite3* db = nullptr;
    sqlite3_stmt* range = nullptr;
    sqlite3_stmt* match = nullptr;
    std::string folder;
};
TData* g_Data = nullptr;

// The same bounded distance as the search: insertion, deletion 1, replacement 2, swap 1.
unsigned Distance(const std::u16string& a, const std::u16string& b, unsigned bound)
{
    std::vector<unsigned> r0(a.size() + 1), r1(a.size() + 1), r2(a.size() + 1);
    for (size_t j = 0; j <= a.size(); ++j)
        r1[j] = static_cast<unsigned>(j);
    for (size_t i = 1; i <= b.size(); ++i) {
        r2[0] = static_cast<unsigned>(i);
        unsigned smallest = r2[0];
        for (size_t j = 1; j <= a.size(); ++j) {
            unsigned v = std::min(r1[j] + 1, r2[j - 1] + 1);
            v = std::min(v, r1[j - 1] + (a[j - 1] == b[i - 1] ? 0u : 2u));
            if (i > 1 && j > 1 && a[j - 1] == b[i - 2] && a[j - 2] == b[i - 1])
                v = std::min(v, r0[j - 2] + 1);
            r2[j] = v;
            smallest = std::min(smallest, v);
        }
        if (smallest > bound)
            return bound + 1;
        std::swap(r0, r1);
        std::swap(r1, r2);
    }
    return r1[a.size()];
}

void LocPrefix_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    zp::vector<DBTools::TLocIndexEntry> out;
    size_t found = 0;
    for (auto _ : state) {
        for (const zp::StringW& p : d.prefixes) {
            out.clear();
            d.tools->SearchLocIndexTable(0, 0, p, out, 0);
            found += out.size();
        }
    }
    benchmark::DoNotOptimize(found);
}

void LocPrefix_sqlite(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < d.prefixKeys.size(); ++i) {
            sqlite3_bind_text(d.range, 1, d.prefixKeys[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(d.range, 2, d.prefixEnds[i].c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(d.range) == SQLITE_ROW)
                found += sqlite3_column_int64(d.range, 1) >= 0 ? 1 : 0;
            sqlite3_reset(d.range);
        }
    }
    benchmark::DoNotOptimize(found);
}

void LocFuzzy_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    zp::vector<DBTools::TLocIndexEntry> out;
    zp::vector<zp::uint32> counters;
    zp::vector<DBTools::TFuzzyCandidate> candidates;
    size_t found = 0;
    for (auto _ : state) {
        for (const zp::StringW& t : d.fuzzyTexts) {
            out.clear();
            d.tools->SearchLocIndexTable_Fuzzy(0, 0, t, out, d.index, counters, candidates, kRatio,
                                               kMaxDistance);
            found += out.size();
        }
    }
    benchmark::DoNotOptimize(found);
}

void LocFuzzy_fts5(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t found = 0;
    std::string query;
    for (auto _ : state) {
        for (const std::u16string& t : d.fuzzyWide) {
            // any trigram of the text, each a quoted phrase
            query.clear();
            for (size_t i = 0; i + 3 <= t.size(); ++i) {
                std::string g = Narrow(t.substr(i, 3));
                if (g.find('"') != std::string::npos)
                    continue;
                query += query.empty() ? "\"" : " OR \"";
                query += g + "\"";
            }
            if (query.empty())
                continue;
            unsigned m = std::min<unsigned>(
                std::min<unsigned>(static_cast<unsigned>(std::floor(t.size() * kRatio + 0.5)),
                                   kMaxDistance),
                static_cast<unsigned>(t.size()) - 1);
            sqlite3_bind_text(d.match, 1, query.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(d.match) == SQLITE_ROW) {
                const char* name = reinterpret_cast<const char*>(sqlite3_column_text(d.match, 0));
                unsigned dist = Distance(Wide(name), t, m);
                if (dist <= m && (t.size() - dist) * 100 / t.size() >= 75)
                    ++found;
            }
            sqlite3_reset(d.match);
        }
    }
    benchmark::DoNotOptimize(found);
}

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    const std::string root = TARVUNE_BENCH_LOCATIONS;
    char pattern[] = "/tmp/tarvune-bench-locations-XXXXXX";
    if (!mkdtemp(pattern) ||
        !zp::System::SetPaths(Wide(root + "/").c_str(), false, Wide(root + "/").c_str(), false))
        return false;
    d.folder = pattern;
    d.reader = zp::make_shared<DBReader::CDBReader>(nullptr);
    d.reader->SetWeakSelf(d.reader);
    if (!d.reader->Create(Wide(root + "/WM_7_409.map").c_str(), nullptr) ||
        !d.reader->OpenMaps(Wide(d.folder + "/").c_str()))
        return false;
    d.tools = CDBTools::Create(4, d.reader);
    if (!d.tools || !d.tools->ReadFuzzyCodeIndex(0, 0, d.index))
        return false;
    {
        std::ifstream f(root + "/locations.tsv");
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind("0\t", 0) != 0)
                continue;
            size_t third = line.find('\t', line.find('\t', 2) + 1);
            d.names.push_back(line.substr(third + 1));
        }
    }
    if (d.names.size() < 1000)
        return false;
    std::mt19937 rng(41);
    for (int i = 0; i < kPrefixes; ++i) {
        std::u16string w = Wide(d.names[rng() % d.names.size()]);
        size_t len = std::min<size_t>(w.size(), 3 + rng() % 4);
        std::string key = Narrow(w.substr(0, len));
        if (key.size() > 12) // the base search compares at most 12 bytes
            key.resize(12);
        std::string end = key;
        while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF)
            end.pop_back();
        if (end.empty())
            continue;
        end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
        d.prefixes.push_back(zp::StringW(Wide(key).c_str()));
        d.prefixKeys.push_back(key);
        d.prefixEnds.push_back(end);
    }
    const char16_t letters[] = u"aeiostnrlk";
    for (int i = 0; i < kFuzzy; ++i) {
        std::u16string w = Wide(d.names[rng() % d.names.size()]);
        int edits = 1 + static_cast<int>(rng() % 2);
        for (int k = 0; k < edits && w.size() > 3; ++k) {
            size_t at = rng() % w.size();
            if (rng() % 2)
                w[at] = letters[rng() % 10];
            else
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(at));
        }
        d.fuzzyWide.push_back(w);
        d.fuzzyTexts.push_back(zp::StringW(w.c_str()));
    }
    if (sqlite3_open(":memory:", &d.db) != SQLITE_OK ||
        sqlite3_exec(d.db,
                     "CREATE TABLE names(name TEXT, data INTEGER);"
                     "CREATE INDEX names_name ON names(name);"
                     "CREATE VIRTUAL TABLE fts USING fts5(name, tokenize='trigram');",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* insertFts = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO names VALUES(?,?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(d.db, "INSERT INTO fts(name) VALUES(?)", -1, &insertFts, nullptr);
    for (size_t i = 0; i < d.names.size(); ++i) {
        sqlite3_bind_text(insert, 1, d.names[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(i));
        sqlite3_bind_text(insertFts, 1, d.names[i].c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE || sqlite3_step(insertFts) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
        sqlite3_reset(insertFts);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(insertFts);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(d.db, "SELECT rowid, data FROM names WHERE name >= ? AND name < ?", -1,
                           &d.range, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "SELECT name FROM fts WHERE fts MATCH ?", -1, &d.match, nullptr) !=
            SQLITE_OK)
        return false;
    benchmark::RegisterBenchmark("LocPrefix:ours", LocPrefix_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LocPrefix:sqlite", LocPrefix_sqlite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LocFuzzy:ours", LocFuzzy_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LocFuzzy:sqlite-fts5", LocFuzzy_fts5)
        ->Unit(benchmark::kMillisecond);
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    sqlite3_finalize(g_Data->range);
    sqlite3_finalize(g_Data->match);
    sqlite3_close(g_Data->db);
    g_Data->tools.reset();
    g_Data->reader.reset();
    rmdir(g_Data->folder.c_str());
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

} // namespace
