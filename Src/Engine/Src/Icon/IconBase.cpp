#include "Engine/Icon/IconBase.h"

#include "Platform/Utils/Log.h"

#include <atomic>

using namespace zp;

namespace icon {

namespace {
std::atomic<IService*> g_service{nullptr};
}

IService* IService::Get() { return g_service.load(std::memory_order_acquire); }

void IService::Set(IService* service) { g_service.store(service, std::memory_order_release); }

void IAspectRatioIcon::GetAspectRatioF(float& x, float& y) const
{
    if (m_aspectX != 0.0f || m_aspectY != 0.0f) {
        x = m_aspectX;
        y = m_aspectY;
        return;
    }
    x = 1.0f;
    y = 1.0f;
    if (!IsValid())
        return;
    const tev::TIconSize size = GetSize();
    if (size.m_width != 0 || size.m_height != 0) {
        if (size.m_height < size.m_width) {
            x = size.m_height != 0 ? static_cast<float>(size.m_width) / size.m_height : 1.0f;
        } else {
            y = size.m_width != 0 ? static_cast<float>(size.m_height) / size.m_width : 1.0f;
        }
    }
    m_aspectX = x;
    m_aspectY = y;
}

tev::TIconSize IAspectRatioIcon::GetAspectRatio() const
{
    float x = 0.0f, y = 0.0f;
    GetAspectRatioF(x, y);
    return tev::TIconSize{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

void IAspectRatioIcon::CopyAspectRatio(const tev::IIcon& other)
{
    if (const auto* base = dynamic_cast<const IAspectRatioIcon*>(&other)) {
        m_aspectX = base->m_aspectX;
        m_aspectY = base->m_aspectY;
        return;
    }
    const tev::TIconSize ratio = other.GetAspectRatio();
    m_aspectX = static_cast<float>(ratio.m_width);
    m_aspectY = static_cast<float>(ratio.m_height);
}

TRenderTarget::TRenderTarget(tev::IBitmap& target) : m_target(target)
{
    int32 depth = 0;
    uint16 order = clrTypeBGR;
    switch (target.GetPixelFormat()) {
    case 1: depth = 24; break;
    case 2: depth = 24; order = clrTypeRGB; break;
    case 3: depth = 32; break;
    case 6: depth = 32; order = clrTypeRGB; break;
    case 5: depth = 16; break;
    default: return;
    }
    const tev::TBitmapSize size = target.GetSize();
    void* pixels = target.GetPixels();
    if (!pixels || size.m_width < 1 || size.m_height < 1)
        return;
    const int32_t align = target.GetRowAlignment();
    m_valid = m_offscreen.SetInfoAndBuffer(pixels, size.m_width, size.m_height, depth, order,
                                           static_cast<uint16>(align > 1 ? align : 0));
}

TRenderTarget::~TRenderTarget()
{
    if (m_valid)
        m_offscreen.Detach(false);
    m_target.EndDrawing();
}

bool CheckTargetSize(tev::IBitmap& target, const char* method)
{
    const tev::TBitmapSize size = target.GetSize();
    if (size.m_width >= 1 && size.m_height >= 1)
        return true;
    ZP_LOG(Log::Error, "<%s><%s> Invalid bmp size: %d, %d", "Icon", method, size.m_width,
           size.m_height);
    return false;
}

} // namespace icon
