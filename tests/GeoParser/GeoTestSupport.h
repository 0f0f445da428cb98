#pragma once

// Shared pieces of the geographic file tests: the platform fixture, input streams over byte
// strings, a recorder of what a reader delivers, and record builders for the writers.

#include "../Platform/Utils/PlatformFixture.h"

#include "GeoParser/GeographicFileDecoder.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace geotest {

using namespace geoparser;

class GeoTest : public zptest::PlatformTest
{
};

inline std::string S(const zp::StringABase& s)
{
    return std::string(s.GetPtr());
}

inline std::string S(zp::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetData()), size_t(m.GetSize()));
}

// An owned memory stream holding a copy of text, positioned at its end (readers seek themselves).
inline void Fill(zp::BinMem& m, const std::string& text)
{
    m.SetSize(0);
    m.SeekStart();
    m.Write(text.data(), text.size());
}

// One delivery, copied out of the reader's record.
struct Event
{
    int32 kind = -1;       // callback kind
    int32 recordType = -1; // the record's own type field
    int32 origin = -1;
    int32 progress = -1;
    TTrackPoint point;               // EGTPoint / EGTRoutePoint
    std::vector<TTrackPoint> points; // EGTTrack / EGTWaypointList
    std::string name, description;   // EGTDocumentInfo (UTF-8)
};

struct Recorder
{
    std::vector<Event> events;
    int refuseAt = -1; // the index of the delivery to refuse (-1: none)
    bool refuseAll = false;

    DecodeCallback Callback()
    {
        return DecodeCallback([this](EGenericType kind, void* record, int32 progress) {
            Event e;
            e.kind = kind;
            e.recordType = *static_cast<int32*>(record);
            e.progress = progress;
            switch (kind) {
            case EGTPoint:
            case EGTRoutePoint: {
                auto* p = static_cast<TGenericPoint*>(record);
                e.origin = p->origin;
                e.point = p->point;
                break;
            }
            case EGTTrack:
                for (const auto& p : static_cast<TTrack*>(record)->points)
                    e.points.push_back(p);
                break;
            case EGTWaypointList:
                for (const auto& p : static_cast<TWaypointList*>(record)->points)
                    e.points.push_back(p);
                break;
            case EGTDocumentInfo: {
                auto* d = static_cast<TDocumentInfo*>(record);
                e.name = S(zp::StringA(d->name));
                e.description = S(zp::StringA(d->description));
                break;
            }
            default:
                break;
            }
            events.push_back(e);
            if (refuseAll)
                return false;
            return refuseAt < 0 || int(events.size()) - 1 != refuseAt;
        });
    }

    std::vector<Event> Of(int32 kind) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
};

inline TDecodeOptions Options(bool details, bool tracks, bool waypoints, bool trackPoints,
                              bool waypointList, bool routePoints)
{
    TDecodeOptions o;
    o.readDetails = details;
    o.emitTracks = tracks;
    o.emitWaypoints = waypoints;
    o.emitTrackPoints = trackPoints;
    o.emitWaypointList = waypointList;
    o.emitRoutePoints = routePoints;
    return o;
}

// Decodes text with a new reader of the type; error receives the reader's text.
inline bool DecodeText(int32 type, const std::string& text, const TDecodeOptions& options,
                       Recorder& recorder, std::string* error = nullptr)
{
    auto decoder = CreateGeographicFileDecoder(recorder.Callback(), type, options);
    EXPECT_TRUE(decoder);
    if (!decoder)
        return false;
    zp::BinMem input;
    Fill(input, text);
    zp::StringA e;
    bool ok = decoder->Decode(input, &e);
    if (error)
        *error = S(e);
    return ok;
}

// --- Records for the writers ---

inline TTrackPoint Point(double lonDeg, double latDeg)
{
    TTrackPoint p;
    p.coordinate.lon = DegreesToUnits(lonDeg);
    p.coordinate.lat = DegreesToUnits(latDeg);
    return p;
}

template <class T> zp::shared_ptr<void> Shared(const T& record)
{
    return zp::shared_ptr<void>(zp::make_shared<T>(record));
}

inline TRecordList List(std::initializer_list<zp::shared_ptr<void>> records)
{
    TRecordList list;
    for (const auto& r : records)
        list.push_back(r);
    return list;
}

inline TTrack Track(std::initializer_list<TTrackPoint> points, const char* name = "")
{
    TTrack t;
    t.name = name;
    for (const auto& p : points)
        t.points.push_back(p);
    return t;
}

inline TGenericPoint Generic(const TTrackPoint& p, int32 origin)
{
    TGenericPoint g;
    g.point = p;
    g.origin = origin;
    return g;
}

inline TCreatorInfo Creator(const char* text)
{
    TCreatorInfo c;
    c.creator = text;
    return c;
}

// Encodes with a new writer of the type into a fresh memory stream; ok receives the result.
inline std::string EncodeText(int32 type, const TRecordList& list, bool* ok = nullptr)
{
    auto encoder = CreateGeographicFileEncoder(type);
    EXPECT_TRUE(encoder);
    zp::BinMem out;
    bool r = encoder && encoder->Encode(list, out);
    if (ok)
        *ok = r;
    return S(out);
}

} // namespace geotest

namespace geotest {

// A zip archive of stored (uncompressed) entries, built byte by byte: local headers, data, the
// central directory and its end record.
inline std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto crc32 = [](const std::string& data) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto u16 = [](std::string& s, unsigned v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out;
    std::string central;
    for (const auto& entry : entries) {
        const uint32_t offset = uint32_t(out.size());
        const uint32_t crc = crc32(entry.second);
        const uint32_t size = uint32_t(entry.second.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, size), u32(out, size);
        u16(out, unsigned(entry.first.size())), u16(out, 0);
        out += entry.first + entry.second;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0);
        u16(central, 0x21);
        u32(central, crc), u32(central, size), u32(central, size);
        u16(central, unsigned(entry.first.size())), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset);
        central += entry.first;
    }
    const uint32_t centralAt = uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, unsigned(entries.size())),
        u16(out, unsigned(entries.size()));
    u32(out, uint32_t(central.size())), u32(out, centralAt), u16(out, 0);
    return out;
}

} // namespace geotest
