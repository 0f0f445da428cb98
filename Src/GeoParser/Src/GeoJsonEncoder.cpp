// GeoJSON writer: every point of waypoint lists, single points and tracks as one Point feature of
// a feature collection named track_points. Assembled from fixed pieces, so the spacing is exact.

#include "EncoderCommon.h"
#include "GeoParser/GeographicFileEncoder.h"

namespace geoparser {

namespace {

void Feature(TextWriter& out, const TTrackPoint& point, int32& counter)
{
    if (!point.HasPosition())
        return;
    if (counter > 1)
        out.Put(",\n");
    out.Format("{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : "
               "0, \"track_seg_point_id\" : %d",
               counter);
    if (point.extra) {
        const ExtraData& e = *point.extra;
        if (IsGiven(e.ele))
            out.Format(", \"ele\" : %.5f ", e.ele);
        if (e.time.GetLength()) {
            out.Put(", \"time\" : \"");
            out.PutJson(e.time);
            out.Put("\"");
        }
        if (IsGiven(e.speed))
            out.Format(", \"speed\" : %.5f", e.speed);
        if (e.speedUnit.GetLength()) {
            out.Put(", \"speedUnit\" : \"");
            out.PutJson(e.speedUnit);
            out.Put("\"");
        }
        if (IsGiven(e.course))
            out.Format(", \"course\" : %.5f", e.course);
    }
    if (point.dilution && IsGiven(point.dilution->hdop))
        out.Format(", \"hdop\" : %.5f", point.dilution->hdop);
    out.Put("},");
    out.Format("\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [%.8f,%.8f] } }",
               Degrees(point.coordinate.lon), Degrees(point.coordinate.lat));
    ++counter;
}

} // namespace

bool GeoJsonEncoder::Encode(const TRecordList& records, zp::Stream& output)
{
    if (records.empty())
        return false;
    if (!output.SeekStart())
        return false;
    TextWriter out(output);
    out.Put("{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n");
    ++m_counter;
    for (const auto& entry : records) {
        switch (RecordType(entry)) {
        case EGTWaypointList:
            for (const TTrackPoint& point : Record<TWaypointList>(entry).points)
                Feature(out, point, m_counter);
            break;
        case EGTPoint:
            Feature(out, Record<TGenericPoint>(entry).point, m_counter);
            break;
        case EGTTrack:
            for (const TTrackPoint& point : Record<TTrack>(entry).points)
                Feature(out, point, m_counter);
            break;
        default:
            break;
        }
    }
    out.Put("\n]\n}\n");
    return out.Flush();
}

} // namespace geoparser
