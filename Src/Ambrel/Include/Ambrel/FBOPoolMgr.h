#pragma once

// The framebuffer pool of one renderer: the offscreen textures, and textures with a framebuffer
// attached, that tile renders and raster layers borrow for a short time in a few recurring sizes
// and formats. An acquire hands back an idle entry of the same kind (size, format and type, see
// KindKey) and locks it, or creates a new object through the renderer; a release deletes the
// object through the renderer and drops its entry. Trim deletes the fifth and later idle
// framebuffers (ninth and later idle textures) of one kind, at most once per 5,000 ms.
//
// Ids are the renderer's GL names as signed 32-bit values; 0 and -1 mean "no object" and are
// never handed to the renderer's deletes. Every id in the lists belongs to the pool's renderer
// and its context: a pool is never shared between renderers. When the renderer drops all its GPU
// objects (context lost) the lists are emptied without deleting anything.
//
// Threads: the render thread that owns the renderer's context; no locks.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/TimerClock.h"
#include "Platform/Types.h"
#include "Renderer/IRenderer.h"

namespace zp {

class NCFBOPoolMgr : public renderer::IRenderingListener, public zpAlloc
{
public:
    struct TTextureEntry
    {
        int32 textureId = -1;
        uint16 key = 0;  // KindKey of the request
        uint8 locked = 0; // set while lent
    };
    struct TFramebufferEntry
    {
        int32 textureId = -1;
        uint16 key = 0;
        uint8 locked = 0;
        int32 framebufferId = -1;
    };

    // Milliseconds between two trims.
    static constexpr int64 KTrimIntervalMs = 5000;
    // Idle entries of one kind that Trim keeps.
    static constexpr int32 KIdleFramebuffers = 4;
    static constexpr int32 KIdleTextures = 8;

    // Both lists empty, last trim time 0. The clock (milliseconds from its counter) times Trim;
    // null takes the monotonic system clock.
    explicit NCFBOPoolMgr(ITimerClock* clock = nullptr);
    // ReleaseAll.
    ~NCFBOPoolMgr() override;

    // The renderer that owns every id of the pool (not owned); set by the creator before Init.
    void SetRenderer(renderer::IRenderer* renderer) { m_pRenderer = renderer; }
    renderer::IRenderer* GetRenderer() const { return m_pRenderer; }

    // Registers the pool as its renderer's rendering listener and makes room for at least 50
    // texture and 100 framebuffer entries; true.
    bool Init();
    // Unregisters the pool and deletes every object of both lists; the lists end empty.
    void ReleaseAll();

    // An idle texture of the kind, locked, or a new one (no pixels) appended locked. A failed
    // creation is appended with the renderer's -1.
    TTextureEntry AcquireTexture(int32 width, int32 height, uint32 format, uint32 type);
    // -1 is ignored; the first entry with the id is deleted and dropped (an entry that is not
    // locked raises the core assertion first). Ids not in the list are ignored.
    void ReleaseTexture(int32 textureId);
    // An idle framebuffer of the kind, locked, or a new colour texture with a framebuffer on it,
    // appended locked; the texture bound on the active unit stays bound, depth and stencil test
    // are left disabled. -1 ids when creation failed.
    TFramebufferEntry AcquireFramebuffer(int32 width, int32 height, uint32 format, uint32 type);
    // (-1, -1) is ignored; the first entry with both ids is deleted (framebuffer, then texture)
    // and dropped when its framebuffer id is valid.
    void ReleaseFramebuffer(int32 textureId, int32 framebufferId);
    // Drops the surplus idle entries of each kind; does nothing within 5,000 ms of the last trim.
    void Trim();
    // The context went away with every object: both lists emptied, nothing deleted.
    void ContextReset();

    // Entries kept by their users outside the lists.
    bool RecreateTexture(TTextureEntry& entry, int32 width, int32 height, uint32 format,
                         uint32 type);
    void DeleteTexture(TTextureEntry& entry);
    bool RecreateFramebuffer(TFramebufferEntry& entry, int32 width, int32 height, uint32 format,
                             uint32 type);
    void DeleteFramebuffer(TFramebufferEntry& entry);

    // renderer::IRenderingListener: the renderer dropped every GPU object.
    void OnResourcesReleased() override { ContextReset(); }

    // The kind of a request: bits 12-15 log2(width), 8-11 log2(height), 4-6 the format code,
    // 0-3 type & 15. Sizes are meant to be powers of two up to 4096.
    static uint16 KindKey(int32 width, int32 height, uint32 format, uint32 type);
    // Neither 0 nor -1.
    static bool IsValidId(int32 id) { return uint32(id) - 1u <= 0xFFFFFFFDu; }

    const vector<TTextureEntry>& GetTextures() const { return m_textures; }
    const vector<TFramebufferEntry>& GetFramebuffers() const { return m_framebuffers; }
    int64 GetLastTrimTime() const { return m_lastTrimTime; }

protected:
    // Protected for tests: they seed idle entries, which no operation of the pool makes.
    vector<TTextureEntry> m_textures;
    vector<TFramebufferEntry> m_framebuffers;

private:
    int32 CreateTextureObject(int32 width, int32 height, uint32 format);
    // The framebuffer on a colour texture, with the renderer's binding state made good again.
    int32 CreateFramebufferObject(int32 textureId);
    void DeleteTextureId(int32 id);
    void DeleteFramebufferId(int32 id);
    int64 NowMs() const;

    int64 m_lastTrimTime = 0;
    renderer::IRenderer* m_pRenderer = nullptr; // not owned
    ITimerClock* m_clock;                       // not owned
    bool m_registered = false;
};

} // namespace zp
