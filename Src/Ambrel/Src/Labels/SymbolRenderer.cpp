#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/Utils/Icon.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/IBitmap.h"

#include <cstring>

namespace zp {

namespace {

// Transparent white: what an icon's untouched pixels hold (R, G, B 255, alpha 0).
constexpr uint32 KTransparentWhite = 0x00FFFFFFu;

// A 32-bit offscreen (bytes R, G, B, A) lent to an icon as its public render target.
class COffscreenBitmap : public tev::IBitmap
{
public:
    explicit COffscreenBitmap(Offscreen& target) : m_target(target) {}
    int32_t GetPixelFormat() const override { return 3; }
    void* GetPixels() override { return m_target.GetImage(); }
    tev::TBitmapSize GetSize() const override
    {
        tev::TBitmapSize size;
        size.m_width = m_target.GetWidth();
        size.m_height = m_target.GetHeight();
        return size;
    }
    int32_t GetRowAlignment() const override { return 4; }

private:
    Offscreen& m_target;
};

bool AllocFilled(Offscreen& off, int32 width, int32 height)
{
    off.Free();
    if (width <= 0 || height <= 0 || !off.AllocImage(width, height, 32, clrTypeRGB, 4))
        return false;
    uint8* pixels = off.GetImage();
    if (!pixels)
        return false;
    const uint32 stride = off.GetRowBytes();
    for (int32 y = 0; y < height; ++y) {
        uint32* row = reinterpret_cast<uint32*>(pixels + uint64(y) * stride);
        for (int32 x = 0; x < width; ++x)
            row[x] = KTransparentWhite;
    }
    return true;
}

// The padded copy's pixels: half or all of the thread's scratch buffer when large enough, else
// the memory manager's.
class CPaddedBuffer
{
public:
    explicit CPaddedBuffer(uint64 size)
    {
        if (size <= Platform::GetThreadBufferSize(1))
            m_data = Platform::BorrowThreadBuffer(m_token, true);
        if (!m_data && size <= Platform::GetThreadBufferSize(0))
            m_data = Platform::BorrowThreadBuffer(m_token, false);
        if (!m_data) {
            m_data = static_cast<uint8*>(CoreAlloc(size));
            m_owned = true;
        }
    }
    ~CPaddedBuffer()
    {
        if (m_owned)
            CoreFree(m_data);
        else if (m_data)
            Platform::ReleaseThreadBuffer(m_token);
    }
    CPaddedBuffer(const CPaddedBuffer&) = delete;
    CPaddedBuffer& operator=(const CPaddedBuffer&) = delete;
    uint8* Get() const { return m_data; }

private:
    ThreadBufferLock m_token;
    uint8* m_data = nullptr;
    bool m_owned = false;
};

struct TDefaultServices
{
    CSymbolRenderer::TBlobSourceQuery blobQuery = nullptr;
    CSymbolRenderer::TSubstituteRenderer substitute = nullptr;
};

TDefaultServices& DefaultServices()
{
    static TDefaultServices services;
    return services;
}

} // namespace

CSymbolRenderer::CSymbolRenderer()
    : m_cache(KCacheEntries, true, 0.6f), m_blobQuery(DefaultServices().blobQuery),
      m_substitute(DefaultServices().substitute)
{
}

void CSymbolRenderer::SetDefaultIconServices(TBlobSourceQuery blobQuery,
                                             TSubstituteRenderer substitute)
{
    DefaultServices().blobQuery = blobQuery;
    DefaultServices().substitute = substitute;
}

CSymbolRenderer::~CSymbolRenderer()
{
    delete m_screenRenderer;
    m_screenRenderer = nullptr;
    if (m_renderer)
        m_renderer->UnregisterObserver(this);
    if (m_atlas)
        m_atlas->Release();
    m_atlas = nullptr;
}

bool CSymbolRenderer::Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
{
    delete m_screenRenderer;
    m_screenRenderer = new NCScreenRenderer(renderer, fontRenderer);
    m_renderer = renderer;
    CreateAtlas();
    if (m_renderer)
        m_renderer->RegisterObserver(this);
    return true;
}

bool CSymbolRenderer::CreateAtlas()
{
    if (m_atlas)
        m_atlas->Release();
    m_atlas = nullptr;
    renderer::IRenderer* renderer = m_screenRenderer ? m_screenRenderer->GetRenderer() : nullptr;
    if (!renderer || !renderer->CreateTextureAtlas(m_atlas) || !m_atlas)
        return false;
    return m_atlas->Init(renderer::EClr_RGBA32_8_8_8_8, KAtlasSize, KAtlasSize);
}

uint64 CSymbolRenderer::MakeKey(uint32 id, int32 width, int32 height, uint32 high)
{
    return uint64(id) | (uint64(uint32(width) & 0x3FFu) << 32) |
           (uint64(uint32(height) & 0x3FFu) << 42) | (uint64(high & 0xFFFu) << 52);
}

uint32 CSymbolRenderer::GetIconTexture(tev::IIcon& icon, float* texRect, uint8& white,
                                       int32 width, int32 height, uint32 customVariant)
{
    if (!m_atlas || !m_renderer)
        return KFailed;
    m_atlas->Bind();
    if (!m_renderer->IsEnabled(renderer::EPF_Texture))
        m_renderer->Enable(renderer::EPF_Texture);
    if (!m_renderer->IsEnabled(renderer::EPF_Blend))
        m_renderer->Enable(renderer::EPF_Blend);
    return GetTextureFromCache_Atlas(icon, texRect, white, width, height, customVariant);
}

bool CSymbolRenderer::Rasterise(tev::IIcon& icon, const shared_ptr<IconBlobDataSource>& source,
                                int32 width, int32 height, uint32 customVariant, Offscreen& out)
{
    bool ok = AllocFilled(out, width, height);
    if (ok) {
        if (source) {
            ok = Icon(source).Render(out, false);
        } else {
            System::Assert(customVariant == 0, "!nCustom",
                           "zp::CSymbolRenderer::GetTextureFromCache_Atlas", __FILE__, __LINE__);
            COffscreenBitmap bitmap(out);
            ok = icon.Render(bitmap) == 0;
        }
    }
    if (ok)
        return true;
    // The substitute icon in a fresh image of the same size.
    if (m_substitute && AllocFilled(out, width, height) && m_substitute(out))
        return true;
    out.Free();
    return false;
}

uint32 CSymbolRenderer::GetTextureFromCache_Atlas(tev::IIcon& icon, float* texRect, uint8& white,
                                                  int32 width, int32 height,
                                                  uint32 customVariant)
{
    if (!m_atlas || !texRect || !m_cache.IsValid())
        return KFailed;
    // An icon that does not fit the atlas with its one-pixel border goes in at half size, halved
    // again until it fits.
    const int64 aw = m_atlas->GetWidth(), ah = m_atlas->GetHeight();
    while ((aw < int64(width) + 2 || ah < int64(height) + 2) && width > 0 && height > 0) {
        width /= 2;
        height /= 2;
    }
    shared_ptr<IconBlobDataSource> source;
    if (m_blobQuery)
        source = m_blobQuery(icon);
    const uint64 key =
        source ? MakeKey(source->GetIdentifier(), width, height, uint32(source->GetSourceKind()) << 4)
               : MakeKey(uint32(icon.GetUid()), width, height, customVariant);

    TIconCache::_chunk_data* entry = nullptr;
    if (m_cache.get(key, true, entry)) {
        std::memcpy(texRect, entry->value.rect, sizeof(entry->value.rect));
        white = entry->value.white;
        return m_atlas->GetTextureId();
    }
    if (!entry)
        return KFailed;
    Offscreen image;
    if (!Rasterise(icon, source, width, height, customVariant, image) ||
        image.GetColorDepth() != clrDepthRGBA) {
        System::Assert(false, "off != nullptr && off->GetColorDepth() == zp::Offscreen::clrDepthRGBA",
                       "zp::CSymbolRenderer::GetTextureFromCache_Atlas", __FILE__, __LINE__);
        m_cache.remove(entry);
        return KFailed;
    }
    return Upload(key, entry, image, texRect, white);
}

uint32 CSymbolRenderer::Upload(uint64 key, TIconCache::_chunk_data* entry, Offscreen& image,
                               float* texRect, uint8& white)
{
    System::Assert(m_atlas->GetFormat() == renderer::EClr_RGBA32_8_8_8_8,
                   "atlasColorFormat == renderer::IRenderer::EClr_RGBA32_8_8_8_8",
                   "zp::CSymbolRenderer::GetTextureFromCache_Atlas", __FILE__, __LINE__);
    const int32 w = image.GetWidth(), h = image.GetHeight();
    const int32 pw = w + 2, ph = h + 2;
    const uint64 stride = uint64(pw) * 4; // 32-bit rows are always 4-byte aligned
    CPaddedBuffer padded(stride * uint64(ph));
    uint8* dst = padded.Get();
    if (!dst) {
        m_cache.remove(entry);
        return KFailed;
    }
    // The icon at (1, 1); the ANDed colour bits tell whether every pixel is white.
    const uint8* src = image.GetImage();
    const uint32 srcStride = image.GetRowBytes();
    uint32 colourAnd = 0xFFFFFFu;
    for (int32 y = 0; y < h; ++y) {
        const uint32* s = reinterpret_cast<const uint32*>(src + uint64(y) * srcStride);
        uint32* d = reinterpret_cast<uint32*>(dst + uint64(y + 1) * stride) + 1;
        for (int32 x = 0; x < w; ++x) {
            d[x] = s[x];
            colourAnd &= s[x];
        }
    }
    // Border pixels repeat their neighbours, so filtering never mixes in transparent texels.
    for (int32 y = 1; y <= h; ++y) {
        uint32* row = reinterpret_cast<uint32*>(dst + uint64(y) * stride);
        row[0] = row[1];
        row[pw - 1] = row[pw - 2];
    }
    std::memcpy(dst, dst + stride, stride);
    std::memcpy(dst + uint64(ph - 1) * stride, dst + uint64(ph - 2) * stride, stride);
    const uint8 isWhite = (colourAnd & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;

    renderer::TAtlasImage atlasImage;
    atlasImage.width = uint32(pw);
    atlasImage.height = uint32(ph);
    atlasImage.pixels = dst;
    atlasImage.left = 1;
    atlasImage.top = 1;
    atlasImage.right = w + 1;
    atlasImage.bottom = h + 1;
    renderer::TAtlasCoords coords;
    bool reset = false;
    if (!m_atlas->AddImage(atlasImage, coords, reset, true)) {
        m_cache.remove(entry);
        return KFailed;
    }
    if (reset) {
        // Every rectangle handed out before now points at overwritten pixels.
        m_cache.clear();
        entry = nullptr;
        m_cache.get(key, true, entry);
        if (!entry)
            return KFailed;
    }
    entry->value.rect[0] = coords.s0;
    entry->value.rect[1] = coords.t0;
    entry->value.rect[2] = coords.s1;
    entry->value.rect[3] = coords.t1;
    entry->value.white = isWhite;
    std::memcpy(texRect, entry->value.rect, sizeof(entry->value.rect));
    white = isWhite;
    return m_atlas->GetTextureId();
}

void CSymbolRenderer::ClearTextureCaches()
{
    m_cache.clear();
}

bool CSymbolRenderer::OnContextReset()
{
    m_cache.clear();
    return CreateAtlas();
}

} // namespace zp
