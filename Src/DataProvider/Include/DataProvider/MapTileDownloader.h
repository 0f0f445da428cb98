#pragma once

// CMapDownloader: one HTTP request of the map tile service for one set of tiles, written part
// by part into the map database reader's online tile store (namespace dp::cache).
//
// Request body (protobuf wire, framed as a group): 0x03 | 0x08 world-map version | 0x12 packed
// tile ids, ascending (left out when none) | 0x1A packed level-12 ids (left out when none) |
// 0x04. A level-12 tile (top bit set) is asked twice: its whole record and its section-4 record.
//
// Reply: the chunk container, one part per record. A part starts with the tile's header in the
// online form. A part whose header has section 4 with a non-zero size is a section-4 record:
// only the size-4 bytes after the header go to store 1 (the header is skipped). Any other part
// is the whole tile, offset 6 + size 6 bytes (header included), for store 0.
// Parts are checked before they reach the store: a tile not waiting in the request's set for
// that store is consumed and dropped; a record larger than the store allows is refused (-6);
// bytes beyond the record are refused (-6); a part that ends short is abandoned (-1).
//
// Each entry of both sets is settled exactly once, reported to the listener with OnTileDone:
// 0 stored (an empty record when the reply had no part for it), else the failure's code.
//
// Threads: made and started on the main thread (CMapCache::StartRequest); every observer call
// runs on the HTTP engine's worker thread that carries the request, one at a time; listener
// calls come from there. The pool destroys the downloader after its completion.

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace DBReader {
class CDBReader;
}

namespace dp::cache {

class CMapDownloader : public zp::HttpEngineObserver
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // Once per entry of each set (a level-12 tile twice). Worker thread.
        virtual void OnTileDone(zp::uint32 tileId, zp::int32 result) = 0;
    };

    // The largest record a part may ask the store for, in bytes.
    static constexpr zp::uint32 KMaxRecordSize = 64u << 20;

    CMapDownloader(const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer,
                   const zp::shared_ptr<IListener>& listener);
    ~CMapDownloader() override;

    static bool IsLevel12(zp::uint32 tileId) { return (tileId & 0x80000000u) != 0; }

    // The body of a request for ids (ascending) with the world-map version.
    static bool EncodeBody(zp::BinMem& out, zp::uint32 version, const zp::set<zp::uint32>& ids,
                           const zp::set<zp::uint32>& level12);

    // Replaces the sets (CMapCache::StartRequest).
    void SetTiles(zp::set<zp::uint32>&& all, zp::set<zp::uint32>&& level12);
    const zp::set<zp::uint32>& GetAllTiles() const { return m_AllTiles; }
    const zp::set<zp::uint32>& GetLevel12Tiles() const { return m_Level12Tiles; }
    zp::HTTPConnectionPool::ITransfer* GetTransfer() const { return m_Transfer.get(); }

    // --- HttpEngineObserver ---
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override;
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    void HttpChunkBegin(zp::uint32 length) override;
    zp::int32 HttpChunkData(const zp::uint8* data, zp::uint32* length) override;
    zp::int32 HttpChunkEnd(const zp::uint8* data, zp::uint32 length) override;
    zp::int32 MapHttpStatus(zp::int32 status) override;

private:
    // The current part's set.
    zp::set<zp::uint32>& StoreSet() { return m_Store == 1 ? m_Level12Tiles : m_AllTiles; }
    zp::int32 ParseHeader(const zp::uint8* data, zp::uint32& length);
    void Report(zp::uint32 tileId, zp::int32 result);
    // Writes an empty record; false (the tile abandoned) when the store refused it.
    static bool WriteEmpty(DBReader::CDBReader& reader, zp::uint32 tileId, bool update);

    zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> m_Transfer;
    bool m_ExpectHeader = false;
    bool m_Dropping = false;   // the current part is consumed without being stored
    bool m_RecordOpen = false; // the store holds an unfinished record of the current part
    zp::uint8 m_Store = 0;
    zp::uint32 m_TileId = 0;
    zp::uint32 m_WritePos = 0;
    zp::uint32 m_RecordStart = 0;
    zp::uint32 m_RecordSize = 0;
    zp::set<zp::uint32> m_AllTiles;
    zp::set<zp::uint32> m_Level12Tiles;
    zp::shared_ptr<IListener> m_Listener;
};

} // namespace dp::cache
