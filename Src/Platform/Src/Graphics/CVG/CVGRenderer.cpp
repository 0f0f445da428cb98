// The vector image renderer: target preparation, the operation loop and the post-processing.

#include "Graphics/CVG/CVGRenderer.h"

#include "Graphics/CVG/CVGMgr.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zp {

namespace {
CCVGRenderer* s_processRenderer = nullptr;

int32 RoundHalfAway(double v)
{
    return DoubleToIntRound<int32>(v);
}

// Fills count 32-bit pixels with one value.
void FillPixels(uint32* row, int32 count, uint32 value)
{
    int32 x = 0;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi32(static_cast<int32>(value));
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
#endif
    for (; x < count; ++x)
        row[x] = value;
}

// The first pixel at or after x whose alpha lies between 1 and 254, or count. The post-processing
// touches only those, and most pixels of an icon are fully transparent or opaque.
int32 NextTranslucent(const uint8* row, int32 x, int32 count)
{
#ifdef __SSE2__
    // Alpha + 1 (mod 256) is 0 or 1 exactly for alpha 255 and 0: the top seven bits of each
    // pixel plus 1 << 24 are then clear.
    const __m128i one = _mm_set1_epi32(0x01000000);
    const __m128i top = _mm_set1_epi32(static_cast<int32>(0xFE000000u));
    const __m128i zero = _mm_setzero_si128();
    auto load = [&](int32 at) {
        __m128i px;
        std::memcpy(&px, row + static_cast<uint64>(at) * 4, sizeof px);
        return _mm_add_epi32(px, one);
    };
    auto allSettled = [&](__m128i shifted) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(shifted, top), zero)) == 0xFFFF;
    };
    // Sixteen pixels a step while all are settled, then four.
    for (; x + 16 <= count; x += 16) {
        const __m128i any = _mm_or_si128(_mm_or_si128(load(x), load(x + 4)),
                                         _mm_or_si128(load(x + 8), load(x + 12)));
        if (!allSettled(any))
            break;
    }
    for (; x + 4 <= count; x += 4) {
        if (!allSettled(load(x)))
            break;
    }
#endif
    for (; x < count; ++x) {
        const uint8 f = row[static_cast<uint64>(x) * 4 + 3];
        if (f != 0 && f != 255)
            return x;
    }
    return count;
}
} // namespace

CCVGRenderer* CCVGRenderer::GetProcessInstance()
{
    return s_processRenderer;
}

void CCVGRenderer::SetProcessInstance(CCVGRenderer* renderer)
{
    s_processRenderer = renderer;
}

CCVGRenderer::CCVGRenderer() = default;

CCVGRenderer::~CCVGRenderer()
{
    delete m_stream;
    m_stream = nullptr;
    m_elements.Clear();
}

bool CCVGRenderer::Init()
{
    if (!m_elements.Init())
        return false;
    delete m_stream;
    m_stream = new CZlibCompressedCVGImageStream();
    m_streamType = 2;
    m_current = &m_plain;
    return m_stream != nullptr;
}

void CCVGRenderer::SetColorMode(int32 mode, uint32 from, uint32 to)
{
    if (mode == 0) {
        m_current = &m_plain;
    } else if (mode == 1) {
        m_recolor.SetColors(from & 0xFFFFFF, to & 0xFFFFFF);
        m_current = &m_recolor;
    }
}

bool CCVGRenderer::SetImgStream(uint8 type)
{
    if (type == m_streamType && m_stream)
        return true;
    delete m_stream;
    m_stream = nullptr;
    m_streamType = type;
    switch (type) {
    case 0:
        m_stream = new ICVGImageStream();
        break;
    case 1:
        m_stream = new CLiteCompressedCVGImageStream();
        break;
    case 2:
        m_stream = new CZlibCompressedCVGImageStream();
        break;
    default:
        System::Assert(false, "false", "zp::CCVGRenderer::SetImgStream", __FILE__, __LINE__);
        return false;
    }
    return m_stream != nullptr;
}

bool CCVGRenderer::ReadImageSize(float& width, float& height)
{
    if (!m_stream || !m_stream->SeekStart())
        return false;
    uint8 type = 0;
    return CCVGMgr::ReadCVGHeader(*m_stream, type) && m_stream->Read(width) &&
           m_stream->Read(height);
}

bool CCVGRenderer::PrepareTarget(Offscreen& target, int32 width, int32 height)
{
    // An image of no or negative size (a broken or empty file) has nothing to draw on, and cairo
    // draws on no side above 32767: neither is allocated.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    const bool allocated =
        m_systemTarget ? target.AllocSysImage(width, height, clrDepthRGBA)
                       : target.AllocImage(width, height, target.GetColorDepth(),
                                           target.GetColorType(), target.GetAlign());
    if (!allocated || !m_current)
        return false;
    target.Lock();
    uint8* pixels = target.GetImage();
    const uint32 stride = target.GetRowBytes();
    const bool bgr = target.GetColorType() == clrTypeBGR;
    if (target.GetColorDepth() == clrDepthRGBA && pixels) {
        // The canvas colour in the target's byte order (the value as it is for clrTypeBGR).
        uint32 fill = m_background;
        if (!bgr)
            fill = (fill & 0xFF00FF00u) | ((fill >> 16) & 0xFF) | ((fill & 0xFF) << 16);
        for (int32 y = 0; y < height; ++y)
            FillPixels(reinterpret_cast<uint32*>(pixels + static_cast<uint64>(y) * stride), width,
                       fill);
    }
    const int32 format = target.GetColorDepth() == clrDepthRGBA ? 0 : -1;
    // cairo's ARGB32 pixels are bytes B, G, R, A here, which is clrTypeBGR's order: colour order
    // 0 keeps red in red for it, and order 1 (red and blue exchanged) serves clrTypeRGB targets.
    const bool ok = m_current->Init(pixels, format, bgr ? 0 : 1, width, height,
                                    static_cast<int32>(stride));
    target.Unlock();
    return ok;
}

bool CCVGRenderer::BeginRotated(Offscreen& target, const float scale[2], const double* angle)
{
    float w0 = 0.0f, h0 = 0.0f;
    if (!ReadImageSize(w0, h0))
        return false;
    const double a = angle ? *angle : 0.0;
    const double w = static_cast<double>(w0) * scale[0];
    const double h = static_cast<double>(h0) * scale[1];
    // The rectangle's corners turned about its centre, and their bounding box.
    const double c = std::cos(a), s = std::sin(a);
    const double cx = w / 2.0, cy = h / 2.0;
    const double corners[4][2] = {{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32 i = 0; i < 4; ++i) {
        const double dx = corners[i][0] - cx, dy = corners[i][1] - cy;
        const double x = cx + dx * c - dy * s, y = cy + dx * s + dy * c;
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    const double bw = std::fabs(maxX - minX), bh = std::fabs(maxY - minY);
    if (!PrepareTarget(target, RoundHalfAway(bw), RoundHalfAway(bh)))
        return false;
    m_current->Translate(static_cast<float>((bw - w) / 2.0), static_cast<float>((bh - h) / 2.0));
    m_current->Scale(scale[0], scale[1]);
    m_current->Rotate(static_cast<float>(a), (w0 - 1.0f) / 2.0f, (h0 - 1.0f) / 2.0f);
    return true;
}

bool CCVGRenderer::BeginToSize(Offscreen& target, const float size[2])
{
    float w0 = 0.0f, h0 = 0.0f;
    if (!ReadImageSize(w0, h0))
        return false;
    if (!PrepareTarget(target, RoundHalfAway(size[0]), RoundHalfAway(size[1])))
        return false;
    m_current->Scale(size[0] / w0, size[1] / h0);
    return true;
}

bool CCVGRenderer::Render()
{
    static const char* const kFunction = "zp::CCVGRenderer::Render";
    if (!m_stream || !m_current)
        return false;
    for (;;) {
        uint8 code = 0;
        if (!m_stream->Read(code) || code > ElementsMgr::KEndCode) {
            ZP_LOG(Log::Error, "<%s><%s> Error reading (handeling )operation type %d", "Platform",
                   kFunction, int32(code));
            return false;
        }
        IElement* element = m_elements.GetElement(code);
        if (!element) {
            ZP_LOG(Log::Error, "<%s><%s> Error handling operation type %d", "Platform", kFunction,
                   int32(code));
            return false;
        }
        if (element->Process(*m_current, *m_stream) && m_stream->GetRemaining() != 0)
            continue;
        if (code == ElementsMgr::KEndCode)
            return true;
        ZP_LOG(Log::Error, "<%s><%s> Error parsing operation type: %d", "Platform", kFunction,
               int32(code));
        return false;
    }
}

bool CCVGRenderer::RenderRotated(Offscreen& target, const float scale[2], const double* angle)
{
    return BeginRotated(target, scale, angle) && Render();
}

bool CCVGRenderer::RenderToSize(Offscreen& target, const float size[2], int32)
{
    return BeginToSize(target, size) && Render() && PostProcess(target, size);
}

bool CCVGRenderer::PostProcess(Offscreen& target, const float size[2])
{
    const int32 w = RoundHalfAway(size[0]), h = RoundHalfAway(size[1]);
    if (target.GetWidth() != w || target.GetHeight() != h)
        System::Assert(false,
                       "rOffscreen.GetWidth() == ZP_ROUND( rSize.m_fXSize ) && "
                       "rOffscreen.GetHeight() == ZP_ROUND( rSize.m_fYSize )",
                       "zp::CCVGRenderer::PostProcess", __FILE__, __LINE__);
    if (target.GetColorDepth() != clrDepthRGBA)
        return true; // nothing was drawn on another depth
    // The walk never leaves the target, whatever size was asked for.
    const int32 width = w < target.GetWidth() ? w : target.GetWidth();
    const int32 height = h < target.GetHeight() ? h : target.GetHeight();
    target.Lock();
    uint8* pixels = target.GetImage();
    const uint64 stride = target.GetRowBytes();
    int32 bg[3] = {int32(m_background & 0xFF), int32((m_background >> 8) & 0xFF),
                   int32((m_background >> 16) & 0xFF)};
    if (m_current && m_current->GetColorOrder() != 0) {
        const int32 t = bg[0];
        bg[0] = bg[2];
        bg[2] = t;
    }
    for (int32 y = 0; pixels && y < height; ++y) {
        uint8* row = pixels + static_cast<uint64>(y) * stride;
        for (int32 x = NextTranslucent(row, 0, width); x < width;
             x = NextTranslucent(row, x + 1, width)) {
            uint8* p = row + static_cast<uint64>(x) * 4;
            const int32 f = p[3];
            for (int32 k = 0; k < 3; ++k)
                p[k] = static_cast<uint8>((255 * int32(p[k]) + f / 2 + (f - 255) * bg[k]) / f);
            const uint32 bleed = uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16);
            uint8* neighbours[4] = {x > 0 ? p - 4 : nullptr, x + 1 < width ? p + 4 : nullptr,
                                    y > 0 ? p - stride : nullptr,
                                    y + 1 < height ? p + stride : nullptr};
            for (uint8* n : neighbours) {
                if (n && n[3] == 0) {
                    n[0] = static_cast<uint8>(bleed);
                    n[1] = static_cast<uint8>(bleed >> 8);
                    n[2] = static_cast<uint8>(bleed >> 16);
                }
            }
        }
    }
    target.Unlock();
    return true;
}

bool CCVGRenderer::GetNaturalSize(Stream& image, float& width, float& height)
{
    ScopedLock lock(m_lock);
    if (image.GetType() == StreamMemory)
        return CCVGMgr::GetImageSize(static_cast<BinMem&>(image), width, height);
    BinMem copy;
    const int64 size = image.GetSize();
    return size > 0 && copy.CopyFrom(image, 0, 0, static_cast<uint64>(size)) &&
           CCVGMgr::GetImageSize(copy, width, height);
}

bool CCVGRenderer::Draw(Stream& image, Offscreen& target, float scaleX, float scaleY,
                        float offsetX, float offsetY, bool systemBitmap)
{
    ScopedLock lock(m_lock);
    SetColorMode(0, 0, 0);
    SetSystemTarget(systemBitmap);
    const float scale[2] = {scaleX, scaleY};
    if (!CCVGMgr::LoadCVGStream(image) || !BeginRotated(target, scale, nullptr))
        return false;
    // The offset is in target pixels: undo the scale that the placement already applied.
    if ((offsetX != 0.0f || offsetY != 0.0f) && scaleX != 0.0f && scaleY != 0.0f)
        m_current->Translate(offsetX / scaleX, offsetY / scaleY);
    return Render();
}

bool CCVGRenderer::DrawFitted(Stream& image, Offscreen& target, int32 width, int32 height,
                              bool systemBitmap)
{
    ScopedLock lock(m_lock);
    SetColorMode(0, 0, 0);
    SetSystemTarget(systemBitmap);
    const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
    return CCVGMgr::LoadCVGStream(image) && RenderToSize(target, size, 0);
}

} // namespace zp
