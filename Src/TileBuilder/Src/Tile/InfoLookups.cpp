// Overlay info look-ups: names and translations, pool texts, icons and the data description.

#include "Tile/InfoDecoder.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace tb {

using namespace zp;

const StringA& COverlayInfoDecode::GetName() const
{
    const TOverlayInfo& i = m_info.info;
    return i.localizedName.GetLength() ? i.localizedName : i.name;
}

const char* COverlayInfoDecode::GetProviderName() const
{
    return m_info.info.providerKind == 1 ? "Ostrelo" : "Other";
}

bool COverlayInfoDecode::TranslateText(const char* text, StringABase& out) const
{
    if (!HasPlaceholderPrefix())
        return false;
    const StringA t = m_transl.Translate(text, m_info.placeholderPrefix.GetPtr());
    if (t.GetLength() == 0)
        return false;
    out = t;
    return true;
}

bool COverlayInfoDecode::ReadPoolText(const shared_ptr<BinMem>& pool, int64 offset,
                                      StringABase& out) const
{
    if (!pool || offset < 0)
        return false;
    const uint64 size = uint64(pool->GetEnd() - pool->GetData());
    if (size == 0 || uint64(offset) >= size || size - uint64(offset) < 4)
        return false;
    uint32 n = 0;
    std::memcpy(&n, pool->GetData() + offset, 4);
    if (size - uint64(offset) - 4 < n)
        return false;
    return out.Set(reinterpret_cast<const char*>(pool->GetData() + offset + 4), n);
}

bool COverlayInfoDecode::ReadKeyText(int64 offset, StringABase& out) const
{
    return ReadPoolText(m_keyVal.keyPool, offset, out);
}

bool COverlayInfoDecode::ReadValueText(int64 offset, StringABase& out) const
{
    return ReadPoolText(m_keyVal.valuePool, offset, out);
}

bool COverlayInfoDecode::ReadKeyTextTranslated(int64 offset, StringABase& out) const
{
    if (!ReadKeyText(offset, out))
        return false;
    TranslateText(StringA(out).GetPtr(), out);
    return true;
}

bool COverlayInfoDecode::ReadValueTextTranslated(int64 offset, StringABase& out) const
{
    if (!ReadValueText(offset, out))
        return false;
    TranslateText(StringA(out).GetPtr(), out);
    return true;
}

bool COverlayInfoDecode::GetIconContentById(uint32 id, BinMem& out, int32 iconKind) const
{
    const TIconEntry* icon = nullptr;
    for (const TIconEntry& e : m_icons.icons) {
        if (e.id == id) {
            icon = &e;
            break;
        }
    }
    if (!icon)
        return false;
    if (iconKind != 0 && iconKind != 1) {
        ZP_LOG(Log::Error, "<%s> icon type not supported",
               "tb::COverlayInfoDecode::GetIconContentById");
        return false;
    }
    const uint64 offset = iconKind == 0 ? icon->offset0 : icon->offset1;
    uint64 size = iconKind == 0 ? icon->size0 : icon->size1;
    const BinMem* blob = m_icons.blob.get();
    const uint64 blobSize = blob ? uint64(blob->GetEnd() - blob->GetData()) : 0;
    if (blobSize == 0 || offset >= blobSize || size > blobSize - offset)
        return true;
    if (size == 0) // the rest of the blob
        size = blobSize - offset;
    if (out.SetSize(0) && out.SeekStart() && out.Write(blob->GetData() + offset, size) == size)
        out.SeekStart();
    return true;
}

bool COverlayInfoDecode::GetIconContentByIndex(uint64 index, BinMem& out) const
{
    if (index >= m_icons.icons.size())
        return false;
    const BinMem& c = m_icons.icons[index].content;
    const uint64 n = uint64(c.GetEnd() - c.GetData());
    out.SetSize(0);
    out.SeekStart();
    if (n && out.Write(c.GetData(), n) != n)
        return false;
    out.SeekStart();
    return true;
}

bool COverlayInfoDecode::GetIconSize(uint32 id, uint32& width, uint32& height) const
{
    for (const TIconEntry& e : m_icons.icons) {
        if (e.id != id)
            continue;
        const int32 x = e.name.FindChar('x');
        if (x <= 0)
            return false;
        auto digits = [](const char* p) {
            uint32 v = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                v = v * 10 + uint32(*p - '0');
            return v;
        };
        width = digits(e.name.GetPtr());
        height = digits(e.name.GetPtr() + x + 1);
        return true;
    }
    return false;
}

bool COverlayInfoDecode::GetExtent(float& left, float& bottom, float& right, float& top) const
{
    left = float(m_descr.box.left);
    bottom = float(m_descr.box.bottom);
    right = float(m_descr.box.right);
    top = float(m_descr.box.top);
    return true;
}

bool COverlayInfoDecode::GetCenter(float& x, float& y, int32& z) const
{
    x = float(m_descr.center.x);
    y = float(m_descr.center.y);
    z = 0;
    return true;
}

bool COverlayInfoDecode::GetGeometryType(uint8 row, StringABase& name, uint64& count) const
{
    static const char* const names[] = {"None", "Point", "Line", "Polygon"};
    const TGeomStat& g = m_descr.geometryStats[row];
    name = g.type < 4 ? names[g.type] : "";
    if (g.type >= 4)
        return false;
    count = g.count;
    return true;
}

StringA COverlayInfoDecode::GetKey(uint64 idxK) const
{
    ZP_ASSERT(idxK < GetKeysCount(), "tb::COverlayInfoDecode::GetKey");
    if (idxK >= GetKeysCount())
        return StringA();
    const StringA& name = m_descr.keyStats[idxK].name;
    return HasPlaceholderPrefix()
               ? m_transl.Translate(name.GetPtr(), m_info.placeholderPrefix.GetPtr())
               : name;
}

uint8 COverlayInfoDecode::GetValuesType(uint64 idxK) const
{
    ZP_ASSERT(idxK < GetKeysCount(), "tb::COverlayInfoDecode::GetValuesType");
    return idxK < GetKeysCount() ? m_descr.keyStats[idxK].valueType : 0;
}

StringA COverlayInfoDecode::GetValue(uint64 idxK, uint64 idxV) const
{
    // The condition's text as the log shows it.
    System::Assert(idxK < GetKeysCount() && idxV < GetValuesCount(idxK),
                   "idxK < GetKeysCount() && idxV < GetValuesCount( idxK )",
                   "tb::COverlayInfoDecode::GetValue", __FILE__, __LINE__);
    if (idxK >= GetKeysCount() || idxV >= GetValuesCount(idxK))
        return StringA();
    const StringA& value = m_descr.keyStats[idxK].values[idxV].value;
    return HasPlaceholderPrefix()
               ? m_transl.Translate(value.GetPtr(), m_info.placeholderPrefix.GetPtr())
               : value;
}

} // namespace tb
