#pragma once

// icon::IconImpl: an icon of the icon database known by its uid alone (-1, all bits set: no
// icon). It renders and sizes itself through the process-wide icon service (IService): without
// one, Render answers -15 and the size is 50 x 50. Equality is by uid alone.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/Icon/IconBase.h"

namespace icon {

class IconImpl : public IAspectRatioIcon
{
public:
    static constexpr uint32_t KNoIcon = 0xFFFFFFFFu;

    IconImpl() = default;
    explicit IconImpl(uint32_t id) : m_id(id) {}
    IconImpl(const IconImpl& other) : IAspectRatioIcon(other), m_id(other.m_id) {}
    IconImpl& operator=(const IconImpl&) = delete;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }

    int32_t GetUid() const override { return int32_t(m_id); }
    // The other's aspect ratio and uid.
    void Assign(const tev::IIcon& other) override;
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override;
    tev::TIconSize GetSize() const override;
    // A new icon with one reference and the same aspect ratio and uid; null without memory.
    tev::IIcon* Clone() const override;
    IconImpl* AsIconImpl() override { return this; }

private:
    uint32_t m_id = KNoIcon;
};

} // namespace icon
