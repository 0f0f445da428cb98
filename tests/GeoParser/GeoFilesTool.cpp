// geofiles: our readers and writers on the command line, for the interoperation tests with
// independent tools (tests/GeoParser/interop_test.py).
//
//   geofiles write <gpx|nmea|kml|geojson> <spec> <out>
//     spec: tab-separated lines "T<TAB>name" (a new track), "P<TAB>lon<TAB>lat" (a point of the
//     current track), "W<TAB>lon<TAB>lat<TAB>desc" (a waypoint; NMEA waypoints get fix details),
//     "S<TAB>sentence" (NMEA: the sentence recorded for the following waypoints, "$GPGGA" or
//     "$GPRMC"; without one the writer alternates).
//   geofiles read <gpx|nmea|kml|geojson> <file>
//     prints one line per record: "TRK<TAB>n" then n "P<TAB>lon<TAB>lat" lines (units),
//     "WPT|RTE|PT<TAB>lon<TAB>lat<TAB>name", "DOC<TAB>name", "LIST<TAB>n" then n "P" lines.

#include "GeoParser/GeographicFileDecoder.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace geoparser;

namespace {

int32 TypeOf(const char* name)
{
    const char* names[] = {"gpx", "nmea", "kml", "geojson"};
    for (int32 i = 0; i < 4; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return i;
    return -1;
}

bool ReadFile(const char* path, std::string& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return true;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

TTrackPoint MakePoint(const std::string& lon, const std::string& lat)
{
    TTrackPoint p;
    p.coordinate.lon = DegreesToUnits(std::strtod(lon.c_str(), nullptr));
    p.coordinate.lat = DegreesToUnits(std::strtod(lat.c_str(), nullptr));
    return p;
}

int Write(int32 type, const char* specPath, const char* outPath)
{
    std::string spec;
    if (!ReadFile(specPath, spec))
        return 2;
    TRecordList records;
    zp::shared_ptr<TTrack> track;
    auto waypoints = zp::make_shared<TWaypointList>();
    int seconds = 0;
    std::string sentence;
    size_t start = 0;
    while (start < spec.size()) {
        size_t end = spec.find('\n', start);
        if (end == std::string::npos)
            end = spec.size();
        const auto f = Fields(spec.substr(start, end - start));
        start = end + 1;
        if (f[0] == "T" && f.size() >= 2) {
            track = zp::make_shared<TTrack>();
            track->name = f[1].c_str();
            records.push_back(zp::shared_ptr<void>(track));
        } else if (f[0] == "P" && f.size() >= 3 && track) {
            track->points.push_back(MakePoint(f[1], f[2]));
        } else if (f[0] == "S" && f.size() >= 2) {
            sentence = f[1];
        } else if (f[0] == "W" && f.size() >= 4) {
            TTrackPoint p = MakePoint(f[1], f[2]);
            p.description = zp::make_shared<PointDescription>();
            p.description->desc = f[3].c_str();
            if (type == GFT_NMEA) {
                // A fix for every waypoint, one second apart, so that readers keep them apart.
                p.extra = zp::make_shared<ExtraData>();
                p.description = zp::shared_ptr<PointDescription>();
                if (!sentence.empty()) {
                    p.description = zp::make_shared<PointDescription>();
                    p.description->sentence = sentence.c_str();
                }
                char time[16];
                std::snprintf(time, sizeof(time), "%02d%02d%02d", 10 + seconds / 3600,
                              seconds / 60 % 60, seconds % 60);
                ++seconds;
                p.extra->utcTime = time;
                p.extra->date = "150323";
                p.extra->fixQuality = 1;
                p.extra->satelliteCount = 8;
                p.extra->status = 'A';
                p.extra->eleUnit = "M";
                p.extra->speed = 0;
                p.extra->course = 0;
            }
            waypoints->points.push_back(p);
        }
    }
    if (!waypoints->points.empty())
        records.push_back(zp::shared_ptr<void>(waypoints));
    auto encoder = CreateGeographicFileEncoder(type);
    zp::BinMem out;
    if (!encoder || !encoder->Encode(records, out))
        return 3;
    FILE* f = std::fopen(outPath, "wb");
    if (!f)
        return 2;
    const bool ok =
        std::fwrite(out.GetData(), 1, size_t(out.GetSize()), f) == size_t(out.GetSize());
    return std::fclose(f) == 0 && ok ? 0 : 2;
}

void PrintPoint(const char* tag, const TTrackPoint& p, const zp::StringA& name)
{
    std::printf("%s\t%d\t%d\t%s\n", tag, p.coordinate.lon, p.coordinate.lat, name.GetPtr());
}

int Read(int32 type, const char* path)
{
    std::string text;
    if (!ReadFile(path, text))
        return 2;
    TDecodeOptions options;
    options.readDetails = true;
    options.emitTracks = type != GFT_GeoJSON;
    options.emitWaypoints = true;
    options.emitTrackPoints = type == GFT_GeoJSON;
    options.emitRoutePoints = true;
    DecodeCallback callback([](EGenericType kind, void* record, int32) {
        static const zp::StringA none;
        switch (kind) {
        case EGTTrack: {
            const TTrack& t = *static_cast<TTrack*>(record);
            std::printf("TRK\t%u\n", unsigned(t.points.size()));
            for (const auto& p : t.points)
                PrintPoint("P", p, none);
            break;
        }
        case EGTWaypointList: {
            const TWaypointList& l = *static_cast<TWaypointList*>(record);
            std::printf("LIST\t%u\n", unsigned(l.points.size()));
            for (const auto& p : l.points)
                PrintPoint("P", p, none);
            break;
        }
        case EGTPoint:
        case EGTRoutePoint: {
            const TGenericPoint& g = *static_cast<TGenericPoint*>(record);
            const char* tag = kind == EGTRoutePoint ? "RTE" : g.origin == 1 ? "WPT" : "PT";
            PrintPoint(tag, g.point, g.point.description ? g.point.description->name : none);
            break;
        }
        case EGTDocumentInfo:
            std::printf("DOC\t%s\n",
                        zp::StringA(static_cast<TDocumentInfo*>(record)->name).GetPtr());
            break;
        default:
            break;
        }
        return true;
    });
    auto decoder = CreateGeographicFileDecoder(callback, type, options);
    zp::BinMem input;
    input.Write(text.data(), text.size());
    zp::StringA error;
    if (!decoder || !decoder->Decode(input, &error)) {
        std::fprintf(stderr, "decode failed: %s\n", error.GetPtr());
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || TypeOf(argv[2]) < 0) {
        std::fprintf(stderr, "usage: geofiles write|read <gpx|nmea|kml|geojson> ...\n");
        return 1;
    }
    if (!zp::Platform::Init(false))
        return 4;
    int rc = 1;
    if (std::strcmp(argv[1], "write") == 0 && argc == 5)
        rc = Write(TypeOf(argv[2]), argv[3], argv[4]);
    else if (std::strcmp(argv[1], "read") == 0)
        rc = Read(TypeOf(argv[2]), argv[3]);
    zp::Platform::Shutdown(false);
    return rc;
}
