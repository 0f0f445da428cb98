#include "Engine/ApiImpl/TrackRecord.h"

#include "Engine/ApiImpl/CoordinatesImpl.h"

namespace tevImpl {

namespace {

constexpr double KCentimetresPerMetre = 100.0;

// a + b with 32-bit wrap-around.
int32_t WrappingAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

} // namespace

bool TrackArraysToPoints(TTrackArrays& arrays, tev::IList<tev::ICoordinates>& points,
                         tev::IList<int>& indices)
{
    const size_t count = arrays.longitudes.size();
    const bool withAltitudes = !arrays.altitudes.empty();
    if (count == 0 || arrays.latitudes.size() < count ||
        (withAltitudes && arrays.altitudes.size() < count))
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            arrays.longitudes[i] = WrappingAdd(arrays.longitudes[i], arrays.longitudes[i - 1]);
            arrays.latitudes[i] = WrappingAdd(arrays.latitudes[i], arrays.latitudes[i - 1]);
            if (withAltitudes)
                arrays.altitudes[i] = WrappingAdd(arrays.altitudes[i], arrays.altitudes[i - 1]);
        }
        const CCoordinates point(arrays.latitudes[i] / KWgsUnitsPerDegree,
                                 arrays.longitudes[i] / KWgsUnitsPerDegree,
                                 withAltitudes ? arrays.altitudes[i] / KCentimetresPerMetre : 0.0);
        if (points.Append(point) != tev::KNoError)
            return false;
    }
    for (const int32_t index : arrays.indices)
        if (indices.Append(index) != tev::KNoError)
            return false;
    return true;
}

} // namespace tevImpl
