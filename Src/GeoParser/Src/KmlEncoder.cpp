// KML writer: one folder; waypoints as point placemarks, tracks as "Track" placemarks whose line
// strings are cut after every 15,001st coordinate (the counter runs on across tracks).

#include "EncoderCommon.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/DateTime/Time.h"

namespace geoparser {

namespace {

// The namespace name written on the kml element, and the information link of the creator table.
constexpr const char* KNamespace = "http://www.opengis.net/kml/2.2";
constexpr const char* KInformationLink = "https://tarvune.invalid/";
constexpr int32 KMaxLineCoordinates = 15000;

const char* const KLineStart =
    "\t  <LineString>\n\t  <extrude>false</extrude>\n\t  "
    "<tessellate>true</tessellate>\n"
    "\t\t<altitudeMode>clampToGround</altitudeMode>\n\t  <coordinates>\n";

void PointPlacemark(TextWriter& out, const TTrackPoint& point)
{
    if (!point.HasPosition())
        return;
    out.Put("\t  <Placemark>\n\t\t <Point>\n");
    out.Format("\t\t <coordinates>%.8f,%.8f", Degrees(point.coordinate.lon),
               Degrees(point.coordinate.lat));
    if (point.extra && IsGiven(point.extra->ele))
        out.Format(",%.8f", point.extra->ele);
    out.Put("</coordinates>\n\t\t </Point>\n\t  </Placemark>\n");
}

void TrackPlacemark(TextWriter& out, const TPoints& points, int32& counter)
{
    out.Put("\t<Placemark>\n\t  <name>Track</name>\n\t  <visibility>1</visibility>\n"
            "\t  <Style>\n\t  <LineStyle>\n\t\t<color>C0FFA040</color>\n\t\t<width>5.0</width>\n"
            "\t  </LineStyle>\n\t  </Style>\n");
    out.Put(KLineStart);
    for (const TTrackPoint& point : points) {
        if (!point.HasPosition())
            continue;
        ++counter;
        out.Format("\t\t%.8f,%.8f", Degrees(point.coordinate.lon), Degrees(point.coordinate.lat));
        if (point.extra && IsGiven(point.extra->ele))
            out.Format(",%.8f", point.extra->ele);
        out.Put("\n");
        if (counter > KMaxLineCoordinates) {
            out.Put("\t\t</coordinates>\n\t  </LineString>\n");
            out.Put(KLineStart);
            counter = 0;
        }
    }
    out.Put("\t\t</coordinates>\n\t  </LineString>\n\t</Placemark>\n");
}

} // namespace

bool KmlEncoder::Encode(const TRecordList& records, zp::Stream& output)
{
    if (records.empty())
        return false;
    if (!output.SeekStart())
        return false;
    TextWriter out(output);
    zp::Time::TSystemTime now;
    zp::Time::GetNowUTC(now);
    out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.Format("<kml xmlns=\"%s\">\n", KNamespace);
    out.Put("   <Document>\n   <name>Tracks</name>\n   <open>1</open>\n   <description>\n");
    const zp::StringA* creator = FindCreator(records);
    if (creator && creator->GetLength()) {
        out.Put("   <![CDATA[<TABLE>\n   <TR><TD><B>Created By:</B>");
        // HTML inside the section: escaped, which also keeps "]]>" out of it.
        out.PutXml(*creator);
        out.Put("</TD></TR>\n   <TR><TD><B>Creation Date: ");
        out.Format("%04d-%02d-%02dT%02d:%02d:%02dZ", now.m_year, now.m_month, now.m_day, now.m_hour,
                   now.m_minute, now.m_second);
        out.Put("</B></TD></TR>\n   <TR><TD><B>For More Information:</B><a href = \"");
        out.Put(KInformationLink);
        out.Put("\">");
        out.Put(KInformationLink);
        out.Put("</a></TD></TR></TABLE>]]>\n");
    }
    out.Put("   </description>\n<Folder>\n   <name>GPS data</name>\n   <open>1</open>\n");
    TPoints waypoints;
    TPoints trackPoints;
    for (const auto& entry : records) {
        switch (RecordType(entry)) {
        case EGTWaypointList:
            for (const TTrackPoint& point : Record<TWaypointList>(entry).points)
                PointPlacemark(out, point);
            break;
        case EGTPoint: {
            const TGenericPoint& record = Record<TGenericPoint>(entry);
            TPoints& target = record.origin == 1 ? waypoints : trackPoints;
            if (!target.push_back(record.point))
                return false;
            break;
        }
        case EGTTrack:
            TrackPlacemark(out, Record<TTrack>(entry).points, m_counter);
            break;
        default:
            break;
        }
    }
    for (const TTrackPoint& point : waypoints)
        PointPlacemark(out, point);
    if (!trackPoints.empty())
        TrackPlacemark(out, trackPoints, m_counter);
    out.Put("</Folder>\n   </Document>\n</kml>\n");
    return out.Flush();
}

} // namespace geoparser
