// The map tile downloader: the request body, the parts of the reply into the online tile store,
// and the settling of every requested tile at the completion.

#include "DataProvider/MapTileDownloader.h"

#include "DataProvider/MapTileCache.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/TileHeader.h"

#include "Platform/Internet/StructEncoder.h"

namespace dp::cache {

namespace {

constexpr zp::uint32 kNoRecord = 0xFFFFFFFF;

} // namespace

CMapDownloader::CMapDownloader(const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer,
                               const zp::shared_ptr<IListener>& listener)
    : m_Transfer(transfer), m_Listener(listener)
{
}

CMapDownloader::~CMapDownloader() = default;

bool CMapDownloader::EncodeBody(zp::BinMem& out, zp::uint32 version, const zp::set<zp::uint32>& ids,
                                const zp::set<zp::uint32>& level12)
{
    zp::vector<zp::uint64> all, deep;
    for (zp::uint32 id : ids)
        if (!all.push_back(id))
            return false;
    for (zp::uint32 id : level12)
        if (!deep.push_back(id))
            return false;
    zp::StructEncoder encoder(&out);
    return encoder.Begin() && encoder.WriteUnsignedField(1, version) &&
           encoder.WritePackedUnsigned(2, all) && encoder.WritePackedUnsigned(3, deep) &&
           encoder.Finish();
}

void CMapDownloader::SetTiles(zp::set<zp::uint32>&& all, zp::set<zp::uint32>&& level12)
{
    m_AllTiles = std::move(all);
    m_Level12Tiles = std::move(level12);
}

void CMapDownloader::HttpHeaderReceived(zp::HttpEngineHeader*) {}

zp::int32 CMapDownloader::HttpDataReceived(const zp::uint8*, zp::uint32)
{
    // A plain reply carries nothing for this downloader.
    return 0;
}

zp::int32 CMapDownloader::MapHttpStatus(zp::int32 status)
{
    return status == 404 ? KMapTileNotFound : 0;
}

void CMapDownloader::HttpChunkBegin(zp::uint32)
{
    m_ExpectHeader = true;
    m_Dropping = false;
    m_RecordOpen = false;
}

void CMapDownloader::Report(zp::uint32 tileId, zp::int32 result)
{
    if (m_Listener)
        m_Listener->OnTileDone(tileId, result);
}

// Parses the part's header from the offered bytes and opens its record. length out: the bytes
// the header consumed without writing them (the skipped header of a section-4 record), or 0
// when more bytes are needed (then m_ExpectHeader stays set).
zp::int32 CMapDownloader::ParseHeader(const zp::uint8* data, zp::uint32& length)
{
    const zp::uint32 offered = length;
    length = 0;
    if (offered < 4)
        return 0;
    DBReader::TTileHeader h;
    h.m_uiID = static_cast<zp::uint32>(data[0]) | static_cast<zp::uint32>(data[1]) << 8 |
               static_cast<zp::uint32>(data[2]) << 16 | static_cast<zp::uint32>(data[3]) << 24;
    if (!DBReader::ReadTileHeader(h, data, offered, true)) {
        // A header never takes more than kMaxTileHeaderSize bytes: past that it is corrupt,
        // and the part is dropped.
        if (offered >= DBReader::kMaxTileHeaderSize) {
            m_ExpectHeader = false;
            m_Dropping = true;
            length = offered;
        }
        return 0;
    }
    m_ExpectHeader = false;
    m_TileId = h.m_uiID;
    // The header's own length: where section 0 starts, or the id and the flag byte of a header
    // without sections.
    const zp::uint32 headerLength = h.m_Flags == 0 ? 5 : static_cast<zp::uint32>(h.m_Offsets[0]);
    zp::uint64 recordSize = 0;
    zp::uint32 skipped = 0;
    if (h.HasSection(4) && h.m_Sizes[4] != 0) {
        m_Store = 1;
        recordSize = h.m_Sizes[4];
        skipped = headerLength;
    } else {
        m_Store = 0;
        recordSize =
            h.m_Flags == 0
                ? headerLength
                : static_cast<zp::uint64>(static_cast<zp::uint32>(h.m_Offsets[6])) + h.m_Sizes[6];
    }
    // Only tiles this request still waits for reach the store.
    if (StoreSet().find(m_TileId) == StoreSet().end()) {
        m_Dropping = true;
        length = offered;
        return 0;
    }
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (!reader || recordSize == 0 || recordSize > KMaxRecordSize)
        return KMapTileStoreRefused;
    m_RecordSize = static_cast<zp::uint32>(recordSize);
    const zp::uint32 start = reader->NewTileStart(m_TileId, m_RecordSize, m_Store == 1);
    if (start == kNoRecord)
        return KMapTileStoreRefused;
    m_RecordOpen = true;
    m_RecordStart = m_WritePos = start;
    length = skipped;
    return 0;
}

zp::int32 CMapDownloader::HttpChunkData(const zp::uint8* data, zp::uint32* length)
{
    const zp::uint32 offered = *length;
    if (offered == 0)
        return 0;
    if (m_Dropping)
        return 0; // everything consumed
    zp::uint32 consumed = 0;
    if (m_ExpectHeader) {
        zp::uint32 n = offered;
        zp::int32 result = ParseHeader(data, n);
        if (result != 0 || m_ExpectHeader || m_Dropping) {
            *length = n;
            return result;
        }
        consumed = n;
    }
    zp::uint32 rest = offered - consumed;
    const zp::uint32 written = m_WritePos - m_RecordStart;
    if (rest > m_RecordSize - written)
        return KMapTileStoreRefused; // bytes beyond the record
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    zp::uint32 taken = rest;
    if (rest > 0) {
        if (!reader || !reader->NewTileData(m_TileId, m_WritePos, data + consumed, taken,
                                            m_Store == 1, kNoRecord))
            return KMapTileStoreRefused;
        if (taken > rest)
            taken = rest;
    }
    m_WritePos += taken;
    *length = consumed + taken;
    return 0;
}

zp::int32 CMapDownloader::HttpChunkEnd(const zp::uint8* data, zp::uint32 length)
{
    if (m_ExpectHeader || m_Dropping || !m_RecordOpen)
        return 0; // no header of a wanted tile in this part
    m_RecordOpen = false;
    StoreSet().erase(m_TileId);
    const bool update = m_Store == 1;
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    const zp::uint64 total = static_cast<zp::uint64>(m_WritePos - m_RecordStart) + length;
    if (!reader) {
        Report(m_TileId, KMapTileWriteFailed);
        return KMapTileStoreRefused;
    }
    if (total != m_RecordSize) {
        // Never complete a truncated or overlong record.
        reader->AbortTile(m_TileId, update);
        if (total < m_RecordSize) {
            Report(m_TileId, KMapTileWriteFailed);
            return 0;
        }
        Report(m_TileId, KMapTileStoreRefused);
        return KMapTileStoreRefused;
    }
    zp::uint32 n = length;
    if (!reader->NewTileData(m_TileId, m_WritePos, data, n, update, m_RecordStart)) {
        Report(m_TileId, KMapTileWriteFailed);
        reader->AbortTile(m_TileId, update);
        return KMapTileStoreRefused;
    }
    m_WritePos += n;
    reader->PostNotifications();
    Report(m_TileId, KMapTileOk);
    return 0;
}

bool CMapDownloader::WriteEmpty(DBReader::CDBReader& reader, zp::uint32 tileId, bool update)
{
    const zp::uint32 start = reader.NewTileStart(tileId, 0, update);
    zp::uint32 none = 0;
    if (start != kNoRecord && reader.NewTileData(tileId, start, nullptr, none, update, start))
        return true;
    // The abandonment is what ends the tile's pending mark in the cache.
    reader.AbortTile(tileId, update);
    return false;
}

void CMapDownloader::HttpRequestCompleted(zp::int32 code, const char*)
{
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (code != 0) {
        // The open record (if any) and every tile still waiting are abandoned in the store, so
        // that the cache's pending marks end.
        const bool update = m_Store == 1;
        for (zp::uint32 id : m_AllTiles) {
            if (reader)
                reader->AbortTile(id, update);
            Report(id, code);
        }
        for (zp::uint32 id : m_Level12Tiles) {
            if (reader)
                reader->AbortTile(id, update);
            Report(id, code);
        }
    } else {
        // Tiles the reply did not carry are stored empty (they hold no data). A store that
        // refuses even that gets the tile abandoned and reported as a failed write.
        for (zp::uint32 id : m_AllTiles) {
            const bool ok = reader && WriteEmpty(*reader, id, false);
            Report(id, ok ? KMapTileOk : KMapTileWriteFailed);
        }
        for (zp::uint32 id : m_Level12Tiles) {
            bool ok = true;
            if (m_AllTiles.find(id) == m_AllTiles.end())
                ok = reader && WriteEmpty(*reader, id, true);
            Report(id, ok ? KMapTileOk : KMapTileWriteFailed);
        }
    }
    if (reader)
        reader->PostNotifications();
    m_AllTiles.clear();
    m_Level12Tiles.clear();
    m_RecordOpen = false;
}

} // namespace dp::cache
