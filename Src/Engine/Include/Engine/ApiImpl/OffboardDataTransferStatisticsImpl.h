#pragma once

// Transfer statistics: per online service type, the requests made and the bytes sent and
// received, by network kind (0, 1; 2 is all networks), kept as running totals in the table
// "stats" of "\Data\Temporary\HttpStats.db" under the writable data root.
//
// Each counter object is also the hook the pool reports its transfers through. Counts stay in
// memory until a flush writes them (at most every 300 s from the SDK's tick, at once when forced
// and when an object goes); a flush subtracts what it wrote, so counts that arrive meanwhile stay.
// Several objects may carry one type: they share its rows, each keeps its own unflushed counts.
//
// The hook asks the transfer context (the online services controller that registered itself) for
// the network kind, and publishes HTTP commands to its offboard listener (HttpCommandImpl.h).
//
// Threads: the hook operations on the pool's worker threads (each takes only its object's lock);
// construction, destruction, queries, Reset and Flush on the main thread (the registry, the
// last-flush time and the open-table cache are main-thread state and unlocked).

#include "tev/ITransferStatistics.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Utils/ThreadSync.h"

#include <cstdint>

namespace zp {
class SQLStatement;
class SQLTable;
}

namespace tevImpl {

class COnlineServicesController;
class IMainThreadPoster;

// The controller that tells the network kind (its network type: 0 Wi-Fi counts as 0, any other
// as 1) and holds the offboard listener, with the poster that carries HTTP commands to the main
// thread (null: the main timer). The latest registration wins; Clear only undoes its own. Any
// thread; the hook reads it under the context's lock, so a controller that clears itself before
// it goes is never called afterwards.
void SetTransferContext(COnlineServicesController* controller, IMainThreadPoster* poster);
void ClearTransferContext(const COnlineServicesController* controller);

class TOffboardDataTransferStatistics : public tev::ITransferStatistics,
                                        public zp::HTTPConnectionPool::ITransfer,
                                        public zp::zpAlloc
{
public:
    static constexpr int32_t KNetworks = 3; // 0, 1: network kinds; 2: all

    explicit TOffboardDataTransferStatistics(int32_t serviceType);
    ~TOffboardDataTransferStatistics() override;
    TOffboardDataTransferStatistics(const TOffboardDataTransferStatistics&) = delete;
    TOffboardDataTransferStatistics& operator=(const TOffboardDataTransferStatistics&) = delete;

    int32_t GetServiceType() const { return m_serviceType; }

    // --- tev::ITransferStatistics (main thread): stored total + unflushed count ---
    uint64_t GetUploadedBytes(int32_t network) override;
    uint64_t GetTotalUploadedBytes() override { return GetUploadedBytes(2); }
    uint64_t GetDownloadedBytes(int32_t network) override;
    uint64_t GetTotalDownloadedBytes() override { return GetDownloadedBytes(2); }
    uint64_t GetRequestCount(int32_t network) override;
    uint64_t GetTotalRequestCount() override { return GetRequestCount(2); }
    void Reset() override;

    // --- zp::HTTPConnectionPool::ITransfer (pool worker threads) ---
    void CountRequest() override;
    void AddBytesSent(zp::uint32 bytes) override;
    void AddBytesReceived(zp::uint32 bytes) override;
    void RequestStarted(zp::HttpEngineObserver* observer, zp::uint32 group, zp::uint32 size,
                        const char* serverKey, const char* description) override;
    void RequestFinished(zp::HttpEngineObserver* observer, zp::uint32 group, zp::int64 payloadBytes,
                         zp::uint32 tlsBytes, zp::int64 bytesReceived, const char* serverKey,
                         zp::int32 status, const char* description) override;

    // Writes the unflushed counts of every live object (main thread). Unless forced, nothing
    // happens within 300 s of the last flush (or of the first object's creation).
    static void Flush(bool force);

    // UTC ticks (100 ns) of "now" for the flush interval; null: the system clock. For tests.
    using TClock = int64_t (*)();
    static void SetClock(TClock clock);

private:
    friend class TOffboardServicesGroupDataTransferStatistics;
    enum TColumn : int32_t { Requests = 0, Upload = 1, Download = 2 };
    using TRegistry = zp::vector<TOffboardDataTransferStatistics*>;

    // Counts of one network index that a flush wrote (subtracted once they are committed).
    struct TWritten
    {
        TOffboardDataTransferStatistics* object;
        int32_t network;
        uint64_t counts[3]; // [TColumn]
    };

    uint64_t Query(TColumn column, int32_t network);
    void Add(TColumn column, uint64_t amount);
    void Subtract(const TWritten& written);
    static void FlushObject(TOffboardDataTransferStatistics& object, zp::SQLTable& table,
                            zp::shared_ptr<zp::SQLStatement>& update,
                            zp::shared_ptr<zp::SQLStatement>& insert,
                            zp::vector<TWritten>& written);

    uint64_t m_counts[3][KNetworks] = {}; // [TColumn][network], under m_lock
    zp::ThreadSync m_lock;
    int32_t m_serviceType;
    zp::shared_ptr<TRegistry> m_registry;
};

// The statistics of a group of service types: every operation is the sum (or the Reset) over the
// live counter objects of those types, in one transaction on one open database.
class TOffboardServicesGroupDataTransferStatistics : public tev::ITransferStatistics,
                                                     public zp::zpAlloc
{
public:
    static constexpr int32_t KMaxTypes = 4;
    // Types beyond KMaxTypes are ignored.
    TOffboardServicesGroupDataTransferStatistics(const int32_t* types, int32_t count);
    // The object of an online services group (0: 1, 6, 7, 11; 1: 5; 2: 2, 38; 3: 8); null for
    // another group.
    static TOffboardServicesGroupDataTransferStatistics* CreateForGroup(int32_t group);

    uint64_t GetUploadedBytes(int32_t network) override;
    uint64_t GetTotalUploadedBytes() override;
    uint64_t GetDownloadedBytes(int32_t network) override;
    uint64_t GetTotalDownloadedBytes() override;
    uint64_t GetRequestCount(int32_t network) override;
    uint64_t GetTotalRequestCount() override;
    void Reset() override;

private:
    template <class F> uint64_t Sum(F&& call);

    int32_t m_count = 0;
    int32_t m_types[KMaxTypes] = {};
};

} // namespace tevImpl
