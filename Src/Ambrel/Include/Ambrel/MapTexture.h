#pragma once

// CMapTexture: the one RGBA texture shared by everything that draws lines and outlines into tile
// textures. Layout in texels (origin top left): a strip of eleven line-end pieces (caps) at x 0
// to 238, rows up to 24, stored as a white alpha mask; the 22 x 22 solid block at the origin;
// the turn-arrow region at x 239.5-304.5, y 70.5-87.5; then the three coloured pattern images
// ("link_construction", "bridge_construction", "pedestrian") to the right of the cap image. The
// cap image of the map scheme ("links_round_caps", "links_square_caps" or "links_no_caps") is
// laid out so; the atlas is its size rounded up to powers of two.
//
// Threads: Bind, ContextReset and the texture creation run on the render thread. The sizes, the
// cap table and the pattern rectangles form one immutable layout record, replaced as a whole on
// the render thread under a short lock; build jobs on workers take the record once (GetLayout)
// and read it for as long as they hold it, so a rebuild never changes what a running job reads.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Utils/ThreadSync.h"
#include "Renderer/IRenderer.h"

#include <atomic>

namespace zp {

class Offscreen;

// Texture rectangle of a pattern image, in texture coordinates (0 to 1).
struct TPatternRect
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// What one build of the texture laid out. Never changed once published.
struct TMapTextureLayout : zpAlloc
{
    static constexpr int32 KMaxCaps = 16;
    int32 width = 0, height = 0; // texels
    float invWidth = 0.0f, invHeight = 0.0f;
    float solidU = 0.0f, solidV = 0.0f; // 22 / width, 22 / height
    int32 capWidths[KMaxCaps] = {};
    int32 capCount = 0;
    vector<TPatternRect> patternRects; // in the order they were added

    // Texture coordinates of the cap piece for a line of the given width (divided by scale
    // first): top and centre rows, left and right columns, each inset by inset texels.
    void GetCapCoords(float width, float scale, float* top, float* centre, float* left,
                      float* right, float inset) const;
};

class CMapTexture : public renderer::IRenderingListener, public zpAlloc
{
public:
    enum : int32 { KRoundCaps = 0, KSquareCaps = 1, KNoCaps = 2 };
    enum : int32 { KLinkConstruction = 0, KBridgeConstruction = 1, KPedestrian = 2 };

    // Draws the named image of the map scheme into target: a raster image at its own size, a
    // vector image with its larger side size texels. False when the scheme has no such image or
    // it cannot be drawn. The default asks the process-wide map scheme resource.
    using TImageSource = function<bool, const char*, uint32, Offscreen&>;

    CMapTexture();
    // Unregisters from the renderer of the last Bind. The GPU texture is not deleted (it goes
    // with the renderer's resources).
    ~CMapTexture() override;
    CMapTexture(const CMapTexture&) = delete;
    CMapTexture& operator=(const CMapTexture&) = delete;

    // The renderer dropped its GPU objects (context reset): the next Bind builds again. The
    // layout stays published, so coordinates computed meanwhile stay valid.
    void OnResourcesReleased() override;
    void ContextReset() { OnResourcesReleased(); }

    // Display scale: line widths are divided by it before a cap piece is chosen. Render thread.
    void SetScale(float scale) { m_scale.store(scale, std::memory_order_relaxed); }
    float GetScale() const { return m_scale.load(std::memory_order_relaxed); }
    // Tests and tools: where images come from (empty: the map scheme).
    void SetImageSource(const TImageSource& source) { m_imageSource = source; }

    // Builds the texture when there is none or capType differs from the built one, then binds
    // it on texture unit 1 with texturing and blending on. Cap types other than 0-2, a missing
    // or undecodable cap image or a failed creation: nothing bound (the next call retries).
    void Bind(renderer::IRenderer* renderer, int32 capType);

    // The current layout (null before the first successful build). Any thread.
    shared_ptr<TMapTextureLayout> GetLayout() const;

    // Queries over the current layout; before the first build they answer zeros / leave the
    // output unchanged. Any thread.
    void GetCapCoords(float width, float* top, float* centre, float* left, float* right,
                      float inset) const;
    void GetSolidCoords(float* u, float* v) const;
    void GetArrowCoords(float out[12]) const;
    // Copies pattern 0, 1 or 2; other types (or a missing pattern) leave out unchanged.
    void GetPatternRect(int32 patternType, TPatternRect* out) const;

    int32 GetTextureId() const { return m_textureId; }
    int32 GetBuiltCapType() const { return m_builtCapType; }
    // Texture creations so far (tests).
    uint32 GetBuildCount() const { return m_builds; }

private:
    bool Build(renderer::IRenderer* renderer, int32 capType);
    bool DrawImage(const char* name, uint32 size, Offscreen& target) const;

    renderer::IRenderer* m_pRenderer = nullptr;
    int32 m_textureId = -1;
    int32 m_builtCapType = 0;
    std::atomic<float> m_scale{1.0f}; // read by build jobs on workers
    bool m_registered = false;
    uint32 m_builds = 0;
    TImageSource m_imageSource;
    mutable ThreadSync m_layoutLock;
    shared_ptr<TMapTextureLayout> m_layout;
};

} // namespace zp
