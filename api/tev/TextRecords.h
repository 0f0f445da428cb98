#pragma once

// Value records with texts that travel in value lists. A copy shares the record's string objects
// (one more reference each); a new record holds the empty string in each text field. The meaning
// of the plain fields belongs to the services that fill these lists.

#include "tev/List.h"
#include "tev/String.h"

namespace tev {

struct ExpiredContent
{
    int32_t m_id = 0;
    String m_name;
};

struct StyleLayerInfo
{
    int32_t m_id = 0;
    String m_name;
};

namespace vrp {
// One "key:value" item of a vehicle-routing record's custom data.
struct CustomData
{
    String key;
    String value;
};
} // namespace vrp

namespace weather {
// One forecast parameter: its key, its value and two further texts.
struct Parameter
{
    String m_key;
    double value = 0.0;
    String m_second;
    String m_third;
};
} // namespace weather

template <> struct ListFactory<ExpiredContent>
{
    static int32_t Create(ISdk& sdk, IList<ExpiredContent>*& out)
    {
        return sdk.CreateExpiredContentList(out);
    }
};
template <> struct ListFactory<StyleLayerInfo>
{
    static int32_t Create(ISdk& sdk, IList<StyleLayerInfo>*& out)
    {
        return sdk.CreateStyleLayerInfoList(out);
    }
};
template <> struct ListFactory<vrp::CustomData>
{
    static int32_t Create(ISdk& sdk, IList<vrp::CustomData>*& out)
    {
        return sdk.CreateCustomDataList(out);
    }
};
template <> struct ListFactory<weather::Parameter>
{
    static int32_t Create(ISdk& sdk, IList<weather::Parameter>*& out)
    {
        return sdk.CreateWeatherParameterList(out);
    }
};

} // namespace tev
