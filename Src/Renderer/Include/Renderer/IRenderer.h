#pragma once

// IRenderer: the one drawing interface of the engine, a state machine in the manner of a
// fixed-function pipeline. Callers switch pipeline features on and off (the flag word of
// zp::IPipelineOperations), set state values, keep three matrix stacks, create GPU objects by
// GL name (-1 = none) and hand over geometry. Setters only record requested values: GL hears of
// them when a draw or clear applies the state, and only of what changed.
//
// Threads: every operation runs on the render thread (the thread of the first
// RunPendingProcedures), except RunOnRenderThread and the observer registration.

#include "Platform/STL/stl_function.h"
#include "Renderer/RendererTypes.h"
#include "Renderer/VertexLayout.h"

namespace zp {
class Offscreen;
class Stream;
class StringW;

class IPipelineOperations
{
public:
    virtual ~IPipelineOperations() = default;
    virtual void ClearFlags() = 0;
    virtual void Enable(uint32 mask) = 0;
    virtual void Disable(uint32 mask) = 0;
    virtual bool IsEnabled(uint32 mask) const = 0;
    virtual bool IsAnyEnabled() const = 0;
    virtual void PushFlags() = 0;
    virtual void PopFlags() = 0;
    virtual uint32 PopSavedFlags() = 0;
};
} // namespace zp

namespace renderer {

enum EPipelineFlag : uint32 {
    EPF_Blend = 0x01,
    EPF_CullFace = 0x02,
    EPF_DepthTest = 0x04,
    EPF_StencilTest = 0x08,
    EPF_Texture = 0x10,
    EPF_AlphaTexture = 0x20,
    EPF_Dither = 0x40,
    EPF_AlphaDiscard = 0x80,
};

// Hears when the renderer drops every GPU object: every name the listener holds is then void.
class IShaderManager;
class ITextureAtlas;

class IRenderingListener
{
public:
    virtual ~IRenderingListener() = default;
    virtual void OnResourcesReleased() = 0;
};

class IRenderer : public zp::IPipelineOperations
{
public:
    // --- Render-thread queue and frames ---
    virtual void RunOnRenderThread(const zp::procedure<void>& procedure) = 0;
    virtual void RunPendingProcedures() = 0;
    virtual void BeginFrame(bool clear) = 0;
    virtual void EndFrame() = 0;

    // --- Viewport and view area ---
    virtual void GetViewportRect(TRect& rect) const = 0;
    virtual void GetViewport(int32& x, int32& y, int32& width, int32& height) const = 0;
    virtual void SetViewportRect(const TRect& rect) = 0;
    virtual void SetViewport(int32 x, int32 y, int32 width, int32 height) = 0;
    virtual void GetViewArea(int32& x, int32& y, int32& width, int32& height) const = 0;
    virtual void GetViewAreaRect(TRect& rect) const = 0;
    virtual void SetViewArea(int32 x, int32 y, int32 width, int32 height) = 0;

    // --- Requested state ---
    virtual void ResetState() = 0;
    virtual void SetCullFace(uint32 mode) = 0;
    virtual bool SetFrontFace(uint32 mode) = 0;
    virtual void SetPolygonOffset(float factor, float units) = 0;
    virtual void ResetPolygonOffset() = 0;
    virtual void SetScissor(int32 x, int32 y, int32 width, int32 height) = 0;
    virtual void DisableScissor() = 0;
    virtual void SetDepthWrite(uint8 flag) = 0;
    virtual void SetDepthFunc(uint32 code) = 0;
    virtual void SetStencilFunc(uint32 code, int32 reference) = 0;
    virtual void SetStencilReadMask(uint32 mask) = 0;
    virtual void SetStencilWriteMask(uint32 mask) = 0;
    virtual void SetStencilOp(uint32 stencilFail, uint32 depthFail, uint32 pass) = 0;
    virtual void SetColorMask(uint32 mask) = 0;
    virtual void SetBlendEquation(uint32 color, uint32 alpha) = 0;
    virtual void SetBlendFunc(uint32 srcColor, uint32 dstColor, uint32 srcAlpha,
                              uint32 dstAlpha) = 0;
    virtual void SetBlendColor(float red, float green, float blue, float alpha) = 0;

    // --- Matrix stacks 0, 1, 2; the program's transform is top(2) x top(1) x top(0) ---
    virtual bool PushMatrix(uint32 stack) = 0;
    virtual void PopMatrix(uint32 stack) = 0;
    virtual void LoadMatrix(uint32 stack, const float* matrix) = 0;
    // The top of stack 0, 1 or 2; any other value: the combined transform last uploaded.
    virtual const float* GetMatrix(uint32 stack) const = 0;

    // --- Textures ---
    virtual void SetActiveTexture(uint32 name) = 0;
    virtual void ClearActiveTexture(int32 kind) = 0;
    virtual uint32 GetActiveTexture(int32 kind) const = 0;
    virtual void SetActiveTextureUnit(int32 unit) = 0;
    virtual uint32 CreateTextureFromPixels(const TTextureParams& params,
                                           const void* const* pixels) = 0;
    virtual uint32 CreateTextureFromOffscreens(const TTextureParams& params,
                                               zp::Offscreen* const* offscreens) = 0;
    virtual uint32 CreateTextureFromStream(const TTextureParams& params, zp::Stream* stream,
                                           int32 decoder, int32 bitsPerPixel) = 0;
    virtual uint32 CreateTextureFromFiles(const TTextureParams& params, const zp::StringW* paths,
                                          int32 fileKind, int32 bitsPerPixel) = 0;
    virtual void UpdateTextureRegion(const TRect& rect, uint32 colorFormat, const void* pixels) = 0;
    virtual bool DeleteTexture(uint32 name) = 0;
    // A new texture atlas bound to this renderer (the caller releases it); false when none.
    virtual bool CreateTextureAtlas(ITextureAtlas*& atlas) = 0;

    // --- Renderbuffers and framebuffers ---
    virtual uint32 CreateDepthRenderbuffer(int32 width, int32 height) = 0;
    virtual uint32 CreateStencilRenderbuffer(int32 width, int32 height) = 0;
    virtual uint32 CreateDepthStencilRenderbuffer(int32 width, int32 height) = 0;
    virtual bool DeleteRenderbuffer(uint32 name) = 0;
    virtual uint32 CreateFramebuffer(uint32 colorTexture, uint32 depthRenderbuffer,
                                     uint32 stencilRenderbuffer) = 0;
    virtual bool DeleteFramebuffer(uint32 name) = 0;
    virtual void SetActiveFramebuffer(uint32 name) = 0;
    virtual void ResetActiveFramebuffer() = 0;
    virtual uint32 GetActiveFramebuffer() const = 0;
    virtual void SetDefaultFramebuffer(uint32 name) = 0;
    virtual void BindFramebuffer(uint32 name) = 0;
    virtual uint32 GetDefaultFramebuffer() const = 0;

    // --- Buffers ---
    virtual uint32 CreateVertexBuffer(const void* data, uint32 size) = 0;
    virtual uint32 CreateIndexBuffer(const void* data, uint32 size) = 0;
    virtual bool DeleteBuffer(uint32 name) = 0;
    virtual void UpdateBuffer(uint32 name, const void* data, uint32 offset, uint32 size) = 0;

    // --- Clears ---
    virtual void SetClearColor(uint32 color) = 0;
    virtual void SetClearDepth(float depth) = 0;
    virtual void SetClearStencil(int32 value) = 0;
    virtual void ClearColorBuffer() = 0;
    virtual void ClearDepthBuffer() = 0;
    virtual void ClearStencilBuffer() = 0;
    virtual void ClearBuffers() = 0;

    // --- Batching ---
    virtual void BeginBatching() = 0;
    virtual void EndBatching() = 0;
    virtual bool IsBatching() const = 0;
    virtual void OpenKeyedBatch(int32 key, uint32 attributeMask) = 0;
    virtual void FlushKeyedBatch(int32 key) = 0;
    virtual void FlushAllBatches() = 0;

    // --- Drawing ---
    virtual void Draw(const TDrawCall& call) = 0;
    // Polygon draws: batched when a keyed or the default batch takes them, else drawn at once.
    // Lines of a 2-D polygon wider than GL draws go through the wide-line mesher.
    virtual void DrawPoints(const T3DPolygon& polygon) = 0;
    virtual void DrawPoints(const T2DPolygon& polygon) = 0;
    virtual void DrawPoints(const IPackedPolygon& polygon) = 0;
    virtual void DrawLines(const T3DPolygon& polygon) = 0;
    virtual void DrawLines(const T2DPolygon& polygon) = 0;
    virtual void DrawLines(const IPackedPolygon& polygon) = 0;
    virtual void DrawLineStrip(const T3DPolygon& polygon) = 0;
    virtual void DrawLineStrip(const T2DPolygon& polygon) = 0;
    virtual void DrawLineStrip(const IPackedPolygon& polygon) = 0;
    virtual void DrawTriangles(const T3DPolygon& polygon) = 0;
    virtual void DrawTriangles(const T2DPolygon& polygon) = 0;
    virtual void DrawTriangles(const IPackedPolygon& polygon) = 0;
    virtual void DrawTriangleStrip(const T3DPolygon& polygon) = 0;
    virtual void DrawTriangleStrip(const T2DPolygon& polygon) = 0;
    virtual void DrawTriangleStrip(const IPackedPolygon& polygon) = 0;
    virtual void SetEnvColor(uint32 color) = 0;
    virtual void GetEnvColor(uint32& color) const = 0;
    virtual bool ReadPixels(const TRect& rect, uint32 colorFormat, void* pixels) = 0;
    virtual void EnableDefaultShaders() = 0;
    virtual void DisableDefaultShaders() = 0;
    virtual bool AreDefaultShadersEnabled() const = 0;
    // The manager of the renderer's programs (custom programs are created there).
    virtual IShaderManager* GetShaderManager() = 0;
    // Line width in pixels; also the point size of the programs with a "pointsize" uniform.
    virtual void SetLineWidth(float width) = 0;
    virtual float GetLineWidth() const = 0;
    // The back end's native handle; null for OpenGL.
    virtual void* GetNativeHandle() = 0;

    // --- Resources, listeners, memory ---
    virtual void ReleaseResources(bool deleteInGL) = 0;
    virtual void RegisterObserver(IRenderingListener* listener) = 0;
    virtual void UnregisterObserver(IRenderingListener* listener) = 0;
    virtual bool IsPackedDepthStencilSupported() const = 0;
    virtual uint64 GetUsedMemory() const = 0;
    virtual uint64 GetPeakMemory() const = 0;
    virtual void SetPixelRatio(double ratio) = 0;
    virtual double GetPixelRatio() const = 0;
};

} // namespace renderer
