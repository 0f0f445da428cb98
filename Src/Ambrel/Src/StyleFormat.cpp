#include "Ambrel/StyleFormat.h"

#include "Platform/IO/File/ContentFileHeader.h"
#include "Platform/IO/Stream.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

constexpr int32 I = KStyleInt;
constexpr int32 S = KStyleString;
constexpr int32 D = KStyleDouble;
constexpr int32 B = KStyleBool;
constexpr int32 N = KStyleNested;
constexpr int32 A = KStyleStringArray;
constexpr int32 Y = KStyleBytes;

struct TRecordRow
{
    int32 m_id;
    uint32 m_count;
    int32 m_fields[19][2]; // (key, kind) in wire order
};

// Every record but the properties record and its property records (built from the property
// table below). The layer record's fields are its wire numbers 1 to 19.
const TRecordRow KRecords[] = {
    {0, 4, {{1, N}, {3, N}, {5, N}, {98, N}}},
    {1, 1, {{77, N}}},
    {77, 3, {{1, I}, {2, S}, {2, N}}},
    {2, 6, {{34, S}, {40, S}, {35, S}, {36, S}, {37, S}, {38, B}}},
    {3, 1, {{4, N}}},
    {4, 1, {{2, S}}},
    {5, 2, {{7, N}, {77, I}}},
    {7, 4, {{1, I}, {2, S}, {8, N}, {75, N}}},
    {75, 1, {{76, N}}},
    {76, 4, {{1, I}, {2, S}, {61, B}, {60, I}}},
    {8, 1, {{9, N}}},
    {9,
     19,
     {{1, I},
      {2, S},
      {39, S},
      {54, I},
      {40, S},
      {19, N},
      {20, N},
      {52, I},
      {53, I},
      {62, I},
      {73, N},
      {67, I},
      {93, N},
      {97, N},
      {75, I},
      {78, S},
      {79, S},
      {80, S},
      {81, S}}},
    {19, 0, {}},
    {73, 2, {{74, N}, {63, S}}},
    {74, 4, {{1, I}, {63, S}, {64, S}, {65, A}}},
    {93, 4, {{68, I}, {69, S}, {94, N}, {96, S}}},
    {94, 1, {{95, N}}},
    {95, 4, {{1, I}, {70, I}, {71, S}, {72, S}}},
    {97, 2, {{73, I}, {74, I}}},
    {98, 1, {{99, N}}},
    {99, 2, {{1, I}, {59, Y}}},
    // Stop lists: their stops (by level) and the easing mode; the stops: level and value.
    {22, 2, {{23, N}, {57, I}}},
    {23, 2, {{1, I}, {10, I}}},
    {25, 2, {{26, N}, {57, I}}},
    {26, 2, {{1, I}, {11, D}}},
    {33, 2, {{34, N}, {57, I}}},
    {34, 2, {{1, I}, {8, D}}},
    {37, 2, {{38, N}, {57, I}}},
    {38, 2, {{1, I}, {55, D}}},
    {42, 2, {{43, N}, {57, I}}},
    {43, 2, {{1, I}, {56, I}}},
    {50, 2, {{51, N}, {57, I}}},
    {51, 2, {{1, I}, {58, D}}},
    {53, 2, {{54, N}, {57, I}}},
    {54, 2, {{1, I}, {59, D}}},
    {68, 2, {{69, N}, {57, I}}},
    {69, 2, {{1, I}, {60, I}}},
    {70, 2, {{71, N}, {57, I}}},
    {71, 2, {{1, I}, {61, B}}},
    // A colour property record that no field refers to.
    {92, 1, {{22, N}}},
};

constexpr int32 KColor = KStylePropertyColor;
constexpr int32 KDouble = KStylePropertyDouble;
constexpr int32 KInt = KStylePropertyInt;
constexpr int32 KBool = KStylePropertyBool;

// Record 20 in wire order: property key, its stop list, the stop record, the value key.
const TStylePropertyInfo KProperties[] = {
    {21, 22, 23, 10, KColor},  {24, 25, 26, 11, KDouble}, {27, 22, 23, 10, KColor},
    {28, 25, 26, 11, KDouble}, {29, 33, 34, 8, KDouble},  {30, 33, 34, 8, KDouble},
    {31, 22, 23, 10, KColor},  {32, 22, 23, 10, KColor},  {36, 37, 38, 55, KDouble},
    {35, 22, 23, 10, KColor},  {40, 37, 38, 55, KDouble}, {39, 22, 23, 10, KColor},
    {41, 42, 43, 56, KInt},    {44, 37, 38, 55, KDouble}, {45, 37, 38, 55, KDouble},
    {46, 37, 38, 55, KDouble}, {47, 37, 38, 55, KDouble}, {48, 50, 51, 58, KDouble},
    {49, 50, 51, 58, KDouble}, {52, 53, 54, 59, KDouble}, {55, 53, 54, 59, KDouble},
    {56, 53, 54, 59, KDouble}, {57, 53, 54, 59, KDouble}, {58, 53, 54, 59, KDouble},
    {59, 37, 38, 55, KDouble}, {60, 68, 69, 60, KInt},    {61, 68, 69, 60, KInt},
    {62, 70, 71, 61, KBool},   {63, 70, 71, 61, KBool},   {64, 70, 71, 61, KBool},
    {65, 70, 71, 61, KBool},   {66, 70, 71, 61, KBool},   {67, 70, 71, 61, KBool},
    {72, 68, 69, 60, KInt},    {100, 0, 0, 100, KStylePropertyPlainInt},
    {101, 68, 69, 60, KInt},   {102, 22, 23, 10, KColor},
};

bool AddRecord(TStyleSchema& schema, int32 id, TStyleFieldList&& fields)
{
    auto r = schema.insert(id, TStyleFieldList());
    if (r.first.is_null())
        return false;
    r.first->second = std::move(fields);
    return true;
}

} // namespace

const TStylePropertyInfo* GetStyleProperties(uint32& count)
{
    count = sizeof(KProperties) / sizeof(KProperties[0]);
    return KProperties;
}

const TStylePropertyInfo* FindStyleProperty(int32 key)
{
    // Property keys run from 21 to 102: one slot per key, filled once.
    static const struct TIndex
    {
        const TStylePropertyInfo* m_byKey[103] = {};
        TIndex()
        {
            for (const TStylePropertyInfo& p : KProperties)
                m_byKey[p.m_key] = &p;
        }
    } index;
    return key >= 0 && key < 103 ? index.m_byKey[key] : nullptr;
}

bool BuildStyleSchema(TStyleSchema& schema)
{
    for (const TRecordRow& row : KRecords) {
        TStyleFieldList fields;
        for (uint32 i = 0; i < row.m_count; ++i)
            if (!fields.push_back(pair<int32, int32>(row.m_fields[i][0], row.m_fields[i][1])))
                return false;
        if (!AddRecord(schema, row.m_id, std::move(fields)))
            return false;
    }
    // The properties record and one record per property holding its stop list.
    TStyleFieldList properties;
    for (const TStylePropertyInfo& p : KProperties) {
        if (p.m_kind == KStylePropertyPlainInt) {
            if (!properties.push_back(pair<int32, int32>(p.m_key, I)))
                return false;
            continue;
        }
        if (!properties.push_back(pair<int32, int32>(p.m_key, N)))
            return false;
        TStyleFieldList holder;
        if (!holder.push_back(pair<int32, int32>(p.m_stopList, N)) ||
            !AddRecord(schema, p.m_key, std::move(holder)))
            return false;
    }
    return AddRecord(schema, 20, std::move(properties));
}

bool DecodeStyle(Stream& stream, const TStyleSchema& schema, shared_ptr<CStyleContainer>& root)
{
    shared_ptr<CStyleContainer> fresh = CStyleContainer::Create();
    if (!fresh)
        return false;
    TStyleMainDecoder* decoder = CreateStyleDecoder(0, schema, fresh);
    if (!decoder)
        return false;
    int32 result = CBFail;
    if (stream.Seek(ContentFileHeader::kSize, SeekFromStart)) {
        CBInput in(stream);
        result = decoder->Step(in);
        // The body ends with the message: trailing bytes are not a style.
        if (result == CBDone && in.Available() != 0)
            result = CBFail;
    }
    delete decoder;
    if (result != CBDone || !fresh->FindChild(KStyleKeyTop)) {
        ZP_LOG(Log::Error, "<%s><%s> Error decoding stream", "Ambrel", "DecodeStyle");
        return false;
    }
    root = fresh;
    return true;
}

bool ReadStyleId(Stream& stream, uint64& id)
{
    ContentFileHeader header;
    if (!header.Read(stream))
        return false;
    id = static_cast<uint64>(header.m_Kind) << 32 | header.m_Id;
    return true;
}

const IStyleContainer* FindLayerSet(const IStyleContainer* style, int64 setId)
{
    const IStyleContainer* sets = style ? style->FindChild(KStyleKeyLayerSets) : nullptr;
    return sets ? sets->FindChild(setId) : nullptr;
}

const IStyleContainer* FindPropertyStops(const IStyleContainer* layer, int32 propertyKey)
{
    const TStylePropertyInfo* info = FindStyleProperty(propertyKey);
    if (!layer || !info || info->m_stopList == 0)
        return nullptr;
    const IStyleContainer* properties = layer->FindChild(KStyleKeyProperties);
    const IStyleContainer* property = properties ? properties->FindChild(propertyKey) : nullptr;
    return property ? property->FindChild(info->m_stopList) : nullptr;
}

} // namespace zp
