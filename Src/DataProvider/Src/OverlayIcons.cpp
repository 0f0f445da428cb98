// The overlay's icons: decoded on demand from the info's icon resources and cached by the hash
// part of their key; served as images through an icon blob source. The items' icon and
// descriptor look-ups.

#include "DataProvider/OverlayDataProvider.h"

#include "Tile/InfoDecoder.h"

#include "Platform/Graphics/BlobData.h"
#include "Platform/Strings/Printf.h"

namespace dp {

namespace {

// The icon bytes of one overlay icon, handed out whole as a vector image blob.
class COverlayIconBlobDataSource : public zp::IconBlobDataSource, public zp::zpAlloc
{
public:
    COverlayIconBlobDataSource(zp::uint32 key, const zp::shared_ptr<zp::BinMem>& bytes)
        : m_key(key), m_bytes(bytes)
    {
    }
    zp::uint8 GetSourceKind() const override { return 10; }
    zp::uint32 GetIdentifier() const override { return m_key; }
    zp::shared_ptr<zp::BlobData> ProduceBlob() override
    {
        if (!m_bytes || m_bytes->GetSize() <= 0 || !m_bytes->Seek(m_position, 0))
            return zp::shared_ptr<zp::BlobData>();
        m_bytes->SeekStart();
        return zp::make_shared<zp::BlobData>(m_bytes->GetData(), zp::uint64(m_bytes->GetSize()),
                                             zp::BlobData::KKindVector, false);
    }

private:
    zp::uint32 m_key;
    zp::uint32 m_position = 0;
    zp::shared_ptr<zp::BinMem> m_bytes;
};

} // namespace

zp::uint64 COverlayDataProvider::MakeIconKey(zp::uint32 uid, zp::uint32 iconId)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u_%u", uid, iconId);
    const zp::uint32 hash = zp::StringA(text).GetHashCode();
    return zp::uint64(hash) << 32 | iconId;
}

const COverlayDataProvider::COverlayIcon* COverlayDataProvider::GetIcon(zp::uint64 key)
{
    const zp::int32 hash = zp::int32(zp::uint32(key >> 32));
    zp::ScopedLock lock(m_infoLock);
    auto found = m_icons.find(hash);
    if (found != m_icons.end())
        return &found->second;
    zp::shared_ptr<zp::BinMem> bytes = zp::make_shared<zp::BinMem>();
    if (!bytes || !m_info->GetIconContentById(zp::uint32(key), *bytes, 0))
        return nullptr;
    COverlayIcon icon;
    icon.m_bytes = bytes;
    icon.m_image = zp::Icon(zp::shared_ptr<zp::IconBlobDataSource>(
        zp::make_shared<COverlayIconBlobDataSource>(zp::uint32(hash), bytes)));
    auto inserted = m_icons.insert(hash, icon);
    if (inserted.first.is_null())
        return nullptr; // no node memory
    return &inserted.first->second;
}

const COverlayDataProvider::COverlayIcon* COverlayDataProvider::GetOverlayImage()
{
    zp::ScopedLock lock(m_infoLock);
    if (const COverlayIcon* icon = GetIcon(MakeIconKey(m_info->GetUid(), m_info->GetIconId())))
        return icon;
    return m_icons.empty() ? nullptr : &m_icons.begin()->second;
}

const COverlayDataProvider::COverlayIcon* COverlayItemData::GetIcon() const
{
    const zp::shared_ptr<COverlayTileData> data = tileData.Lock();
    const zp::shared_ptr<COverlayDataProvider> provider = data ? data->provider.Lock() : nullptr;
    if (!provider)
        return nullptr;
    zp::vector<zp::uint64> iconKeys;
    if (data->format2) {
        iconKeys = data->iconKeyIds;
    } else {
        zp::ScopedLock lock(provider->GetInfoLock());
        iconKeys = provider->GetOverlayInfo().GetIconKeys();
    }
    zp::uint32 iconId = 0;
    zp::StringA key, value;
    bool found = false;
    for (zp::uint64 iconKey : iconKeys) {
        for (zp::uint32 i = 0; i < GetAttributeCount() && !found; ++i) {
            if (keyIds[i] == iconKey && GetKey(i, key) && GetValue(i, value)) {
                iconId = zp::uint32(value.ToDouble());
                found = true;
            }
        }
        if (found)
            break;
    }
    return provider->GetIcon(COverlayDataProvider::MakeIconKey(provider->GetOverlayUid(), iconId));
}

bool COverlayItemData::GetDescriptor(tb::TDecodeDescr& out) const
{
    const zp::shared_ptr<COverlayTileData> data = tileData.Lock();
    const zp::shared_ptr<COverlayDataProvider> provider = data ? data->provider.Lock() : nullptr;
    if (!provider)
        return false;
    zp::ScopedLock lock(provider->GetInfoLock());
    out = provider->GetOverlayInfo().GetDescriptor();
    return true;
}

} // namespace dp
