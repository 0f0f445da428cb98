#pragma once

// Pieces the readers share: point lists that grow geometrically, progress percentages, the
// position check and the error text of the XML readers.

#include "GeoParser/GeoTypes.h"
#include "GeoParser/XMLErrFilter.h"

#include "Platform/IO/FilterStream.h"
#include "Platform/XML/ExpatParser.h"

namespace geoparser {

// Appends a copy of point; the list doubles its room when full (the core vector grows by at most
// 1000 elements a step, which turns a million-point track quadratic). False when memory ran out.
bool AppendPoint(TPoints& points, const TTrackPoint& point);

// index * 100 / size rounded half away from zero; 0 for an empty size.
int32 ProgressPercent(int64 index, int64 size);

// Makes the point from degrees; false (point untouched) when they are not a valid position.
bool SetPosition(TTrackPoint& point, double lonDegrees, double latDegrees);

// "%s" around here "%s": the parser's error text and up to 32 bytes of input from the current
// parse position.
void BuildXmlErrorText(const zp::ExpatParser& parser, zp::StringA& out);

// Runs one pass of an XML reader: the input from its start through a fresh repair filter (128 KiB
// chunks) into the parser, whose nodes the caller registered. On failure the text of
// BuildXmlErrorText is stored as the parser's message (the filter failing counts as a failure
// even when expat saw a complete document). The filter stream goes with the call.
bool ParseRepaired(zp::XMLParser& parser, zp::Stream& input);

} // namespace geoparser
