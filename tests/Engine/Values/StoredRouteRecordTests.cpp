// The stored route records through the core's decoder: the route preferences record's fields,
// defaults and wire-type checks, and the track record from its bytes to points and indices.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/StoredRouteRecords.h"

#include "Platform/IO/MemStream.h"

#include "tev/ListValueTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tevImpl::TRoutePreferencesRecord;
using tevImpl::TTrackRecord;

// Protobuf-wire pieces, written independently of the decoder.
std::string Varint(uint64_t v)
{
    std::string out;
    while (v >= 0x80) {
        out += char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    return out + char(v);
}
std::string Tag(uint32_t field, uint32_t wire)
{
    return Varint(field * 8ull + wire);
}
std::string Z(int64_t v)
{
    return Varint((uint64_t(v) << 1) ^ uint64_t(v >> 63));
}
std::string V(uint32_t field, uint64_t v)
{
    return Tag(field, 0) + Varint(v);
}
std::string S(uint32_t field, int64_t v)
{
    return Tag(field, 0) + Z(v);
}
std::string F(uint32_t field, float v)
{
    std::string out = Tag(field, 5);
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    return out + std::string(bytes, 4);
}
std::string D(uint32_t field, double v)
{
    std::string out = Tag(field, 1);
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    return out + std::string(bytes, 8);
}
std::string Packed(uint32_t field, const std::vector<int64_t>& values)
{
    std::string body;
    for (int64_t v : values)
        body += Z(v);
    return Tag(field, 2) + Varint(body.size()) + body;
}
std::string Message(const std::string& fields)
{
    return "\x03" + fields + "\x04";
}

template <class T> bool Decode(T& record, const std::string& bytes)
{
    zp::_CBMainStructDecoderRef<T> decoder(record);
    zp::BinMem memory(reinterpret_cast<const zp::uint8*>(bytes.data()), bytes.size(), false);
    return zp::StructDecoder::DecodeAll(decoder, memory) == zp::CBDone;
}

std::vector<int32_t> Values(const zp::vector<int32_t>& v)
{
    return std::vector<int32_t>(v.begin(), v.end());
}

class StoredRouteRecordTest : public enginetest::SdkTest
{
};

TEST_F(StoredRouteRecordTest, AnEmptyRouteRecordKeepsTheNewPreferences)
{
    TRoutePreferencesRecord r;
    ASSERT_TRUE(Decode(r, "\x03\x04"));
    EXPECT_TRUE(Values(r.routeRanges).empty());
    EXPECT_EQ(100, r.routeRangesQuality);
    EXPECT_FALSE(r.buildTerrainProfile);
    EXPECT_EQ(-1.0f, r.terrainProfileValue);
    EXPECT_EQ(0.5f, r.hillAvoidanceFactor);
    EXPECT_EQ(2, r.bikeProfile);
    EXPECT_EQ(0, r.pedestrianProfile);
    EXPECT_EQ(1, r.truck.first);
    EXPECT_EQ(0u, r.truck.massKg);
    EXPECT_EQ(1u, r.bikeParameters.first);
    EXPECT_EQ(0.0f, r.bikeParameters.others[3]);
    EXPECT_EQ(0u, r.pairValue);
    EXPECT_EQ(-1.0, r.angle);
    EXPECT_EQ(0.0, r.angleTolerance);
}

TEST_F(StoredRouteRecordTest, EveryRouteFieldReachesItsMember)
{
    TRoutePreferencesRecord r;
    const std::string fields =
        Packed(0, {5, 1, 3}) + S(1, 150) + V(2, 1) + F(3, 0.25f) + S(4, -1) + S(5, 1) + S(6, 3) +
        S(7, 2) + V(8, 40000) + V(9, 400) + V(10, 1800) + V(11, 255) + V(12, 11500) + V(22, 2) +
        D(23, 2.5) + V(13, 7) + F(14, 1.5f) + F(15, 2.5f) + F(16, 3.5f) + F(17, 4.5f) + V(18, 9) +
        D(19, 270.0) + D(20, 45.0) + F(21, 0.75f) + V(24, 1) + V(25, 33) + D(26, 0.125);
    ASSERT_TRUE(Decode(r, Message(fields)));
    // Stored as they are: sorting the ranges and clamping the quality is the preferences' work.
    EXPECT_EQ((std::vector<int32_t>{5, 1, 3}), Values(r.routeRanges));
    EXPECT_EQ(150, r.routeRangesQuality);
    EXPECT_TRUE(r.buildTerrainProfile);
    EXPECT_EQ(0.25f, r.hillAvoidanceFactor);
    EXPECT_EQ(-1, r.bikeProfile);
    EXPECT_EQ(1, r.pedestrianProfile);
    EXPECT_EQ(3, r.resultDetails);
    EXPECT_EQ(2, r.alternativesSchema);
    EXPECT_EQ(2, r.truck.first);
    EXPECT_EQ(40000u, r.truck.massKg);
    EXPECT_EQ(2.5, r.truck.third);
    EXPECT_EQ(400u, r.truck.heightCm);
    EXPECT_EQ(1800u, r.truck.lengthCm);
    EXPECT_EQ(255u, r.truck.widthCm);
    EXPECT_EQ(11500u, r.truck.axleLoadKg);
    EXPECT_EQ(7u, r.bikeParameters.first);
    EXPECT_EQ(1.5f, r.bikeParameters.others[0]);
    EXPECT_EQ(4.5f, r.bikeParameters.others[3]);
    EXPECT_EQ(9u, r.pairValue);
    EXPECT_EQ(270.0, r.angle);
    EXPECT_EQ(45.0, r.angleTolerance);
    EXPECT_EQ(0.75f, r.terrainProfileValue);
    EXPECT_EQ(1, r.group.first);
    EXPECT_EQ(33u, r.group.second);
    EXPECT_EQ(0.125, r.group.third);
}

TEST_F(StoredRouteRecordTest, RouteRecordWireTypes)
{
    struct Case
    {
        const char* name;
        std::string fields;
        bool decodes;
        int32_t quality;
        bool terrain;
    };
    const Case cases[] = {
        {"unknown varint", V(27, 5) + S(1, 7), true, 7, false},
        {"unknown double", D(27, 1.0), true, 100, false},
        {"unknown bytes", Tag(27, 2) + Varint(2) + "ab", true, 100, false},
        {"unknown float", F(27, 1.0f), true, 100, false},
        {"quality as a float", F(1, 1.0f), false, 100, false},
        {"byte keeps its low 8 bits", V(2, 256), true, 100, false},
        {"byte 257", V(2, 257), true, 100, true},
        {"packed values past their length", Tag(0, 2) + Varint(1) + "\x80\x01", false, 100, false},
    };
    for (const Case& c : cases) {
        TRoutePreferencesRecord r;
        EXPECT_EQ(c.decodes, Decode(r, Message(c.fields))) << c.name;
        if (!c.decodes)
            continue;
        EXPECT_EQ(c.quality, r.routeRangesQuality) << c.name;
        EXPECT_EQ(c.terrain, r.buildTerrainProfile) << c.name;
    }
    TRoutePreferencesRecord r;
    EXPECT_FALSE(Decode(r, "\x08\x02\x04")) << "not group-framed";
}

TEST_F(StoredRouteRecordTest, TrackRecordBytesBecomePointsAndIndices)
{
    constexpr double u = 3200000.0;
    struct Case
    {
        const char* name;
        std::string fields;
        bool decodes;
        std::vector<tevImpl::CCoordinates> points;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"deltas, no altitudes",
         Packed(1, {100, 5, -5}) + Packed(2, {200, 0, 10}) + Packed(3, {0, 5, 9}),
         true,
         {{200 / u, 100 / u, 0}, {200 / u, 105 / u, 0}, {210 / u, 100 / u, 0}},
         {0, 5, 9}},
        {"centimetre altitudes",
         Packed(1, {0, 0}) + Packed(2, {0, 0}) + Packed(3, {0, 1}) + Packed(4, {1234, -34}),
         true,
         {{0, 0, 12.34}, {0, 0, 12.0}},
         {0, 1}},
        {"one point",
         Packed(1, {32}) + Packed(2, {64}) + Packed(4, {100}),
         true,
         {{64 / u, 32 / u, 1.0}},
         {}},
        {"no longitudes", Packed(2, {1}), false, {}, {}},
        {"latitudes cut short", Packed(1, {1, 2}) + Packed(2, {1}), false, {}, {}},
        {"altitudes cut short",
         Packed(1, {1, 2}) + Packed(2, {1, 2}) + Packed(4, {1}),
         false,
         {},
         {}},
        {"longitudes as a varint", V(1, 5) + Packed(2, {1}), false, {}, {}},
    };
    for (const Case& c : cases) {
        tev::List<tev::Coordinates> points;
        tev::List<int> indices;
        TTrackRecord record(*points.Detach(), *indices.Detach());
        const std::string stored = tevImpl::KTrackRecordPrefix + Message(c.fields);
        ASSERT_EQ(0, stored.compare(0, tevImpl::KTrackRecordPrefixLength, "__Track__"));
        EXPECT_EQ(c.decodes, Decode(record, stored.substr(tevImpl::KTrackRecordPrefixLength)))
            << c.name;
        if (!c.decodes)
            continue;
        ASSERT_EQ(int32_t(c.points.size()), points.Size()) << c.name;
        for (int32_t i = 0; i < points.Size(); ++i)
            EXPECT_TRUE(c.points[size_t(i)].IsEqual(*points.GetImpl()->At(i))) << c.name << i;
        EXPECT_EQ(c.indices, std::vector<int>(indices.begin(), indices.end())) << c.name;
    }
}

} // namespace
