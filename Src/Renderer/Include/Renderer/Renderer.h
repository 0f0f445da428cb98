#pragma once

// CRenderer: everything of the renderer that is not tied to OpenGL. The pipeline flag word, the
// requested and last applied copy of every state group, the three matrix stacks, the default and
// keyed primitive batches, the render-thread queue and the GPU object manager. The back-end
// operations at the end are filled with GL calls by COpenGLRenderer.
//
// Threads: render thread only, except RunOnRenderThread and RegisterObserver/UnregisterObserver.

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/STL/stl_vector.h"
#include "Renderer/GPUObjectManager.h"
#include "Renderer/IRenderer.h"
#include "Renderer/PrimitiveBatch.h"

#include <pthread.h>

namespace renderer {

// Tells whether GL may be called now (the host's context is alive and current).
using TContextPredicate = zp::function<bool>;

class CRenderer : public IRenderer, public IFlushListener
{
public:
    static constexpr uint32 KMaxMatrices = 64;
    static constexpr uint32 KMaxKeyedBatches = 4;
    static constexpr int32 KFreeKey = -2147483647 - 1;

    CRenderer();
    ~CRenderer() override;

    // Stores the predicate, creates the GPU object manager and queries the hardware.
    bool Init(const TContextPredicate& predicate);

    // --- Flags ---
    void ClearFlags() override { m_flags = 0; }
    void Enable(uint32 mask) override;
    void Disable(uint32 mask) override;
    bool IsEnabled(uint32 mask) const override { return (m_flags & mask) != 0; }
    bool IsAnyEnabled() const override { return m_flags != 0; }
    void PushFlags() override;
    void PopFlags() override { m_flags = PopSavedFlags(); }
    uint32 PopSavedFlags() override;

    // --- Render-thread queue and frames ---
    void RunOnRenderThread(const zp::procedure<void>& procedure) override;
    void RunPendingProcedures() override;
    void BeginFrame(bool clear) override;
    void EndFrame() override;

    // --- Viewport ---
    void GetViewportRect(TRect& rect) const override;
    void GetViewport(int32& x, int32& y, int32& width, int32& height) const override;
    void SetViewportRect(const TRect& rect) override;
    void SetViewport(int32 x, int32 y, int32 width, int32 height) override;
    void GetViewArea(int32& x, int32& y, int32& width, int32& height) const override;
    void GetViewAreaRect(TRect& rect) const override;
    void SetViewArea(int32 x, int32 y, int32 width, int32 height) override;

    // --- Requested state ---
    void ResetState() override;
    void SetCullFace(uint32 mode) override { m_raster.cullMode = mode; }
    bool SetFrontFace(uint32 mode) override;
    void SetPolygonOffset(float factor, float units) override;
    void ResetPolygonOffset() override { SetPolygonOffset(0.0f, 0.0f); }
    void SetScissor(int32 x, int32 y, int32 width, int32 height) override;
    void DisableScissor() override { m_raster.scissorEnabled = 0; }
    void SetDepthWrite(uint8 flag) override { m_depthStencil.depthWrite = flag; }
    void SetDepthFunc(uint32 code) override { m_depthStencil.depthFunc = code; }
    void SetStencilFunc(uint32 code, int32 reference) override;
    void SetStencilReadMask(uint32 mask) override;
    void SetStencilWriteMask(uint32 mask) override;
    void SetStencilOp(uint32 stencilFail, uint32 depthFail, uint32 pass) override;
    void SetColorMask(uint32 mask) override { m_blend.colorMask = static_cast<uint8>(mask); }
    void SetBlendEquation(uint32 color, uint32 alpha) override;
    void SetBlendFunc(uint32 srcColor, uint32 dstColor, uint32 srcAlpha, uint32 dstAlpha) override;
    void SetBlendColor(float red, float green, float blue, float alpha) override;

    // --- Matrices ---
    bool PushMatrix(uint32 stack) override;
    void PopMatrix(uint32 stack) override;
    void LoadMatrix(uint32 stack, const float* matrix) override;
    const float* GetMatrix(uint32 stack) const override;

    // --- Textures, framebuffers and buffers through the GPU object manager ---
    void SetActiveTexture(uint32 name) override;
    void ClearActiveTexture(int32 kind) override;
    uint32 GetActiveTexture(int32 kind) const override;
    void SetActiveTextureUnit(int32 unit) override;
    uint32 CreateTextureFromPixels(const TTextureParams& params,
                                   const void* const* pixels) override;
    uint32 CreateTextureFromOffscreens(const TTextureParams& params,
                                       zp::Offscreen* const* offscreens) override;
    uint32 CreateTextureFromStream(const TTextureParams& params, zp::Stream* stream, int32 decoder,
                                   int32 bitsPerPixel) override;
    uint32 CreateTextureFromFiles(const TTextureParams& params, const zp::StringW* paths,
                                  int32 fileKind, int32 bitsPerPixel) override;
    bool DeleteTexture(uint32 name) override;
    bool CreateTextureAtlas(ITextureAtlas*& atlas) override;
    uint32 CreateFramebuffer(uint32 colorTexture, uint32 depthRenderbuffer,
                             uint32 stencilRenderbuffer) override;
    bool DeleteFramebuffer(uint32 name) override;
    void SetActiveFramebuffer(uint32 name) override;
    void ResetActiveFramebuffer() override;
    uint32 GetActiveFramebuffer() const override;
    uint32 CreateVertexBuffer(const void* data, uint32 size) override;
    uint32 CreateIndexBuffer(const void* data, uint32 size) override;
    bool DeleteBuffer(uint32 name) override;
    void UpdateBuffer(uint32 name, const void* data, uint32 offset, uint32 size) override;

    // --- Clear values ---
    void SetClearColor(uint32 color) override { m_clear.color = color; }
    void SetClearDepth(float depth) override { m_clear.depth = depth; }
    void SetClearStencil(int32 value) override { m_clear.stencil = value; }

    // --- Batching ---
    void BeginBatching() override;
    void EndBatching() override;
    bool IsBatching() const override { return m_batching; }
    void OpenKeyedBatch(int32 key, uint32 attributeMask) override;
    void FlushKeyedBatch(int32 key) override;
    void FlushAllBatches() override;
    void OnBatchFlush(CPrimitiveBatch* batch) override;
    // The batch of the open keyed entry whose snapshot and textures equal the requested state
    // now and whose mask is attributeMask; null when none (the draw path then uses the default
    // batch or GL).
    CPrimitiveBatch* FindKeyedBatch(uint32 attributeMask) const;
    CPrimitiveBatch* GetDefaultBatch() const { return m_defaultBatch; }

    // --- Shading ---
    void SetEnvColor(uint32 color) override { m_shading.envColor = color; }
    void GetEnvColor(uint32& color) const override { color = m_shading.envColor; }
    void EnableDefaultShaders() override { m_defaultShaders = 1; }
    void DisableDefaultShaders() override { m_defaultShaders = 0; }
    bool AreDefaultShadersEnabled() const override { return m_defaultShaders != 0; }

    // --- Resources ---
    void ReleaseResources(bool deleteInGL) override;
    void RegisterObserver(IRenderingListener* listener) override;
    void UnregisterObserver(IRenderingListener* listener) override;
    uint64 GetUsedMemory() const override;
    uint64 GetPeakMemory() const override;
    void SetPixelRatio(double ratio) override { m_pixelRatio = ratio; }
    double GetPixelRatio() const override { return m_pixelRatio; }

    // --- Read access for the back end and tests ---
    uint32 GetFlags() const { return m_flags; }
    const TRasterState& GetRasterState() const { return m_raster; }
    const TDepthStencilState& GetDepthStencilState() const { return m_depthStencil; }
    const TBlendState& GetBlendState() const { return m_blend; }
    const TShadingState& GetShadingState() const { return m_shading; }
    const TClearState& GetClearState() const { return m_clear; }
    CGPUObjectManager* GetObjectManager() const { return m_pTextureMgr; }
    int32 GetTextureUnitCount() const { return m_textureUnitCount; }

    // --- Back-end operations (OpenGL: COpenGLRenderer) ---
    virtual bool InitHardware() = 0;
    virtual void BindTextureObject(int32 kind, uint32 name) = 0;
    virtual bool DeleteTextureObject(uint32 name) = 0;
    virtual uint32 CreateTextureObject(const TTextureParams& params) = 0;
    virtual bool UploadTextureImage(const TTextureParams& params, int32 face,
                                    const void* pixels) = 0;
    virtual void ApplyTextureWrap(const TTextureParams& params) = 0;
    virtual void ApplyTextureFilter(const TTextureParams& params) = 0;
    virtual void ReleaseRenderbuffers(bool deleteInGL) {}
    virtual void ApplyRasterState(bool force) = 0;
    virtual void ApplyDepthStencilState(bool force) = 0;
    virtual void ApplyBlendState(bool force) = 0;
    virtual void ApplyClearState(bool force) = 0;
    virtual void SetVertexAttribute(int32 location, const TVertexStream& stream) = 0;
    virtual uint32 LoadFramebuffer(const TFramebufferAttachments& attachments) = 0;
    virtual bool DeleteFramebufferObject(uint32 name) = 0;
    virtual void BindBufferObject(bool isIndexBuffer, uint32 name) = 0;
    virtual bool DeleteBufferObject(uint32 name) = 0;
    virtual uint32 CreateBufferObject(bool isIndexBuffer, const void* data, uint32 size) = 0;
    virtual void UpdateBufferObject(uint32 name, bool isIndexBuffer, const void* data,
                                    uint32 offset, uint32 size) = 0;
    virtual void ActivateTextureUnit(int32 unit) = 0;

protected:
    // Whether GL may be called: true without a predicate.
    bool ContextAlive() const { return m_predicate.empty() || m_predicate(); }
    // Flushes the default batch when batching is on (before any change that reaches GL).
    void FlushDefaultBatch();
    // Switches batching off without drawing: for destructors, where the draw path is gone.
    void AbandonBatching() { m_batching = false; }

    TRasterState m_raster, m_appliedRaster;
    TDepthStencilState m_depthStencil, m_appliedDepthStencil;
    TBlendState m_blend, m_appliedBlend;
    TShadingState m_shading, m_appliedShading;
    TClearState m_clear, m_appliedClear;
    CGPUObjectManager* m_pTextureMgr = nullptr;
    TContextPredicate m_predicate;
    int32 m_textureUnitCount = 0;
    float m_lineWidth = 0.0f;
    // The last product uploaded to a program and whether a matrix changed since.
    zp::Mat4<float> m_combined;
    bool m_transformChanged = false;

private:
    struct TKeyedEntry
    {
        CPrimitiveBatch* batch = nullptr;
        int32 key = KFreeKey;
        TRasterState raster;
        TDepthStencilState depthStencil;
        TBlendState blend;
        TShadingState shading;
        uint32 textures[KTexKinds] = {KNone, KNone, KNone, KNone};
        uint32 mask = 0;
    };
    struct TMatrixStack
    {
        zp::vector<zp::Mat4<float>> matrices;
    };
    struct TProcedureQueue : zp::zpAlloc
    {
        zp::vector<zp::procedure<void>> procedures;
        pthread_t thread;
    };

    TMatrixStack* Stack(uint32 stack);
    void FlushUpToKey(int32 key);

    uint32 m_flags = 0;
    zp::vector<uint32> m_savedFlags;
    TMatrixStack m_stacks[3];
    zp::vector<TKeyedEntry> m_keyed;
    CPrimitiveBatch* m_defaultBatch = nullptr;
    bool m_batching = false;
    TProcedureQueue* m_queue = nullptr;
    int32 m_viewport[4] = {0, 0, 0, 0};
    int32 m_viewArea[4] = {0, 0, 0, 0};
    double m_pixelRatio = 1.0;
    uint8 m_defaultShaders = 1;
    uint64 m_reportedPeak = 0;
};

} // namespace renderer
