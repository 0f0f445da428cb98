#include "Ambrel/MapTexture.h"

#include "DBTools/MapScheme.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

// Cap piece widths in texels; piece i starts at x = 234 - (sum of widths 1..i).
constexpr int32 KCapWidths[11] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
constexpr int32 KCapCount = 11;
constexpr int32 KCapBaseRow = 24;
constexpr int32 KCapStripRight = 234;
constexpr float KSolidSize = 22.0f;

int32 CapX(const int32* widths, int32 piece)
{
    int32 x = KCapStripRight;
    for (int32 k = 1; k <= piece; ++k)
        x -= widths[k];
    return x;
}

int32 NextPowerOfTwo(int32 v)
{
    int32 p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Bytes per pixel of a decoded image the atlas can take (8, 24 or 32 bits); 0 otherwise.
int32 PixelBytes(const Offscreen& image)
{
    const int32 depth = image.GetColorDepth();
    return depth == 8 || depth == 24 || depth == 32 ? depth / 8 : 0;
}

const char* CapImageName(int32 capType)
{
    switch (capType) {
    case CMapTexture::KRoundCaps:
        return "links_round_caps";
    case CMapTexture::KSquareCaps:
        return "links_square_caps";
    case CMapTexture::KNoCaps:
        return "links_no_caps";
    default:
        return nullptr;
    }
}

} // namespace

void TMapTextureLayout::GetCapCoords(float lineWidth, float scale, float* top, float* centre,
                                     float* left, float* right, float inset) const
{
    const float s = scale != 0.0f ? lineWidth / scale : lineWidth;
    int32 d = 48, x = 0;
    for (int32 i = 0; i < capCount; ++i) {
        const bool last = i + 1 >= capCount;
        const float bound =
            last ? 1e30f : float(capWidths[i] + (capWidths[i + 1] - capWidths[i]) / 2);
        if (bound >= s) {
            d = capWidths[i];
            x = CapX(capWidths, i);
            break;
        }
    }
    *top = (float(KCapBaseRow - d / 2) + inset) * invHeight;
    *centre = (float(KCapBaseRow) + inset) * invHeight;
    *left = (float(x) + inset) * invWidth;
    *right = *left + (float(d) - 2.0f * inset) * invWidth;
}

CMapTexture::CMapTexture() = default;

CMapTexture::~CMapTexture()
{
    if (m_pRenderer && m_registered)
        m_pRenderer->UnregisterObserver(this);
}

void CMapTexture::OnResourcesReleased()
{
    m_textureId = -1;
    m_builtCapType = 0;
}

shared_ptr<TMapTextureLayout> CMapTexture::GetLayout() const
{
    ScopedLock hold(m_layoutLock);
    return m_layout;
}

bool CMapTexture::DrawImage(const char* name, uint32 size, Offscreen& target) const
{
    if (!m_imageSource.empty())
        return m_imageSource(name, size, target);
    const shared_ptr<mapcustomization::CMapSchemeResource> scheme =
        mapcustomization::CMapSchemeResource::GetInstance();
    const mapcustomization::CTexture* texture = scheme ? scheme->GetTextureInfo(name) : nullptr;
    return texture && texture->Render(target, size);
}

void CMapTexture::Bind(renderer::IRenderer* renderer, int32 capType)
{
    if (m_pRenderer != renderer && m_pRenderer && m_registered) {
        m_pRenderer->UnregisterObserver(this);
        m_registered = false;
    }
    m_pRenderer = renderer;
    if (!renderer)
        return;
    if (m_textureId == -1 || capType != m_builtCapType) {
        if (!Build(renderer, capType))
            return;
    }
    renderer->Disable(renderer::EPF_AlphaTexture);
    renderer->Enable(renderer::EPF_Texture);
    renderer->Enable(renderer::EPF_Blend);
    renderer->SetActiveTextureUnit(1);
    renderer->SetActiveTexture(uint32(m_textureId));
}

bool CMapTexture::Build(renderer::IRenderer* renderer, int32 capType)
{
    if (!m_registered) {
        renderer->RegisterObserver(this);
        m_registered = true;
    }
    const char* capName = CapImageName(capType);
    if (!capName)
        return false;
    Offscreen cap;
    if (!DrawImage(capName, 64, cap) || cap.GetWidth() <= 0 || cap.GetHeight() <= 0 ||
        !PixelBytes(cap)) {
        ZP_LOG(Log::Warning, "<%s><%s> No usable cap image \"%s\"", "Ambrel", "CMapTexture::Bind",
               capName);
        return false;
    }
    shared_ptr<TMapTextureLayout> layout = make_shared<TMapTextureLayout>();
    if (!layout)
        return false;
    const int32 W = NextPowerOfTwo(cap.GetWidth());
    const int32 H = NextPowerOfTwo(cap.GetHeight());
    vector<uint32> atlas;
    if (!atlas.resize(uint64(W) * uint64(H)))
        return false;
    // White everywhere; the cap image's lowest-addressed byte becomes the alpha mask.
    for (uint32& texel : atlas)
        texel = 0x00FFFFFFu;
    {
        if (cap.IsSysOffscreen())
            cap.Lock();
        const int32 bpp = PixelBytes(cap);
        const uint8* rows = cap.GetImage();
        for (int32 y = 0; rows && y < cap.GetHeight(); ++y) {
            const uint8* row = rows + uint64(y) * cap.GetRowBytes();
            for (int32 x = 0; x < cap.GetWidth(); ++x)
                atlas[uint64(y) * W + x] = uint32(row[x * bpp]) << 24 | 0xFFFFFFu;
        }
        if (cap.IsSysOffscreen())
            cap.Unlock();
    }
    // Patterns to the right of the cap image, in their own colours (converted to the
    // texture's R, G, B, A byte order). One that does not fit the atlas is refused.
    const struct
    {
        const char* name;
        uint32 size;
    } patterns[3] = {{"link_construction", uint32(cap.GetHeight())},
                     {"bridge_construction", uint32(cap.GetHeight())},
                     {"pedestrian", 32u}};
    int32 x0 = cap.GetWidth();
    for (const auto& p : patterns) {
        Offscreen image;
        if (!DrawImage(p.name, p.size, image))
            continue;
        const int32 w = image.GetWidth(), h = image.GetHeight();
        const int32 bpp = PixelBytes(image);
        if (w <= 0 || h <= 0 || !bpp || x0 + w > W || h > H) {
            ZP_LOG(Log::Warning, "<%s><%s> Pattern \"%s\" (%d x %d) does not fit the %d x %d atlas",
                   "Ambrel", "CMapTexture::Bind", p.name, int(w), int(h), int(W), int(H));
            continue;
        }
        if (image.IsSysOffscreen())
            image.Lock();
        const uint8* rows = image.GetImage();
        for (int32 y = 0; rows && y < h; ++y) {
            const uint8* row = rows + uint64(y) * image.GetRowBytes();
            for (int32 x = 0; x < w; ++x) {
                const uint8* px = row + x * bpp;
                uint32 r = px[0], g = px[0], b = px[0], a = 255;
                if (bpp >= 3) {
                    b = px[0];
                    g = px[1];
                    r = px[2];
                }
                if (bpp == 4)
                    a = px[3];
                atlas[uint64(y) * W + x0 + x] = a << 24 | b << 16 | g << 8 | r;
            }
        }
        if (image.IsSysOffscreen())
            image.Unlock();
        TPatternRect rect;
        rect.left = float(x0) / float(W);
        rect.right = float(x0 + w) / float(W);
        rect.bottom = float(h) / float(H);
        if (!layout->patternRects.push_back(rect))
            return false;
        x0 += w;
    }
    layout->width = W;
    layout->height = H;
    layout->invWidth = 1.0f / float(W);
    layout->invHeight = 1.0f / float(H);
    layout->solidU = KSolidSize / float(W);
    layout->solidV = KSolidSize / float(H);
    for (int32 i = 0; i < KCapCount; ++i)
        layout->capWidths[i] = KCapWidths[i];
    layout->capCount = KCapCount;

    renderer::TTextureParams params;
    params.width = W;
    params.height = H;
    params.wrapT = 0; // repeat: patterns run along v
    const void* pixels = atlas.begin();
    const uint32 id = renderer->CreateTextureFromPixels(params, &pixels);
    renderer->ClearActiveTexture(renderer::KTex2D);
    m_builtCapType = capType;
    if (id == renderer::KNone) {
        m_textureId = -1;
        return false;
    }
    m_textureId = int32(id);
    ++m_builds;
    ScopedLock hold(m_layoutLock);
    m_layout = layout;
    return true;
}

void CMapTexture::GetCapCoords(float width, float* top, float* centre, float* left, float* right,
                               float inset) const
{
    const shared_ptr<TMapTextureLayout> layout = GetLayout();
    if (!layout) {
        *top = *centre = *left = *right = 0.0f;
        return;
    }
    layout->GetCapCoords(width, GetScale(), top, centre, left, right, inset);
}

void CMapTexture::GetSolidCoords(float* u, float* v) const
{
    const shared_ptr<TMapTextureLayout> layout = GetLayout();
    *u = layout ? layout->solidU : 0.0f;
    *v = layout ? layout->solidV : 0.0f;
}

void CMapTexture::GetArrowCoords(float out[12]) const
{
    const shared_ptr<TMapTextureLayout> layout = GetLayout();
    const float iw = layout ? layout->invWidth : 0.0f;
    const float ih = layout ? layout->invHeight : 0.0f;
    const float xs[3] = {239.5f, 272.0f, 304.5f};
    for (int32 k = 0; k < 3; ++k) {
        out[4 * k] = xs[k] * iw;
        out[4 * k + 1] = 70.5f * ih;
        out[4 * k + 2] = xs[k] * iw;
        out[4 * k + 3] = 87.5f * ih;
    }
}

void CMapTexture::GetPatternRect(int32 patternType, TPatternRect* out) const
{
    const shared_ptr<TMapTextureLayout> layout = GetLayout();
    if (!layout || patternType < 0 || patternType > 2 ||
        uint64(patternType) >= layout->patternRects.size())
        return;
    *out = layout->patternRects[uint64(patternType)];
}

} // namespace zp
