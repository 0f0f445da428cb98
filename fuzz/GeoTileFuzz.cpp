// libFuzzer target for overlay tiles: the first byte picks the format version (bit 0 clear: 1.9,
// the whole buffer is the message; set: 2.0, length-prefixed extra and message parts), the rest is
// the tile buffer. Its parts are located and the message decoded into a geo tile list, whose
// features are then walked as the overlay provider does (points summed as deltas). Seeds:
// /usr/bin/python3 fuzz/make_geo_tile_corpus.py; replayed by GeoTileFuzzCorpusTests.

#include "DBReader/GeoTileDec.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

using namespace zp;

namespace {
volatile double g_sink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size == 0)
        return 0;
    const float version = (data[0] & 1) ? 2.0f : 1.9f;
    BinMem tile(data + 1, size - 1, false);
    int64 extraPos, messagePos;
    uint64 extraLen, messageLen;
    if (!tb::LocateTileParts(tile, version, extraPos, extraLen, messagePos, messageLen))
        return 0;
    tb::TGeoTileDec list;
    {
        tb::GeoTileDecoder decoder(list);
        StructDecoder::DecodeSize(decoder, tile, messageLen);
    }
    double sum = 0;
    for (const tb::TGeoTileFeature& f : list) {
        double x = 0, y = 0;
        for (const tb::TSerialPoint& p : f.points) {
            x += p.x;
            y += p.y;
        }
        sum += x + y + f.position.x + static_cast<double>(f.box.m_left);
        if (f.keys.size() == f.values.size())
            for (uint64 i = 0; i < f.keys.size(); ++i)
                sum += f.keys[i] + f.values[i];
        for (uint16 v : f.shortValues)
            sum += v;
    }
    list.Release();
    g_sink = sum; // keeps the walk
    return 0;
}
