// The factories of readers and writers: one new, independent object per call.

#include "GeoParser/GeographicFileDecoder.h"
#include "GeoParser/GeographicFileEncoder.h"

namespace geoparser {

zp::shared_ptr<IGeographicFileDecoder> CreateGeographicFileDecoder(const DecodeCallback& callback,
                                                                   int32 fileType,
                                                                   const TDecodeOptions& options)
{
    switch (fileType) {
    case GFT_GPX:
        return zp::make_shared<GpxDecoder>(callback, options);
    case GFT_NMEA:
        return zp::make_shared<NMEADecoder>(callback, options);
    case GFT_KML:
        return zp::make_shared<KmlDecoder>(callback, options);
    case GFT_GeoJSON:
        return zp::make_shared<GeoJsonDecoder>(callback, options);
    default:
        return zp::shared_ptr<IGeographicFileDecoder>();
    }
}

// The shared pointer's control block holds the concrete writer and destroys it as such, so the
// interface needs no virtual destructor.
zp::shared_ptr<IGeographicFileEncoder> CreateGeographicFileEncoder(int32 fileType)
{
    switch (fileType) {
    case GFT_GPX:
        return zp::make_shared<GpxEncoder>();
    case GFT_NMEA:
        return zp::make_shared<NmeaEncoder>();
    case GFT_KML:
        return zp::make_shared<KmlEncoder>();
    case GFT_GeoJSON:
        return zp::make_shared<GeoJsonEncoder>();
    default:
        return zp::shared_ptr<IGeographicFileEncoder>();
    }
}

} // namespace geoparser
