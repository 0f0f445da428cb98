// Map POI records: names, encyclopedia reference, address-point labels; the POI alarm search.

#include "Engine/MapRes/MapPoi.h"

#include "DBReader/NodeData.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Log.h"

using namespace zp;

namespace tevImpl {

namespace {

// The data stream with bounds: every read fails past its end.
class TStream
{
public:
    explicit TStream(const TPoiRecord& r) : m_data(r.data), m_size(r.data ? r.dataSize : 0) {}
    bool Skip(uint32 n)
    {
        if (n > m_size - m_pos)
            return false;
        m_pos += n;
        return true;
    }
    bool Varint(uint32& v)
    {
        v = 0;
        for (uint32 shift = 0; shift < 35; shift += 7) {
            if (m_pos >= m_size)
                return false;
            const uint8 b = m_data[m_pos++];
            v |= uint32(b & 0x7F) << shift;
            if (b < 0x80)
                return true;
        }
        return false;
    }

private:
    const uint8* m_data;
    uint32 m_size;
    uint32 m_pos = 0;
};

uint32 NameCount(const TPoiRecord& r)
{
    return r.header >> 12;
}

// Skips the address reference; reads the values of up to three names.
bool ReadNameValues(const TPoiRecord& r, TStream& s, uint32 values[3], uint32& count)
{
    if (!s.Skip((r.header & 1) ? 2 : 4))
        return false;
    const uint32 n = NameCount(r);
    count = n < 3 ? n : 3;
    uint32 first = 0;
    for (uint32 i = 0; i < n; ++i) {
        uint32 v = 0;
        if (!s.Varint(v))
            return false;
        if (i == 0) {
            first = v;
        } else {
            const int32 delta = int32(v >> 1) ^ -int32(v & 1);
            v = uint32(int32(first) + delta);
        }
        if (i < 3)
            values[i] = i == 0 ? first : v;
    }
    return true;
}

} // namespace

bool ReadPoiNames(const TPoiRecord& record, IPoiStrings& strings, TPoiNames& out)
{
    TStream s(record);
    uint32 values[3] = {};
    uint32 n = 0;
    if (!ReadNameValues(record, s, values, n))
        return false;
    if (n >= 1) {
        if (const wchar16* t = strings.ReadString(values[0], record.tileId, 0))
            out.name.Set(t);
        if (const wchar16* t = strings.ReadString(values[0], record.tileId, 2))
            out.nativeName.Set(t);
        const wchar16* english = strings.ReadString(values[0], record.tileId, 3);
        if (!english)
            english = strings.ReadString(values[0], record.tileId, 4);
        if (english)
            out.englishName.Set(english);
    }
    if (n >= 2) {
        const wchar16* t = strings.ReadString(values[1], record.tileId, 0);
        if (t && t[0] != u'[')
            out.contact.Set(t);
    }
    if (n >= 3) {
        out.contact.Append(u"\r");
        if (const wchar16* t = strings.ReadString(values[2], record.tileId, 0))
            out.contact.Append(t);
    }
    return true;
}

bool AddWikiInfo(const TPoiRecord& record, IPoiStrings* strings, vector<StringW>& texts)
{
    TStream s(record);
    uint32 values[3] = {};
    uint32 n = 0;
    uint32 wiki = 0;
    if (!ReadNameValues(record, s, values, n) || !s.Varint(wiki))
        return false;
    if (wiki == 0)
        return true;
    if (!strings)
        return false;
    const wchar16* text = strings->ReadString(wiki - 1, record.tileId, 0);
    if (!text || !text[0])
        return false;
    StringW entry;
    entry.Format(u"%s%s", u"tv_wiki_info = ", text);
    texts.push_back(entry);
    return true;
}

int32 CReaderPoiMapData::ReadMapData(uint32 tileId, uint32 offset, void* buffer, uint32 size)
{
    return m_reader.ReadMapData(tileId, offset, buffer, size, DBReader::KMapDataNodes, m_custom);
}

uint32 CReaderPoiMapData::GetRecordSize()
{
    const DBReader::CMapBaseValues* values = m_reader.GetBaseValues();
    return values ? values->m_SearchRecordSize : 0;
}

namespace {

// An ASCII text as a wide one.
StringW Widen(const char* text)
{
    StringW out;
    for (const char* c = text; *c; ++c) {
        const wchar16 w[2] = {wchar16(uint8(*c)), 0};
        out.Append(w, 1);
    }
    return out;
}

// Reads larger than this are not an area of one POI: refused rather than allocated.
constexpr uint64 KMaxGeometryBytes = 16u << 20;

} // namespace

bool AddContourInfo(const TPoiRecord& record, IPoiMapData* data, vector<StringW>& texts)
{
    TStream s(record);
    uint32 values[3] = {};
    uint32 n = 0;
    uint32 wiki = 0, area = 0, tile = 0;
    if (!ReadNameValues(record, s, values, n) || !s.Varint(wiki) || !s.Varint(area))
        return false;
    if (area == 0)
        return true;
    if (!s.Varint(tile) || !data)
        return false;
    const DBReader::CMapBaseValues* base = data->GetBaseValues();
    qttools::TTileRect rect;
    if (!base || !qttools::TileIdToRect(base->m_LevelTileSizes, tile, rect))
        return false;

    // The area's header: object type (A), contour count (k) and point count (k2).
    vector<uint8> header;
    const uint64 headerBytes = uint64(data->GetRecordSize()) + 47;
    if (headerBytes > KMaxGeometryBytes || !header.resize(headerBytes))
        return false;
    const int32 got = data->ReadMapData(tile, area - 1, header.data(), uint32(header.size()));
    if (got < 1)
        return false;
    DBReader::CNodeSectionReader decoder(*base);
    DBReader::TNodeRecord head;
    uint32 pos = 0;
    if (!decoder.ReadNodeRecord(header.data(), uint32(got), pos, rect, false, head))
        return false;
    const uint32 contours = head.k, points = head.k2;
    if (contours == 0 || points == 0)
        return true;

    // The geometry behind the header: cumulative contour offsets, then the points.
    const uint64 bytes = uint64(contours) * 5 + uint64(points) * 18;
    vector<uint8> geometry;
    vector<uint32> ends;
    vector<WgsPoint> shape;
    if (bytes > KMaxGeometryBytes || !geometry.resize(uint32(bytes)) || !ends.resize(contours) ||
        !shape.resize(points))
        return false;
    const int32 read = data->ReadMapData(tile, area - 1 + pos, geometry.data(), uint32(bytes));
    uint32 at = 0;
    if (read < 1 || !decoder.ReadNodeExtension(head.pos, contours, points, ends.data(),
                                               shape.data(), geometry.data(), uint32(read), at))
        return false;

    int32 box[4] = {shape[0].x, shape[0].y, shape[0].x, shape[0].y};
    for (uint32 i = 1; i < points; ++i) {
        box[0] = shape[i].x < box[0] ? shape[i].x : box[0];
        box[1] = shape[i].y < box[1] ? shape[i].y : box[1];
        box[2] = shape[i].x > box[2] ? shape[i].x : box[2];
        box[3] = shape[i].y > box[3] ? shape[i].y : box[3];
    }
    const uint64 id = uint64(tile) | uint64(area - 1) << 32;
    uint8 idBytes[8];
    for (uint32 i = 0; i < 8; ++i)
        idBytes[i] = uint8(id >> (8 * i));
    const BinMem idStream(idBytes, 8, false);
    const StringA id64 = idStream.ToBase64();

    const uint64 before = texts.size();
    StringA line;
    const double scale = 3200000.0;
    const bool ok = texts.push_back(Widen("tv_n_contours = 1")) &&
                    line.Format("tv_map_version = %u", data->GetMapVersion()) &&
                    texts.push_back(Widen(line.GetPtr())) &&
                    line.Format("tv_obj_type = %u", uint32(uint8(head.A))) &&
                    texts.push_back(Widen(line.GetPtr())) &&
                    line.Format("%s%.5f %.5f %.5f %.5f", "tv_display_box = ", box[0] / scale,
                                box[1] / scale, box[2] / scale, box[3] / scale) &&
                    texts.push_back(Widen(line.GetPtr())) &&
                    line.Format("tv_contour_IDs = %s", id64.GetPtr()) &&
                    texts.push_back(Widen(line.GetPtr()));
    if (!ok)
        texts.resize(before);
    return ok;
}

bool BuildAddressPointName(const TPoiRecord& record, IPoiStrings& strings, StringW& name,
                           TAddressFieldSetter setField, void* address)
{
    name.Set(u"");
    TStream s(record);
    uint32 values[3] = {};
    uint32 n = 0;
    if (!ReadNameValues(record, s, values, n))
        return false;
    if (n >= 1) {
        StringW number;
        if (values[0] & 1) {
            const wchar16* t = strings.ReadString(values[0] >> 1, record.tileId, 0);
            number.Set(t ? t : u"");
        } else {
            number.Format(u"%u", values[0] >> 1);
        }
        if (setField)
            setField(address, 6, number.GetPtr());
        name.Format(u"<%s>", number.GetPtr());
    }
    if (n >= 2) {
        const wchar16* street = strings.ReadString(values[1], record.tileId, 0);
        if (street) {
            if (setField)
                setField(address, 5, street);
            name.Append(u" ");
            name.Append(street);
        }
    }
    if (n >= 3) {
        const wchar16* third = strings.ReadString(values[2], record.tileId, 0);
        if (third) {
            StringW text(third);
            if (third[0] == u'(') {
                name.Append(u" ");
                name.Append(third);
                text.TrimLeft(u"()");
                text.TrimRight(u"()");
            } else {
                name.Append(u" (");
                name.Append(third);
                name.Append(u")");
            }
            if (setField)
                setField(address, 7, text.GetPtr());
        }
    }
    return true;
}

icon::CProtofileIcon GetMapObjectIcon(const TPoiRecord& record,
                                      const mapcustomization::CScheme* scheme)
{
    if (!scheme)
        return icon::CProtofileIcon();
    if (record.kind <= 7) {
        const mapcustomization::CLabelInfo* settlement =
            scheme->GetSettlementLabelInfo(record.kind);
        if (settlement && settlement->GetId() == record.kind && settlement->HasIcon())
            return icon::CProtofileIcon(Icon(settlement->GetIcon()), 2, record.kind, 0);
        return icon::CProtofileIcon();
    }
    const mapcustomization::CChainInfo* chain = scheme->GetChainInfo(record.chain);
    if (chain && chain->GetId() == record.chain && chain->HasIcon())
        return icon::CProtofileIcon(Icon(chain->GetIcon()), 4, record.chain, 0);
    const mapcustomization::CLabelInfo* category = scheme->GetPoiLabelInfo(record.category);
    if (category && category->GetId() == record.category && category->HasIcon())
        return icon::CProtofileIcon(Icon(category->GetIcon()), 1, record.category, 0);
    return icon::CProtofileIcon();
}

bool SearchPOIAlarms(IPoiAlarmService& alarms, IPoiDataProvider* provider,
                     INavigationState* navigation, TTileEnumerator enumerate, void* context)
{
    if (!alarms.HasMonitoredCategoryOfStore(KMapPoiStore))
        return true;
    if (!provider)
        return false;
    deque<PPoiTile>& tiles = alarms.GetTiles();
    const uint64 first = tiles.size();
    int32 minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    alarms.GetSearchRect(minLon, minLat, maxLon, maxLat);
    vector<uint32> ids;
    if (enumerate)
        enumerate(context, minLon, minLat, maxLon, maxLat, ids);
    for (uint64 i = 0; i < ids.size(); ++i) {
        vector<PPoiTile> fetched;
        provider->FetchTiles(ids[i], fetched);
        for (uint64 k = 0; k < fetched.size(); ++k)
            tiles.push_back(fetched[k]);
    }
    vector<uint64> toLoad;
    const double maxDistance = alarms.GetMaxAlarmDistance();
    for (uint64 i = first; i < tiles.size(); ++i) {
        const PPoiTile tile = tiles[i]; // held while its elements are read
        if (!tile)
            continue;
        if (tile->elements.empty()) {
            toLoad.push_back(tile->cacheKey);
            continue;
        }
        for (uint64 e = 0; e < tile->elements.size(); ++e) {
            const TPoiRecord& poi = tile->elements[e];
            if ((poi.kind != 11 && poi.kind != 12) ||
                !alarms.IsMonitored(KMapPoiStore, poi.category))
                continue;
            if (poi.longitude < minLon || poi.longitude >= maxLon || poi.latitude < minLat ||
                poi.latitude >= maxLat)
                continue;
            uint32 distance = 0xFFFFFFFFu;
            if (navigation && navigation->IsNavigatingRoute())
                distance = navigation->GetRouteAlarmDistance(poi.longitude, poi.latitude);
            else if (navigation && navigation->IsAhead(poi.longitude, poi.latitude))
                distance = alarms.GetStraightDistance(poi.longitude, poi.latitude);
            if (!(maxDistance > double(distance)))
                continue;
            IAlarmLandmark* entry = alarms.NewAlarmEntry(distance, KMapPoiStore);
            if (!entry)
                continue;
            entry->SetStoreId(KMapPoiStore);
            entry->SetCategory(poi.category);
            if (!entry->FillFromPoi(poi))
                ZP_LOG(Log::Error, "<%s><%s> Error filling lmk from POI", "SDK",
                       "CWorldMapDB::SearchPOIAlarms");
        }
    }
    if (!toLoad.empty())
        provider->LoadTiles(toLoad);
    return true;
}

void EnumReaderTilesInRect(void* reader, int32 minLon, int32 minLat, int32 maxLon, int32 maxLat,
                           vector<uint32>& out)
{
    if (!reader)
        return;
    qttools::TTileRect rect;
    rect.x0 = minLon;
    rect.y0 = minLat;
    rect.x1 = maxLon;
    rect.y1 = maxLat;
    static_cast<const DBReader::CDBReader*>(reader)->EnumTilesInRect(
        rect, function<bool, uint32, uint32>([&out](uint32 id, uint32) {
            out.push_back(id);
            return true; // the enumeration always continues
        }),
        12);
}

bool SearchPOIAlarms(IPoiAlarmService& alarms, IPoiDataProvider* provider,
                     INavigationState* navigation)
{
    const shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    return SearchPOIAlarms(alarms, provider, navigation, &EnumReaderTilesInRect, reader.get());
}

} // namespace tevImpl
