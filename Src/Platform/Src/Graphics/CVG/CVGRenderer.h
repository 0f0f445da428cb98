#pragma once

// The vector image renderer: executes the operation stream of a loaded vector image with cairo
// into a 32-bit Offscreen. One per process, made by the platform's start-up and installed as the
// core's VectorImageRenderer; CCVGMgr (CVGMgr.h) loads images into its stream and renders them.
//
// Threads: the renderer holds one image, one target surface and one colour mode at a time. The
// VectorImageRenderer entry points take the renderer's lock for a whole image; callers of the
// lower-level operations below hold it themselves (GetLock) for the load and the render together.

#include "Graphics/CVG/CVGElements.h"
#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/CairoMgr.h"
#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class Offscreen;

class CCVGRenderer : public VectorImageRenderer, public zpAlloc
{
public:
    enum : uint32 { KBackground = 0x00FFFFFF }; // the canvas: white, alpha 0

    CCVGRenderer();
    ~CCVGRenderer() override;
    CCVGRenderer(const CCVGRenderer&) = delete;
    CCVGRenderer& operator=(const CCVGRenderer&) = delete;

    // Reserves the element table and makes an empty zlib-kind stream current; false when either
    // allocation fails.
    bool Init();

    // Mode 0: the plain manager; mode 1: the recolouring one drawing from as to (24 bits each).
    void SetColorMode(int32 mode, uint32 from, uint32 to);
    // Replaces the image stream by an empty one of the compression type (0, 1, 2) unless it is
    // of that type already. Another type reports "false" and leaves no stream: false.
    bool SetImgStream(uint8 type);
    ICVGImageStream* GetImgStream() const { return m_stream; }
    uint8 GetStreamType() const { return m_streamType; }
    void SetSystemTarget(bool system) { m_systemTarget = system ? 1 : 0; }
    CCairoMgr* GetCurrentMgr() const { return m_current; }
    ThreadSync& GetLock() { return m_lock; }

    // Header and size from the loaded image's start; the stream is left at the first operation.
    bool ReadImageSize(float& width, float& height);
    // Allocates the target (32-bit system image with the system flag, else in its own format),
    // clears it to the canvas colour and lays the current manager's surface over it.
    bool PrepareTarget(Offscreen& target, int32 width, int32 height);
    // A target holding the image scaled and rotated (radians; null: none) about its centre.
    bool BeginRotated(Offscreen& target, const float scale[2], const double* angle);
    // A target of the size (rounded) with the image stretched onto it.
    bool BeginToSize(Offscreen& target, const float size[2]);
    // Executes the operations up to the end-of-image operation.
    bool Render();
    bool RenderRotated(Offscreen& target, const float scale[2], const double* angle);
    bool RenderToSize(Offscreen& target, const float size[2], int32 reserved);
    // Straight alpha against the canvas and colour bleeding into transparent neighbours.
    bool PostProcess(Offscreen& target, const float size[2]);

    // --- VectorImageRenderer (each takes the lock for the whole image) ---
    bool GetNaturalSize(Stream& image, float& width, float& height) override;
    bool Draw(Stream& image, Offscreen& target, float scaleX, float scaleY, float offsetX,
              float offsetY, bool systemBitmap) override;
    bool DrawFitted(Stream& image, Offscreen& target, int32 width, int32 height,
                    bool systemBitmap) override;

    // The process's renderer (null outside the platform's life), set by the start-up thread.
    static CCVGRenderer* GetProcessInstance();
    static void SetProcessInstance(CCVGRenderer* renderer);

private:
    ElementsMgr m_elements;
    CCairoMgr* m_current = nullptr;
    CCairoMgr m_plain;
    CCairoMgrEx m_recolor;
    ICVGImageStream* m_stream = nullptr;
    uint8 m_systemTarget = 0;
    uint8 m_streamType = 0;
    uint32 m_background = KBackground;
    ThreadSync m_lock;
};

} // namespace zp
