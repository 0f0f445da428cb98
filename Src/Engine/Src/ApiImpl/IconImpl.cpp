#include "Engine/ApiImpl/IconImpl.h"

namespace icon {

void IconImpl::Assign(const tev::IIcon& other)
{
    if (&other == this)
        return;
    CopyAspectRatio(other);
    m_id = uint32_t(other.GetUid());
}

int32_t IconImpl::Render(tev::IBitmap& target)
{
    if (!CheckTargetSize(target, "icon::IconImpl::Render"))
        return KIconBadTarget;
    IService* service = IService::Get();
    if (!IsValid() || !service)
        return KIconBadTarget;
    return service->RenderIcon(GetUid(), target);
}

tev::TIconSize IconImpl::GetSize() const
{
    tev::TIconSize size{50, 50};
    IService* service = IService::Get();
    if (!service || !service->GetIconSize(GetUid(), size))
        return tev::TIconSize{50, 50};
    return size;
}

tev::IIcon* IconImpl::Clone() const
{
    return new IconImpl(*this);
}

} // namespace icon
