#pragma once

// Plain value records that travel in value lists (copied bit for bit; zero in a new element),
// and their list factories. The meaning of the fields belongs to the services that fill them.

#include "tev/List.h"

#include <cstdint>

namespace tev {

template <typename T> struct RectType
{
    T m_left = 0;
    T m_top = 0;
    T m_right = 0;
    T m_bottom = 0;
};

// Terrain-profile sections of a route. Climb grades: 0 "CategoryHC", 1 "Category1" ...
// 4 "Category4"; surfaces: 0 "Asphalt", 1 "Paved", 2 "Unpaved", 3 "Unknown"; road kinds:
// 0 "Motorways", 1 "StateRoad", 2 "Road", 3 "Street", 4 "Cycleway", 5 "Path", 6 "SingleTrack".
struct ClimbSection
{
    int32_t startDistance = 0;
    int32_t endDistance = 0;
    float slope = 0.0f;
    int32_t grade = 0;
};

struct SteepSection
{
    int32_t startDistance = 0;
    int32_t category = 0;
};

struct SurfaceSection
{
    int32_t startDistance = 0;
    int32_t type = 0;
};

struct RoadTypeSection
{
    int32_t startDistance = 0;
    int32_t type = 0;
};

namespace sense {
enum EDataType : int32_t {
    Acceleration = 0,
    Activity = 1,
    Attitude = 2,
    Battery = 3,
    Camera = 4,
    Compass = 5,
    MagneticField = 6,
    Orientation = 7,
    Position = 8,
    ImprovedPosition = 9,
    RotationRate = 10,
    Temperature = 11,
    MountInformation = 13,
};
} // namespace sense

namespace vrp {
// Fuel types 0 "dieselStandard", 1 "dieselPremium", 2 "gasolineStandard", 3 "gasolinePremium",
// 4 "electric", 5 "lpg".
struct FuelPricePair
{
    int32_t fuelType = 0;
    float price = 0.0f;
};

struct OrderPair
{
    int32_t first = 0;
    int32_t second = 0;
};
} // namespace vrp

#define TEV_LIST_FACTORY(Type, Factory)                                                            \
    template <> struct ListFactory<Type>                                                           \
    {                                                                                              \
        static int32_t Create(ISdk& sdk, IList<Type>*& out) { return sdk.Factory(out); }           \
    };

TEV_LIST_FACTORY(RectType<int>, CreateRectList)
TEV_LIST_FACTORY(ClimbSection, CreateClimbSectionList)
TEV_LIST_FACTORY(SteepSection, CreateSteepSectionList)
TEV_LIST_FACTORY(SurfaceSection, CreateSurfaceSectionList)
TEV_LIST_FACTORY(RoadTypeSection, CreateRoadTypeSectionList)
TEV_LIST_FACTORY(sense::EDataType, CreateDataTypeList)
TEV_LIST_FACTORY(vrp::FuelPricePair, CreateFuelPricePairList)
TEV_LIST_FACTORY(vrp::OrderPair, CreateOrderPairList)

#undef TEV_LIST_FACTORY

} // namespace tev
