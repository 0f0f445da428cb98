// Flushing transfer statistics into "HttpStats.db" against the same rows written with plain
// SQLite calls, in one run:
//   StatsFlush  10,000 transfers counted on 40 counter objects (40 service types, 250 each), then
//               one flush: 80 rows (network kinds 0 and 2) updated or inserted in one transaction.
//               The peer updates (inserting when missing) the same 80 rows with prepared
//               statements in one transaction on its own database file.

#include "BenchMain.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Platform/Strings/StringW.h"
#include "Platform/Utils/System.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

constexpr int kTypes = 40;
constexpr int kPerType = 250; // 10,000 transfers in all

std::unique_ptr<QTemporaryDir> g_dir;

void StatsFlushOurs(benchmark::State& state)
{
    std::vector<std::unique_ptr<tevImpl::TOffboardDataTransferStatistics>> objects;
    for (int t = 0; t < kTypes; ++t)
        objects.push_back(std::make_unique<tevImpl::TOffboardDataTransferStatistics>(t + 1));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& object : objects)
            for (int i = 0; i < kPerType; ++i) {
                object->CountRequest();
                object->AddBytesSent(100);
                object->AddBytesReceived(1000);
            }
        state.ResumeTiming();
        tevImpl::TOffboardDataTransferStatistics::Flush(true);
    }
    if (objects[0]->GetTotalRequestCount() == 0)
        state.SkipWithError("nothing stored");
    objects.clear();
}

void StatsFlushSqlite(benchmark::State& state)
{
    const QByteArray path = g_dir->filePath(QStringLiteral("peer.db")).toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = PERSIST; CREATE TABLE IF NOT EXISTS stats (service INTEGER "
                 "NOT NULL, network INTEGER NOT NULL, requests BIGINT DEFAULT 0 NOT NULL, upload "
                 "BIGINT DEFAULT 0 NOT NULL, download BIGINT DEFAULT 0 NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "update stats set requests = requests + ?1, upload = upload + ?2, download "
                       "= download + ?3 where service = ?4 and network = ?5",
                       -1, &update, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO stats (service,network,requests,upload,download) "
                       "VALUES(?1,?2,?3,?4,?5);",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr);
        for (int t = 1; t <= kTypes; ++t)
            for (int network : {0, 2}) {
                sqlite3_bind_int64(update, 1, kPerType);
                sqlite3_bind_int64(update, 2, 100 * kPerType);
                sqlite3_bind_int64(update, 3, 1000 * kPerType);
                sqlite3_bind_int(update, 4, t);
                sqlite3_bind_int(update, 5, network);
                sqlite3_step(update);
                sqlite3_reset(update);
                if (sqlite3_changes(db) == 0) {
                    sqlite3_bind_int(insert, 1, t);
                    sqlite3_bind_int(insert, 2, network);
                    sqlite3_bind_int64(insert, 3, kPerType);
                    sqlite3_bind_int64(insert, 4, 100 * kPerType);
                    sqlite3_bind_int64(insert, 5, 1000 * kPerType);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                }
            }
        sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

bool SetUp()
{
    g_dir = std::make_unique<QTemporaryDir>();
    if (!g_dir->isValid() || !QDir(g_dir->path()).mkpath(QStringLiteral("Data/Temporary")))
        return false;
    zp::StringW root((g_dir->path() + QStringLiteral("/")).toUtf8().constData());
    return zp::System::SetPaths(root.GetPtr(), true, nullptr, false);
}

void TearDown()
{
    g_dir.reset();
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace

BENCHMARK(StatsFlushOurs)->Name("StatsFlush:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StatsFlushSqlite)->Name("StatsFlush:sqlite")->Unit(benchmark::kMillisecond);
