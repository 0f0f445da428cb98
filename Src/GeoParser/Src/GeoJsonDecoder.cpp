// GeoJSON reader: every feature whose geometry's "coordinates" hold numbers directly (a Point)
// becomes one track point. A feature is delivered when the next one opens (the last after the
// input ended), so the callback sees each point once its feature is known to be complete.

#include "DecoderCommon.h"
#include "GeoParser/GeographicFileDecoder.h"

#include "Platform/JSON/JsonParser.h"

namespace geoparser {

namespace {

using zp::JsonParser;

struct TGeoJsonFeature
{
    zp::vector<double> coordinates;
    int64 position = 0; // input bytes consumed when the feature's "geometry" opened
};

class InternalGeoJsonDecoder
{
public:
    InternalGeoJsonDecoder(const DecodeCallback& cb, const TDecodeOptions& opts)
        : m_callback(cb), m_options(opts)
    {
    }

    bool Decode(zp::Stream& input, zp::StringA* error);

private:
    bool FeatureStart(JsonParser::TParentPair* feature, JsonParser* parser);
    bool GeometryStart(JsonParser::TParentPair* geometry, JsonParser* parser);
    // false when the feature has no position (nothing to deliver).
    bool MakePoint(const TGeoJsonFeature& feature, TTrackPoint& point) const;
    bool DeliverPoint(const TGeoJsonFeature& feature);

    zp::vector<TGeoJsonFeature> m_features;
    int64 m_size = 0;
    DecodeCallback m_callback;
    TDecodeOptions m_options;
};

bool InternalGeoJsonDecoder::MakePoint(const TGeoJsonFeature& feature, TTrackPoint& point) const
{
    if (feature.coordinates.size() < 2)
        return false;
    return SetPosition(point, feature.coordinates[0], feature.coordinates[1]);
}

bool InternalGeoJsonDecoder::DeliverPoint(const TGeoJsonFeature& feature)
{
    TGenericPoint record;
    record.origin = 0;
    if (!MakePoint(feature, record.point))
        return true;
    int64 progress = m_size > 0 ? feature.position * 100 / m_size : 0;
    if (progress < 1)
        progress = 1;
    return m_callback(EGTPoint, static_cast<void*>(&record), int32(progress));
}

bool InternalGeoJsonDecoder::FeatureStart(JsonParser::TParentPair* feature, JsonParser* parser)
{
    if (m_features.size() == m_features.capacity() &&
        !m_features.reserve(m_features.capacity() < 16 ? 16 : m_features.capacity() * 2))
        return false;
    if (!m_features.push_back(TGeoJsonFeature()))
        return false;
    if (!parser->AddObject(feature, "geometry",
                           JsonParser::StartCallback(this, &InternalGeoJsonDecoder::GeometryStart)))
        return false;
    if (m_options.emitTrackPoints && m_features.size() >= 2)
        return DeliverPoint(m_features[m_features.size() - 2]);
    return true;
}

bool InternalGeoJsonDecoder::GeometryStart(JsonParser::TParentPair* geometry, JsonParser* parser)
{
    TGeoJsonFeature& current = m_features.back();
    // A second "geometry" member of one feature starts its numbers afresh.
    current.coordinates.clear();
    current.position = int64(parser->GetParser().GetOffset());
    return parser->AddArray(geometry, "coordinates", &current.coordinates);
}

bool InternalGeoJsonDecoder::Decode(zp::Stream& input, zp::StringA* error)
{
    if (!input.SeekStart())
        return false;
    m_size = input.GetSize();
    JsonParser parser;
    if (!parser.AddObject(nullptr, "features",
                          JsonParser::StartCallback(this, &InternalGeoJsonDecoder::FeatureStart)))
        return false;
    if (!parser.ParseStream(input, error))
        return false;
    if (m_options.emitTrackPoints && !m_features.empty() && !DeliverPoint(m_features.back()))
        return false;
    if (m_options.emitTracks) {
        TWaypointList list;
        for (const TGeoJsonFeature& feature : m_features) {
            TTrackPoint point;
            if (MakePoint(feature, point) && !AppendPoint(list.points, point))
                return false;
        }
        if (!m_callback(EGTWaypointList, static_cast<void*>(&list), int32(100)))
            return false;
    }
    return true;
}

} // namespace

bool GeoJsonDecoder::Decode(zp::Stream& input, zp::StringA* error)
{
    if (!input.IsOpen() || input.GetSize() == 0)
        return false;
    InternalGeoJsonDecoder decoder(callback, options);
    return decoder.Decode(input, error);
}

} // namespace geoparser
