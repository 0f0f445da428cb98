#include "Engine/Sdk/Online/TrafficIcons.h"

namespace tevImpl {

namespace {

struct TCodeIcon
{
    uint32_t m_Code;
    uint32_t m_Uid;
};

// Per event class: the codes with an icon of their own, then the uid of every other code.
struct TClassIcons
{
    const TCodeIcon* m_Codes;
    uint32_t m_Count;
    uint32_t m_Else;
};

const TCodeIcon K3[] = {{204, 14003}, {213, 14004}, {338, 14005}};
const TCodeIcon K4[] = {{212, 14007}, {394, 14008}, {397, 14009}, {924, 14010}};
const TCodeIcon K5[] = {{326, 14012}, {401, 14013}, {665, 14014}, {735, 14015},
                        {739, 14016}, {740, 14017}, {743, 14018}};
const TCodeIcon K6[] = {{26, 14020}};
const TCodeIcon K9[] = {{1854, 14024}, {28, 14025}, {403, 14026}};
const TCodeIcon K10[] = {{649, 14028}};
const TCodeIcon K11[] = {{708, 14030}, {709, 14031}};
const TCodeIcon K12[] = {{907, 14033}, {913, 14034}, {914, 14035},
                         {915, 14036}, {916, 14037}, {977, 14038}};
const TCodeIcon K13[] = {{1472, 14040}, {706, 14041}, {852, 14042}, {922, 14043}, {923, 14044}};
const TCodeIcon K14[] = {{1006, 14046}, {1018, 14047}};
const TCodeIcon K16[] = {{1132, 14051}, {1301, 14052}};
const TCodeIcon K20[] = {{748, 14056}};
const TCodeIcon K21[] = {{1661, 14058}};
const TCodeIcon K23[] = {{1701, 14061}, {1704, 14062}, {1706, 14063}};

#define TEV_CODES(table) table, sizeof(table) / sizeof(table[0])

// Classes 1 to 23, by index class - 1.
const TClassIcons KClasses[] = {
    {nullptr, 0, 14001},     {nullptr, 0, 14002},     {TEV_CODES(K3), 14006},
    {TEV_CODES(K4), 14011},  {TEV_CODES(K5), 14019},  {TEV_CODES(K6), 14021},
    {nullptr, 0, 14022},     {nullptr, 0, 14023},     {TEV_CODES(K9), 14027},
    {TEV_CODES(K10), 14029}, {TEV_CODES(K11), 14032}, {TEV_CODES(K12), 14039},
    {TEV_CODES(K13), 14045}, {TEV_CODES(K14), 14048}, {nullptr, 0, 14049},
    {TEV_CODES(K16), 14050}, {nullptr, 0, 14053},     {nullptr, 0, 14054},
    {nullptr, 0, 14055},     {TEV_CODES(K20), 14057}, {TEV_CODES(K21), 14059},
    {nullptr, 0, 14060},     {TEV_CODES(K23), 14064},
};

#undef TEV_CODES

} // namespace

uint32_t TrafficEventIconId(uint32_t eventClass, uint32_t eventCode)
{
    if (eventClass >= 1 && eventClass <= 23) {
        const TClassIcons& c = KClasses[eventClass - 1];
        for (uint32_t i = 0; i < c.m_Count; ++i)
            if (c.m_Codes[i].m_Code == eventCode)
                return c.m_Codes[i].m_Uid;
        return c.m_Else;
    }
    if (eventClass >= 24 && eventClass <= 39)
        return 14065 + (eventClass - 24);
    if (eventClass == 100)
        return 14013;
    return 14000;
}

uint32_t TrafficLevelFromValue(uint8_t value)
{
    if (value <= 25)
        return 0;
    if (value <= 74)
        return 1;
    if (value <= 99)
        return 2;
    return value == 100 ? 3 : 4;
}

} // namespace tevImpl
