#pragma once

// CSymbolRenderer: the label placer's drawing service for symbols. It owns the screen renderer
// through which symbols measure and draw text, and an RGBA texture atlas (512 x 512) into which
// icon images are rasterised once and then served frame after frame from a 150-entry
// least-recently-used cache keyed by icon identity and size.
//
// Cache key: blob-backed icons (source id | width << 32 | height << 42 | source kind << 56),
// other icons (uid | width << 32 | height << 42 | custom variant << 52); width and height as
// rasterised (after halving an icon that does not fit the atlas).
//
// Icons come through the public icon interface. Which icons are image blobs, and the built-in
// substitute icon drawn for an icon that cannot render itself, belong to the icon subsystem: it
// registers both process-wide with SetDefaultIconServices (at start-up, before any frame), and
// every new symbol renderer takes them; SetIconServices overrides them for one renderer. Without
// them every icon renders itself and an icon that fails is not drawn.
//
// Threads: the render thread (the GL context's) only; no locks. The padded copy uses the calling
// thread's scratch buffer.

#include "Ambrel/Labels/LabelItem.h"
#include "Ambrel/Labels/LabelOccupancyMap.h"
#include "Ambrel/Labels/ScreenRenderer.h"
#include "Ambrel/Labels/SymbolDrawParams.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/Graphics/BlobData.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Renderer/IRenderer.h"
#include "Renderer/TextRenderer.h"
#include "Renderer/TextureAtlas.h"

#include "tev/IIcon.h"

namespace zp {

class C3DCameraView;
class Camera;
class IRenderLayer;
class NCLabeller;

class CSymbolRenderer : public renderer::IRenderingListener, public zpAlloc
{
public:
    // The cached value: the icon's texture rectangle in the atlas (left, top, right, bottom,
    // normalised) and whether every pixel is white (only alpha varies: the drawer may tint it).
    struct TextureCacheDataA
    {
        float rect[4];
        uint8 white;
    };
    using TIconCache = data_cache<TextureCacheDataA, uint64>;

    // The image blob behind an icon, or empty for icons that render themselves.
    using TBlobSourceQuery = shared_ptr<IconBlobDataSource> (*)(tev::IIcon& icon);
    // Renders the built-in substitute icon into the whole target; true on success.
    using TSubstituteRenderer = bool (*)(Offscreen& target);

    static constexpr uint32 KFailed = 0xFFFFFFFFu;
    static constexpr uint32 KCacheEntries = 150;
    static constexpr uint32 KAtlasSize = 512;

    CSymbolRenderer();
    ~CSymbolRenderer() override;
    CSymbolRenderer(const CSymbolRenderer&) = delete;
    CSymbolRenderer& operator=(const CSymbolRenderer&) = delete;

    // Creates the screen renderer and the atlas and registers with the renderer. True, also
    // when the atlas could not be made.
    bool Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // Replaces the atlas with a new empty RGBA 512 x 512 one; true when it was made.
    bool CreateAtlas();
    void SetIconServices(TBlobSourceQuery blobQuery, TSubstituteRenderer substitute)
    {
        m_blobQuery = blobQuery;
        m_substitute = substitute;
    }
    // The services new symbol renderers start with. Main thread, before rendering starts.
    static void SetDefaultIconServices(TBlobSourceQuery blobQuery, TSubstituteRenderer substitute);

    // Binds the atlas, makes sure texturing and blending are on, and answers the atlas texture
    // with the icon's texture rectangle (4 floats) and white flag; KFailed (outputs untouched)
    // when the icon could not be had.
    uint32 GetIconTexture(tev::IIcon& icon, float* texRect, uint8& white, int32 width,
                          int32 height, uint32 customVariant);
    uint32 GetTextureFromCache_Atlas(tev::IIcon& icon, float* texRect, uint8& white, int32 width,
                                     int32 height, uint32 customVariant);

    NCScreenRenderer* GetScreenRenderer() const { return m_screenRenderer; }
    renderer::ITextureAtlas* GetAtlas() const { return m_atlas; }
    // Every cached rectangle is dropped.
    void ClearTextureCaches();
    // After the context was lost: empty caches and a fresh atlas.
    bool OnContextReset();
    // The renderer dropped its GPU objects: the atlas texture is gone, as after a context reset.
    void OnResourcesReleased() override { OnContextReset(); }

    uint32 GetCachedCount() const { return m_cache.GetKeyCount(); }
    uint32 GetCacheCapacity() const { return m_cache.GetChunkCount(); }
    bool IsCached(uint64 key) const { return m_cache.HasKey(key); }
    static uint64 MakeKey(uint32 id, int32 width, int32 height, uint32 high);

    // ---- label fades (times in milliseconds of the labeller's frame clock, -1 = unset) ----
    static constexpr int64 KFadeInMs = 300;
    static constexpr int64 KFadeOutMs = 250;
    // Not fading out: alpha ramps from 0 at reference to target 300 ms later (true). Fading out:
    // alpha ramps down to 0 at reference over 250 ms; above 0 it asks for a redraw and answers
    // true, at 0 it clears fadingOut, unsets resetTime and answers false (the label is gone).
    static bool FadeLabelAlpha(bool& fadingOut, int64 now, int64 reference, int64& resetTime,
                               uint8& alpha, bool* redraw, uint8 target);
    // Country labels: an unset reference of a hidden label becomes now (alpha 0, true); a visible
    // label ramps over 300 ms from its reference (false while it is unset).
    static bool FadeInAlpha(int64& reference, int64 now, bool visible, uint8& alpha, uint8 target);
    // alpha = target first; an unset reference becomes now + 250 when visible (false when not);
    // one more than 250 ms past is unset again (false); else the ramp down to it (true).
    static bool FadeOutAlpha(int64& reference, int64 now, bool visible, uint8& alpha, uint8 target);

    // ---- symbol name layout (render thread; font: the metrics and widths of the name) ----
    // Cuts at spaces and semicolons; two words one of which has at most 3 characters stay one.
    // Answers the number of words appended.
    static int32 SplitNameWords(const StringW& name, vector<StringW>& words);
    // Joins the words into lines no wider than maxWidth (0: 1.4 x total / 1, 2 or 3 by the
    // word count); words of at most 3 characters always join. words becomes the lines.
    static void BalanceNameMultipleLines(renderer::IFontRenderer* font, int32 totalWidth,
                                         vector<StringW>& words, int32 wordCount, int32 maxWidth);
    // Wraps the name in up to three lines and finds the first free place around the icon; rect
    // (x0, y0, x1, y1) stays zero when there is none. Writes the place into params (and the
    // alignment code in automatic mode) and remembers it in the label.
    static void PlaceTextAroundIcon(renderer::IFontRenderer* font, float rect[4],
                                    const StringW& name, SymbolDrawParams& params,
                                    const LabelOccupancyMap* map, TextLineBreaks& breaks,
                                    ISelectableLabel* label, double margin, const float scale[2]);
    // The character wrapping alone.
    static void WrapName(const StringW& name, int32 maxChars, TextLineBreaks& breaks);
    // Column (code / 3) and row (code % 3) anchor of the rectangle; 2147483647 twice when invalid.
    static void GetAlignmentAnchor(int32 code, double point[2], const float rect[4]);
    // The text anchor and alignment of a position number around a point; false (outputs
    // untouched) for a number outside 1..9.
    static bool GetIconTextPos(int32 position, const float point[2], float dx, float dy,
                               float out[2], uint8& alignment);

    // The multi-line form: the name balanced into at most 5 lines, stacked from the place of the
    // position number around iconRect; each line must lie inside the viewport (x, y, width,
    // height) and be free in the map. Draws the lines (with draw set) and answers the position
    // number, or 0 when the name could not be placed. bounds: the union of the lines.
    static int32 LayOutIconTextLines(renderer::IFontRenderer* font, const int32 viewport[4],
                                     const StringW& name, SymbolDrawParams& params,
                                     const float iconRect[4], float bounds[4],
                                     const LabelOccupancyMap* map, float lineWidths[5],
                                     float lineRects[5][4], bool draw);
    // The same through this renderer's font, viewport and line records.
    int32 GetIconTextPos(const StringW& name, SymbolDrawParams& params, const float iconRect[4],
                         float bounds[4], const LabelOccupancyMap* map, int32 drawArgument);

    // ---- symbol placement (render thread) ----
    static constexpr uint32 KHighlightText = 0xFFFF8C2Eu;
    static constexpr uint32 KHighlightHalo = 0xFFFFFFFFu;
    // The built-in icons the labels draw (the count bubble 6070, the name background box 4095):
    // a new icon of the uid, owned by the caller, or null. The icon subsystem registers it at
    // start-up (main thread, before any frame); without it bubbles and name boxes are not drawn.
    using TBuiltInIcon = tev::IIcon* (*)(int32 uid);
    static constexpr int32 KBubbleIcon = 6070;
    static constexpr int32 KTextBoxIcon = 4095;
    static void SetBuiltInIcons(TBuiltInIcon factory);
    // The map scheme's icons of map objects: a new icon made from the scheme's image of the
    // given source kind (1: POI category main with subcategory sub, 2: settlement category main,
    // 4: chain main; sub 0 for kinds 2 and 4), owned by the caller, or null when the scheme has
    // no image for it. The engine registers it at start-up and withdraws it (null) at shut-down,
    // both on the main thread outside any frame; without it no map object has an icon.
    using TSchemeIcon = tev::IIcon* (*)(uint32 kind, uint32 main, uint32 sub);
    static constexpr uint32 KSchemePoiIcon = 1;
    static constexpr uint32 KSchemeSettlementIcon = 2;
    static constexpr uint32 KSchemeChainIcon = 4;
    static void SetSchemeIcons(TSchemeIcon source);
    // A map object's icon: the scheme's icon of its chain (category) when there is one, else that
    // of its POI category (mainCategory, subcategory). False, icon empty, when neither exists.
    static bool GetNodeIcon(shared_ptr<tev::IIcon>& icon, uint32 category, uint32 mainCategory,
                            uint32 subcategory);
    // A settlement category's icon of the scheme; false, icon empty, when there is none.
    static bool GetCategoryIcon(shared_ptr<tev::IIcon>& icon, uint32 category);
    // A round count bubble centred on point; rect (x0, y0, x1, y1) stays empty (and nothing is
    // appended) when the bubble is not wholly inside the viewport.
    static void PlaceGroupBubble(float rect[4], const StringW& count, const float point[2],
                                 const SymbolDrawParams& params, NCLabeller* labeller);
    // Pins stand on their point (anchor kind 2); every other icon is centred on it.
    static int32 GetIconAnchorKind(int32 uid);
    // Places the symbol's icon and name against the labeller's occupancy, fades it over the frame
    // clock and appends its draw items; true when something was appended. anchorRect: inset
    // fractions (left, top, right, bottom) of an icon stretched around the name; both sizes zero
    // for an icon of its own size.
    static bool PlaceSymbol(SymbolDrawParams& params, ISelectableLabel* label, NCLabeller* labeller,
                            IRenderLayer* layer, Camera* camera, C3DCameraView* view, bool together,
                            bool fade, const float anchorRect[4]);

    // Measured line widths and rectangles of a symbol's name (used by the name layout).
    float m_lineWidths[5] = {};
    float m_lineRects[5][4] = {};

private:
    // The icon rasterised into a 32-bit RGBA offscreen of width x height; false without image.
    bool Rasterise(tev::IIcon& icon, const shared_ptr<IconBlobDataSource>& source, int32 width,
                   int32 height, uint32 customVariant, Offscreen& out);
    // Pads, uploads and caches; the entry is given up on failure.
    uint32 Upload(uint64 key, TIconCache::_chunk_data* entry, Offscreen& image, float* texRect,
                  uint8& white);

    NCScreenRenderer* m_screenRenderer = nullptr;
    TIconCache m_cache;
    renderer::ITextureAtlas* m_atlas = nullptr;
    renderer::IRenderer* m_renderer = nullptr;
    TBlobSourceQuery m_blobQuery = nullptr;
    TSubstituteRenderer m_substitute = nullptr;
};

} // namespace zp
