#include "Engine/Sdk/Online/TrafficIcons.h"

#include <gtest/gtest.h>

using namespace tevImpl;

namespace {

TEST(TrafficIcons, EventClassAndCodeGiveTheIconUid)
{
    const struct
    {
        uint32_t cls, code, uid;
    } cases[] = {
        {1, 0, 14001},      {2, 99, 14002},     {3, 204, 14003},   {3, 338, 14005},
        {3, 1, 14006},      {4, 924, 14010},    {4, 0, 14011},     {5, 401, 14013},
        {5, 743, 14018},    {5, 2, 14019},      {6, 26, 14020},    {7, 5, 14022},
        {9, 1854, 14024},   {9, 403, 14026},    {9, 1, 14027},     {12, 977, 14038},
        {13, 1472, 14040},  {13, 923, 14044},   {14, 1018, 14047}, {15, 1, 14049},
        {16, 1132, 14051},  {16, 1301, 14052},  {16, 1, 14050},    {21, 1661, 14058},
        {22, 0, 14060},     {23, 1706, 14063},  {23, 1, 14064},    {24, 0, 14065},
        {39, 7, 14080},     {100, 123, 14013},  {0, 0, 14000},     {40, 0, 14000},
        {99, 0, 14000},     {101, 0, 14000},    {0xFFFFFFFFu, 1, 14000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.uid, TrafficEventIconId(c.cls, c.code)) << c.cls << "/" << c.code;
}

TEST(TrafficIcons, TileByteGivesTheLevel)
{
    const struct
    {
        uint8_t value;
        uint32_t level;
    } cases[] = {{0, 0}, {25, 0}, {26, 1}, {74, 1}, {75, 2}, {99, 2}, {100, 3}, {101, 4}, {255, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.level, TrafficLevelFromValue(c.value)) << int(c.value);
}

} // namespace
