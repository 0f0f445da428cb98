// The map scheme's records: keyed look-ups, texts, icon sources and texture drawing.

#include "DBTools/MapSchemeData.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/Math/DoubleToInt.h"

#include <algorithm>
#include <cstring>
#include <cmath>

using namespace zp;

namespace mapcustomization {

namespace {

// Vector textures are drawn at most this many pixels on their longer side.
constexpr uint32 kMaxTextureSide = 4096;

template <class T> const T* FindKey(const vector<T>& list, uint32 key, const T& fallback)
{
    const T* begin = list.begin();
    const T* end = list.end();
    const T* it =
        std::lower_bound(begin, end, key, [](const T& e, uint32 k) { return e.m_id < k; });
    return it != end && it->m_id == key ? it : &fallback;
}

StringW CopyText(const StringW& text)
{
    ScopedLock hold(MapSchemeTextLock());
    return StringW(text);
}

} // namespace

ThreadSync& MapSchemeTextLock()
{
    static ThreadSync lock;
    return lock;
}

void CMapSchemeResource::TData::TLabelInfo::CopyStyle(const TLabelInfo& other)
{
    m_id = other.m_id;
    m_icon = other.m_icon;
    m_iconSize = other.m_iconSize;
    m_textColor = other.m_textColor;
    m_textOutlineColor = other.m_textOutlineColor;
    m_textSize = other.m_textSize;
}

IconSource CMapSchemeResource::TData::MakeIconSource(int32 icon) const
{
    return IconSource(new TIconBlobDataSource(50, static_cast<uint32>(icon), m_file));
}

IconSource CMapSchemeResource::TData::TLabelInfo::GetIcon() const
{
    if (!m_owner)
        return IconSource(new dbtools::CResourceImageSource(50, static_cast<uint32>(m_icon),
                                                            shared_ptr<dbtools::CResourceFile>()));
    return m_owner->MakeIconSource(m_icon);
}

IconSource CMapSchemeResource::TData::TChainInfo::GetIcon() const
{
    if (!m_owner)
        return IconSource(new dbtools::CResourceImageSource(50, static_cast<uint32>(m_icon),
                                                            shared_ptr<dbtools::CResourceFile>()));
    return m_owner->MakeIconSource(m_icon);
}

IconSource CMapSchemeResource::TData::TGenericCategory::GetIcon() const
{
    if (!m_owner)
        return IconSource(new dbtools::CResourceImageSource(50, static_cast<uint32>(m_icon),
                                                            shared_ptr<dbtools::CResourceFile>()));
    return m_owner->MakeIconSource(m_icon);
}

uint16 CMapSchemeResource::TData::TGenericCategory::GetPoiCategoryId(uint32 index) const
{
    return index < m_poiCategoryIds.size() ? m_poiCategoryIds[index] : uint16(0xFFFF);
}

const CPoiSubcategory* CMapSchemeResource::TData::TPoiCategory::GetSubcategory(uint32 index) const
{
    return index < m_subcategories.size() ? &m_subcategories[index] : nullptr;
}

StringW CMapSchemeResource::TData::TScheme::GetDisplayName() const
{
    return CopyText(m_displayName);
}

StringW CMapSchemeResource::TData::TCategory::GetName() const
{
    return CopyText(m_name);
}

StringW CMapSchemeResource::TData::TCategory::GetShortName() const
{
    return CopyText(m_shortName);
}

const CLabelInfo* CMapSchemeResource::TData::TScheme::GetPoiLabelInfo(uint32 id) const
{
    if (id < m_poiSlots.size()) {
        const uint32 slot = m_poiSlots[id];
        return slot != 0 ? static_cast<const CLabelInfo*>(&m_poiLabels[slot - 1])
                         : &m_defaultPoiLabel;
    }
    return FindKey(m_poiLabels, id, m_defaultPoiLabel);
}

void CMapSchemeResource::TData::TScheme::IndexPoiLabels()
{
    m_poiSlots.clear();
    const uint64 count = m_poiLabels.size();
    if (count == 0)
        return;
    // Dense ids only: the table is at most 4 entries per label (and 64 K entries in all).
    const uint64 size = uint64(m_poiLabels[count - 1].m_id) + 1;
    if (size > 4 * count + 64 || size > 65536 || !m_poiSlots.resize(size)) {
        m_poiSlots.clear();
        return;
    }
    for (uint64 i = 0; i < size; ++i)
        m_poiSlots[i] = 0;
    // The first of equal keys in the sorted list, as the binary search finds it.
    for (uint64 i = count; i-- > 0;)
        m_poiSlots[m_poiLabels[i].m_id] = static_cast<uint32>(i + 1);
}

const CLabelInfo* CMapSchemeResource::TData::TScheme::GetSettlementLabelInfo(uint32 type) const
{
    return FindKey(m_settlementLabels, type, m_defaultSettlementLabel);
}

const CChainInfo* CMapSchemeResource::TData::TScheme::GetChainInfo(uint32 id) const
{
    return FindKey(m_chains, id, m_defaultChain);
}

const CChainInfo* CMapSchemeResource::TData::TScheme::GetSignpostIconInfo(uint32 id) const
{
    return FindKey(m_signpostIcons, id, m_defaultSignpostIcon);
}

uint64 CMapSchemeResource::TData::CountTexts() const
{
    uint64 n = m_schemes.size() + 2 * m_genericCategories.size();
    for (const TPoiCategory& c : m_poiCategories)
        n += 2 + 2 * c.m_subcategories.size();
    return n;
}

void CMapSchemeResource::TData::AssignTexts(vector<StringW>& texts)
{
    if (texts.size() != CountTexts())
        return;
    ScopedLock hold(MapSchemeTextLock());
    StringW* t = texts.begin();
    for (TScheme& s : m_schemes)
        s.m_displayName = *t++;
    for (TPoiCategory& c : m_poiCategories) {
        c.m_name = *t++;
        c.m_shortName = *t++;
        for (TPoiSubcategory& sub : c.m_subcategories) {
            sub.m_name = *t++;
            sub.m_shortName = *t++;
        }
    }
    for (TGenericCategory& g : m_genericCategories) {
        g.m_name = *t++;
        g.m_shortName = *t++;
    }
}

bool CMapSchemeResource::TData::TTextureInfo::Render(Offscreen& target, uint32 size) const
{
    if (!m_owner || !m_owner->m_file)
        return false;
    BinMem bytes;
    {
        dbtools::CResourceFile& file = *m_owner->m_file;
        ScopedLock hold(file.m_lock);
        if (!file.ReadImageBytes(static_cast<uint32>(m_offset), bytes))
            return false;
    }
    const uint8* data = bytes.GetData();
    const uint32 length = static_cast<uint32>(bytes.GetSize());
    static const uint8 kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ImageInfo info;
    if (length >= 8 && std::memcmp(data, kPngSignature, 8) == 0 &&
        Offscreen::GetPNGInfo(data, length, info))
        return target.LoadPNG(data, length, true, info.ColorDepth, clrTypeBGR, 4);

    VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
    float w = 0.0f, h = 0.0f;
    bytes.SeekStart();
    if (!renderer || !renderer->GetNaturalSize(bytes, w, h) || !(w > 0.0f) || !(h > 0.0f))
        return false;
    const float t = static_cast<float>(std::min(size == 0 ? 64u : size, kMaxTextureSide));
    float width, height;
    if (w >= h) {
        width = t;
        height = t * h / w;
    } else {
        height = t;
        width = t * w / h;
    }
    const int32 pixelsW = std::max<int32>(1, DoubleToIntRound<int32>(double(width)));
    const int32 pixelsH = std::max<int32>(1, DoubleToIntRound<int32>(double(height)));
    if (!target.AllocImage(pixelsW, pixelsH, clrDepthRGBA, clrTypeBGR, 4))
        return false;
    bytes.SeekStart();
    return renderer->Draw(bytes, target, width / w, height / h, 0.0f, 0.0f,
                          target.IsSysOffscreen());
}

} // namespace mapcustomization
