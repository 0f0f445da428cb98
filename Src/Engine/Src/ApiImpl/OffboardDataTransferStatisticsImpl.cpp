#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Engine/ApiImpl/HttpCommandImpl.h"

#include "Platform/DateTime/Time.h"
#include "Platform/IO/File/Path.h"
#include "Platform/SQL/SQLDatabase.h"
#include "Platform/SQL/SQLTable.h"
#include "Platform/Utils/System.h"

namespace tevImpl {

namespace {

constexpr int64_t kFlushInterval = 3000000000LL; // 300 s in 100 ns ticks
constexpr const char* kColumnNames[3] = {"requests", "upload", "download"};
constexpr const char* kInsertNames[5] = {"service", "network", "requests", "upload", "download"};
const zp::SQLStatement::RowCallback kNoRows;

// Main-thread state shared by every counter object.
zp::weak_ptr<zp::vector<TOffboardDataTransferStatistics*>> s_registry;
int64_t s_lastFlush = 0;
// The open table with its connection (the table keeps the connection, but does not hand it out
// for transactions).
struct TStatsTable
{
    zp::shared_ptr<zp::SQLDatabase> db;
    zp::shared_ptr<zp::SQLTable> table;
    explicit operator bool() const { return bool(table); }
    zp::SQLTable* operator->() const { return table.get(); }
};
TStatsTable s_openTable; // filled during a group operation only
TOffboardDataTransferStatistics::TClock s_clock = nullptr;

int64_t Now()
{
    if (s_clock)
        return s_clock();
    zp::Time now;
    now.SetNowUTC();
    return now.GetTicks();
}

// The table "stats", from the cache or freshly opened (created when missing); empty when the
// database or the table cannot be opened.
TStatsTable OpenTable()
{
    if (s_openTable)
        return s_openTable;
    TStatsTable open;
    zp::StringW path;
    zp::System::GetAppResBasePathNS(path, 0, true);
    zp::Path::Append(path, u"\\Data\\Temporary\\HttpStats.db");
    zp::SQLOpenOptions options;
    options.m_bPersistJournal = 1;
    options.m_bMemoryMap = 0;
    options.m_bFullMutex = 0;
    options.m_bCreate = 1;
    open.db = zp::SQLDatabase::Open(path.GetPtr(), &options);
    if (!open.db)
        return TStatsTable();
    open.table = open.db->GetTableInfo("stats");
    if (open.table)
        return open;
    zp::deque<zp::SQLColumn> columns;
    columns.push_back(zp::SQLColumn("service", zp::SQLTypeInteger, zp::SQLNotNull));
    columns.push_back(zp::SQLColumn("network", zp::SQLTypeInteger, zp::SQLNotNull));
    for (const char* name : kColumnNames)
        columns.push_back(zp::SQLColumn(name, zp::SQLTypeBigInt, zp::SQLDefaultNotNull));
    open.table = open.db->CreateTable("stats", columns);
    return open.table ? open : TStatsTable();
}

// A deferred transaction that commits when it goes (empty when it cannot begin).
zp::shared_ptr<zp::SQLTransaction> BeginDeferred(const TStatsTable& open)
{
    zp::shared_ptr<zp::SQLTransaction> transaction = open.db->BeginTransaction(true, 0);
    if (transaction && !transaction->Begin())
        transaction.reset();
    return transaction;
}

} // namespace

// --- Construction and destruction ---

TOffboardDataTransferStatistics::TOffboardDataTransferStatistics(int32_t serviceType)
    : m_serviceType(serviceType)
{
    m_registry = s_registry.Lock();
    if (!m_registry) {
        m_registry = zp::make_shared<TRegistry>();
        s_registry = m_registry;
        // The first timed flush comes five minutes after the first counter object.
        s_lastFlush = Now();
    }
    if (m_registry)
        m_registry->push_back(this);
}

TOffboardDataTransferStatistics::~TOffboardDataTransferStatistics()
{
    Flush(true);
    if (m_registry) {
        TRegistry& list = *m_registry;
        for (uint64_t i = list.size(); i > 0; --i)
            if (list[i - 1] == this)
                list.erase(list.begin() + (i - 1));
        if (list.empty())
            s_registry.reset();
    }
    m_registry.reset();
}

void TOffboardDataTransferStatistics::SetClock(TClock clock)
{
    s_clock = clock;
}

// --- Counting (pool worker threads) ---

void TOffboardDataTransferStatistics::Add(TColumn column, uint64_t amount)
{
    const int32_t kind = GetTransferNetworkKind();
    zp::ScopedLock lock(m_lock);
    m_counts[column][2] += amount;
    m_counts[column][kind] += amount;
}

void TOffboardDataTransferStatistics::CountRequest()
{
    Add(Requests, 1);
}

void TOffboardDataTransferStatistics::AddBytesSent(zp::uint32 bytes)
{
    Add(Upload, bytes);
}

void TOffboardDataTransferStatistics::AddBytesReceived(zp::uint32 bytes)
{
    Add(Download, bytes);
}

void TOffboardDataTransferStatistics::RequestStarted(zp::HttpEngineObserver* observer,
                                                     zp::uint32 group, zp::uint32 size,
                                                     const char* serverKey, const char* description)
{
    PublishRequestStarted(reinterpret_cast<uintptr_t>(observer), group, size, serverKey,
                          description);
}

void TOffboardDataTransferStatistics::RequestFinished(zp::HttpEngineObserver* observer,
                                                      zp::uint32 group, zp::int64 payloadBytes,
                                                      zp::uint32 tlsBytes, zp::int64 bytesReceived,
                                                      const char* serverKey, zp::int32 status,
                                                      const char* description)
{
    PublishRequestCompleted(reinterpret_cast<uintptr_t>(observer), group, uint64_t(payloadBytes),
                            tlsBytes, uint64_t(bytesReceived), serverKey, status, description);
}

// --- Queries (main thread) ---

uint64_t TOffboardDataTransferStatistics::Query(TColumn column, int32_t network)
{
    if (network < 0 || network >= KNetworks)
        return 0;
    uint64_t stored = 0;
    if (TStatsTable table = OpenTable()) {
        const char* name = kColumnNames[column];
        zp::shared_ptr<zp::SQLStatement> select =
            table->PrepareSelect("service=? and network=?", &name, 1);
        if (select) {
            zp::SQLStatement::TRow<uint64_t> row(stored);
            const zp::SQLValue values[2] = {zp::SQLValue(m_serviceType), zp::SQLValue(network)};
            if (!select->Execute_(row.AsCallback(), values, 2))
                stored = 0;
        }
    }
    zp::ScopedLock lock(m_lock);
    return stored + m_counts[column][network];
}

uint64_t TOffboardDataTransferStatistics::GetUploadedBytes(int32_t network)
{
    return Query(Upload, network);
}

uint64_t TOffboardDataTransferStatistics::GetDownloadedBytes(int32_t network)
{
    return Query(Download, network);
}

uint64_t TOffboardDataTransferStatistics::GetRequestCount(int32_t network)
{
    return Query(Requests, network);
}

void TOffboardDataTransferStatistics::Reset()
{
    if (TStatsTable table = OpenTable()) {
        zp::shared_ptr<zp::SQLStatement> update = table->PrepareUpdate(kColumnNames, 3, "service=?");
        if (update) {
            const zp::SQLValue values[4] = {zp::SQLValue(int64_t(0)), zp::SQLValue(int64_t(0)),
                                            zp::SQLValue(int64_t(0)), zp::SQLValue(m_serviceType)};
            update->Execute_(kNoRows, values, 4);
        }
    }
    zp::ScopedLock lock(m_lock);
    for (auto& column : m_counts)
        for (uint64_t& value : column)
            value = 0;
}

// --- Flush (main thread) ---

void TOffboardDataTransferStatistics::Subtract(const TWritten& written)
{
    zp::ScopedLock lock(m_lock);
    for (int32_t c = 0; c < 3; ++c)
        m_counts[c][written.network] -= written.counts[c];
}

void TOffboardDataTransferStatistics::FlushObject(TOffboardDataTransferStatistics& object,
                                                  zp::SQLTable& table,
                                                  zp::shared_ptr<zp::SQLStatement>& update,
                                                  zp::shared_ptr<zp::SQLStatement>& insert,
                                                  zp::vector<TWritten>& written)
{
    for (int32_t i = 0; i < KNetworks; ++i) {
        uint64_t requests = 0, upload = 0, download = 0;
        {
            zp::ScopedLock lock(object.m_lock);
            requests = object.m_counts[Requests][i];
            upload = object.m_counts[Upload][i];
            download = object.m_counts[Download][i];
        }
        // Bytes of a transfer whose request was counted by an earlier flush still go out.
        if (requests == 0 && upload == 0 && download == 0)
            continue;
        const zp::SQLValue counts[3] = {zp::SQLValue(requests), zp::SQLValue(upload),
                                        zp::SQLValue(download)};
        const zp::SQLValue updateValues[5] = {counts[0], counts[1], counts[2],
                                              zp::SQLValue(object.m_serviceType), zp::SQLValue(i)};
        bool stored = update && update->Execute_(kNoRows, updateValues, 5) &&
                      table.GetChanges() != 0;
        if (!stored) {
            if (!insert)
                insert = table.PrepareInsert(kInsertNames, 5);
            const zp::SQLValue insertValues[5] = {zp::SQLValue(object.m_serviceType),
                                                  zp::SQLValue(i), counts[0], counts[1], counts[2]};
            stored = insert && insert->Execute_(kNoRows, insertValues, 5) &&
                     table.GetChanges() != 0;
        }
        // What was not stored stays counted for the next flush.
        if (stored)
            written.push_back(TWritten{&object, i, {requests, upload, download}});
    }
}

void TOffboardDataTransferStatistics::Flush(bool force)
{
    const int64_t now = Now();
    if (!force && now - s_lastFlush < kFlushInterval)
        return;
    zp::shared_ptr<TRegistry> registry = s_registry.Lock();
    if (!registry)
        return;
    bool pending = false;
    // Any network's count: a flush reads the networks one after another while counting goes
    // on, so the total can be written out while a network's share is still left in memory.
    for (TOffboardDataTransferStatistics* object : *registry) {
        zp::ScopedLock lock(object->m_lock);
        for (const auto& column : object->m_counts)
            for (uint64_t value : column)
                pending = pending || value != 0;
        if (pending)
            break;
    }
    if (!pending) {
        s_lastFlush = now;
        return;
    }
    TStatsTable table = OpenTable();
    if (!table) {
        s_lastFlush = now;
        return;
    }
    {
        zp::shared_ptr<zp::SQLTransaction> transaction = BeginDeferred(table);
        zp::shared_ptr<zp::SQLStatement> update =
            table->Prepare("update stats set requests = requests + ?1, upload = upload + ?2, "
                           "download = download + ?3 where service = ?4 and network = ?5");
        zp::shared_ptr<zp::SQLStatement> insert;
        zp::vector<TWritten> written;
        for (TOffboardDataTransferStatistics* object : *registry)
            FlushObject(*object, *table.table, update, insert, written);
        // Counts leave memory only once they are in the file: a commit that fails (and is
        // rolled back) keeps them for the next flush. Counts that arrived meanwhile stay.
        if (!transaction || transaction->Commit())
            for (const TWritten& w : written)
                w.object->Subtract(w);
    }
    table = TStatsTable();
    s_lastFlush = now;
}

// --- Groups (main thread) ---

TOffboardServicesGroupDataTransferStatistics::TOffboardServicesGroupDataTransferStatistics(
    const int32_t* types, int32_t count)
{
    for (int32_t i = 0; i < count && m_count < KMaxTypes; ++i)
        m_types[m_count++] = types[i];
}

TOffboardServicesGroupDataTransferStatistics*
TOffboardServicesGroupDataTransferStatistics::CreateForGroup(int32_t group)
{
    static constexpr int32_t kGroups[4][KMaxTypes] = {{1, 6, 7, 11}, {5}, {2, 38}, {8}};
    static constexpr int32_t kCounts[4] = {4, 1, 2, 1};
    if (group < 0 || group > 3)
        return nullptr;
    return new TOffboardServicesGroupDataTransferStatistics(kGroups[group], kCounts[group]);
}

// The table is opened once and cached for the members' own queries, inside one transaction.
template <class F> uint64_t TOffboardServicesGroupDataTransferStatistics::Sum(F&& call)
{
    TStatsTable table = OpenTable();
    if (!table)
        return 0;
    s_openTable = table;
    uint64_t sum = 0;
    {
        zp::shared_ptr<zp::SQLTransaction> transaction = BeginDeferred(table);
        for (int32_t t = 0; t < m_count; ++t) {
            zp::shared_ptr<TOffboardDataTransferStatistics::TRegistry> registry = s_registry.Lock();
            if (!registry)
                continue;
            for (TOffboardDataTransferStatistics* member : *registry)
                if (member->GetServiceType() == m_types[t])
                    sum += call(*member);
        }
    }
    s_openTable = TStatsTable();
    return sum;
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetUploadedBytes(int32_t network)
{
    return Sum([network](tev::ITransferStatistics& s) { return s.GetUploadedBytes(network); });
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetTotalUploadedBytes()
{
    return Sum([](tev::ITransferStatistics& s) { return s.GetTotalUploadedBytes(); });
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetDownloadedBytes(int32_t network)
{
    return Sum([network](tev::ITransferStatistics& s) { return s.GetDownloadedBytes(network); });
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetTotalDownloadedBytes()
{
    return Sum([](tev::ITransferStatistics& s) { return s.GetTotalDownloadedBytes(); });
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetRequestCount(int32_t network)
{
    return Sum([network](tev::ITransferStatistics& s) { return s.GetRequestCount(network); });
}

uint64_t TOffboardServicesGroupDataTransferStatistics::GetTotalRequestCount()
{
    return Sum([](tev::ITransferStatistics& s) { return s.GetTotalRequestCount(); });
}

void TOffboardServicesGroupDataTransferStatistics::Reset()
{
    Sum([](tev::ITransferStatistics& s) {
        s.Reset();
        return uint64_t(0);
    });
}

} // namespace tevImpl
