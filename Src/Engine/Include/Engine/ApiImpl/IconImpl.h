#pragma once

// icon::IconImpl: an icon of the icon databases by its id (-1, all bits set: no icon) with its
// aspect ratio (0 x 0 until computed). Equality is by id alone. Drawing it and its natural size
// need the icon databases of the map resources, which are not wired to it yet: Render answers
// -45 and the size is 0 x 0.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/IIcon.h"

#include "Platform/Alloc/MemMgr.h"

namespace icon {

class IconImpl : public tev::IIcon, public zp::zpAlloc
{
public:
    static constexpr uint32_t KNoIcon = 0xFFFFFFFFu;

    IconImpl() = default;
    explicit IconImpl(uint32_t id) : m_id(id) {}
    IconImpl(const IconImpl& other)
        : tev::IIcon(), zp::zpAlloc(), m_aspect(other.m_aspect), m_id(other.m_id)
    {
    }
    IconImpl& operator=(const IconImpl&) = delete;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }

    int32_t GetUid() const override { return int32_t(m_id); }
    // The other's aspect ratio and id.
    void Assign(const tev::IIcon& other) override;
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override;
    tev::TIconSize GetSize() const override { return {}; }
    tev::TIconSize GetAspectRatio() const override { return m_aspect; }
    // A new icon with one reference and the same aspect ratio and id; null without memory.
    tev::IIcon* Clone() const override;

private:
    tev::TIconSize m_aspect;
    uint32_t m_id = KNoIcon;
};

} // namespace icon
