// libFuzzer target for the link draw loaders in both encodings (the header's base values and links
// decoder choose): the input's section loaded as a detailed link section (selector bit 1 clear; the
// group prefix's length is taken as the tile's record start) or an upper link section (bit 1 set)
// into a consumer that keeps every record; each record's points are read back within their counts;
// each detailed record is then read again by ReadLinkDraw from the section as the caller's records
// (the tile header handed over by a tile access). Seeds: fuzz/make_map_corpus.py (link_draw);
// replayed by LinkDrawFuzzCorpusTests.

#include "MapRecordsFuzzCommon.h"

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader_Link.h"

namespace {

volatile zp::int64 g_sink = 0;

struct Links : DBReader::ILinksProvider
{
    std::vector<std::unique_ptr<DBReader::TDrawLink>> made;
    std::vector<DBReader::TDrawLink*> done;
    bool Reserve(zp::uint32 count) override { return count <= 100000; }
    DBReader::TDrawLink* GetLink(zp::uint32) override { return nullptr; }
    DBReader::TDrawLink* GetStartLink(zp::uint32) override { return nullptr; }
    DBReader::TDrawLink* NewLink() override
    {
        made.emplace_back(new DBReader::TDrawLink);
        return made.back().get();
    }
    void AddLinkGroup(zp::uint32, zp::uint32) override {}
    void BeginTile(const DBReader::TTileHeader&, const zp::uint8*,
                   const DBReader::TReaderCustomization&) override
    {
    }
    void LinkDone(DBReader::TDrawLink* link) override { done.push_back(link); }
};

// Hands the fuzzed tile header to the per-link reads.
struct OneTile : DBReader::ITileAccess
{
    const DBReader::TTileHeader* header = nullptr;
    bool InitTileAccess(zp::uint8, zp::int32) override { return true; }
    const DBReader::TTileHeader* GetTileHeader(zp::uint32 tileId, bool* found,
                                               zp::int32) override
    {
        *found = header && header->m_uiID == tileId;
        return *found ? header : nullptr;
    }
    bool RequestTiles(const zp::vector<zp::uint32>&, zp::int32) override { return true; }
};

// Every loaded detailed link read again from the section's records through the caller-data
// form of ReadLinkDraw (the reads stay inside the section).
void ReadFromCallerRecords(DBReader::CDBReader& reader, const DBReader::TTileHeader& header,
                           const zp::uint8* bytes, const Links& links)
{
    const DBReader::CMapBaseValues* values = reader.GetBaseValues();
    const zp::uint32 n = header.m_Sizes[6];
    if (!values || !bytes || header.m_Extra >= n)
        return;
    OneTile access;
    access.header = &header;
    DBReader::TReaderCustomization c;
    c.m_pTileAccess = &access;
    std::unique_ptr<DBReader::TLinkAllData> road(new DBReader::TLinkAllData);
    std::vector<zp::WgsPoint> points(
        values->LINK_MAX_SHAPE_POINTS < 4096 ? values->LINK_MAX_SHAPE_POINTS : 4096);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<zp::uint32>(points.size());
    DBReader::TLinkRecordData data;
    data.pData = bytes + header.m_Extra;
    data.dwSize = n - header.m_Extra;
    DBReader::TAddressOutput addresses;
    zp::int64 sum = 0;
    for (const DBReader::TDrawLink* l : links.done)
        if (reader.ReadLinkDraw(header.m_uiID, l->m_uiOffset, &data, *road,
                                DBReader::kRoadRequestFlags | DBReader::kRoadRequestAddresses,
                                &addresses, c, 0) > 0)
            for (zp::int32 i = 0; i < road->nNumPoints; ++i)
                sum += road->pPoints[i].x;
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    uint32_t h = 0;
    std::memcpy(&h, data, 4);
    const bool upper = h <= size - 5 && (data[4 + h] & 2) != 0;
    const int section = upper ? 2 : 6;
    return mapfuzz::RunRecords(data, size, section,
                               [upper, section](DBReader::CDBReader& reader,
                                                const DBReader::TTileHeader& given,
                                                const uint8_t* bytes) {
                                   DBReader::TTileHeader header = given;
                                   header.m_Flags = 1u << section;
                                   const zp::uint32 n = header.m_Sizes[section];
                                   if (!upper) {
                                       // the record start: the length of the group words (bit 0:
                                       // another follows)
                                       zp::uint32 at = 0;
                                       bool more = true;
                                       while (more && at < n && at < 255) {
                                           zp::uint32 word = 0;
                                           if (!DBReader::ReadVarint(bytes, n, at, word))
                                               break;
                                           more = (word & 1) != 0;
                                       }
                                       header.m_Extra = static_cast<zp::uint8>(at);
                                   }
                                   mapfuzz::Blocks blocks;
                                   DBReader::TReaderCustomization c;
                                   c.m_pAllocator = &blocks;
                                   Links links;
                                   if (upper)
                                       reader.LoadTileUpperLinks(header, bytes, c, links);
                                   else
                                       reader.LoadTileDetailedLinks(header, bytes, c, links);
                                   zp::int64 sum = 0;
                                   for (const DBReader::TDrawLink* l : links.done)
                                       for (zp::uint32 i = 0; i < l->m_uiNumPoints; ++i)
                                           sum += l->m_pPoints[i].x + l->m_pPoints[i].y;
                                   g_sink = sum; // keeps the walk
                                   if (!upper)
                                       ReadFromCallerRecords(reader, header, bytes, links);
                               });
}
