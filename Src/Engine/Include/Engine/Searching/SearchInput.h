#pragma once

// The search description that the search set-up fills and the online search request encodes
// (TSearchInput), the search areas it may hold, and the operations of the online search object
// that receives the reply. The search models themselves come with the search services.
//
// Threads: a description is filled and encoded on one thread; the target's operations are
// called on the pool engine's thread that carries the reply.

#include "Platform/Internet/StructEncoder.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

#include <cstdint>

namespace tevImpl {

// The online search object's side of a reply.
class IOnlineSearchTarget
{
public:
    virtual ~IOnlineSearchTarget() = default;
    // One chunk of the reply (false: not taken, the transfer ends); data null and length 0 mark
    // the end of the reply.
    virtual bool OnOnlineData(const uint8_t* data, uint32_t length) = 0;
    // The request failed with code; the reply ends.
    virtual void OnOnlineError(int32_t code) = 0;
};

// One route link of a search along the route.
struct TSearchRouteItem
{
    uint32_t m_Key1 = 0;
    uint32_t m_Key2 = 0;
    uint8_t m_Byte = 0;
    int32_t m_Rect[4] = {}; // first corner's two coordinates, then the second corner's
    uint16_t m_Flags = 0;   // bit 0, and a value shifted left by one
};

// The ids from m_First up to, not including, m_End of m_Ids, sent with m_Value.
struct TSearchIdRange
{
    zp::vector<uint32_t> m_Ids;
    uint64_t m_First = 0;
    uint64_t m_End = 0;
    uint64_t m_Value = 0;
};

struct TSearchInput
{
    // The area of a search within an area; it writes itself into a nested message.
    class ISearchArea
    {
    public:
        virtual ~ISearchArea() = default;
        // 0 rectangle, 1 circle, 2 polygon, 3 tile set.
        virtual uint8_t GetKind() const = 0;
        virtual bool Encode(zp::StructEncoder& nested) const = 0;
    };

    // Search kinds (bits 0-3 of m_KindByte).
    enum : uint8_t {
        KText = 0,
        KAround = 1,
        KAlongRoute = 2,
        KAddressParent = 6,
        KAddress = 7,
        KArea = 10,
    };

    uint8_t m_KindByte = 0; // bits 0-3 kind; kind 0: bits 4-7 the sub-kind's low bits
    uint16_t m_SubKind = 0;
    zp::StringW m_Text;
    int32_t m_Longitude = 0; // integer WGS
    int32_t m_Latitude = 0;
    zp::vector<TSearchRouteItem> m_RouteItems; // from the current link backwards
    int32_t m_Values[4] = {0, 0, 0, -1};       // keys of the parent result and a second value
    uint32_t m_ThresholdDistance = 2147483647;
    uint8_t m_Options = 0;
    TSearchIdRange m_Ids;
    uint8_t m_Flags = 0x22; // bits 1 and 5 always set
    uint16_t m_MaxMatches = 40;
    zp::TLanguageCode m_FirstLanguage;
    zp::TLanguageCode m_SecondLanguage;
    IOnlineSearchTarget* m_Target = nullptr; // also the request's owner key
    uint8_t m_PreferenceA = 1;
    uint8_t m_PreferenceB = 1;
    zp::shared_ptr<ISearchArea> m_Area;
    uint8_t m_KindPreference = 0;
};

// The areas, in integer WGS coordinates (longitude, latitude). A point travels packed into 64
// bits: latitude in the high word, longitude in the low word.
uint64_t PackSearchPoint(int32_t longitude, int32_t latitude);

class CSearchRectangleArea : public TSearchInput::ISearchArea
{
public:
    CSearchRectangleArea(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2)
        : m_Lon1(lon1), m_Lat1(lat1), m_Lon2(lon2), m_Lat2(lat2)
    {
    }
    uint8_t GetKind() const override { return 0; }
    bool Encode(zp::StructEncoder& nested) const override;

private:
    int32_t m_Lon1, m_Lat1, m_Lon2, m_Lat2;
};

class CSearchCircleArea : public TSearchInput::ISearchArea
{
public:
    CSearchCircleArea(int32_t lon, int32_t lat, uint32_t radius)
        : m_Lon(lon), m_Lat(lat), m_Radius(radius)
    {
    }
    uint8_t GetKind() const override { return 1; }
    bool Encode(zp::StructEncoder& nested) const override;

private:
    int32_t m_Lon, m_Lat;
    uint32_t m_Radius; // metres
};

class CSearchPolygonArea : public TSearchInput::ISearchArea
{
public:
    uint8_t GetKind() const override { return 2; }
    bool Encode(zp::StructEncoder& nested) const override;
    zp::vector<zp::pair<int32_t, int32_t>> m_Vertices; // (longitude, latitude)
};

class CSearchTileArea : public TSearchInput::ISearchArea
{
public:
    uint8_t GetKind() const override { return 3; }
    bool Encode(zp::StructEncoder& nested) const override;
    zp::vector<uint32_t> m_Tiles;
};

} // namespace tevImpl
