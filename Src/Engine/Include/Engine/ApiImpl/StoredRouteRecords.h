#pragma once

// The decoder bindings of the two stored route records, both protobuf-wire messages framed as
// group 0 and read by a main StructDecoder bound to the record (_CBMainStructDecoderRef):
//
//   route preferences  the "Track" column of stored trips: the preferences that the columns
//                      beside it do not hold. A new record holds the values of new route
//                      preferences (and no route ranges), so a field the message lacks keeps
//                      them.
//   track              after the 9 bytes "__Track__": delta-coded longitudes [1] and latitudes
//                      [2], indices [3] as stored, delta-coded centimetre altitudes [4] (may be
//                      empty); its end step turns them into points and indices (TrackRecord.h).
//
// The route preferences object and the path that these records fill, and the drivers that run
// the decoders, come with the route subsystem.
//
// Threads: a record and its decoder belong to one thread for the length of a decode.

#include "Engine/ApiImpl/TrackRecord.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/STL/stl_vector.h"

#include <cstdint>

namespace tevImpl {

// The first 9 bytes of a stored track record.
constexpr char KTrackRecordPrefix[] = "__Track__";
constexpr size_t KTrackRecordPrefixLength = sizeof(KTrackRecordPrefix) - 1;

struct TRoutePreferencesRecord
{
    // The route preferences' own groups, in their member order and widths.
    struct TTruckProfile
    {
        uint8_t first = 1;       // [22]
        uint32_t massKg = 0;     // [8]
        double third = 0.0;      // [23]
        uint32_t heightCm = 0;   // [9]
        uint32_t lengthCm = 0;   // [10]
        uint32_t widthCm = 0;    // [11]
        uint32_t axleLoadKg = 0; // [12]
    };
    struct TPreferenceGroup
    {
        uint8_t first = 0;   // [24]
        uint32_t second = 0; // [25]
        double third = 0.0;  // [26]
    };
    struct TBikeProfileParameters
    {
        uint32_t first = 1;             // [13]
        float others[4] = {0, 0, 0, 0}; // [14] .. [17]
    };

    zp::vector<int32_t> routeRanges;   // [0] packed zigzag
    int32_t routeRangesQuality = 100;  // [1] 0..100
    bool buildTerrainProfile = false;  // [2] low 8 bits of the varint
    float terrainProfileValue = -1.0f; // [21] negative: the transport mode's default
    float hillAvoidanceFactor = 0.5f;  // [3] 0..1
    int32_t bikeProfile = 2;           // [4]
    int32_t pedestrianProfile = 0;     // [5]
    int32_t resultDetails = 0;         // [6]
    int32_t alternativesSchema = 0;    // [7]
    TTruckProfile truck;
    TPreferenceGroup group;
    TBikeProfileParameters bikeParameters;
    uint32_t pairValue = 0;      // [18] the flag of the pair is not stored here
    double angle = -1.0;         // [19] degrees; -1 none
    double angleTolerance = 0.0; // [20] degrees

    // Every field of the record to its member; true whatever single registrations report.
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

struct TTrackRecord
{
    // The lists the end step appends to (the caller's; both must be set before decoding).
    TTrackRecord(tev::IList<tev::ICoordinates>& points, tev::IList<int>& indices)
        : m_points(&points), m_indices(&indices)
    {
    }

    zp::vector<int32_t> longitudes; // [1]
    zp::vector<int32_t> latitudes;  // [2]
    zp::vector<int32_t> altitudes;  // [4]
    zp::vector<int32_t> indices;    // [3]

    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
    // At the end-group tag: false (the decode fails) for arrays that TrackArraysToPoints refuses
    // or when an append fails.
    bool OnDecodeEnd();

private:
    tev::IList<tev::ICoordinates>* m_points;
    tev::IList<int>* m_indices;
};

} // namespace tevImpl
