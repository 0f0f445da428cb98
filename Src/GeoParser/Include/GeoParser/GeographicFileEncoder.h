#pragma once

// The geographic file writers: each walks a list of shared records once, in order, and writes
// one whole document as text into a stream (no document tree). Records are told apart by their
// leading `type` (GeoTypes.h); other types are skipped. Writers insert texts escaped for the
// target format (XML markup in GPX and KML, quotes, backslashes and controls in GeoJSON); text
// without such characters is written unchanged. Coordinates are degrees ("%.8f").
//
// Encode: an empty list answers false at once and leaves the stream untouched; the NMEA, GeoJSON
// and KML writers first seek the stream to its start, the GPX writer writes at its position; no
// writer truncates, opens or closes the stream. The answer is true once the list was walked, and
// false when a write to the stream failed.
//
// A writer writes one document: the KML and GeoJSON counters carry over into a second Encode on
// the same object. One thread at a time per writer; the NMEA writer's fix-sentence toggle is one
// atomic value for the whole process.

#include "GeoParser/GeoTypes.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"

namespace geoparser {

class IGeographicFileEncoder : public zp::zpAlloc
{
public:
    virtual bool Encode(const TRecordList& records, zp::Stream& output) = 0;

protected:
    // Destroyed only through the shared pointer that holds the concrete writer.
    ~IGeographicFileEncoder() = default;
};

class AbstractGeographicFileEncoder : public IGeographicFileEncoder
{
protected:
    ~AbstractGeographicFileEncoder() = default;
};

class GpxEncoder final : public AbstractGeographicFileEncoder
{
public:
    bool Encode(const TRecordList& records, zp::Stream& output) override;
};

class NmeaEncoder final : public AbstractGeographicFileEncoder
{
public:
    bool Encode(const TRecordList& records, zp::Stream& output) override;
    // The process-wide toggle: false gives the next point without a recorded sentence a GGA
    // sentence, true an RMC sentence.
    static bool GetFixToggle();
    static void SetFixToggle(bool value);
};

class KmlEncoder final : public AbstractGeographicFileEncoder
{
public:
    bool Encode(const TRecordList& records, zp::Stream& output) override;
    // Coordinates in the current line string, across all tracks; reset when a line is cut.
    int32 GetCounter() const { return m_counter; }

private:
    int32 m_counter = 0;
};

class GeoJsonEncoder final : public AbstractGeographicFileEncoder
{
public:
    bool Encode(const TRecordList& records, zp::Stream& output) override;
    int32 GetCounter() const { return m_counter; }

private:
    int32 m_counter = 0;
};

// 0 GPX, 1 NMEA, 2 KML, 3 GeoJSON; empty for any other code (nothing allocated) and when memory
// is exhausted. Every call makes a new, independent writer.
zp::shared_ptr<IGeographicFileEncoder> CreateGeographicFileEncoder(int32 fileType);

} // namespace geoparser
