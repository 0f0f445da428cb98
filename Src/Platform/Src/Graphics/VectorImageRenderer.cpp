// The installation point of the vector-image renderer, and encoded image blobs.

#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/Graphics/BlobData.h"

#include <atomic>
#include <cstring>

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

BlobData::BlobData(const uint8* data, uint32 size, int32 kind, bool copy) : m_kind(kind)
{
    if (!copy || !data || size == 0) {
        m_data = data;
        m_size = data ? size : 0;
        return;
    }
    void* p = CoreAlloc(size);
    if (!p)
        return; // empty: the caller sees a zero size
    std::memcpy(p, data, size);
    m_data = static_cast<const uint8*>(p);
    m_size = size;
    m_owned = true;
}

BlobData::~BlobData()
{
    if (m_owned)
        CoreFree(const_cast<uint8*>(m_data));
}

} // namespace zp
