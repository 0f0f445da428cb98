#include "Engine/Icon/IconContainer.h"

using namespace zp;

namespace icon {

CIconContainer::THeld::~THeld()
{
    if (icon)
        icon->Release();
}

CIconContainer::CIconContainer(const tev::IIcon& icon)
{
    if (tev::IIcon* copy = icon.Clone())
        m_held = make_shared<THeld>(copy);
}

CIconContainer* CIconContainer::Adopt(tev::IIcon* icon)
{
    CIconContainer* container = new CIconContainer();
    if (icon)
        container->m_held = make_shared<THeld>(icon);
    return container;
}

IIconBase* CIconContainer::HeldBase() const
{
    return dynamic_cast<IIconBase*>(GetHeld());
}

int32_t CIconContainer::GetUid() const
{
    const tev::IIcon* held = GetHeld();
    return held ? held->GetUid() : -1;
}

void CIconContainer::Assign(const tev::IIcon& other)
{
    if (&other == this)
        return;
    const tev::IIcon* source = &other;
    if (const auto* container = dynamic_cast<const CIconContainer*>(&other))
        source = container->GetHeld();
    tev::IIcon* copy = source ? source->Clone() : nullptr;
    m_held = copy ? make_shared<THeld>(copy) : PHeld();
}

int32_t CIconContainer::Render(tev::IBitmap& target, const tev::IconRenderParams* parameters,
                               uint32_t value)
{
    tev::IIcon* held = GetHeld();
    return held ? held->Render(target, parameters, value) : KIconNotFound;
}

int32_t CIconContainer::Render(tev::IBitmap& target, const tev::IconColorParams* parameters,
                               uint32_t value)
{
    tev::IIcon* held = GetHeld();
    return held ? held->Render(target, parameters, value) : KIconNotFound;
}

int32_t CIconContainer::Render(tev::IBitmap& target)
{
    tev::IIcon* held = GetHeld();
    return held ? held->Render(target) : KIconNotFound;
}

tev::TIconSize CIconContainer::GetSize() const
{
    const tev::IIcon* held = GetHeld();
    return held ? held->GetSize() : tev::TIconSize{};
}

tev::TIconSize CIconContainer::GetAspectRatio() const
{
    const tev::IIcon* held = GetHeld();
    return held ? held->GetAspectRatio() : tev::TIconSize{1, 1};
}

bool CIconContainer::IsValid() const
{
    const tev::IIcon* held = GetHeld();
    return held && held->IsValid();
}

tev::IIcon* CIconContainer::Clone() const
{
    return new CIconContainer(*this);
}

StreamIconImpl* CIconContainer::AsStreamIcon()
{
    IIconBase* b = HeldBase();
    return b ? b->AsStreamIcon() : nullptr;
}
IconImpl* CIconContainer::AsIconImpl()
{
    IIconBase* b = HeldBase();
    return b ? b->AsIconImpl() : nullptr;
}
CLaneIcon* CIconContainer::AsLaneIcon()
{
    IIconBase* b = HeldBase();
    return b ? b->AsLaneIcon() : nullptr;
}
CTurnAGIcon* CIconContainer::AsTurnIcon()
{
    IIconBase* b = HeldBase();
    return b ? b->AsTurnIcon() : nullptr;
}
CSignpostIcon* CIconContainer::AsSignpostIcon()
{
    IIconBase* b = HeldBase();
    return b ? b->AsSignpostIcon() : nullptr;
}
CProtofileIcon* CIconContainer::AsProtofileIcon()
{
    IIconBase* b = HeldBase();
    return b ? b->AsProtofileIcon() : nullptr;
}

} // namespace icon
