#include "Engine/ApiImpl/IconImpl.h"

#include "Engine/ApiImpl/Factories.h"

namespace icon {

void IconImpl::Assign(const tev::IIcon& other)
{
    if (&other == this)
        return;
    m_aspect = other.GetAspectRatio();
    m_id = uint32_t(other.GetUid());
}

int32_t IconImpl::Render(tev::IBitmap&)
{
    return tevImpl::KNotProvided;
}

tev::IIcon* IconImpl::Clone() const
{
    return new IconImpl(*this);
}

} // namespace icon
