#include "Engine/Icon/ProtofileIcon.h"

#include "Engine/Icon/IconUidUtils.h"

#include "Platform/Utils/System.h"

#include <cstring>

using namespace zp;

namespace icon {

CProtofileIcon::CProtofileIcon(const Icon& blob, uint32 kind, uint32 main, uint32 sub)
    : m_blob(blob)
{
    switch (kind) {
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
        m_uid = static_cast<int32_t>(static_cast<uint32>(blob.GetUid()) &
                                     IconUidUtils::ICON_ID_MASK);
        break;
    case 10:
        m_uid = static_cast<int32_t>(((main << 16) & IconUidUtils::ICON_ID_MASK) | sub);
        break;
    default:
        m_uid = IconUidUtils::CreateMainAndSubcategoryIconUid(kind, main, sub);
        break;
    }
}

CProtofileIcon::CProtofileIcon(const Icon& blob, const char* iso3) : m_blob(blob)
{
    const size_t length = iso3 ? std::strlen(iso3) : 0;
    ZP_ASSERT(length == 3, "icon::CProtofileIcon::CProtofileIcon");
    m_uid = IconUidUtils::CreateCountryFlagIconUid(IconUidUtils::Iso3Number(iso3 ? iso3 : ""));
}

void CProtofileIcon::Assign(const tev::IIcon& other)
{
    if (&other == this)
        return;
    CopyAspectRatio(other);
    if (const auto* blobIcon = dynamic_cast<const CProtofileIcon*>(&other)) {
        m_blob = blobIcon->m_blob;
        m_uid = blobIcon->m_uid;
    }
}

int32_t CProtofileIcon::Render(tev::IBitmap& target)
{
    if (!CheckTargetSize(target, "icon::CProtofileIcon::Render"))
        return KIconBadTarget;
    TRenderTarget wrapped(target);
    if (!wrapped.IsValid())
        return KIconBadTarget;
    return m_blob.Render(wrapped.Get(), false) ? 0 : KIconUnsupported;
}

tev::TIconSize CProtofileIcon::GetSize() const
{
    tev::TIconSize size;
    m_blob.GetSize(size.m_width, size.m_height);
    return size;
}

} // namespace icon
