// GPX 1.1 writer: tracks as trk, routes as rte, waypoints as wpt; single track points gather into
// a track segment of their own that the next waypoint, list, track or route (or the end) closes.

#include "EncoderCommon.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/DateTime/Time.h"

namespace geoparser {

namespace {

// Two characters from pos read as a decimal integer from their leading digits (0 when none or
// beyond the end of the text).
zp::uint16 Piece(const zp::StringA& text, zp::uint32 pos)
{
    const char* p = text.GetPtr();
    const zp::uint32 n = text.GetLength();
    zp::uint16 value = 0;
    for (zp::uint32 i = pos; i < pos + 2 && i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        value = zp::uint16(value * 10 + (p[i] - '0'));
    return value;
}

// hhmmss[.ss] and ddmmyy (20yy) as ISO 8601 UTC text; the platform clamps the fields.
zp::StringA NmeaTime(const zp::StringA& utcTime, const zp::StringA& date)
{
    zp::Time time;
    time.Set(zp::uint16(2000 + Piece(date, 4)), Piece(date, 2), Piece(date, 0), Piece(utcTime, 0),
             Piece(utcTime, 2), Piece(utcTime, 4), 0);
    zp::Time::TSystemTime st;
    if (!time.ToSystemTime(st) || st.m_year == 0)
        st = {1601, 1, 1, 1, 0, 0, 0, 0};
    zp::StringA text;
    text.Format("%04d-%02d-%02dT%02d:%02d:%02dZ", st.m_year, st.m_month, st.m_day, st.m_hour,
                st.m_minute, st.m_second);
    return text;
}

class GpxWriter
{
public:
    explicit GpxWriter(zp::Stream& output) : m_out(output) {}

    bool Write(const TRecordList& records);

private:
    void CloseSegment()
    {
        if (!m_segmentOpen)
            return;
        m_out.Put("      </trkseg>\n   </trk>\n");
        m_segmentOpen = false;
    }
    void Start(const char* format, const TTrackPoint& point)
    {
        m_out.Format(format, Degrees(point.coordinate.lat), Degrees(point.coordinate.lon));
    }
    void Extra(const TTrackPoint& point);
    void Dilution(const TTrackPoint& point);
    void Description(const TTrackPoint& point);
    void Text(const char* tag, const zp::StringA& text)
    {
        if (!text.GetLength())
            return;
        m_out.Format("            <%s>", tag);
        m_out.PutXml(text);
        m_out.Format("</%s>\n", tag);
    }
    void Generic(const TGenericPoint& record);
    void Track(const TTrack& track);

    TextWriter m_out;
    bool m_segmentOpen = false;
};

void GpxWriter::Extra(const TTrackPoint& point)
{
    if (!point.extra)
        return;
    const ExtraData& e = *point.extra;
    if (IsGiven(e.ele))
        m_out.Format("            <ele>%.3f</ele>\n", e.ele);
    if (IsGiven(e.magvar))
        m_out.Format("            <magvar>%.3f</magvar>\n", e.magvar);
    if (IsGiven(e.satelliteCount))
        m_out.Format("            <sat>%d</sat>\n", e.satelliteCount);
    if (e.time.GetLength())
        Text("time", e.time);
    else if (e.utcTime.GetLength() && e.date.GetLength())
        Text("time", NmeaTime(e.utcTime, e.date));
}

void GpxWriter::Dilution(const TTrackPoint& point)
{
    if (!point.dilution)
        return;
    const PointOfDillution& d = *point.dilution;
    if (IsGiven(d.hdop))
        m_out.Format("            <hdop>%.3f</hdop>\n", d.hdop);
    if (IsGiven(d.vdop))
        m_out.Format("            <vdop>%.3f</vdop>\n", d.vdop);
    if (IsGiven(d.pdop))
        m_out.Format("            <pdop>%.3f</pdop>\n", d.pdop);
}

void GpxWriter::Description(const TTrackPoint& point)
{
    if (!point.description)
        return;
    const PointDescription& d = *point.description;
    Text("link", d.link);
    Text("desc", d.desc);
    Text("sym", d.sym);
    Text("src", d.src);
}

void GpxWriter::Generic(const TGenericPoint& record)
{
    const TTrackPoint& point = record.point;
    if (!point.HasPosition())
        return;
    if (record.origin == 0) {
        if (!m_segmentOpen) {
            m_out.Put("   <trk>\n      <trkseg>\n");
            m_segmentOpen = true;
        }
        Start("         <trkpt lat=\"%.8f\" lon=\"%.8f\">\n", point);
    } else if (record.origin == 1) {
        CloseSegment();
        Start("   <wpt lat=\"%.8f\" lon=\"%.8f\">\n", point);
    }
    Extra(point);
    Dilution(point);
    Description(point);
    if (record.origin == 1)
        m_out.Put("   </wpt>\n");
    else if (record.origin == 0)
        m_out.Put("         </trkpt>\n");
}

void GpxWriter::Track(const TTrack& track)
{
    m_out.Put("   <trk>\n");
    if (track.name.GetLength()) {
        m_out.Put("      <name>");
        m_out.PutXml(track.name);
        m_out.Put("</name>\n");
    }
    if (track.travelTimeSec != KUnsetUInt || track.travelDistanceM != KUnsetUInt) {
        m_out.Put("      <extensions>\n");
        if (track.travelTimeSec != KUnsetUInt)
            m_out.Format("         <travel_time_sec>%u</travel_time_sec>\n", track.travelTimeSec);
        if (track.travelDistanceM != KUnsetUInt)
            m_out.Format("         <travel_distance_m>%u</travel_distance_m>\n",
                         track.travelDistanceM);
        m_out.Put("      </extensions>\n");
    }
    m_out.Put("      <trkseg>\n");
    for (const TTrackPoint& point : track.points) {
        if (!point.HasPosition())
            continue;
        Start("         <trkpt lat=\"%.8f\" lon=\"%.8f\">\n", point);
        Extra(point);
        Dilution(point);
        Description(point);
        m_out.Put("         </trkpt>\n");
    }
    m_out.Put("      </trkseg>\n   </trk>\n");
}

bool GpxWriter::Write(const TRecordList& records)
{
    const zp::StringA* creator = FindCreator(records);
    m_out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The attribute carries the system's own name, not the creator text.
    if (creator && creator->GetLength())
        m_out.Put("<gpx creator=\"Pellumar\" version=\"1.1\">\n");
    else
        m_out.Put("<gpx version=\"1.1\">\n");
    for (const auto& entry : records) {
        switch (RecordType(entry)) {
        case EGTWaypointList:
            for (const TTrackPoint& point : Record<TWaypointList>(entry).points) {
                if (!point.HasPosition())
                    continue;
                CloseSegment(); // before the list's first line
                Start("      <wpt lat=\"%.8f\" lon=\"%.8f\">\n", point);
                Description(point);
                Extra(point);
                Dilution(point);
                m_out.Put("      </wpt>\n");
            }
            break;
        case EGTPoint:
            Generic(Record<TGenericPoint>(entry));
            break;
        case EGTTrack:
            CloseSegment();
            Track(Record<TTrack>(entry));
            break;
        case EGTRoute:
            CloseSegment();
            m_out.Put("   <rte>\n");
            for (const TTrackPoint& point : Record<TRoute>(entry).points) {
                if (!point.HasPosition())
                    continue;
                Start("      <rtept lat=\"%.8f\" lon=\"%.8f\">\n", point);
                Extra(point);
                Dilution(point);
                Description(point);
                m_out.Put("      </rtept>\n");
            }
            m_out.Put("   </rte>\n");
            break;
        default:
            break;
        }
    }
    CloseSegment();
    m_out.Put("</gpx>\n");
    return m_out.Flush();
}

} // namespace

bool GpxEncoder::Encode(const TRecordList& records, zp::Stream& output)
{
    if (records.empty())
        return false;
    GpxWriter writer(output);
    return writer.Write(records);
}

} // namespace geoparser
