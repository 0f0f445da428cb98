#pragma once

// The geographic file readers behind one interface. A reader streams the records it finds to the
// caller's DecodeCallback, in the order the input completes them, on the thread that calls
// Decode, before Decode returns; it builds no document. Decode seeks the input to its start
// itself, never opens or closes it, and answers false at once (error text untouched) for an input
// that is not open or is empty. A reader may decode several inputs, one at a time; each call
// starts with fresh parsing state.
//
// Points whose degrees lie outside ±180 (longitude) or ±90 (latitude), or are not numbers, are
// skipped by every reader.

#include "GeoParser/GeoTypes.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"

namespace geoparser {

class IGeographicFileDecoder : public zp::zpAlloc
{
public:
    virtual ~IGeographicFileDecoder() = default;
    // error may be null; when not, it receives the reason of a failure (format per reader).
    virtual bool Decode(zp::Stream& input, zp::StringA* error) = 0;
};

class AbstractGeographicFileDecoder : public IGeographicFileDecoder
{
public:
    AbstractGeographicFileDecoder(const DecodeCallback& cb, const TDecodeOptions& opts)
        : callback(cb), options(opts)
    {
    }

protected:
    DecodeCallback callback;
    TDecodeOptions options;
};

// Tracks, then waypoints, then routes, each in a pass of its own over the repaired input.
class GpxDecoder : public AbstractGeographicFileDecoder
{
public:
    using AbstractGeographicFileDecoder::AbstractGeographicFileDecoder;
    bool Decode(zp::Stream& input, zp::StringA* error) override;
};

// GGA, RMC, GSA and GSV sentences of the GPS talker as waypoints; never fails on content and
// ignores what the callback answers.
class NMEADecoder : public AbstractGeographicFileDecoder
{
public:
    using AbstractGeographicFileDecoder::AbstractGeographicFileDecoder;
    bool Decode(zp::Stream& input, zp::StringA* error) override;
    // Progress of the line read last, percent.
    double GetProgress() const { return m_progress; }

private:
    double m_progress = 0;
};

// Placemark points (point pass) and line string vertices (line pass); plain KML or a KMZ archive.
class KmlDecoder : public AbstractGeographicFileDecoder
{
public:
    using AbstractGeographicFileDecoder::AbstractGeographicFileDecoder;
    bool Decode(zp::Stream& input, zp::StringA* error) override;
};

// Features whose geometry is a single position, as track points.
class GeoJsonDecoder : public AbstractGeographicFileDecoder
{
public:
    using AbstractGeographicFileDecoder::AbstractGeographicFileDecoder;
    bool Decode(zp::Stream& input, zp::StringA* error) override;
};

// A reader for file type 0 to 3 (EGeographicFileType) holding its own reference to the callback;
// empty for any other type or when memory is exhausted.
zp::shared_ptr<IGeographicFileDecoder> CreateGeographicFileDecoder(const DecodeCallback& callback,
                                                                   int32 fileType,
                                                                   const TDecodeOptions& options);

} // namespace geoparser
