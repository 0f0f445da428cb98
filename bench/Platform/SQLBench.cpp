// Bulk insert of 1,000,000 rows through the SQL wrapper, with SQLite's heap served by our pooled
// size classes ("ours") and by SQLite's default methods ("sqlite"), in one run. The switch can
// be flipped between cases because every connection is closed by then (no live SQLite block).

#include "Platform/SQL/SQLBase.h"
#include "Platform/SQL/SQLDatabase.h"
#include "Platform/SQL/SQLTable.h"
#include "Platform/Strings/StringW.h"
#include "SQL/sql_mem_pool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 1000000;

std::string DbPath()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string((dir && *dir) ? dir : "/tmp") + "/tarvune_sqlbench_" +
           std::to_string(getpid()) + ".db";
}

void RemoveDb(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
}

bool InsertRows(const std::string& path)
{
    using namespace zp;
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(StringW(path.c_str()).GetPtr(), nullptr);
    if (!db || !db->SetSyncMode(false))
        return false;
    deque<SQLColumn> columns;
    columns.push_back(SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary));
    columns.push_back(SQLColumn("kind", SQLTypeInteger, SQLNotNull, SQLKeyIndexed));
    columns.push_back(SQLColumn("name", SQLTypeText));
    columns.push_back(SQLColumn("pos", SQLTypeWgsPoint));
    shared_ptr<SQLTable> table = db->CreateTable("bulk", columns);
    shared_ptr<SQLStatement> insert = table ? table->PrepareInsert(SQLColumnSet()) : nullptr;
    shared_ptr<SQLTransaction> tr = db->BeginTransaction(false, 2);
    if (!insert || !tr || !tr->Begin())
        return false;
    char name[32];
    for (int i = 0; i < kRows; ++i) {
        std::snprintf(name, sizeof(name), "row %d", i);
        WgsPoint p;
        p.x = i * 7;
        p.y = -i * 3;
        const SQLValue values[] = {SQLValue(i + 1), SQLValue(i % 97), SQLValue(name), SQLValue(p)};
        if (!insert->Execute_(SQLStatement::RowCallback(), values, 4))
            return false;
    }
    return tr->Commit();
}

void BulkInsert(benchmark::State& state, bool pooled)
{
    if (!zp::SQLMemPool::Get().SetPooling(pooled)) {
        state.SkipWithError("SQLite still holds blocks: the switch cannot change");
        return;
    }
    const std::string path = DbPath();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDb(path);
        state.ResumeTiming();
        if (!InsertRows(path))
            state.SkipWithError("insert failed");
    }
    RemoveDb(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// One insert takes seconds: measure a few of them per case.
BENCHMARK_CAPTURE(BulkInsert, ours, true)
    ->Name("BulkInsert1M:ours")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(8);
BENCHMARK_CAPTURE(BulkInsert, sqlite, false)
    ->Name("BulkInsert1M:sqlite")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(8);
