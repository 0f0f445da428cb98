// The installation point of the vector-image renderer.

#include "Platform/Graphics/VectorImageRenderer.h"

#include <atomic>

namespace zp {

namespace {
std::atomic<VectorImageRenderer*> g_renderer{nullptr};
}

VectorImageRenderer* VectorImageRenderer::GetCurrent()
{
    return g_renderer.load();
}

void VectorImageRenderer::SetCurrent(VectorImageRenderer* renderer)
{
    g_renderer = renderer;
}

} // namespace zp
