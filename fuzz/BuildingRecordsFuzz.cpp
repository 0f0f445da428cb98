// libFuzzer target for building records in both encodings (the header's base values choose):
// the input's building section decoded; every outline point, roof index and edge skip is read
// back within the outline. Seeds: /usr/bin/python3 fuzz/make_area_corpus.py; replayed by
// BuildingRecordsFuzzCorpusTests.

#include "MapRecordsFuzzCommon.h"

#include "DBReader/MapDBReader_Buildings.h"

namespace {

volatile zp::int64 g_sink = 0;

struct Buildings : DBReader::IBuildingsProvider
{
    std::vector<std::unique_ptr<DBReader::TOutlineDrawBuilding>> made;
    zp::uint8 encoding = 0;
    bool Reserve(zp::uint32 count) override { return count <= 100000; }
    DBReader::TOutlineDrawBuilding* NewBuilding() override
    {
        made.emplace_back(new DBReader::TOutlineDrawBuilding);
        return made.back().get();
    }
    void SetEncoding(const zp::uint8* e) override { encoding = *e; }
    zp::uint8 GetEncoding() override { return encoding; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return mapfuzz::RunRecords(data, size, 4,
                               [](DBReader::CDBReader& reader, const DBReader::TTileHeader& header,
                                  const uint8_t* section) {
                                   mapfuzz::Blocks blocks;
                                   DBReader::TReaderCustomization c;
                                   c.m_pAllocator = &blocks;
                                   Buildings out;
                                   reader.LoadTileBuildings(header, section, c, out);
                                   zp::int64 sum = 0;
                                   for (const auto& b : out.made) {
                                       if (!b->m_pPoints)
                                           continue;
                                       for (zp::uint32 i = 0; i < b->m_usPointCount; ++i)
                                           sum += b->m_pPoints[i].x;
                                       for (zp::uint32 i = 0; i < b->m_usIndexCount; ++i)
                                           sum += b->m_pPoints[(b->m_pIndices[i] - 1) / 2].y;
                                       for (zp::uint32 i = 0; i < b->m_usEdgeSkipCount; ++i)
                                           sum += b->m_pPoints[b->m_pEdgeSkips[i]].x;
                                   }
                                   g_sink = sum; // keeps the walk
                               });
}
