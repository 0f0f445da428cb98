#include "Engine/ApiImpl/StoredRouteRecords.h"

namespace tevImpl {

namespace {

std::vector<int32_t> Copy(const zp::vector<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

} // namespace

bool TRoutePreferencesRecord::RegisterFieldDecoders(zp::StructDecoder& d)
{
    d.AddField(0, &routeRanges);
    d.AddField(1, &routeRangesQuality);
    // A byte: only the varint's low 8 bits count.
    d.AddFieldCast<uint8_t>(2, &buildTerrainProfile);
    d.AddField(3, &hillAvoidanceFactor);
    d.AddField(4, &bikeProfile);
    d.AddField(5, &pedestrianProfile);
    d.AddField(6, &resultDetails);
    d.AddField(7, &alternativesSchema);
    d.AddField(8, &truck.massKg);
    d.AddField(9, &truck.heightCm);
    d.AddField(10, &truck.lengthCm);
    d.AddField(11, &truck.widthCm);
    d.AddField(12, &truck.axleLoadKg);
    d.AddField(22, &truck.first);
    d.AddField(23, &truck.third);
    d.AddField(13, &bikeParameters.first);
    for (uint32_t i = 0; i < 4; ++i)
        d.AddField(14 + i, &bikeParameters.others[i]);
    d.AddField(18, &pairValue);
    d.AddField(19, &angle);
    d.AddField(20, &angleTolerance);
    d.AddField(21, &terrainProfileValue);
    d.AddField(24, &group.first);
    d.AddField(25, &group.second);
    d.AddField(26, &group.third);
    return true;
}

bool TTrackRecord::RegisterFieldDecoders(zp::StructDecoder& d)
{
    return d.AddField(1, &longitudes) && d.AddField(2, &latitudes) && d.AddField(3, &indices) &&
           d.AddField(4, &altitudes);
}

bool TTrackRecord::OnDecodeEnd()
{
    TTrackArrays arrays;
    arrays.longitudes = Copy(longitudes);
    arrays.latitudes = Copy(latitudes);
    arrays.altitudes = Copy(altitudes);
    arrays.indices = Copy(indices);
    return TrackArraysToPoints(arrays, *m_points, *m_indices);
}

} // namespace tevImpl
