// GPX reader: up to three passes over the repaired input (tracks, waypoints, routes), each with a
// small tree of named nodes on the tree-less XML reader.

#include "DecoderCommon.h"
#include "GeoParser/GeographicFileDecoder.h"

namespace geoparser {

namespace {

using zp::ExpatParser;
using zp::StringA;
using zp::XMLParser;

enum EPass : int32 { KTrackPass, KWaypointPass, KRoutePass };

class InternalGpxDecoder : public XMLParser
{
public:
    InternalGpxDecoder(const DecodeCallback& cb, const TDecodeOptions& opts)
        : m_callback(cb), m_options(opts)
    {
    }

    // One pass; false with the error text in GetMessage() (empty when the parser or the filter
    // stream could not be set up).
    bool RunPass(zp::Stream& input, EPass pass);

private:
    void Register(EPass pass);
    void RegisterDetails(TNodeBase* point);
    bool ReadCoordinate(const ExpatParser::TAttrsList& attributes);
    // The point just closed, with its details when asked for.
    bool MakePoint(TTrackPoint& point);
    void Refuse() { Abort(true, nullptr); }
    bool Deliver(EGenericType kind, void* record) { return m_callback(kind, record, m_progress); }

    void EndTrackPoint();
    void EndWaypoint();
    void EndRoutePoint();
    void EndTrack();
    void ClearTrack()
    {
        m_track.name.Truncate(0);
        m_track.points.clear();
        m_track.travelTimeSec = KUnsetUInt;
        m_track.travelDistanceM = KUnsetUInt;
    }

    // Detail values of the last element of each name seen inside a point in this Decode call
    // (nothing resets them: a point without an element inherits the previous point's value).
    double m_ele = 0;
    double m_speed = -1.0;
    double m_hdop = -1.0;
    double m_vdop = -1.0;
    double m_pdop = -1.0;
    double m_magvar = -1.0;
    double m_geoidHeight = -1.0;
    StringA m_time;
    StringA m_name;
    StringA m_desc;
    StringA m_src;
    StringA m_link;
    StringA m_sym;

    int32 m_progress = 0;
    int64 m_size = 0;
    TCoordinate m_coordinate;
    bool m_validPosition = false; // the coordinate read is within ±180/±90
    TTrack m_track;
    TWaypointList m_waypoints;
    DecodeCallback m_callback;
    TDecodeOptions m_options;
};

void InternalGpxDecoder::RegisterDetails(TNodeBase* point)
{
    AddNode(point, "ele", &m_ele);
    AddNode(point, "speed", &m_speed);
    AddNode(point, "hdop", &m_hdop);
    AddNode(point, "vdop", &m_vdop);
    AddNode(point, "pdop", &m_pdop);
    AddNode(point, "magvar", &m_magvar);
    AddNode(point, "geoidheight", &m_geoidHeight);
    AddNode(point, "time", &m_time);
    AddNode(point, "name", &m_name);
    AddNode(point, "desc", &m_desc);
    AddNode(point, "src", &m_src);
    AddNode(point, "link", &m_link);
    AddNode(point, "sym", &m_sym);
}

void InternalGpxDecoder::Register(EPass pass)
{
    StartCallback readCoordinate = [this](void*, const ExpatParser::TAttrsList& attributes) {
        return ReadCoordinate(attributes);
    };
    TNodeBase* point = nullptr;
    switch (pass) {
    case KTrackPass: {
        TNodeBase* trk =
            AddNode(nullptr, "trk", StartCallback(), EndCallback([this] { EndTrack(); }));
        TNodeBase* seg = trk ? AddNode(trk, "trkseg") : nullptr;
        point =
            seg ? AddNode(seg, "trkpt", readCoordinate, EndCallback([this] { EndTrackPoint(); }))
                : nullptr;
        break;
    }
    case KWaypointPass: {
        TNodeBase* gpx = AddNode(nullptr, "gpx");
        point = gpx ? AddNode(gpx, "wpt", readCoordinate, EndCallback([this] { EndWaypoint(); }))
                    : nullptr;
        break;
    }
    case KRoutePass: {
        TNodeBase* rte = AddNode(nullptr, "rte");
        point =
            rte ? AddNode(rte, "rtept", readCoordinate, EndCallback([this] { EndRoutePoint(); }))
                : nullptr;
        break;
    }
    }
    if (point && m_options.readDetails)
        RegisterDetails(point);
}

bool InternalGpxDecoder::ReadCoordinate(const ExpatParser::TAttrsList& attributes)
{
    double lat = 0;
    double lon = 0;
    bool haveLat = false;
    bool haveLon = false;
    m_validPosition = false;
    attributes.Reset();
    for (const char* name = attributes.GetName(); name; name = attributes.GetName()) {
        if (name[0] == 'l' && name[1] == 'a' && name[2] == 't' && name[3] == 0) {
            lat = StringA(attributes.GetValue()).ToDouble();
            haveLat = true;
        } else if (name[0] == 'l' && name[1] == 'o' && name[2] == 'n' && name[3] == 0) {
            lon = StringA(attributes.GetValue()).ToDouble();
            haveLon = true;
        }
        if (!attributes.Next())
            break;
    }
    if (!haveLat || !haveLon) {
        m_coordinate = {KUnsetInt, KUnsetInt};
        Refuse();
        return true;
    }
    m_validPosition = IsValidPosition(lon, lat);
    m_coordinate.lon = m_validPosition ? DegreesToUnits(lon) : KUnsetInt;
    m_coordinate.lat = m_validPosition ? DegreesToUnits(lat) : KUnsetInt;
    return true;
}

bool InternalGpxDecoder::MakePoint(TTrackPoint& point)
{
    m_progress = ProgressPercent(GetCurrentByteIndex(), m_size);
    if (!m_validPosition)
        return false;
    point.coordinate = m_coordinate;
    if (!m_options.readDetails)
        return true;
    point.extra = zp::make_shared<ExtraData>();
    point.dilution = zp::make_shared<PointOfDillution>();
    point.description = zp::make_shared<PointDescription>();
    if (!point.extra || !point.dilution || !point.description)
        return false;
    ExtraData& extra = *point.extra;
    PointOfDillution& dop = *point.dilution;
    PointDescription& desc = *point.description;
    if (m_ele != 0)
        extra.ele = m_ele;
    if (m_speed != -1.0)
        extra.speed = m_speed;
    if (m_magvar != -1.0)
        extra.magvar = m_magvar;
    if (m_geoidHeight != -1.0)
        extra.geoidHeight = m_geoidHeight;
    if (m_hdop != -1.0)
        dop.hdop = m_hdop;
    if (m_vdop != -1.0)
        dop.vdop = m_vdop;
    if (m_pdop != -1.0)
        dop.pdop = m_pdop;
    if (m_time.GetLength())
        extra.time = m_time;
    if (m_name.GetLength())
        desc.name = m_name;
    if (m_desc.GetLength())
        desc.desc = m_desc;
    if (m_src.GetLength())
        desc.src = m_src;
    if (m_link.GetLength())
        desc.link = m_link;
    if (m_sym.GetLength())
        desc.sym = m_sym;
    return true;
}

void InternalGpxDecoder::EndTrackPoint()
{
    TGenericPoint record;
    if (!MakePoint(record.point))
        return;
    record.origin = 0;
    if (m_options.emitTrackPoints && !Deliver(EGTPoint, &record)) {
        Refuse();
        return;
    }
    if (m_options.emitTracks && !AppendPoint(m_track.points, record.point))
        Abort(true, "Out of memory");
}

void InternalGpxDecoder::EndWaypoint()
{
    TGenericPoint record;
    if (!MakePoint(record.point))
        return;
    record.origin = 1;
    if (m_options.emitWaypointList && !AppendPoint(m_waypoints.points, record.point)) {
        Abort(true, "Out of memory");
        return;
    }
    if (m_options.emitWaypoints && !Deliver(EGTPoint, &record))
        Refuse();
}

void InternalGpxDecoder::EndRoutePoint()
{
    TGenericPoint record;
    if (!MakePoint(record.point))
        return;
    record.origin = 0;
    if (!Deliver(EGTRoutePoint, &record))
        Refuse();
}

void InternalGpxDecoder::EndTrack()
{
    if (!m_options.emitTracks || m_track.points.empty())
        return;
    if (!Deliver(EGTTrack, &m_track)) {
        Refuse(); // the track stays as it is
        return;
    }
    ClearTrack();
}

bool InternalGpxDecoder::RunPass(zp::Stream& input, EPass pass)
{
    GetMessage().Truncate(0);
    if (!input.SeekStart())
        return false;
    m_size = input.GetSize();
    if (!Create(DoneCallback(), nullptr, nullptr))
        return false;
    Register(pass);
    const bool parsed = ParseRepaired(*this, input);
    Destroy();
    if (!parsed)
        return false;
    if (pass == KTrackPass && m_options.emitTracks && !m_track.points.empty()) {
        if (!Deliver(EGTTrack, &m_track)) {
            GetMessage().Set("Callback abort");
            return false;
        }
        ClearTrack();
    }
    if (pass == KWaypointPass && m_options.emitWaypointList && !m_waypoints.points.empty() &&
        !Deliver(EGTWaypointList, &m_waypoints)) {
        GetMessage().Set("Callback abort");
        return false;
    }
    return true;
}

} // namespace

bool GpxDecoder::Decode(zp::Stream& input, zp::StringA* error)
{
    if (!input.IsOpen() || input.GetSize() == 0)
        return false;
    InternalGpxDecoder decoder(callback, options);
    bool ok = true;
    if (ok && (options.emitTracks || options.emitTrackPoints))
        ok = decoder.RunPass(input, KTrackPass);
    if (ok && (options.emitWaypointList || options.emitWaypoints))
        ok = decoder.RunPass(input, KWaypointPass);
    if (ok && options.emitRoutePoints)
        ok = decoder.RunPass(input, KRoutePass);
    if (!ok && error)
        *error = decoder.GetMessage();
    return ok;
}

} // namespace geoparser
