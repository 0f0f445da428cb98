// The downloaders of the tile protocol: the information request and the tiles request with
// their multi-part replies, the provider ids, transfer names and request group ids.

#include "DataProvider/OnlineDownloaders.h"

#include "ProviderLog.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/StructEncoder.h"
#include "Platform/Strings/Printf.h"

#include <cstring>

namespace dp::online {

zp::uint32 GetGenericTileDataProviderId(zp::uint8 type)
{
    switch (type) {
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 1;
    case 5:
        return 2;
    case 6:
    case 11:
    case 12:
    case 13:
        return type;
    default:
        DP_ASSERT_TEXT("false", "dp::online::GetGenericTileDataProviderId");
        return 0;
    }
}

zp::StringA GetTransferName(zp::uint8 type, zp::uint32 param)
{
    char text[48] = {};
    switch (type) {
    case 2:
        return zp::StringA("elevation");
    case 3:
        return zp::StringA("satellite");
    case 4:
        return zp::StringA("weather");
    case 5:
        return zp::StringA("weather_forecast");
    case 6:
        zp::SnPrintfA(text, sizeof(text), "overlays_%u", param);
        break;
    case 12:
        zp::SnPrintfA(text, sizeof(text), "fdw_%u", param);
        break;
    case 13:
        zp::SnPrintfA(text, sizeof(text), "fdw_clusters_%u", param);
        break;
    default:
        break;
    }
    return zp::StringA(text);
}

zp::uint32 MakeGroupId(zp::int32 serviceType, zp::uint32 param, zp::uint32 kind)
{
    const zp::uint32 low = param < 256 ? (param << 8 | kind) : ((2 * param) | kind);
    return zp::uint32(serviceType) << 24 | (low & 0xFFFF);
}

bool TReqTile::HasHash() const
{
    for (zp::uint32 i = 0; i < 8; ++i)
        if (hash[i] != 0)
            return true;
    return false;
}

bool EncodeReqTile(zp::StructEncoder& parent, zp::uint32 field, const TReqTile& tile)
{
    zp::StructEncoder e;
    e.SetParent(&parent, field);
    if (!e.WriteUnsignedField(1, tile.tileId))
        return false;
    const bool hash = tile.HasHash();
    if (hash && (!e.WriteTag(2, zp::StructEncoder::KLength) || !e.WriteVarint32(dec::KHashSize) ||
                 !e.WriteBytes(tile.hash, dec::KHashSize)))
        return false;
    if (tile.level != -1 && !e.WriteUnsignedField(3, zp::uint64(zp::uint32(tile.level))))
        return false;
    if (hash) {
        zp::uint64 first = 0;
        for (zp::uint32 i = 0; i < 8; ++i)
            first |= zp::uint64(tile.hash[i]) << (8 * i);
        if (!e.WriteUnsignedField(4, first))
            return false;
    }
    return e.Finish();
}

// --- CDownloader ---

CDownloader::CDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                         const TTransferPtr& transfer)
    : m_env(env), m_type(type), m_param(param), m_transfer(transfer)
{
}

zp::StringA CDownloader::GetTransferName()
{
    return online::GetTransferName(m_type, m_param);
}

zp::StringA CDownloader::GetRequestDescription(zp::StringA& out)
{
    out = GetTransferName();
    return out;
}

bool CDownloader::MakeRequest(const zp::shared_ptr<zp::BinMem>& body, zp::uint32 kind)
{
    if (!body) {
        DP_ASSERT_TEXT("streamPtr", "dp::online::CDownloader::MakeRequest");
        return false;
    }
    zp::StringA url;
    m_env->GetServerURL(url, m_type, m_param, true);
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    if (url.GetLength() == 0 || !pool)
        return false;
    url += GetUrlSuffix();
    body->SeekStart();
    const zp::uint32 group = MakeGroupId(m_env->GetServiceType(m_type), m_param, kind);
    return pool->DoRequest(url, zp::shared_ptr<zp::Stream>(body), zp::HttpObserverRef(this), group,
                           this, true, m_transfer.get(), 0, 0, false);
}

// --- CInfoDownloader ---

CInfoDownloader::CInfoDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type,
                                 zp::uint32 param, const TTransferPtr& transfer,
                                 const zp::shared_ptr<IListener>& listener)
    : CDownloader(env, type, param, transfer), m_listener(listener)
{
}

bool CInfoDownloader::EncodeRequest(zp::BinMem& out, zp::uint8 type, zp::uint32 param,
                                    zp::uint32 version)
{
    zp::StructEncoder e(&out);
    return e.Begin() && e.WriteUnsignedField(1, GetGenericTileDataProviderId(type)) &&
           e.WriteUnsignedField(2, param) && e.WriteUnsignedField(3, version) && e.Finish();
}

bool CInfoDownloader::Start(zp::uint32 version)
{
    zp::shared_ptr<zp::BinMem> body = zp::make_shared<zp::BinMem>();
    if (!body || !EncodeRequest(*body, m_type, m_param, version))
        return false;
    return MakeRequest(body, KInfoKind);
}

zp::StringA CInfoDownloader::GetTransferName()
{
    zp::StringA name = online::GetTransferName(m_type, m_param);
    name += " info";
    return name;
}

zp::int32 CInfoDownloader::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_reply.Write(data, length) == length ? 0 : KResultWriteFailed;
}

void CInfoDownloader::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (!m_listener)
        return;
    if (code == 0) {
        m_reply.SeekStart();
        TInfo info;
        if (DecodeInfo(m_reply, info)) {
            m_reply.SeekStart();
            m_listener->OnInfoDownloaded(info.GetVersion(), info.validity, m_reply,
                                         info.sendHashes);
            return;
        }
        code = m_reply.GetSize() != 0 ? KResultBadReply : KResultNoData;
    }
    m_listener->OnInfoDownloadFailed(code);
}

// --- CTilesDownloader ---

CTilesDownloader::CTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type,
                                   zp::uint32 param, const TTransferPtr& transfer,
                                   const zp::shared_ptr<IListener>& listener)
    : CDownloader(env, type, param, transfer), m_listener(listener)
{
    if (!m_listener)
        DP_ASSERT_TEXT("m_listener", "dp::online::CTilesDownloader::CTilesDownloader");
}

CTilesDownloader::~CTilesDownloader()
{
    if (m_listener)
        for (const TReqTile& tile : m_pending)
            m_listener->OnTileDownloadFailed(tile.tileId, KResultAbandoned);
    m_pending.clear();
}

bool CTilesDownloader::EncodeRequest(zp::BinMem& out, zp::uint8 type, zp::uint32 param,
                                     const TReqTiles& tiles)
{
    zp::StructEncoder e(&out);
    const zp::uint32 id = GetGenericTileDataProviderId(type);
    if (!e.Begin() || !e.WriteUnsignedField(1, id) || !e.WriteUnsignedField(2, param))
        return false;
    for (const TReqTile& tile : tiles)
        if (!EncodeReqTile(e, 3, tile))
            return false;
    if (id == 3 && param == 1 && !e.WriteUnsignedField(4, 1))
        return false;
    return e.Finish();
}

bool CTilesDownloader::RequestTiles(TReqTiles tiles)
{
    zp::shared_ptr<zp::BinMem> body = zp::make_shared<zp::BinMem>();
    if (!body || !EncodeRequest(*body, m_type, m_param, tiles))
        return false;
    m_pending = std::move(tiles);
    return MakeRequest(body, KTilesKind);
}

bool CTilesDownloader::TakePending(zp::uint64 tileId)
{
    zp::ScopedLock lock(m_lock);
    TReqTile key;
    key.tileId = tileId;
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    return true;
}

void CTilesDownloader::HttpHeaderReceived(zp::HttpEngineHeader*)
{
    m_headerSeen = true;
}

zp::int32 CTilesDownloader::HttpDataReceived(const zp::uint8*, zp::uint32)
{
    // The reply is read part by part, never as raw data.
    return KResultRefused;
}

zp::int32 CTilesDownloader::HttpChunkData(const zp::uint8*, zp::uint32* length)
{
    // Nothing is taken: the engine hands each part whole to HttpChunkEnd.
    *length = 0;
    return m_headerSeen || m_stamp != 0 ? 0 : KResultRefused;
}

zp::int32 CTilesDownloader::HttpChunkEnd(const zp::uint8* data, zp::uint32 length)
{
    if (m_headerSeen) {
        if (!dec::DecodeStatus(data, length, m_status)) {
            m_stamp = 0;
            return KResultBadReply;
        }
        m_stamp = m_status.GetStamp();
        for (zp::uint64 id : m_status.unchanged)
            if (TakePending(id))
                m_listener->OnTileUnchanged(id, m_stamp);
        m_headerSeen = false;
        return 0;
    }
    zp::BinMem part(data, length, false);
    dec::TData record;
    if (!dec::DecodeData(part, record))
        return KResultBadReply;
    // A record of a tile this batch did not ask for (or already settled) is dropped.
    if (!TakePending(record.tileId))
        return 0;
    part.SeekStart();
    m_listener->OnTileDownloaded(record.tileId, m_stamp, part);
    return 0;
}

void CTilesDownloader::HttpRequestCompleted(zp::int32 code, const char*)
{
    TReqTiles rest;
    {
        zp::ScopedLock lock(m_lock);
        rest = std::move(m_pending);
        m_pending.clear();
    }
    zp::BinMem empty;
    for (const TReqTile& tile : rest) {
        if (code != 0) {
            m_listener->OnTileDownloadFailed(tile.tileId, code);
        } else {
            // The reply did not list the tile: it has no data.
            empty.SetSize(0);
            m_listener->OnTileDownloaded(tile.tileId, m_stamp, empty);
        }
    }
}

} // namespace dp::online
