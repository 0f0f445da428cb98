#pragma once

// icon::CProtofileIcon: an icon made from an image blob of a resource file (map scheme, country
// data, weather and other images). The uid follows from the icon kind and the caller's ids:
// kinds 6, 7, 8, 11 and 12 take the blob's own identifier (27 bits), kind 10
// ((main << 16) & 0x7FFFFFF) | sub, every other kind kind << 27 | main << 12 | sub. A country
// flag's uid is made from its ISO3 code.
//
// Threads: one thread at a time per object; the blob source decides about its own sharing.

#include "Engine/Icon/IconBase.h"

#include "Platform/Utils/Icon.h"

namespace icon {

class CProtofileIcon : public IAspectRatioIcon
{
public:
    // Empty: uid -1, not valid.
    CProtofileIcon() = default;
    CProtofileIcon(const zp::Icon& blob, zp::uint32 kind, zp::uint32 main, zp::uint32 sub);
    // A country flag; the code must have three letters (asserted).
    CProtofileIcon(const zp::Icon& blob, const char* iso3);
    CProtofileIcon(const CProtofileIcon& other)
        : IAspectRatioIcon(other), m_blob(other.m_blob), m_uid(other.m_uid)
    {
    }
    CProtofileIcon& operator=(const CProtofileIcon&) = delete;

    const zp::Icon& GetBlob() const { return m_blob; }

    int32_t GetUid() const override { return m_uid; }
    // The other's aspect ratio, and its blob and uid when it is an image-blob icon.
    void Assign(const tev::IIcon& other) override;
    using tev::IIcon::Render;
    // The blob scaled to fit the whole target: 0, -15 for a bad target, -4 when the blob does
    // not render.
    int32_t Render(tev::IBitmap& target) override;
    tev::TIconSize GetSize() const override;
    bool IsValid() const override { return m_blob.IsValid(); }
    tev::IIcon* Clone() const override { return new CProtofileIcon(*this); }
    CProtofileIcon* AsProtofileIcon() override { return this; }

private:
    zp::Icon m_blob;
    int32_t m_uid = -1;
};

} // namespace icon
