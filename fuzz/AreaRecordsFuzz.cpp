// libFuzzer target for area records in both encodings (the header's base values choose): the
// input's area section decoded into a consumer that keeps every record; each record's points and
// triangles are read back within their counts. Seeds: /usr/bin/python3 fuzz/make_area_corpus.py;
// replayed by AreaRecordsFuzzCorpusTests.

#include "MapRecordsFuzzCommon.h"

#include "DBReader/MapDBReader_Area.h"

namespace {

volatile zp::int64 g_sink = 0;

struct Areas : DBReader::IAreasProvider
{
    std::vector<std::unique_ptr<DBReader::TDrawArea>> made;
    std::vector<DBReader::TDrawArea*> added;
    bool Reserve(zp::uint32 count) override { return count <= 100000; }
    DBReader::TDrawArea* GetArea(zp::uint32) override { return nullptr; }
    DBReader::TDrawArea* GetStartArea(zp::uint8) override { return nullptr; }
    DBReader::TDrawArea* NewArea(zp::uint8) override
    {
        made.emplace_back(new DBReader::TDrawArea);
        return made.back().get();
    }
    void AddArea(DBReader::TDrawArea* a) override { added.push_back(a); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return mapfuzz::RunRecords(data, size, 1,
                               [](DBReader::CDBReader& reader, const DBReader::TTileHeader& header,
                                  const uint8_t* section) {
                                   mapfuzz::Blocks blocks;
                                   DBReader::TReaderCustomization c;
                                   c.m_pAllocator = &blocks;
                                   Areas areas;
                                   reader.LoadTileAreas(header, section, c, areas);
                                   zp::int64 sum = 0;
                                   for (const DBReader::TDrawArea* a : areas.added) {
                                       for (zp::uint32 i = 0; i < a->m_usPointCount; ++i)
                                           sum += a->m_pPoints[i].x;
                                       for (zp::uint32 i = 0; i < a->m_uiTriangleIndexCount; ++i)
                                           sum += a->m_pPoints[a->m_pTriangles[i]].y;
                                   }
                                   g_sink = sum; // keeps the walk
                               });
}
