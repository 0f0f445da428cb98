// The WMTS-like downloader (type 11): one GET per tile from the URL templates the application
// registered, the server's empty tile recognised by its bytes and then asked for with
// "If-None-Match" and its ETag.

#include "DataProvider/OnlineDownloaders.h"

#include "ProviderLog.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/Encodings.h"
#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Strings/Printf.h"

#include <cstring>
#include <string>

namespace dp::online {

namespace {

constexpr zp::uint64 kBoxFlag = zp::uint64(1) << 63;
// The server's empty tile: its length and CRC-32.
constexpr zp::int64 kEmptyTileSize = 2521;
constexpr zp::uint32 kEmptyTileCrc = 0xC0D6B6BE;
constexpr double kUnitsPerDegree = 3200000.0;

zp::ThreadSync& ETagLock()
{
    static zp::ThreadSync lock;
    return lock;
}

std::string& ETagValue()
{
    static std::string value;
    return value;
}

bool IsWebTemplate(const char* text)
{
    return std::strncmp(text, "https://", 8) == 0 || std::strncmp(text, "http://", 7) == 0;
}

void ReplaceAll(std::string& text, const char* key, const char* value)
{
    const std::string k(key);
    for (size_t at = text.find(k); at != std::string::npos; at = text.find(k, at)) {
        text.replace(at, k.size(), value);
        at += std::strlen(value);
    }
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

class CWmtsTilesDownloader::HttpSession : public zp::HttpEngineObserver
{
public:
    HttpSession(zp::uint64 tileId, CWmtsTilesDownloader* owner, const zp::StringA& url)
        : m_tileId(tileId), m_owner(owner), m_url(url)
    {
    }

    zp::StringA GetRequestDescription(zp::StringA& out) override
    {
        out = m_url;
        return out;
    }
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override
    {
        m_status = header->GetStatusCode();
        m_etag = header->GetValue("ETAG");
    }
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override
    {
        return m_body.Write(data, length) == length ? 0 : KResultWriteFailed;
    }
    // The server is the application's, not ours: no header of the host and no switch to
    // another server of our services.
    zp::StringA GetAdditionalHeader(zp::StringA& out) override
    {
        out.Set("");
        return out;
    }
    bool AcceptServerSwitch(const char*, zp::int32) override { return false; }
    zp::uint32 GetRequestHeaderCount() override
    {
        zp::ScopedLock lock(ETagLock());
        m_sentETag = ETagValue();
        return m_sentETag.empty() ? 1 : 2;
    }
    zp::StringA GetRequestHeader(zp::StringA& out, zp::uint32 index) override
    {
        if (!m_sentETag.empty() && index == 0) {
            std::string line = "If-None-Match: " + m_sentETag;
            out.Set(line.c_str());
            return out;
        }
        out = zp::GetBrowserUserAgentHeader();
        return out;
    }
    void HttpRequestCompleted(zp::int32 code, const char*) override
    {
        m_body.SeekStart();
        if (m_body.GetSize() == kEmptyTileSize &&
            zp::Crc32(m_body.GetData(), zp::int32(kEmptyTileSize), 0) == kEmptyTileCrc) {
            SetEmptyTileETag(m_etag.GetPtr());
            code = KResultNoData;
        } else if (code == 0 && m_status != 200) {
            // 304 (the empty tile again), 404 and every other status: no data.
            code = KResultNoData;
        }
        CWmtsTilesDownloader* owner = m_owner;
        m_owner = nullptr;
        if (owner)
            owner->OnSessionDone(m_tileId, m_body, code);
    }

private:
    zp::uint64 m_tileId;
    CWmtsTilesDownloader* m_owner;
    zp::StringA m_url;
    zp::int32 m_status = 0;
    zp::StringA m_etag;
    std::string m_sentETag;
    zp::BinMem m_body;
};

CWmtsTilesDownloader::CWmtsTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type,
                                           zp::uint32 param, const TTransferPtr& transfer,
                                           const zp::shared_ptr<IListener>& listener)
    : CTilesDownloader(env, type, param, transfer, listener)
{
}

CWmtsTilesDownloader::~CWmtsTilesDownloader() = default;

zp::StringA CWmtsTilesDownloader::GetEmptyTileETag()
{
    zp::ScopedLock lock(ETagLock());
    return zp::StringA(ETagValue().c_str());
}

void CWmtsTilesDownloader::SetEmptyTileETag(const char* etag)
{
    zp::ScopedLock lock(ETagLock());
    ETagValue() = etag ? etag : "";
}

bool CWmtsTilesDownloader::MakeTileUrl(zp::StringA& url, const zp::StringA& first,
                                       const zp::StringA& second, zp::uint64 tileId)
{
    char number[64];
    if (tileId & kBoxFlag) {
        if (second.GetLength() == 0 || !IsWebTemplate(second.GetPtr()))
            return false;
        zp::uint32 sizes[qttools::kLevelCount];
        qttools::InitLevelTileSizes(sizes);
        qttools::TTileRect r;
        if (!qttools::TileId64ToRect(sizes, tileId & ~kBoxFlag, r))
            return false;
        const double west = Clamp(r.x0 / kUnitsPerDegree, -180.0, 180.0);
        const double east = Clamp(r.x1 / kUnitsPerDegree, -180.0, 180.0);
        const double south = Clamp(r.y0 / kUnitsPerDegree, -90.0, 90.0);
        const double north = Clamp(r.y1 / kUnitsPerDegree, -90.0, 90.0);
        std::string text(second.GetPtr());
        const struct
        {
            const char* key;
            double value;
        } fields[] = {{"{L}", west}, {"{T}", south}, {"{R}", east}, {"{B}", north}};
        for (const auto& f : fields) {
            zp::SnPrintfA(number, sizeof(number), "%f", f.value);
            ReplaceAll(text, f.key, number);
        }
        url.Set(text.c_str());
        return true;
    }
    if (first.GetLength() == 0 || !IsWebTemplate(first.GetPtr()))
        return false;
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId64(tileId, xy))
        return false;
    std::string text(first.GetPtr());
    const struct
    {
        const char* key;
        zp::uint32 value;
    } fields[] = {{"{Z}", xy.level}, {"{X}", xy.column}, {"{Y}", xy.row}};
    for (const auto& f : fields) {
        zp::SnPrintfA(number, sizeof(number), "%u", f.value);
        ReplaceAll(text, f.key, number);
    }
    url.Set(text.c_str());
    return true;
}

bool CWmtsTilesDownloader::RequestTiles(TReqTiles tiles)
{
    {
        zp::ScopedLock lock(m_lock);
        m_pending = tiles;
    }
    zp::StringA first, second;
    m_env->GetServerURL(first, m_type, m_param, true);
    m_env->GetServerURL(second, m_type, m_param, false);
    const zp::uint32 group = MakeGroupId(m_env->GetServiceType(m_type), m_param, KTilesKind);
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    // The loop reads only its own copy: sessions may settle (and the last one delete this
    // downloader) while it runs, but never before its last tile has been handed out.
    for (const TReqTile& tile : tiles) {
        zp::StringA url;
        bool queued = false;
        if (MakeTileUrl(url, first, second, tile.tileId) && pool) {
            zp::shared_ptr<HttpSession> session =
                zp::make_shared<HttpSession>(tile.tileId, this, url);
            if (session) {
                {
                    zp::ScopedLock lock(m_lock);
                    m_sessions.push_back(session);
                }
                queued = pool->DoRequest(url,
                                         zp::HttpObserverRef(zp::weak_ptr<zp::HttpEngineObserver>(
                                             zp::shared_ptr<zp::HttpEngineObserver>(session))),
                                         group, this, false, m_transfer.get(), 0, 0, false);
            }
        }
        if (queued)
            continue;
        bool last = false;
        {
            zp::ScopedLock lock(m_lock);
            TReqTile key;
            key.tileId = tile.tileId;
            m_pending.erase(key);
            last = m_pending.empty();
        }
        m_listener->OnTileDownloadFailed(tile.tileId, KResultWriteFailed);
        if (last) {
            delete this;
            return true;
        }
    }
    return true;
}

void CWmtsTilesDownloader::OnSessionDone(zp::uint64 tileId, zp::BinMem& body, zp::int32 result)
{
    if (result == KResultNoData) {
        body.SetSize(0);
        m_listener->OnTileDownloaded(tileId, KTileNeverAges, body);
    } else if (result != 0) {
        m_listener->OnTileDownloadFailed(tileId, result);
    } else {
        zp::BinMem record;
        if (dec::EncodeData(record, tileId, nullptr, body.GetData(), zp::uint32(body.GetSize()))) {
            record.SeekStart();
            m_listener->OnTileDownloaded(tileId, KTileNeverAges, record);
        } else {
            m_listener->OnTileDownloadFailed(tileId, KResultWriteFailed);
        }
    }
    bool last = false;
    {
        zp::ScopedLock lock(m_lock);
        TReqTile key;
        key.tileId = tileId;
        m_pending.erase(key);
        last = m_pending.empty();
    }
    if (last)
        delete this;
}

} // namespace dp::online
