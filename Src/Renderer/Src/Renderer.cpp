#include "Renderer/Renderer.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"
#include "Renderer/TextureAtlas.h"

#include <cstdlib>
#include <cstring>

namespace renderer {

CRenderer::CRenderer()
{
    m_savedFlags.reserve(2);
    for (TMatrixStack& stack : m_stacks) {
        stack.matrices.reserve(10);
        stack.matrices.push_back(zp::Mat4<float>::Identity());
    }
}

CRenderer::~CRenderer()
{
    delete m_defaultBatch;
    delete m_pTextureMgr;
    for (uint64 i = 0; i < m_keyed.size(); ++i)
        delete m_keyed[i].batch;
    delete m_queue; // queued procedures are released without running
}

bool CRenderer::Init(const TContextPredicate& predicate)
{
    m_predicate = predicate;
    if (!m_pTextureMgr) {
        m_pTextureMgr = new CGPUObjectManager(this);
        if (!m_pTextureMgr) {
            zp::System::SetLastError(33, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
    }
    if (!InitHardware())
        return false;
    ZP_LOG(zp::Log::Debug, "<%s> HW initialization ... done!", "renderer::CRenderer::Init");
    return true;
}

// --- Flags ------------------------------------------------------------------------------------

void CRenderer::Enable(uint32 mask)
{
    if (mask & EPF_Blend)
        m_blend.enabled = 1;
    if (mask & EPF_CullFace)
        m_raster.cullEnabled = 1;
    if (mask & EPF_DepthTest)
        m_depthStencil.depthTest = 1;
    if (mask & EPF_StencilTest)
        m_depthStencil.stencilTest = 1;
    if (mask & EPF_Texture) {
        m_flags &= ~uint32(EPF_AlphaTexture);
        m_shading.colorMode = 1;
    }
    if (mask & EPF_AlphaTexture) {
        m_flags &= ~uint32(EPF_Texture);
        m_shading.colorMode = 2;
    }
    if (mask & EPF_Dither)
        m_raster.dither = 1;
    if (mask & EPF_AlphaDiscard)
        m_shading.alphaDiscard = 1;
    m_flags |= mask;
}

void CRenderer::Disable(uint32 mask)
{
    if (mask & EPF_Blend)
        m_blend.enabled = 0;
    if (mask & EPF_CullFace)
        m_raster.cullEnabled = 0;
    if (mask & EPF_DepthTest)
        m_depthStencil.depthTest = 0;
    if (mask & EPF_StencilTest)
        m_depthStencil.stencilTest = 0;
    if (mask & (EPF_Texture | EPF_AlphaTexture)) {
        m_flags &= ~uint32(EPF_Texture | EPF_AlphaTexture);
        m_shading.colorMode = 0;
    }
    if (mask & EPF_Dither)
        m_raster.dither = 0;
    if (mask & EPF_AlphaDiscard)
        m_shading.alphaDiscard = 0;
    m_flags &= ~mask;
}

void CRenderer::PushFlags()
{
    m_savedFlags.push_back(m_flags);
}

uint32 CRenderer::PopSavedFlags()
{
    if (m_savedFlags.empty())
        return m_flags;
    const uint32 word = m_savedFlags.back();
    m_savedFlags.pop_back();
    return word;
}

// --- Render-thread queue and frames -----------------------------------------------------------

void CRenderer::RunOnRenderThread(const zp::procedure<void>& procedure)
{
    if (!m_queue) {
        ZP_LOG(zp::Log::Debug, "<%s> no render thread yet, procedure dropped",
               "renderer::CRenderer::RunOnRenderThread");
        return;
    }
    if (pthread_equal(pthread_self(), m_queue->thread)) {
        procedure();
        return;
    }
    m_queue->procedures.push_back(procedure);
}

void CRenderer::RunPendingProcedures()
{
    if (!m_queue) {
        m_queue = new TProcedureQueue;
        if (!m_queue)
            return;
        m_queue->thread = pthread_self();
    }
    const uint64 count = m_queue->procedures.size();
    for (uint64 i = 0; i < count && i < m_queue->procedures.size(); ++i) {
        const zp::procedure<void> procedure = m_queue->procedures[i];
        procedure();
    }
    m_queue->procedures.clear();
}

void CRenderer::BeginFrame(bool clear)
{
    if (m_pTextureMgr)
        m_pTextureMgr->DeleteObjectsInDeletionLists();
    ApplyRasterState(true);
    ApplyDepthStencilState(true);
    ApplyBlendState(true);
    ApplyClearState(true);
    if (m_pTextureMgr)
        m_pTextureMgr->ApplyTextureBindings(true);
    if (clear)
        ClearBuffers();
}

void CRenderer::EndFrame()
{
    FlushDefaultBatch();
    if (m_pTextureMgr && m_pTextureMgr->GetPeakMemory() > m_reportedPeak) {
        m_reportedPeak = m_pTextureMgr->GetPeakMemory();
        m_pTextureMgr->PrintPeakMemoryUse();
    }
}

void CRenderer::FlushDefaultBatch()
{
    if (m_batching && m_defaultBatch)
        m_defaultBatch->Flush();
}

// --- Viewport ---------------------------------------------------------------------------------

void CRenderer::GetViewportRect(TRect& rect) const
{
    rect.left = m_viewport[0];
    rect.top = m_viewport[1];
    rect.right = m_viewport[0] + m_viewport[2];
    rect.bottom = m_viewport[1] + m_viewport[3];
}

void CRenderer::GetViewport(int32& x, int32& y, int32& width, int32& height) const
{
    x = m_viewport[0];
    y = m_viewport[1];
    width = m_viewport[2];
    height = m_viewport[3];
}

void CRenderer::SetViewportRect(const TRect& rect)
{
    SetViewport(rect.left, rect.top, std::abs(rect.right - rect.left),
                std::abs(rect.bottom - rect.top));
}

void CRenderer::SetViewport(int32 x, int32 y, int32 width, int32 height)
{
    if (x != m_viewport[0] || y != m_viewport[1] || width != m_viewport[2] ||
        height != m_viewport[3])
        FlushDefaultBatch();
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
}

void CRenderer::GetViewArea(int32& x, int32& y, int32& width, int32& height) const
{
    x = m_viewArea[0];
    y = m_viewArea[1];
    width = m_viewArea[2];
    height = m_viewArea[3];
}

void CRenderer::GetViewAreaRect(TRect& rect) const
{
    rect.left = m_viewArea[0];
    rect.top = m_viewArea[1];
    rect.right = m_viewArea[0] + m_viewArea[2];
    rect.bottom = m_viewArea[1] + m_viewArea[3];
}

void CRenderer::SetViewArea(int32 x, int32 y, int32 width, int32 height)
{
    m_viewArea[0] = x;
    m_viewArea[1] = y;
    m_viewArea[2] = width;
    m_viewArea[3] = height;
}

// --- Requested state --------------------------------------------------------------------------

void CRenderer::ResetState()
{
    m_raster = TRasterState();
    m_depthStencil = TDepthStencilState();
    m_blend = TBlendState();
    m_shading = TShadingState();
    m_clear = TClearState();
}

bool CRenderer::SetFrontFace(uint32 mode)
{
    m_raster.frontFace = mode == 1 ? 1 : 0;
    return mode == 1;
}

void CRenderer::SetPolygonOffset(float factor, float units)
{
    m_raster.offsetFactor = factor;
    m_raster.offsetUnits = units;
}

void CRenderer::SetScissor(int32 x, int32 y, int32 width, int32 height)
{
    m_raster.scissorEnabled = 1;
    m_raster.scissor.left = x;
    m_raster.scissor.top = y;
    m_raster.scissor.right = x + width;
    m_raster.scissor.bottom = y + height;
}

void CRenderer::SetStencilFunc(uint32 code, int32 reference)
{
    m_depthStencil.stencilFunc = code;
    m_depthStencil.stencilRef = static_cast<uint8>(reference);
}

void CRenderer::SetStencilReadMask(uint32 mask)
{
    m_depthStencil.stencilReadMask = static_cast<uint8>(mask);
}

void CRenderer::SetStencilWriteMask(uint32 mask)
{
    m_depthStencil.stencilWriteMask = static_cast<uint8>(mask);
}

void CRenderer::SetStencilOp(uint32 stencilFail, uint32 depthFail, uint32 pass)
{
    m_depthStencil.stencilFail = stencilFail;
    m_depthStencil.depthFail = depthFail;
    m_depthStencil.stencilPass = pass;
}

void CRenderer::SetBlendEquation(uint32 color, uint32 alpha)
{
    m_blend.colorEquation = color;
    m_blend.alphaEquation = alpha;
}

void CRenderer::SetBlendFunc(uint32 srcColor, uint32 dstColor, uint32 srcAlpha, uint32 dstAlpha)
{
    m_blend.srcColor = srcColor;
    m_blend.dstColor = dstColor;
    m_blend.srcAlpha = srcAlpha;
    m_blend.dstAlpha = dstAlpha;
}

void CRenderer::SetBlendColor(float red, float green, float blue, float alpha)
{
    m_blend.color[0] = red;
    m_blend.color[1] = green;
    m_blend.color[2] = blue;
    m_blend.color[3] = alpha;
}

// --- Matrices ---------------------------------------------------------------------------------

CRenderer::TMatrixStack* CRenderer::Stack(uint32 stack)
{
    return stack < 3 ? &m_stacks[stack] : nullptr;
}

bool CRenderer::PushMatrix(uint32 stack)
{
    TMatrixStack* s = Stack(stack);
    if (!s || s->matrices.size() >= KMaxMatrices)
        return false;
    const zp::Mat4<float> top = s->matrices.back();
    return s->matrices.push_back(top);
}

void CRenderer::PopMatrix(uint32 stack)
{
    TMatrixStack* s = Stack(stack);
    if (!s)
        return;
    if (s->matrices.size() < 2)
        s->matrices.back() = zp::Mat4<float>::Identity();
    else
        s->matrices.pop_back();
    m_transformChanged = true;
}

void CRenderer::LoadMatrix(uint32 stack, const float* matrix)
{
    TMatrixStack* s = Stack(stack);
    if (!s || !matrix)
        return;
    std::memcpy(s->matrices.back().m, matrix, sizeof(float) * 16);
    m_transformChanged = true;
}

const float* CRenderer::GetMatrix(uint32 stack) const
{
    if (stack < 3)
        return m_stacks[stack].matrices.back().m;
    return m_combined.m;
}

// --- GPU objects through the manager ----------------------------------------------------------

void CRenderer::SetActiveTexture(uint32 name)
{
    if (m_pTextureMgr)
        m_pTextureMgr->SetActiveTexture(name);
}

void CRenderer::ClearActiveTexture(int32 kind)
{
    if (m_pTextureMgr)
        m_pTextureMgr->ClearActiveTexture(kind);
}

uint32 CRenderer::GetActiveTexture(int32 kind) const
{
    return m_pTextureMgr ? m_pTextureMgr->GetActiveTexture(kind) : KNone;
}

void CRenderer::SetActiveTextureUnit(int32 unit)
{
    if (m_pTextureMgr && unit >= 0 && unit < m_textureUnitCount)
        m_pTextureMgr->SetActiveTextureUnit(unit);
}

uint32 CRenderer::CreateTextureFromPixels(const TTextureParams& params, const void* const* pixels)
{
    return m_pTextureMgr ? m_pTextureMgr->CreateTextureFromPixels(params, pixels) : KNone;
}

uint32 CRenderer::CreateTextureFromOffscreens(const TTextureParams& params,
                                              zp::Offscreen* const* offscreens)
{
    return m_pTextureMgr ? m_pTextureMgr->CreateTextureFromOffscreens(params, offscreens) : KNone;
}

uint32 CRenderer::CreateTextureFromStream(const TTextureParams& params, zp::Stream* stream,
                                          int32 decoder, int32 bitsPerPixel)
{
    return m_pTextureMgr
               ? m_pTextureMgr->CreateTextureFromStream(params, stream, decoder, bitsPerPixel)
               : KNone;
}

uint32 CRenderer::CreateTextureFromFiles(const TTextureParams& params, const zp::StringW* paths,
                                         int32 fileKind, int32 bitsPerPixel)
{
    return m_pTextureMgr
               ? m_pTextureMgr->CreateTextureFromFiles(params, paths, fileKind, bitsPerPixel)
               : KNone;
}

bool CRenderer::DeleteTexture(uint32 name)
{
    return m_pTextureMgr && m_pTextureMgr->DeleteTexture(name);
}

uint32 CRenderer::CreateFramebuffer(uint32 colorTexture, uint32 depthRenderbuffer,
                                    uint32 stencilRenderbuffer)
{
    return m_pTextureMgr ? m_pTextureMgr->CreateFramebuffer(colorTexture, depthRenderbuffer,
                                                            stencilRenderbuffer)
                         : KNone;
}

bool CRenderer::DeleteFramebuffer(uint32 name)
{
    return m_pTextureMgr && m_pTextureMgr->DeleteFramebuffer(name);
}

void CRenderer::SetActiveFramebuffer(uint32 name)
{
    if (m_pTextureMgr)
        m_pTextureMgr->SetActiveFramebuffer(name);
}

void CRenderer::ResetActiveFramebuffer()
{
    if (m_pTextureMgr)
        m_pTextureMgr->ResetActiveFramebuffer();
}

uint32 CRenderer::GetActiveFramebuffer() const
{
    return m_pTextureMgr ? m_pTextureMgr->GetActiveFramebuffer() : KNone;
}

uint32 CRenderer::CreateVertexBuffer(const void* data, uint32 size)
{
    return m_pTextureMgr ? m_pTextureMgr->CreateBuffer(0, data, size) : KNone;
}

uint32 CRenderer::CreateIndexBuffer(const void* data, uint32 size)
{
    return m_pTextureMgr ? m_pTextureMgr->CreateBuffer(1, data, size) : KNone;
}

bool CRenderer::DeleteBuffer(uint32 name)
{
    return m_pTextureMgr && m_pTextureMgr->DeleteBuffer(name);
}

void CRenderer::UpdateBuffer(uint32 name, const void* data, uint32 offset, uint32 size)
{
    if (m_pTextureMgr)
        m_pTextureMgr->UpdateBuffer(name, data, offset, size);
}

// --- Batching ---------------------------------------------------------------------------------

void CRenderer::BeginBatching()
{
    if (m_batching)
        return;
    if (!m_defaultBatch)
        m_defaultBatch = new CPrimitiveBatch(this, nullptr);
    m_batching = m_defaultBatch != nullptr;
}

void CRenderer::EndBatching()
{
    if (!m_batching)
        return;
    m_batching = false;
    m_defaultBatch->Flush();
}

void CRenderer::OpenKeyedBatch(int32 key, uint32 attributeMask)
{
    for (uint64 i = 0; i < m_keyed.size(); ++i)
        if (m_keyed[i].key == key)
            return;
    TKeyedEntry* entry = nullptr;
    for (uint64 i = m_keyed.size(); i-- > 0;)
        if (m_keyed[i].key == KFreeKey) {
            entry = &m_keyed[i];
            break;
        }
    if (!entry) {
        if (m_keyed.size() >= KMaxKeyedBatches)
            return;
        TKeyedEntry fresh;
        fresh.batch = new CPrimitiveBatch(this, this);
        if (!fresh.batch)
            return;
        if (!m_keyed.push_back(fresh)) {
            delete fresh.batch;
            return;
        }
        entry = &m_keyed.back();
    }
    entry->key = key;
    entry->raster = m_raster;
    entry->depthStencil = m_depthStencil;
    entry->blend = m_blend;
    entry->shading = m_shading;
    entry->shading.arrayColor = (attributeMask & KSemColor) ? 1 : 0;
    for (int32 k = 0; k < KTexKinds; ++k)
        entry->textures[k] = GetActiveTexture(k);
    entry->mask = attributeMask;
}

CPrimitiveBatch* CRenderer::FindKeyedBatch(uint32 attributeMask) const
{
    TShadingState shading = m_shading;
    shading.arrayColor = (attributeMask & KSemColor) ? 1 : 0;
    for (uint64 i = 0; i < m_keyed.size(); ++i) {
        const TKeyedEntry& e = m_keyed[i];
        if (e.key == KFreeKey || e.mask != attributeMask || !(e.raster == m_raster) ||
            !(e.depthStencil == m_depthStencil) || !(e.blend == m_blend) || !(e.shading == shading))
            continue;
        bool same = true;
        for (int32 k = 0; k < KTexKinds && same; ++k)
            same = e.textures[k] == GetActiveTexture(k);
        if (same)
            return e.batch;
    }
    return nullptr;
}

void CRenderer::FlushUpToKey(int32 key)
{
    int32 last = KFreeKey;
    while (last != key) {
        TKeyedEntry* next = nullptr;
        for (uint64 i = 0; i < m_keyed.size(); ++i) {
            TKeyedEntry& e = m_keyed[i];
            if (e.key != KFreeKey && e.key > last && e.key <= key && (!next || e.key < next->key))
                next = &e;
        }
        if (!next)
            return;
        m_raster = next->raster;
        m_depthStencil = next->depthStencil;
        m_blend = next->blend;
        m_shading = next->shading;
        for (int32 k = 0; k < KTexKinds; ++k)
            SetActiveTexture(next->textures[k]);
        last = next->key;
        next->batch->Flush();
    }
}

void CRenderer::FlushKeyedBatch(int32 key)
{
    TKeyedEntry* entry = nullptr;
    for (uint64 i = 0; i < m_keyed.size(); ++i)
        if (m_keyed[i].key == key)
            entry = &m_keyed[i];
    if (!entry)
        return;
    if (key != KFreeKey)
        FlushUpToKey(key);
    entry->key = KFreeKey;
}

void CRenderer::FlushAllBatches()
{
    FlushDefaultBatch();
    int32 largest = KFreeKey;
    for (uint64 i = 0; i < m_keyed.size(); ++i)
        if (m_keyed[i].key > largest)
            largest = m_keyed[i].key;
    if (largest != KFreeKey)
        FlushUpToKey(largest);
}

void CRenderer::OnBatchFlush(CPrimitiveBatch* batch)
{
    for (uint64 i = m_keyed.size(); i-- > 0;) {
        if (m_keyed[i].batch != batch)
            continue;
        if (m_keyed[i].key != KFreeKey)
            FlushUpToKey(m_keyed[i].key);
        return;
    }
}

// --- Resources --------------------------------------------------------------------------------

void CRenderer::ReleaseResources(bool deleteInGL)
{
    if (!m_predicate.empty() && deleteInGL && !m_predicate())
        return;
    if (!m_pTextureMgr)
        return;
    m_pTextureMgr->ResetBindingsAndNotify();
    m_pTextureMgr->MoveAllObjectsToDeletionLists(deleteInGL);
    if (deleteInGL)
        m_pTextureMgr->DeleteObjectsInDeletionLists();
    else
        m_pTextureMgr->DropDeletionLists();
}

bool CRenderer::CreateTextureAtlas(ITextureAtlas*& atlas)
{
    atlas = new CTextureAtlas(this);
    return atlas != nullptr;
}

void CRenderer::RegisterObserver(IRenderingListener* listener)
{
    if (!m_pTextureMgr)
        m_pTextureMgr = new CGPUObjectManager(this);
    if (!m_pTextureMgr) {
        ZP_LOG(zp::Log::Error, "<%s> RegisterObserver failed m_pTextureMgr == NULL!",
               "renderer::CRenderer::RegisterObserver");
        return;
    }
    m_pTextureMgr->AddObserver(listener);
}

void CRenderer::UnregisterObserver(IRenderingListener* listener)
{
    if (m_pTextureMgr)
        m_pTextureMgr->RemoveObserver(listener);
}

uint64 CRenderer::GetUsedMemory() const
{
    return m_pTextureMgr ? m_pTextureMgr->GetUsedMemory() : 0;
}

uint64 CRenderer::GetPeakMemory() const
{
    return m_pTextureMgr ? m_pTextureMgr->GetPeakMemory() : 0;
}

} // namespace renderer
