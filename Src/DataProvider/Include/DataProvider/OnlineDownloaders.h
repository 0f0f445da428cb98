#pragma once

// The downloaders of the online tile caches (namespace dp::online): the information downloader
// (dataset version, validity, storage settings) and the tiles downloader of the tile protocol
// (POST of a protobuf-wire body to the service address + "/overlays/info" or "/overlays/data",
// multi-part replies), the WMTS-like downloader (one GET per tile from a registered URL
// template) and the foreign-data downloader (one POST per batch to
// "/externaldb_connector/federated_server"). Each is a short-lived observer of one batch.
//
// Request group ids: the high byte is the service group of the provider type, bits 16 to 23 are
// 0, the low 16 bits p << 8 | kind for a parameter p below 256, else (2 x p | kind) truncated;
// kind 0 for information requests, 1 for tile requests.
//
// Ownership: a downloader whose request the pool queued belongs to the pool (the protocol and
// foreign-data downloaders are deleted after their completion) or to itself (the WMTS
// downloader deletes itself once its last tile is reported); one whose request was refused is
// deleted by its creator, and a tiles downloader reports every tile still pending as failed
// (-21) when it is destroyed.
//
// Threads: made and started on the main thread; every observer call, and so every listener
// call, may come from the HTTP engines' worker threads.

#include "DataProvider/OnlineRecords.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {
class MultiTimer;
class StructEncoder;
} // namespace zp

namespace dp::online {

using TTransferPtr = zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>;

// What the online caches and their downloaders ask of their surroundings. The default one
// (GetDefaultEnvironment) answers from the provider controller's data location; tests give
// their own. Any thread.
class IEnvironment
{
public:
    virtual ~IEnvironment() = default;
    // Data of the type may be fetched online.
    virtual bool IsOnlineAllowed(zp::uint8 type) = 0;
    // The service group of the type (the high byte of its request group ids).
    virtual zp::int32 GetServiceType(zp::uint8 type) = 0;
    // The service address of the type and parameter (primary: the first registered template);
    // empty when there is none.
    virtual void GetServerURL(zp::StringA& url, zp::uint8 type, zp::uint32 param, bool primary) = 0;
    virtual TTransferPtr GetTransfer(zp::uint8 type) = 0;
    virtual zp::int32 GetMaxTilesPerRequest() = 0;
    // The folder of the caches' files, ending with a separator.
    virtual void GetCacheFolder(zp::StringW& path) = 0;
    // The four query texts of the foreign-database provider of (type, param); empty when none.
    virtual void GetQueryTexts(zp::uint8 type, zp::uint32 param, zp::StringA texts[4]) = 0;
    // The current wall-clock time (UTC).
    virtual zp::Time Now() = 0;
    // Where the tiles timer and posted main-thread work run; null: the main timer manager.
    virtual zp::MultiTimer* GetTimers() { return nullptr; }
};

// The environment over the live provider controller's data location (no controller: online
// allowed, no addresses, the data root's "Data/Temporary/LayersData/").
zp::shared_ptr<IEnvironment> GetDefaultEnvironment();

// The tile protocol's provider id of a type (2 -> 4, 3 -> 3, 4 -> 1, 5 -> 2, 6, 11, 12, 13 ->
// themselves); another type reports the assertion "false" and answers 0.
zp::uint32 GetGenericTileDataProviderId(zp::uint8 type);
// "elevation", "satellite", "weather", "weather_forecast", "overlays_%u", "fdw_%u",
// "fdw_clusters_%u"; empty for other types.
zp::StringA GetTransferName(zp::uint8 type, zp::uint32 param);
zp::uint32 MakeGroupId(zp::int32 serviceType, zp::uint32 param, zp::uint32 kind);

constexpr zp::uint32 KInfoKind = 0;
constexpr zp::uint32 KTilesKind = 1;

// Result codes of the downloads.
constexpr zp::int32 KResultFailed = -1;
constexpr zp::int32 KResultRefused = -6;
constexpr zp::int32 KResultNoData = -11;
constexpr zp::int32 KResultWriteFailed = -14;
constexpr zp::int32 KResultBadReply = -15;
constexpr zp::int32 KResultAbandoned = -21;

// The stamp of tiles that never age (WMTS and foreign data).
constexpr zp::uint32 KTileNeverAges = 0x7FFFFFFF;

// One requested tile: level of its nearest stored ancestor with data (-1 none) and the content
// hash of its stored copy (all zero when none is sent).
struct TReqTile
{
    zp::uint64 tileId = 0;
    zp::int32 level = -1;
    zp::uint8 hash[dec::KHashSize] = {};

    bool HasHash() const;
    bool operator<(const TReqTile& o) const { return tileId < o.tileId; }
    bool operator>(const TReqTile& o) const { return tileId > o.tileId; }
};
// One entry per tile id, largest id first.
using TReqTiles = zp::set<TReqTile, zp::greater<TReqTile>>;

// Writes the tile entry (1 id; 2 hash and 4 its first 8 bytes as a number, when present; 3
// level, when not -1) as the nested field of the encoder.
bool EncodeReqTile(zp::StructEncoder& parent, zp::uint32 field, const TReqTile& tile);

class CDownloader : public zp::HttpEngineObserver
{
public:
    CDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                const TTransferPtr& transfer);

    zp::uint8 GetProviderType() const { return m_type; }
    zp::uint32 GetParam() const { return m_param; }
    // The transfer name of the type (the information downloader adds " info").
    virtual zp::StringA GetTransferName();
    // The path appended to the service address.
    virtual const char* GetUrlSuffix() = 0;

    // --- HttpEngineObserver ---
    zp::StringA GetRequestDescription(zp::StringA& out) override;
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}

protected:
    // POSTs the body to the service address + suffix with the group id of kind; the pool deletes
    // this downloader after the completion. False (nothing sent) without an address or when the
    // pool refuses.
    bool MakeRequest(const zp::shared_ptr<zp::BinMem>& body, zp::uint32 kind);

    zp::shared_ptr<IEnvironment> m_env;
    zp::uint8 m_type;
    zp::uint32 m_param;
    TTransferPtr m_transfer;
};

class CInfoDownloader : public CDownloader
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // reply: the whole body, positioned at its start.
        virtual void OnInfoDownloaded(zp::uint32 version, zp::uint32 validity, zp::BinMem& reply,
                                      bool sendHashes) = 0;
        virtual void OnInfoDownloadFailed(zp::int32 result) = 0;
    };

    CInfoDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                    const TTransferPtr& transfer, const zp::shared_ptr<IListener>& listener);

    // 0x03, 1 provider id, 2 param, 3 version, 0x04.
    static bool EncodeRequest(zp::BinMem& out, zp::uint8 type, zp::uint32 param,
                              zp::uint32 version);
    // False: nothing was sent and the caller deletes the downloader.
    bool Start(zp::uint32 version);

    zp::StringA GetTransferName() override;
    const char* GetUrlSuffix() override { return "/overlays/info"; }
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;

private:
    zp::shared_ptr<IListener> m_listener;
    zp::BinMem m_reply;
};

class CTilesDownloader : public CDownloader
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // record: the tile record, positioned at its start; empty: the tile has no data.
        virtual void OnTileDownloaded(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) = 0;
        virtual void OnTileUnchanged(zp::uint64 tileId, zp::uint32 stamp) = 0;
        virtual void OnTileDownloadFailed(zp::uint64 tileId, zp::int32 result) = 0;
        // The listener's dataset information is valid and its type may go online.
        virtual bool CanRequest() = 0;
    };

    CTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                     const TTransferPtr& transfer, const zp::shared_ptr<IListener>& listener);
    // Reports every tile still pending as failed (-21).
    ~CTilesDownloader() override;

    // 0x03, 1 provider id, 2 param, 3 one entry per tile in the set's order, 4 = 1 for the
    // satellite type's parameter 1, 0x04.
    static bool EncodeRequest(zp::BinMem& out, zp::uint8 type, zp::uint32 param,
                              const TReqTiles& tiles);
    // Takes the tiles as the pending ones and sends them. False: nothing was sent; the caller
    // deletes the downloader (which reports them failed).
    virtual bool RequestTiles(TReqTiles tiles);

    // Main thread, before the request is made (batch retries move their tiles in here).
    TReqTiles& GetPendingTiles() { return m_pending; }
    const zp::shared_ptr<IListener>& GetListener() const { return m_listener; }

    const char* GetUrlSuffix() override { return "/overlays/data"; }
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override;
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::int32 HttpChunkData(const zp::uint8* data, zp::uint32* length) override;
    zp::int32 HttpChunkEnd(const zp::uint8* data, zp::uint32 length) override;

protected:
    // Takes the tile off the pending set; false when the batch did not ask for it.
    bool TakePending(zp::uint64 tileId);

    zp::ThreadSync m_lock; // the pending tiles (the WMTS sessions complete concurrently)
    TReqTiles m_pending;
    zp::shared_ptr<IListener> m_listener;
    bool m_headerSeen = false;
    zp::uint32 m_stamp = 0;
    dec::TStatus m_status;
};

// Type 11: one GET per tile from the registered URL templates; tiles never age.
class CWmtsTilesDownloader : public CTilesDownloader
{
public:
    class HttpSession;

    CWmtsTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                         const TTransferPtr& transfer, const zp::shared_ptr<IListener>& listener);
    ~CWmtsTilesDownloader() override;

    // The URL of a tile: bit 63 set, the second template with "{L}", "{T}", "{R}", "{B}" (west,
    // south, east, north in degrees, "%f"); otherwise the first with "{Z}", "{X}", "{Y}" (level,
    // column, row, "%u"). False when the template is missing or not http(s).
    static bool MakeTileUrl(zp::StringA& url, const zp::StringA& first, const zp::StringA& second,
                            zp::uint64 tileId);
    // The process-wide ETag of the server's empty tile (empty until one was seen).
    static zp::StringA GetEmptyTileETag();
    static void SetEmptyTileETag(const char* etag);

    // Always true: a tile whose request is refused is reported failed (-14); the downloader
    // deletes itself once every tile is reported.
    bool RequestTiles(TReqTiles tiles) override;
    const char* GetUrlSuffix() override { return ""; }

private:
    friend class HttpSession;
    // A session's end (any worker thread).
    void OnSessionDone(zp::uint64 tileId, zp::BinMem& body, zp::int32 result);

    zp::vector<zp::shared_ptr<HttpSession>> m_sessions;
};

// Types 12 and 13: one POST per batch to the foreign-database service; tiles never age.
class CFdwTilesDownloader : public CTilesDownloader
{
public:
    CFdwTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                        const TTransferPtr& transfer, const zp::shared_ptr<IListener>& listener);

    // 0x03, 1 one entry per tile, 2..5 the non-empty query texts, 0x04.
    static bool EncodeRequest(zp::BinMem& out, const TReqTiles& tiles, const zp::StringA q[4]);
    // The path after the service address for the type and the third query text.
    static zp::StringA MakePath(zp::uint8 type, const zp::StringA& q3);

    bool RequestTiles(TReqTiles tiles) override;
    const char* GetUrlSuffix() override { return "/externaldb_connector/federated_server"; }
    zp::StringA GetContentTypeHeader(zp::StringA& out) override;
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override;
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;

private:
    zp::int32 m_status = 0;
    zp::BinMem m_reply;
};

} // namespace dp::online
