#pragma once

// Shared by the geographic file fuzz targets: starting the platform once, and one read of an
// input by a reader of a given type under an option set and a refusal pattern taken from the
// input's own bytes, so that every path (details, passes, refusals) is reached.

#include "GeoParser/GeographicFileDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace geofuzz {

inline bool Started()
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "geo fuzz: %s\n", what);
        std::abort();
    }
}

// Reads data with the reader of type: once with every option and details, once with the options
// picked by the first byte and a refusal at the record picked by the second.
inline void ReadAll(int32_t type, const uint8_t* data, size_t size)
{
    using namespace geoparser;
    const uint8_t pick = size > 0 ? data[0] : 0;
    const int refuseAt = size > 1 ? data[1] % 8 : -1;
    for (int round = 0; round < 2; ++round) {
        TDecodeOptions o;
        if (round == 0) {
            o = {true, true, true, true, true, true};
        } else {
            o.readDetails = pick & 1;
            o.emitTracks = pick & 2;
            o.emitWaypoints = pick & 4;
            o.emitTrackPoints = pick & 8;
            o.emitWaypointList = pick & 16;
            o.emitRoutePoints = pick & 32;
        }
        int count = 0;
        DecodeCallback callback([&](EGenericType kind, void* record, int32_t progress) {
            Check(record != nullptr, "null record");
            Check(*static_cast<int32_t*>(record) == (kind == EGTRoutePoint ? 2 : int32_t(kind)),
                  "record type differs from its kind");
            if (kind == EGTPoint || kind == EGTRoutePoint) {
                const TTrackPoint& p = static_cast<TGenericPoint*>(record)->point;
                Check(!p.HasPosition() ||
                          (p.coordinate.lon >= -576000000 && p.coordinate.lon <= 576000000 &&
                           p.coordinate.lat >= -288000000 && p.coordinate.lat <= 288000000),
                      "position outside ±180/±90");
            }
            (void)progress;
            return round == 0 || count++ != refuseAt;
        });
        auto decoder = CreateGeographicFileDecoder(callback, type, o);
        Check(bool(decoder), "no reader");
        zp::BinMem input(data, size, false);
        zp::StringA error;
        decoder->Decode(input, &error);
    }
}

} // namespace geofuzz
