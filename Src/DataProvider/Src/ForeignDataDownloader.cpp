// The foreign-data downloader (types 12 and 13): one POST per batch with the provider's four
// query texts, the reply's entries wrapped into tile records.

#include "DataProvider/OnlineDownloaders.h"

#include "ProviderLog.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/StructEncoder.h"

namespace dp::online {

CFdwTilesDownloader::CFdwTilesDownloader(const zp::shared_ptr<IEnvironment>& env, zp::uint8 type,
                                         zp::uint32 param, const TTransferPtr& transfer,
                                         const zp::shared_ptr<IListener>& listener)
    : CTilesDownloader(env, type, param, transfer, listener)
{
}

bool CFdwTilesDownloader::EncodeRequest(zp::BinMem& out, const TReqTiles& tiles,
                                        const zp::StringA q[4])
{
    zp::StructEncoder e(&out);
    if (!e.Begin())
        return false;
    for (const TReqTile& tile : tiles)
        if (!EncodeReqTile(e, 1, tile))
            return false;
    for (zp::uint32 i = 0; i < 4; ++i)
        if (q[i].GetLength() != 0 && !e.WriteTextField(2 + i, q[i].GetPtr(), q[i].GetLength()))
            return false;
    return e.Finish();
}

zp::StringA CFdwTilesDownloader::MakePath(zp::uint8 type, const zp::StringA& q3)
{
    zp::StringA path("/externaldb_connector/federated_server");
    if (type == 13)
        path += "/query&response_format=binary_clusters";
    else if (q3.GetLength() != 0)
        path += "/query&response_format=binary_hex_agg";
    else
        path += "/query&response_format=binary";
    return path;
}

bool CFdwTilesDownloader::RequestTiles(TReqTiles tiles)
{
    zp::StringA q[4];
    m_env->GetQueryTexts(m_type, m_param, q);
    zp::shared_ptr<zp::BinMem> body = zp::make_shared<zp::BinMem>();
    if (!body || !EncodeRequest(*body, tiles, q))
        return false;
    m_pending = std::move(tiles);
    zp::StringA url;
    m_env->GetServerURL(url, m_type, m_param, true);
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    if (url.GetLength() == 0 || !pool)
        return false;
    url += MakePath(m_type, q[2]).GetPtr();
    const zp::uint32 group = MakeGroupId(m_env->GetServiceType(m_type), m_param, KTilesKind);
    // The pool deletes the downloader after its completion, as it does the protocol's.
    return pool->DoRequest(url, zp::shared_ptr<zp::Stream>(body), zp::HttpObserverRef(this), group,
                           this, true, m_transfer.get(), 60, 0, false);
}

zp::StringA CFdwTilesDownloader::GetContentTypeHeader(zp::StringA& out)
{
    out.Set("Content-Type: me");
    return out;
}

void CFdwTilesDownloader::HttpHeaderReceived(zp::HttpEngineHeader* header)
{
    m_status = header->GetStatusCode();
}

zp::int32 CFdwTilesDownloader::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_reply.Write(data, length) == length ? 0 : KResultWriteFailed;
}

void CFdwTilesDownloader::HttpRequestCompleted(zp::int32 code, const char*)
{
    m_reply.SeekStart();
    if (m_reply.GetSize() == 0) {
        m_status = 404;
        code = KResultNoData;
    } else if (code == 0 && m_status == 404) {
        code = KResultNoData;
    } else if (code == 0 && m_status != 200) {
        code = KResultFailed;
    }
    TReqTiles pending;
    {
        zp::ScopedLock lock(m_lock);
        pending = std::move(m_pending);
        m_pending.clear();
    }
    if (code != 0) {
        for (const TReqTile& tile : pending)
            m_listener->OnTileDownloadFailed(tile.tileId, code);
        return;
    }
    zp::vector<TTileEntry> entries;
    if (!DecodeTilesData(m_reply, entries)) {
        // A reply that does not decode answers nothing; the tiles leave the batch failed.
        for (const TReqTile& tile : pending)
            m_listener->OnTileDownloadFailed(tile.tileId, KResultBadReply);
        return;
    }
    zp::BinMem record;
    for (const TTileEntry& entry : entries) {
        TReqTile key;
        key.tileId = entry.tileId;
        auto it = pending.find(key);
        if (it == pending.end())
            continue; // a tile the batch did not ask for (or listed twice)
        pending.erase(it);
        record.SetSize(0);
        record.SeekStart();
        if (entry.dataSize != 0 &&
            !dec::EncodeData(record, entry.tileId, entry.hasHash ? entry.hash : nullptr,
                             m_reply.GetData() + entry.dataOffset, entry.dataSize)) {
            m_listener->OnTileDownloadFailed(entry.tileId, KResultWriteFailed);
            continue;
        }
        record.SeekStart();
        m_listener->OnTileDownloaded(entry.tileId, KTileNeverAges, record);
    }
    // Tiles the reply did not list hold no data.
    record.SetSize(0);
    for (const TReqTile& tile : pending)
        m_listener->OnTileDownloaded(tile.tileId, KTileNeverAges, record);
}

} // namespace dp::online
