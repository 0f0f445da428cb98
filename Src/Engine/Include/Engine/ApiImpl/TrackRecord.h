#pragma once

// The end step of the stored track record: the decoded arrays of a "__Track__" message turned
// into points and indices.
//
//   longitudes, latitudes  1/3,200,000 degree; element 0 absolute, every further element the
//                          difference from the previous point (added with 32-bit wrap-around)
//   altitudes              centimetres, coded the same way; may be empty (every altitude 0)
//   indices                the path's index list, stored as it is
//
// A record whose longitude array is empty, or whose latitude array (or non-empty altitude
// array) is shorter than the longitude array, is refused: no element past an array's end is
// read. The path object the points become comes with the route subsystem.
//
// Threads: any thread (the caller's lists).

#include "tev/ICoordinates.h"
#include "tev/IList.h"

#include <cstdint>
#include <vector>

namespace tevImpl {

struct TTrackArrays
{
    std::vector<int32_t> longitudes;
    std::vector<int32_t> latitudes;
    std::vector<int32_t> altitudes;
    std::vector<int32_t> indices;
};

// Appends the points to points and the indices to indices; the coordinate arrays become absolute
// in place. False for a refused record or a failed append.
bool TrackArraysToPoints(TTrackArrays& arrays, tev::IList<tev::ICoordinates>& points,
                         tev::IList<int>& indices);

} // namespace tevImpl
