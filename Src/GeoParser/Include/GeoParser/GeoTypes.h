#pragma once

// The record model shared by the geographic file readers and writers (GPX, NMEA, KML/KMZ,
// GeoJSON). Readers stream records to a DecodeCallback; writers take a list of shared records.
//
// Units: TCoordinate holds longitude then latitude in 1/3,200,000 degree (DegreesToUnits rounds
// half away from zero). "Not given" markers: doubles hold KUnsetDouble (the single-precision 1e-5
// widened to double), 32-bit integers hold KUnsetInt (INT_MAX), texts are empty; a point whose
// lon and lat are both KUnsetInt has no position.
//
// Copying a TTrackPoint copies the coordinate and the satellite vectors and shares the three
// detail records (atomic reference counts), so a callback may hand copies to other threads.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace geoparser {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint8;

// Numbering shared by readers and writers.
enum EGeographicFileType : int32 {
    GFT_GPX = 0,
    GFT_NMEA = 1,
    GFT_KML = 2,
    GFT_GeoJSON = 3,
};

// The kind of record handed to a DecodeCallback (and the `type` of the records, 0 to 5).
enum EGenericType : int32 {
    EGTCreator = 0,
    EGTWaypointList = 1,
    EGTPoint = 2,
    EGTTrack = 3,
    EGTRoute = 4,
    EGTDocumentInfo = 5,
    EGTRoutePoint = 6, // callback kind only: the record is a TGenericPoint of type 2
};

constexpr double KUnsetDouble = static_cast<double>(1e-5f);
constexpr int32 KUnsetInt = 2147483647;
constexpr uint32 KUnsetUInt = 0xFFFFFFFFu;
constexpr double KUnitsPerDegree = 3200000.0;

inline bool IsGiven(double v)
{
    return v != KUnsetDouble;
}
inline bool IsGiven(int32 v)
{
    return v != KUnsetInt;
}

// Degrees to 1/3,200,000 units, halves away from zero (saturating, never undefined).
int32 DegreesToUnits(double degrees);
// The readers' range check: longitude within ±180, latitude within ±90 (NaN fails).
bool IsValidPosition(double lonDegrees, double latDegrees);

struct TCoordinate
{
    int32 lon = 0;
    int32 lat = 0;
};

struct PointOfDillution
{
    double hdop = KUnsetDouble;
    double vdop = KUnsetDouble;
    double pdop = KUnsetDouble;
};

struct ExtraData
{
    double magvar = KUnsetDouble; // degrees
    double ele = 0;               // metres
    double speed = KUnsetDouble;  // metres per second
    zp::StringA speedUnit{"m/s"};
    double course = KUnsetDouble; // degrees
    zp::StringA utcTime;          // NMEA time of day text
    zp::StringA date;             // NMEA date text (ddmmyy)
    zp::StringA time;             // timestamp text as the file gives it
    zp::StringA eleUnit;
    zp::StringA geoidHeightUnit{"M"};
    int32 fixQuality = KUnsetInt;
    int32 status = 0;
    double geoidHeight = KUnsetDouble; // metres
    int32 magvarDirection = 0;
    int32 satelliteCount = KUnsetInt;
};

struct PointDescription
{
    zp::StringA name;
    zp::StringA src;
    zp::StringA link;
    zp::StringA sym;
    zp::StringA desc;
    zp::StringA sentence; // NMEA identifier that filled the point ("$GPGGA", ...)
    int32 gsvMessageCount = KUnsetInt;
    int32 gsvMessageNumber = KUnsetInt;
    int32 gsaMode = 0;
    int32 gsaFixType = KUnsetInt;
};

struct GPGSVFields
{
    int32 prn = KUnsetInt;
    int32 elevation = KUnsetInt;
    int32 azimuth = KUnsetInt;
    int32 snr = KUnsetInt;
};

struct TTrackPoint
{
    TCoordinate coordinate;
    zp::vector<int32> satellitesUsed;
    zp::vector<zp::shared_ptr<GPGSVFields>> satellitesInView;
    zp::shared_ptr<PointOfDillution> dilution;
    zp::shared_ptr<ExtraData> extra;
    zp::shared_ptr<PointDescription> description;

    bool HasPosition() const
    {
        return !(coordinate.lon == KUnsetInt && coordinate.lat == KUnsetInt);
    }
};

using TPoints = zp::vector<TTrackPoint>;

// Every record begins with its 32-bit type.
struct TCreatorInfo
{
    int32 type = EGTCreator;
    zp::StringA creator;
};

struct TWaypointList
{
    int32 type = EGTWaypointList;
    TPoints points;
};

struct TGenericPoint
{
    int32 type = EGTPoint;
    TTrackPoint point;
    int32 origin = 0; // 0 track or route point, 1 waypoint
};

struct TTrack
{
    int32 type = EGTTrack;
    zp::StringA name;
    TPoints points;
    uint32 travelTimeSec = KUnsetUInt;
    uint32 travelDistanceM = KUnsetUInt;
};

struct TRoute
{
    int32 type = EGTRoute;
    TPoints points;
};

struct TDocumentInfo
{
    int32 type = EGTDocumentInfo;
    zp::StringW name;
    zp::StringW description;
};

// Six one-byte flags, in this order (the factory copies them into the reader).
struct TDecodeOptions
{
    bool readDetails = false;
    bool emitTracks = false;
    bool emitWaypoints = false;
    bool emitTrackPoints = false;
    bool emitWaypointList = false;
    bool emitRoutePoints = false;
};
static_assert(sizeof(TDecodeOptions) == 6, "six one-byte flags");

// (record kind, record owned by the reader and valid during the call, progress in percent);
// false asks the reader to stop (what that does is each reader's).
using DecodeCallback = zp::function<bool, EGenericType, void*, int32>;

// A writer's input: records told apart by their leading `type`. The shared pointer's payload is
// read through that field first, so any of the records above may be stored (as void).
using TRecordList = zp::vector<zp::shared_ptr<void>>;

// Reads the leading type of a record held in a TRecordList entry (-1 for an empty entry).
inline int32 RecordType(const zp::shared_ptr<void>& record)
{
    return record ? *static_cast<const int32*>(record.get()) : -1;
}

} // namespace geoparser
