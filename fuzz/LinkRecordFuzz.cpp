// libFuzzer target for detailed link records: the input's first byte selects the encoding (bit 0:
// bit-coded through a links decoder, with profile speeds and terrain; clear: byte-coded), the
// rest is a link section's record area. Every record is read in turn (route part with the end
// nodes, then the road part, whose slaves find their master in the same data) until one fails.
// With bit 1 of the first byte the rest is composed-link data instead: UF route records one
// after the other, and the same bytes as a composed member list.
// Replayed by LinkRecordFuzzCorpusTests.

#include "DBReader/LinkData.h"
#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Utils/Platform.h"

using namespace DBReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size < 1)
        return 0;
    const bool bit = (data[0] & 1) != 0;
    CMapBaseValues values;
    values.m_Format = bit ? 12 : 2;
    values.m_MapVersion = bit ? (409u << 16 | 7) : (271u << 16 | 7);
    values.m_SpeedSlotCount = 4;
    values.LINK_MAX_SHAPE_POINTS = 64;
    values.m_ElevationScale = 4;
    CLinksDecoder decoder;
    if (!decoder.Init(3, 16, 20, 30, 1))
        return 0;
    const CLinksDecoder* d = bit ? &decoder : nullptr;
    CLinkRouteParser parser(values, d);
    TTileHeader tile;
    tile.m_uiID = qttools::MakeTileId(300, 120, 6);
    tile.m_Rect = {1000000, 2000000, 1000000 + 3000000, 2000000 + 3000000};
    static TLinkRoutingData link;
    static TLinkAllData road;
    static zp::WgsPoint points[64];
    static float samples[64];
    link.pElevation = samples;
    link.dwElvCapacity = 64;
    road.pPoints = points;
    road.dwPointCapacity = 64;
    TBitSpan span(data + 1, size - 1);
    if (data[0] & 2) {
        TLinkCursor c(span, 0, nullptr);
        for (int n = 0; n < 64; ++n) {
            TLinkParseState st;
            st.nbTable = static_cast<uint8>(1 + (n % 3));
            st.wRequest = kLinkRequestPosition;
            if (!parser.ParseUf(c, link, st, tile.m_uiID, tile.m_Rect, 0, n & 3))
                break;
        }
        static uint64 members[256];
        uint32 consumed = 0;
        CLinkRouteParser::DecodeUFMembers(data + 1, static_cast<uint32>(size - 1), tile.m_uiID, 2,
                                          8, 256, members, consumed);
        return 0;
    }
    uint32 offset = 0;
    for (int n = 0; n < 64 && offset < size - 1; ++n) {
        const uint64 start = static_cast<uint64>(offset) * 8;
        TLinkCursor c(span, start, d);
        TLinkParseState st;
        st.dwOffset = offset;
        st.wRequest = kLinkRequestPosition | kRoadRequestFlags | kRoadRequestRelated;
        if (!parser.ParseWithEndNodes(c, link, st, tile, n & 3))
            break;
        TLinkCursor again(span, start, d);
        TLinkParseState st2;
        st2.dwOffset = offset;
        if (!parser.Parse(again, nullptr, st2, tile, 0) ||
            !parser.ParseRoad(again, road, st2, tile, 0))
            break;
        offset += again.BytesSince(start);
    }
    return 0;
}
