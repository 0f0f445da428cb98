// The map base values: the MBV section field by field, the pairs and sign colour sections, the
// feature table and the per-type level maps.

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <atomic>

namespace DBReader {

namespace {

// Lowest version and revision per feature (1..12) for formats 2 and 12; every other cell never.
struct TFeatureCell
{
    uint32 version;
    uint32 revision;
};
constexpr uint32 kNever = 0xFFFFFFFFu;
constexpr TFeatureCell kFormat2[12] = {{7, 187},         {7, 187},         {kNever, kNever},
                                       {kNever, kNever}, {kNever, kNever}, {kNever, kNever},
                                       {kNever, kNever}, {kNever, kNever}, {kNever, kNever},
                                       {kNever, kNever}, {kNever, kNever}, {kNever, kNever}};
constexpr TFeatureCell kFormat12[12] = {{7, 300}, {kNever, kNever}, {7, 311}, {7, 334},
                                        {7, 336}, {7, 339},         {7, 341}, {7, 381},
                                        {7, 384}, {7, 386},         {7, 404}, {7, 409}};

template <class T> bool ReadVarintT(zp::Stream& s, T& out, uint32 maxBytes)
{
    uint64 value = 0;
    for (uint32 i = 0; i < maxBytes; ++i) {
        uint8 b = 0;
        if (!s.Read(b))
            return false;
        value |= static_cast<uint64>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            if (value > static_cast<uint64>(static_cast<T>(~T(0))))
                return false;
            out = static_cast<T>(value);
            return true;
        }
    }
    return false;
}

// Runs the flag self-check once per process: every kLRF_ and kLDF_ value is distinct.
void SelfCheckMapDataFlags()
{
    static std::atomic<bool> s_done{false};
    if (s_done.exchange(true))
        return;
    const uint32 route[] = {kLRF_DIRECTION_BOTH,
                            kLRF_DIRECTION_FROM_TO,
                            kLRF_DIRECTION_TO_FROM,
                            kLRF_HAS_CDMS,
                            kLRF_PEDESTRIAN_NO,
                            kLRF_PEDESTRIAN_RECOMMENDED,
                            kLRF_BICYCLE_NO,
                            kLRF_BICYCLE_RECOMMENDED,
                            kLRF_TRUCKS_NO,
                            kLRF_TRUCKS_DESTINATION,
                            kLRF_AUTOMOBILES_NO,
                            kLRF_AUTOMOBILES_DESTINATION,
                            kLRF_UNIFIED_CONNECT,
                            kLRF_TOLLWAY,
                            kLRF_FERRY,
                            kLRF_MOTORWAY,
                            kLRF_SERVICE_ROAD,
                            kLRF_IN_CONSTRUCTION,
                            kLRF_FOOTWAY_CROSSING,
                            kLRF_CYCLEWAY_CROSSING,
                            kLRF_NO_THROUGH_TRAFFIC_ESCAPE_REF,
                            kLRF_NO_THROUGH_TRAFFIC_ESCAPE_NREF,
                            kLRF_CARPOOL,
                            kLRF_UNPAVED};
    const uint32 draw[] = {kLDF_ROUNDABOUT,
                           kLDF_RAMP,
                           kLDF_MULTILANE,
                           kLDF_MANOEUVRE,
                           kLDF_INTERSECTION,
                           kLDF_MULTIPLY,
                           kLDF_SIDEWALK_LEFT,
                           kLDF_SIDEWALK_RIGHT,
                           kLDF_CYCLEWAY_LEFT,
                           kLDF_CYCLEWAY_RIGHT,
                           kLDF_CYCLEWAY_OPPOSITE,
                           kLDF_ONEWAY_FROM_TO,
                           kLDF_ONEWAY_TO_FROM,
                           kLDF_TOLLWAY,
                           kLDF_TUNNEL,
                           kLDF_NO_INTERMEDIATE_COUNT,
                           kLDF_SERVICE_ROAD,
                           kLDF_IN_CONSTRUCTION,
                           kLDF_BRIDGE,
                           kLDF_FOOTWAY_CROSSING,
                           kLDF_CYCLEWAY_CROSSING};
    auto unique = [](const uint32* v, uint32 n) {
        for (uint32 i = 0; i < n; ++i)
            for (uint32 j = i + 1; j < n; ++j)
                if (v[i] == v[j])
                    return false;
        return true;
    };
    bool is_unique = unique(route, sizeof(route) / sizeof(route[0])) &&
                     unique(draw, sizeof(draw) / sizeof(draw[0]));
    ZP_ASSERT(is_unique, "SelfCheckMapDataFlags");
}

} // namespace

bool IsFeatureSupported(uint32 feature, uint32 mapVersion, uint32 format)
{
    if (format > 14 || feature < 1 || feature > 12)
        return false;
    const TFeatureCell* table = format == 2 ? kFormat2 : format == 12 ? kFormat12 : nullptr;
    if (!table)
        return false;
    const TFeatureCell& c = table[feature - 1];
    return (mapVersion & 0xFFFFu) >= c.version && (mapVersion >> 16) >= c.revision;
}

bool ReadVarint(zp::Stream& s, uint16& out)
{
    return ReadVarintT(s, out, 3);
}
bool ReadVarint(zp::Stream& s, uint32& out)
{
    return ReadVarintT(s, out, 5);
}
bool ReadVarint(zp::Stream& s, uint64& out)
{
    return ReadVarintT(s, out, 10);
}

CMapBaseValues::CMapBaseValues()
{
    qttools::InitLevelTileSizes(m_LevelTileSizes);
    Reset();
}

void CMapBaseValues::Reset()
{
    m_MetresPerUnit = 0.5;
    m_MapVersion = 0x0000FFFF;
    m_Format = 0;
    m_HeaderWord = 0;
    m_HeaderByte = 0;
    m_DataVersion = TMapVersionBlock();
    for (TDataTypeInfo& t : m_DataTypes)
        t = TDataTypeInfo();
    for (auto& scheme : m_RouteFlagDefaults)
        for (uint16& v : scheme)
            v = 0xFFFF;
    m_UFDataLimit = 0xFFFFFFFF;
    LINK_MAX_SHAPE_POINTS = 0xFFFFFFFF;
    m_LinkDrawRecordSize = 0;
    m_LinkRouteRecordSize = 0xFFFF;
    m_UFRouteRecordSize = 0xFFFF;
    m_SpeedSlotCount = 0;
    m_MainEntrySize = 0xFFFF;
    m_SearchRecordSize = 0xFFFFFFFF;
    for (int32& v : m_CoverageRect)
        v = -1;
    m_MaxLevel = 255;
    m_MinDataLevel = 0;
    m_Level0Columns = 0xFFFF;
    m_FinestTileWidth = 0xFFFF;
    for (uint32& v : m_LevelValues)
        v = 0;
    m_ElevationScale = 0;
    m_ProfileStep = 0;
    m_ProfileWord = 0;
    m_UFLevelShift = 0;
    m_UFTableIndex = 0;
    MAP_MAX_EXTRA_INFO_BUFF = 0;
    m_AreasInMap.clear();
    m_LinksInMap.clear();
    m_PoisInMap.clear();
    m_AreaTypeCount = 0;
    m_LinkTypeCount = 0;
    m_PoiCategoryCount = 0;
    m_SignPatterns.clear();
    m_Feature4Values[0] = m_Feature4Values[1] = 0;
    m_Feature4Size = 0;
    for (uint64& v : m_Pairs)
        v = 0;
    m_BuildingScale = 32;
    m_NameFormatA = ":a%03d";
    m_NameFormatB = ":b%03d";
    m_Stored = TStored();
    for (auto& map : m_LevelMaps)
        for (int8_t& e : map)
            e = -1;
    for (int8_t& e : m_CombinedLevelMap)
        e = -1;
    for (uint32& v : m_Stored.m_Values8)
        v = 0xFFFFFFFF;
    SelfCheckMapDataFlags();
}

bool CMapBaseValues::ReadTypeRecord(zp::Stream& s)
{
    uint8 t = 0;
    if (!s.Read(t))
        return false;
    if (t < kMapDataTypeCount) {
        TDataTypeInfo& info = m_DataTypes[t];
        if (!s.Read(info.StorageArg0) || !s.Read(info.StorageArg1) || !s.Read(info.LevelMask))
            return false;
    } else if (s.GetSize() - s.Tell() < 18 || !s.Skip(18)) {
        return false; // a memory stream would grow past its end on a skip
    }
    uint8 presence = 0;
    if (!s.Read(presence))
        return false;
    for (uint32 j = 0; j < 5; ++j) {
        if (!(presence & (1u << j)))
            continue;
        uint32 v = 0;
        if (!s.Read(v))
            return false;
        uint8 low = static_cast<uint8>(v & 0xFF);
        uint32 upper = v >> 8;
        TStored& st = m_Stored;
        switch (t) {
        case 0:
            if (j == 0)
                st.m_Type0Value = v;
            else if (j == 1)
                m_LinkTypeCount = low;
            break;
        case 1:
            if (j <= 2)
                st.m_Type1Values[j] = v;
            else if (j == 3) {
                m_LinkRouteRecordSize = static_cast<uint16>(v & 0xFFFF);
                m_UFRouteRecordSize = static_cast<uint16>(v >> 16);
            } else
                m_SpeedSlotCount = low;
            break;
        case 2:
            if (j == 0) {
                m_UFTableIndex = low & 0x3;
                m_UFLevelShift = low >> 2;
                st.m_Type2Upper = upper;
            }
            break;
        case 3:
            if (j == 0)
                st.m_Type3Value0 = v;
            else if (j == 2)
                st.m_SearchTableB = v;
            else if (j == 1)
                st.m_Type3Byte = low;
            else if (j == 4) {
                st.m_Type3Word = static_cast<uint16>(v & 0xFFFF);
                MAP_MAX_EXTRA_INFO_BUFF = static_cast<uint16>(v >> 16);
            }
            break;
        case 4:
            if (j == 0) {
                st.m_Type4Byte = low;
                st.m_Type4Upper = upper;
            } else if (j == 1)
                st.m_Type4Value1 = v;
            else if (j == 2)
                m_AreaTypeCount = low;
            break;
        case 5:
            if (j == 0) {
                st.m_Type5Byte = low;
                st.m_Type5Upper = upper;
            }
            break;
        case 6:
            if (j <= 2)
                st.m_Type6Values[j] = v;
            break;
        case 11:
            if (j == 0) {
                st.m_Type11Byte = low;
                st.m_Type11Upper = upper;
            }
            break;
        default:
            break; // read and dropped
        }
    }
    return true;
}

bool CMapBaseValues::ReadTypeList(zp::Stream& s, zp::vector<uint16>& list, uint32& count, bool poi)
{
    uint32 length = 0;
    if (!ReadVarint(s, length))
        return false;
    if (length == 0)
        return true;
    list.clear();
    count = 0;
    const int64 end = s.Tell() + length;
    while (s.Tell() < end) {
        uint16 v = 0;
        if (!ReadVarint(s, v))
            break; // a read failure ends the list quietly
        if (poi) {
            if (v & 1)
                continue;
            v = static_cast<uint16>(v >> 1);
            if (v > count)
                count = v;
        } else if ((v & 0xFFu) > count) {
            count = v & 0xFFu;
        }
        list.push_back(v);
    }
    ++count;
    return true;
}

bool CMapBaseValues::Read(zp::Stream& s)
{
    uint16 version = 0, revision = 0;
    if (!s.Read(version) || !s.Read(revision) || !s.Read(m_Format) || !s.Read(m_HeaderWord) ||
        !s.Read(m_HeaderByte))
        return false;
    m_MapVersion = static_cast<uint32>(revision) << 16 | version;
    if (SupportsFeature(10)) {
        uint16 v2 = 0, r2 = 0;
        if (!s.Read(v2) || !s.Read(r2) || !s.Read(m_DataVersion.m_Format) ||
            !s.Read(m_DataVersion.m_Word) || !s.Read(m_DataVersion.m_Byte))
            return false;
        m_DataVersion.m_Version = static_cast<uint32>(r2) << 16 | v2;
    } else {
        m_DataVersion.m_Version = m_MapVersion;
        m_DataVersion.m_Format = m_Format;
        m_DataVersion.m_Word = m_HeaderWord;
        m_DataVersion.m_Byte = m_HeaderByte;
    }
    uint8 typeCount = 0;
    if (!s.Read(typeCount))
        return false;
    for (uint32 i = 0; i < typeCount; ++i)
        if (!ReadTypeRecord(s))
            return false;
    uint8 high = 0, low = 0;
    if (!s.Read(high) || !s.Read(low))
        return false;
    m_Stored.m_Word5 = static_cast<uint16>(high << 8 | low);
    for (auto& scheme : m_RouteFlagDefaults)
        for (uint16& v : scheme)
            if (!s.Read(v))
                return false;
    if (!s.Read(m_UFDataLimit))
        return false;
    for (uint32& v : m_Stored.m_Values8)
        if (!s.Read(v))
            return false;
    if (!s.Read(m_LinkDrawRecordSize) || !s.Read(m_Stored.m_DrawSecond))
        return false;
    if (m_LinkRouteRecordSize == 0xFFFF)
        m_LinkRouteRecordSize = m_LinkDrawRecordSize;
    if (m_UFRouteRecordSize == 0xFFFF)
        m_UFRouteRecordSize = m_LinkDrawRecordSize;
    if (!s.Read(m_SearchRecordSize) || !s.Read(m_MainEntrySize))
        return false;
    if (!s.Read(LINK_MAX_SHAPE_POINTS) || !s.Read(m_Stored.m_ShapeSecond))
        return false;
    for (int32& v : m_CoverageRect)
        if (!s.Read(v))
            return false;
    uint8 skipped[2];
    if (s.Read(skipped, 2) != 2)
        return false;
    if (!s.Read(m_MaxLevel) || !s.Read(m_Level0Columns) || !s.Read(m_Stored.m_Level0Word1) ||
        !s.Read(m_Stored.m_Level0Word2) || !s.Read(m_MinDataLevel))
        return false;
    // The level tables hold levels 0 to 12; a deeper map lies outside the format. No level-0
    // columns would divide by zero below.
    if (m_MaxLevel >= kMapLevelCount || m_Level0Columns == 0)
        return false;
    for (uint32 l = 0; l <= m_MaxLevel; ++l)
        if (!s.Read(m_LevelValues[l]))
            return false;
    if (SupportsFeature(10)) {
        if (!s.Read(m_Stored.m_SearchTableA) || !s.Read(m_Stored.m_SearchTableB))
            return false;
    } else {
        uint16 a = 0, b = 0;
        if (!s.Read(a) || !s.Read(b))
            return false;
        m_Stored.m_SearchTableA = uint32(a) + 65535u;
        m_Stored.m_SearchTableB = uint32(b) + 65535u;
    }
    if (SupportsFeature(3)) {
        if (!s.Read(m_ElevationScale) || !s.Read(m_ProfileStep) || !s.Read(m_ProfileWord))
            return false;
    }
    int32 width = (m_CoverageRect[2] - m_CoverageRect[0]) / static_cast<int32>(m_Level0Columns);
    m_FinestTileWidth = static_cast<uint16>(width >> m_MaxLevel);
    BuildLevelMaps(typeCount);
    if (s.Tell() < s.GetSize()) {
        uint8 ignored = 0;
        uint32 linkCount = m_LinkTypeCount, areaCount = m_AreaTypeCount;
        uint32 poiCount = m_PoiCategoryCount;
        if (s.Read(ignored))
            ReadTypeList(s, m_LinksInMap, linkCount, false);
        if (s.Read(ignored))
            ReadTypeList(s, m_AreasInMap, areaCount, false);
        if (s.Read(ignored))
            ReadTypeList(s, m_PoisInMap, poiCount, true);
        m_LinkTypeCount = static_cast<uint8>(linkCount);
        m_AreaTypeCount = static_cast<uint8>(areaCount);
        m_PoiCategoryCount = static_cast<uint16>(poiCount);
    }
    if (SupportsFeature(4)) {
        if (!s.Read(m_Feature4Values[0]) || !s.Read(m_Feature4Values[1]) || !s.Read(m_Feature4Size))
            return false;
    }
    return true;
}

void CMapBaseValues::BuildLevelMap(uint32 mask, int8_t* map) const
{
    if (mask == 0)
        return;
    int32 gap = -1;
    for (int32 level = m_MaxLevel; level >= 0; --level) {
        bool carries = level == 0 || (mask & (1u << level)) != 0;
        if (!carries) {
            if (gap < 0)
                gap = level;
            continue;
        }
        if (gap >= 0) {
            for (int32 k = gap; k > level; --k)
                if (map[k] < level)
                    map[k] = static_cast<int8_t>(level);
            gap = -1;
        }
    }
}

void CMapBaseValues::BuildLevelMaps(uint32 typeRecordCount)
{
    uint32 n = typeRecordCount < kMapDataTypeCount ? typeRecordCount : kMapDataTypeCount;
    for (uint32 l = 0; l < n; ++l) {
        TDataTypeInfo& info = m_DataTypes[l];
        BuildLevelMap(info.LevelMask, m_LevelMaps[l]);
        info.TopLevel = 0;
        for (int32 level = m_MaxLevel; level >= 0; --level)
            if (info.LevelMask & (1u << level)) {
                info.TopLevel = static_cast<uint8>(level);
                break;
            }
    }
    BuildLevelMap(uint32(m_DataTypes[0].LevelMask | m_DataTypes[1].LevelMask), m_CombinedLevelMap);
    BuildLevelMap(m_DataTypes[3].LevelMask, m_CombinedLevelMap);
    BuildLevelMap(m_DataTypes[4].LevelMask, m_CombinedLevelMap);
    BuildLevelMap(m_DataTypes[5].LevelMask, m_CombinedLevelMap);
}

int32 CMapBaseValues::GetLevelMapEntry(int32 dataType, uint32 level) const
{
    if (level >= kMapLevelCount)
        return -1;
    if (dataType == -1 || dataType == static_cast<int32>(kMapDataTypeCount))
        return m_CombinedLevelMap[level];
    if (dataType < 0 || dataType >= static_cast<int32>(kMapDataTypeCount))
        return -1;
    return m_LevelMaps[dataType][level];
}

uint32 CMapBaseValues::GetDataTileId(uint32 tileId, int32 dataType) const
{
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId(tileId, xy))
        return tileId;
    int32 e = GetLevelMapEntry(dataType, xy.level);
    if (e < 0 || static_cast<uint32>(e) >= xy.level)
        return tileId;
    uint32 d = xy.level - static_cast<uint32>(e);
    return qttools::MakeTileId(xy.column >> d, xy.row >> d, static_cast<uint32>(e));
}

uint16 CMapBaseValues::GetAreaTypeId(uint32 index) const
{
    uint16 areaTypeIndex = static_cast<uint16>(index);
    if (areaTypeIndex >= m_AreasInMap.size()) {
        ZP_ASSERT(areaTypeIndex < m_AreasInMap.size(), "DBReader::CMapBaseValues::GetAreaTypeId");
        return 0;
    }
    return m_AreasInMap[areaTypeIndex];
}

uint16 CMapBaseValues::GetLinkTypeId(uint32 index) const
{
    uint16 linkTypeIndex = static_cast<uint16>(index);
    if (linkTypeIndex >= m_LinksInMap.size()) {
        ZP_ASSERT(linkTypeIndex < m_LinksInMap.size(), "DBReader::CMapBaseValues::GetLinkTypeId");
        return 0;
    }
    return m_LinksInMap[linkTypeIndex];
}

uint16 CMapBaseValues::GetPoiCategoryId(uint32 index) const
{
    uint16 poiCategoryIndex = static_cast<uint16>(index);
    if (poiCategoryIndex >= m_PoisInMap.size()) {
        ZP_ASSERT(poiCategoryIndex < m_PoisInMap.size(),
                  "DBReader::CMapBaseValues::GetPoiCategoryId");
        return 0;
    }
    return m_PoisInMap[poiCategoryIndex];
}

bool CMapBaseValues::ReadPairs(zp::Stream& s)
{
    uint32 count = 0;
    if (!ReadVarint(s, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint64 key = 0, value = 0;
        if (!ReadVarint(s, key) || !ReadVarint(s, value))
            return false;
        if (key <= 4)
            m_Pairs[key] = value;
        else if (key == 12)
            m_Pairs[5] = value;
        else if (key == 11)
            m_BuildingScale = static_cast<uint8>(value & 0xFF);
    }
    return true;
}

bool CMapBaseValues::ReadSignPatterns(zp::Stream& s)
{
    uint16 count = 0;
    if (!s.Read(count))
        return false;
    m_SignPatterns.clear();
    for (uint32 i = 0; i < count; ++i) {
        TSignColorPattern p;
        if (s.Read(p.m_Rgb, 9) != 9 || !m_SignPatterns.push_back(p))
            return false;
    }
    if (s.Tell() != s.GetSize()) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Loading sign color patterns: Inconsistent data recognized",
               "DBReader", "DBReader::CMapBaseValues::ReadSignPatterns");
        ZP_ASSERT(false, "DBReader::CMapBaseValues::ReadSignPatterns");
        return false;
    }
    return true;
}

} // namespace DBReader
