// Overlay tiles: the tile data and its items (attributes, positions, labels and names), and the
// three sub-tiles whose objects the provider's listener makes.

#include "DataProvider/OverlayDataProvider.h"

#include "DBReader/GeoTileDec.h"
#include "Tile/InfoDecoder.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"

#include <cstring>
#include <strings.h>

namespace dp {

namespace {

using TPoint = zp::Vec2<zp::int32>;

bool IsEmpty(const zp::StringABase& s)
{
    return s.GetPtr()[0] == 0;
}

bool IsEmpty(const zp::StringWBase& s)
{
    return s.GetPtr()[0] == 0;
}

TPoint Rounded(double x, double y)
{
    return TPoint(zp::DoubleToInt32Round(x), zp::DoubleToInt32Round(y));
}

// Within 64 units.
bool Near(zp::int32 a, zp::int32 b)
{
    const zp::int64 d = zp::int64(a) - zp::int64(b);
    return d > -64 && d < 64;
}

zp::StringW Wide(const zp::StringA& text)
{
    zp::StringW out;
    AppendUtf8(out, text);
    return out;
}

} // namespace

// --- items ---

zp::uint32 COverlayItemData::GetAttributeCount() const
{
    return keyIds.size() == valueIds.size() ? zp::uint32(keyIds.size()) : 0;
}

bool COverlayItemData::ReadText(bool key, zp::uint32 index, bool translate, zp::StringA& out) const
{
    out = "";
    if (index >= GetAttributeCount())
        return false;
    const zp::shared_ptr<COverlayTileData> data = tileData.Lock();
    const zp::shared_ptr<COverlayDataProvider> provider = data ? data->provider.Lock() : nullptr;
    if (!provider)
        return false;
    const zp::uint32 id = key ? keyIds[index] : valueIds[index];
    if (!data->format2) {
        zp::ScopedLock lock(provider->GetInfoLock());
        const tb::COverlayInfoDecode& info = provider->GetOverlayInfo();
        if (translate)
            return key ? info.ReadKeyTextTranslated(id, out)
                       : info.ReadValueTextTranslated(id, out);
        return key ? info.ReadKeyText(id, out) : info.ReadValueText(id, out);
    }
    zp::StringA raw;
    if (!data->ReadTableString(id, raw))
        return false;
    zp::StringA translated;
    if (translate && Translate(raw, translated) && !IsEmpty(translated))
        out = translated;
    else
        out = raw;
    return !IsEmpty(out);
}

bool COverlayItemData::GetKey(zp::uint32 index, zp::StringA& out) const
{
    return ReadText(true, index, true, out);
}

bool COverlayItemData::GetValue(zp::uint32 index, zp::StringA& out) const
{
    return ReadText(false, index, true, out);
}

bool COverlayItemData::GetKeyRaw(zp::uint32 index, zp::StringA& out) const
{
    return ReadText(true, index, false, out);
}

bool COverlayItemData::GetValueRaw(zp::uint32 index, zp::StringA& out) const
{
    return ReadText(false, index, false, out);
}

bool COverlayItemData::FindKey(const zp::StringA& key, zp::uint32& index) const
{
    zp::StringA raw;
    for (zp::uint32 i = 0; i < GetAttributeCount(); ++i) {
        if (GetKeyRaw(i, raw) && strcasecmp(raw.GetPtr(), key.GetPtr()) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool COverlayItemData::Translate(const zp::StringA& text, zp::StringA& out) const
{
    const zp::shared_ptr<COverlayTileData> data = tileData.Lock();
    const zp::shared_ptr<COverlayDataProvider> provider = data ? data->provider.Lock() : nullptr;
    if (!provider)
        return false;
    zp::ScopedLock lock(provider->GetInfoLock());
    return provider->GetOverlayInfo().TranslateText(text.GetPtr(), out);
}

bool COverlayItemData::FindValue(zp::StringA& out, const zp::StringA& key) const
{
    zp::StringA name;
    zp::StringA value;
    for (zp::uint32 i = 0; i < GetAttributeCount(); ++i) {
        if (GetKey(i, name) && std::strcmp(name.GetPtr(), key.GetPtr()) == 0 &&
            GetValue(i, value)) {
            out = value;
            return true;
        }
    }
    return false;
}

const zp::uint64* COverlayItemData::GetPackedPoints()
{
    packedPoints.clear();
    if (points.empty() || !packedPoints.reserve(points.size()))
        return nullptr;
    for (const TOverlayPoint& p : points) {
        const TPoint r = Rounded(p.x, p.y);
        packedPoints.push_back(zp::uint64(zp::uint32(r.y)) << 32 | zp::uint32(r.x));
    }
    return packedPoints.data();
}

TPoint COverlayItemData::GetPosition()
{
    if (points.empty())
        return TPoint();
    switch (geometry) {
    case 0:
        return Rounded(points[0].x, points[0].y);
    case 2: {
        zp::vector<TPoint> line;
        if (!line.reserve(points.size()))
            return TPoint();
        for (const TOverlayPoint& p : points)
            line.push_back(Rounded(p.x, p.y));
        return zp::Geometry2D<zp::int32>::PolylineMidpoint(line.data(), zp::uint32(line.size()));
    }
    case 4:
        return Rounded(labelX, labelY);
    default:
        return Rounded((double(left) + double(right)) * 0.5, (double(top) + double(bottom)) * 0.5);
    }
}

bool COverlayItemData::ComputeName(const zp::StringW& expression)
{
    if (!IsEmpty(name) || IsEmpty(expression))
        return true;
    zp::StringA result;
    CValueExpression::Evaluate(result, zp::StringA(expression),
                               TValueLookup([this](zp::StringA& out, const zp::StringA& key) {
                                   return FindValue(out, key);
                               }));
    AppendUtf8(name, result);
    return true;
}

bool COverlayItemData::ComputeNameFromRules(const zp::vector<TLabelRule>& rules)
{
    if (!IsEmpty(name))
        return true;
    zp::StringA key;
    zp::StringA value;
    const zp::uint32 n = GetAttributeCount();
    for (const TLabelRule& rule : rules) {
        if (!IsEmpty(rule.m_keyName)) {
            for (zp::uint32 i = 0; i < n; ++i) {
                GetKey(i, key);
                const zp::StringW wideKey = Wide(key);
                if (wideKey.Compare(rule.m_keyName.GetPtr()) != 0 || !GetValue(i, value))
                    continue;
                if (rule.m_withKey) {
                    name.Append(wideKey.GetPtr());
                    name.Append(u": ");
                }
                AppendUtf8(name, value);
                if (rule.m_continue == 0)
                    return true;
            }
        } else if (!IsEmpty(rule.m_literal)) {
            name.Append(rule.m_literal.GetPtr());
            if (rule.m_continue == 0)
                return true;
        }
    }
    if (!rules.empty() && rules[0].m_continue == 0 && n > 0 && IsEmpty(name) &&
        GetValue(0, value)) {
        if (rules[0].m_withKey) {
            GetKey(0, key);
            AppendUtf8(name, key);
            name.Append(u": ");
        }
        AppendUtf8(name, value);
    }
    return true;
}

// --- tile data ---

bool COverlayTileData::ReadTableString(zp::uint64 offset, zp::StringA& out) const
{
    out = "";
    zp::BinMem& table = const_cast<zp::BinMem&>(stringTable);
    const zp::uint64 size = zp::uint64(table.GetSize());
    if (offset >= size || size - offset < 4)
        return false;
    const zp::uint8* p = table.GetData() + offset;
    const zp::uint32 count =
        zp::uint32(p[0]) | zp::uint32(p[1]) << 8 | zp::uint32(p[2]) << 16 | zp::uint32(p[3]) << 24;
    if (count > size - offset - 4)
        return false;
    out.Set(reinterpret_cast<const char*>(p + 4), count);
    return true;
}

bool COverlayTileData::ReadExtraSection(zp::Stream& stream)
{
    stringTable.Release();
    labelKeyIds.clear();
    iconKeyIds.clear();
    zp::uint64 length = 0;
    if (!stream.SeekStart() || !stream.Read(length) ||
        length > zp::uint64(stream.GetSize() - stream.Tell()))
        return false;
    if (length > 0) {
        if (!stringTable.Create(length, false) ||
            stream.Read(stringTable.GetData(), length) != length)
            return false;
    }
    zp::vector<zp::uint64>* lists[] = {&labelKeyIds, &iconKeyIds};
    for (zp::vector<zp::uint64>* list : lists) {
        zp::uint32 count = 0;
        // Counts are bounded by the bytes left before anything is sized.
        if (!stream.Read(count) || count > zp::uint64(stream.GetSize() - stream.Tell()) / 8 ||
            !list->reserve(count))
            return false;
        for (zp::uint32 i = 0; i < count; ++i) {
            zp::uint64 id = 0;
            if (!stream.Read(id))
                return false;
            list->push_back(id);
        }
    }
    return true;
}

void COverlayTileData::BuildItems(zp::uint64 tileId, const tb::TGeoTileDec& geoTile, bool format2,
                                  const zp::shared_ptr<COverlayTileData>& self)
{
    const zp::shared_ptr<COverlayDataProvider> owner = provider.Lock();
    if (!owner && !format2)
        return;
    this->format2 = format2;
    zp::vector<zp::uint64> labelKeys;
    if (format2)
        labelKeys = labelKeyIds;
    else
        owner->GetLabelKeys(labelKeys);
    const TRect rect = TileRect(tileId);
    items.clear();
    if (!items.resize(geoTile.size()))
        return;
    for (zp::uint64 o = 0; o < geoTile.size(); ++o) {
        const tb::TGeoTileFeature& f = geoTile[o];
        zp::shared_ptr<COverlayItemData> item = zp::make_shared<COverlayItemData>();
        if (!item || !item->points.reserve(f.points.size()))
            continue; // left out; the rest goes on
        item->tileData = self;
        item->id = f.id;
        item->geometry = zp::uint8(f.code);
        double x = rect.x0, y = rect.y0;
        for (const tb::TSerialPoint& p : f.points) {
            x += p.x;
            y += p.y;
            item->points.push_back({p.flag, x, y});
        }
        item->values16 = f.shortValues;
        item->left = f.box.m_left;
        item->top = f.box.m_top;
        item->right = f.box.m_right;
        item->bottom = f.box.m_bottom;
        item->labelX = f.position.x;
        item->labelY = f.position.y;
        item->keyIds = f.keys;
        item->valueIds = f.values;
        items[o] = item;
        zp::StringA key, value;
        for (zp::uint64 labelKey : labelKeys) {
            for (zp::uint32 i = 0; i < item->GetAttributeCount(); ++i) {
                if (item->keyIds[i] != labelKey || !item->GetKey(i, key) ||
                    !item->GetValue(i, value))
                    continue;
                item->labelText = "";
                AppendUtf8(item->labelText, key);
                item->labelText.Append(u": ");
                AppendUtf8(item->labelText, value);
                break;
            }
        }
    }
}

// --- the tile and its sub-tiles ---

COverlayTile::COverlayTile(zp::uint64 tileId, const zp::weak_ptr<COverlayDataProvider>& provider)
    : IComboTile(tileId), m_rectTileId(tileId),
      m_symbolTile(zp::make_shared<COverlaySymbolTile>(tileId, this)),
      m_polylineTile(zp::make_shared<COverlayPolylineTile>(tileId, this)),
      m_polygonTile(zp::make_shared<COverlayPolygonTile>(tileId, this))
{
    this->provider = provider;
}

COverlayTile::~COverlayTile()
{
    m_polygonTile.reset();
    m_polylineTile.reset();
    m_symbolTile.reset();
    items.clear();
}

COverlayDataProvider::IListener* COverlayTile::Listener(const CDataProvider::TTilePtr* check,
                                                        zp::shared_ptr<COverlayDataProvider>& owner)
{
    owner = provider.Lock();
    if (!owner || !owner->GetListener())
        return nullptr;
    if (check && owner->IsTileOutdated(*check))
        return nullptr;
    return owner->GetListener();
}

bool COverlayTile::Passes(const COverlayItemData& item, IObjectFilter* filter)
{
    if (!filter || !filter->IsFiltering())
        return true;
    filter->ClearProperties();
    const char16_t* geometry = item.geometry == 0   ? u"point"
                               : item.geometry == 2 ? u"line"
                               : item.geometry == 4 ? u"polygon"
                                                    : u"";
    filter->AddProperty(zp::StringW(u"Geometry Type"), zp::StringW(geometry));
    zp::StringA key, value;
    for (zp::uint32 i = 0; i < item.GetAttributeCount(); ++i) {
        if (item.GetKey(i, key) && item.GetValue(i, value))
            filter->AddProperty(Wide(key), Wide(value));
    }
    return !filter->HasFilter() || filter->Evaluate();
}

zp::int32 COverlayTile::COverlaySymbolTile::CollectObjects(const void*, IObjectFilter* filter)
{
    zp::shared_ptr<COverlayDataProvider> owner;
    const CDataProvider::TTilePtr self(m_tile->m_symbolTile);
    COverlayDataProvider::IListener* listener =
        m_objects.empty() ? m_tile->Listener(&self, owner) : nullptr;
    if (!listener)
        return 0;
    for (const zp::shared_ptr<COverlayItemData>& item : m_tile->items) {
        if (!item || !Passes(*item, filter))
            continue;
        if (zp::shared_ptr<ITileObject> object = listener->CreateSymbol(item))
            m_objects.push_back(object);
    }
    return 0;
}

void COverlayTile::COverlaySymbolTile::CollectAll()
{
    zp::shared_ptr<COverlayDataProvider> owner;
    COverlayDataProvider::IListener* listener =
        m_objects.empty() ? m_tile->Listener(nullptr, owner) : nullptr;
    if (!listener)
        return;
    for (const zp::shared_ptr<COverlayItemData>& item : m_tile->items) {
        if (!item)
            continue;
        if (zp::shared_ptr<ITileObject> object = listener->CreateSymbol(item))
            m_objects.push_back(object);
    }
}

zp::shared_ptr<CSymbolDataProvider::CSymbol>
COverlayTile::COverlaySymbolTile::GetObject(zp::uint32 index)
{
    if (index >= m_objects.size())
        return zp::shared_ptr<CSymbolDataProvider::CSymbol>();
    return zp::dynamic_pointer_cast<CSymbolDataProvider::CSymbol>(m_objects[index]);
}

zp::int32 COverlayTile::COverlayPolygonTile::CollectObjects(const void*, IObjectFilter* filter)
{
    zp::shared_ptr<COverlayDataProvider> owner;
    const CDataProvider::TTilePtr self(m_tile->m_polygonTile);
    COverlayDataProvider::IListener* listener =
        m_objects.empty() ? m_tile->Listener(&self, owner) : nullptr;
    if (!listener)
        return 0;
    for (const zp::shared_ptr<COverlayItemData>& item : m_tile->items) {
        if (!item || item->geometry != 4 || !Passes(*item, filter))
            continue;
        if (zp::shared_ptr<ITileObject> object = listener->CreatePolygon(item))
            m_objects.push_back(object);
    }
    return 0;
}

CPolylineDataProvider::CPolyline* COverlayTile::COverlayPolygonTile::GetObject(zp::uint32 index)
{
    return index < m_objects.size()
               ? dynamic_cast<CPolylineDataProvider::CPolyline*>(m_objects[index].get())
               : nullptr;
}

zp::int32 COverlayTile::COverlayPolylineTile::CollectObjects(const void*, IObjectFilter* filter)
{
    zp::shared_ptr<COverlayDataProvider> owner;
    const CDataProvider::TTilePtr self(m_tile->m_polylineTile);
    COverlayDataProvider::IListener* listener =
        m_objects.empty() ? m_tile->Listener(&self, owner) : nullptr;
    if (!listener)
        return 0;
    for (const zp::shared_ptr<COverlayItemData>& item : m_tile->items) {
        if (!item || (item->geometry != 2 && item->geometry != 4) || !Passes(*item, filter))
            continue;
        if (item->geometry == 4) {
            AddOutline(*listener, item);
        } else if (zp::shared_ptr<ITileObject> object = listener->CreatePolyline(item)) {
            m_objects.push_back(object);
        }
    }
    return 0;
}

CPolylineDataProvider::CPolyline* COverlayTile::COverlayPolylineTile::GetObject(zp::uint32 index)
{
    return index < m_objects.size()
               ? dynamic_cast<CPolylineDataProvider::CPolyline*>(m_objects[index].get())
               : nullptr;
}

// Runs of the outline that leave out clip points at corners, clip edges along the tile border
// and edges between two cut points. The closing edge is never drawn.
void COverlayTile::COverlayPolylineTile::AddOutline(COverlayDataProvider::IListener& listener,
                                                    const zp::shared_ptr<COverlayItemData>& item)
{
    using TOverlayPoint = COverlayDataProvider::TOverlayPoint;
    const TRect rect = TileRect(m_tile->m_rectTileId & 0xFFFFFFFFull);
    const zp::vector<TOverlayPoint>& points = item->points;
    const zp::uint64 n = points.size();
    zp::vector<TOverlayPoint> run;
    if (n == 0 || !run.reserve(n))
        return;
    auto flush = [&]() {
        if (run.size() >= 2) {
            zp::shared_ptr<COverlayItemData> piece = item;
            if (run.size() != n) {
                piece = zp::make_shared<COverlayItemData>(*item);
                if (piece)
                    piece->points = run;
            }
            if (piece && piece->points.size() == run.size()) {
                if (zp::shared_ptr<ITileObject> object = listener.CreatePolyline(piece))
                    m_objects.push_back(object);
            }
        }
        run.clear();
    };
    for (zp::uint64 i = 0; i < n; ++i) {
        const TOverlayPoint& p = points[i];
        const zp::int32 px = zp::DoubleToInt32(p.x), py = zp::DoubleToInt32(p.y);
        if ((p.flags & 1) && (Near(px, rect.x0) || Near(px, rect.x1)) &&
            (Near(py, rect.y0) || Near(py, rect.y1))) {
            flush();
            continue;
        }
        run.push_back(p);
        bool ends = i + 1 == n;
        if (!ends) {
            const TOverlayPoint& q = points[i + 1];
            const zp::int32 qx = zp::DoubleToInt32(q.x), qy = zp::DoubleToInt32(q.y);
            const bool border =
                (q.flags & 1) && ((px == qx && (Near(px, rect.x0) || Near(px, rect.x1))) ||
                                  (py == qy && (Near(py, rect.y0) || Near(py, rect.y1))));
            ends = border || ((p.flags & 2) && (q.flags & 2));
        }
        if (ends)
            flush();
    }
}

} // namespace dp
