#pragma once

// Icon: one icon image without its pixels. It keeps a shared source that produces the encoded
// bytes (vector image, JPEG or PNG) on every call; nothing is cached in the Icon.
//
// Failures are reported through System::Assert and answered with (0, 0) or false; an icon
// without a blob renders nothing silently. Threads: the caller's (the source decides).

#include "Platform/Graphics/BlobData.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class Offscreen;

class Icon
{
public:
    // A kind this engine never draws (its format is not settled).
    static constexpr int32 KKindRefused = 0x62f163ce;

    Icon() = default;
    explicit Icon(const shared_ptr<IconBlobDataSource>& source) : m_source(source) {}

    // Natural width and height; (0, 0) when they cannot be had (always for JPEG).
    void GetSize(int32& width, int32& height) const;
    // Draws scaled to the target's size; byScale draws vector images by scale factors rather
    // than fitted. True when the image was drawn.
    bool Render(Offscreen& target, bool byScale) const;
    bool IsValid() const;
    // (source kind << 56) | identifier; 0 without a source.
    uint64 GetUid() const;

    const shared_ptr<IconBlobDataSource>& GetSource() const { return m_source; }

private:
    shared_ptr<BlobData> Produce() const;

    shared_ptr<IconBlobDataSource> m_source;
};

} // namespace zp
