#pragma once

// Text helpers of the map queries that touch no map data: encoded route polylines of an outside
// routing engine, search words and a bounded edit distance. Pure functions; any thread.

#include "Platform/Math/WgsTypes.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace DBTools {

// Appends the points of an encoded polyline (precision 1e-5 degree, latitude before longitude in
// the text) as packed points (1/3,200,000 degree, longitude first). A point equal to the one
// before (in degrees) is skipped, and so is a first point at exactly 0, 0. Decoding stops at the
// end of the text: a value cut short there ends the polyline and its point is not appended.
void DecodePolyline(const zp::StringA& text, zp::vector<zp::WgsPoint>& out);

// One value of an encoded polyline read at pos (advanced past it), in degrees: a change, not a
// running sum. At or past the end of the text: 0 and pos unchanged; a value cut short by the end
// of the text gives what was read and leaves pos at the end.
double DecodePolylineValue(const zp::StringA& text, zp::uint64& pos);

// The words of text between the separators " <>.:;{}[]()+-/\&,\r\n", each folded with the
// search normalisation (digraphs contracted) and trimmed; empty words are dropped. words is
// emptied first.
void SplitSearchWords(const zp::StringW& text, zp::vector<zp::StringW>& words);

// Edit distance of two words: insertion and deletion cost 1, replacement 2, swapping two
// neighbours 1. result is 255 when either length is 0; after the common prefix and suffix, the
// longer rest when one word is used up; else the distance, or bound + 1 (at most 255) when it
// exceeds bound (found early: only the band of cells within the bound is computed). work holds
// at least 3 x (firstLength + 1) values.
void GetEditDistance(zp::uint8& result, const zp::wchar16* first, zp::uint32 firstLength,
                     const zp::wchar16* second, zp::uint32 secondLength, zp::uint8 bound,
                     zp::int32* work);
// The same with the first word as terminated UTF-8 text; work holds at least
// 3 x (byte length + 1) values (a word never has more UTF-16 units than bytes).
void GetEditDistanceUtf8(zp::uint8& result, const char* first, const zp::wchar16* second,
                         zp::uint32 secondLength, zp::uint8 bound, zp::int32* work);

} // namespace DBTools
