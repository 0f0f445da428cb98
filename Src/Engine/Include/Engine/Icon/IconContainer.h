#pragma once

// icon::CIconContainer: a replaceable holder of another icon. Containers share the held icon;
// the last one to let go releases it through the icon's own release. Everything but the typed
// view of the container itself is answered by the held icon; without one: uid -1, render -11,
// size 0 x 0, aspect ratio {1, 1}, not valid, no typed views.
//
// Threads: one thread at a time per container; sharing the held icon is atomic.

#include "Engine/Icon/IconBase.h"

#include "Platform/STL/stl_shared_ptr.h"

namespace icon {

class CIconContainer : public IIconBase
{
public:
    // The held icon, released at the end of its last container.
    struct THeld : public zp::zpAlloc
    {
        explicit THeld(tev::IIcon* held) : icon(held) {}
        ~THeld();
        THeld(const THeld&) = delete;
        THeld& operator=(const THeld&) = delete;
        tev::IIcon* icon;
    };
    using PHeld = zp::shared_ptr<THeld>;

    CIconContainer() = default;
    // Holds a clone of icon.
    explicit CIconContainer(const tev::IIcon& icon);
    // Takes over the reference the caller holds on icon (null: empty).
    static CIconContainer* Adopt(tev::IIcon* icon);
    explicit CIconContainer(const PHeld& shared) : m_held(shared) {}
    CIconContainer(const CIconContainer& other) : IIconBase(other), m_held(other.m_held) {}
    CIconContainer& operator=(const CIconContainer&) = delete;

    tev::IIcon* GetHeld() const { return m_held ? m_held->icon : nullptr; }
    const PHeld& GetShared() const { return m_held; }

    int32_t GetUid() const override;
    // Replaces the held icon with a clone of other (a container's own held icon when other is
    // a container).
    void Assign(const tev::IIcon& other) override;
    int32_t Render(tev::IBitmap& target, const tev::IconRenderParams* parameters,
                   uint32_t value) override;
    int32_t Render(tev::IBitmap& target, const tev::IconColorParams* parameters,
                   uint32_t value) override;
    int32_t Render(tev::IBitmap& target) override;
    tev::TIconSize GetSize() const override;
    tev::TIconSize GetAspectRatio() const override;
    bool IsValid() const override;
    // A container sharing the same held icon.
    tev::IIcon* Clone() const override;

    StreamIconImpl* AsStreamIcon() override;
    IconImpl* AsIconImpl() override;
    CIconContainer* AsContainer() override { return this; }
    CLaneIcon* AsLaneIcon() override;
    CTurnAGIcon* AsTurnIcon() override;
    CSignpostIcon* AsSignpostIcon() override;
    CProtofileIcon* AsProtofileIcon() override;

private:
    IIconBase* HeldBase() const;

    PHeld m_held;
};

} // namespace icon
