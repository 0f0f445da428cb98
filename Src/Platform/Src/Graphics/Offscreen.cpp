// The offscreen bitmap: image descriptions, allocation and ownership, locking, colour tables and
// their nearest-colour look-ups, the transparent colour and the colour helpers.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

constexpr uint32 KSearchEntries = 32768;

// Writes the default table of a depth (the same bytes for both colour types).
void WriteDefaultTable(uint32* table, int32 depth)
{
    switch (depth) {
    case clrDepth2:
        table[0] = 0;
        table[1] = 0x00FFFFFF;
        break;
    case clrDepth16: {
        static const uint32 greys[4] = {0, 64, 128, 255};
        for (int32 i = 0; i < 16; ++i) {
            const uint32 g = greys[i < 4 ? i : 3]; // entries 4-15: white, our fixed choice
            table[i] = g | (g << 8) | (g << 16);
        }
        break;
    }
    case clrDepth256:
        for (uint32 i = 0; i < 256; ++i)
            table[i] = i | (i << 8) | (i << 16);
        break;
    case clrDepth64k:
        table[0] = 0xF800;
        table[1] = 0x07E0;
        table[2] = 0x001F;
        break;
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ImageInfo

ImageInfo::ImageInfo(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align,
                     bool withTable)
{
    Set(width, height, depth, colorType, align, withTable);
}

ImageInfo::ImageInfo(const ImageInfo& other)
{
    Set(other.nWidth, other.nHeight, other.ColorDepth, other.GetColorType(), other.GetAlign(),
        other.pColorTable != nullptr);
}

ImageInfo& ImageInfo::operator=(const ImageInfo& other)
{
    if (this != &other) {
        FreeTables();
        Set(other.nWidth, other.nHeight, other.ColorDepth, other.GetColorType(), other.GetAlign(),
            other.pColorTable != nullptr);
        nLockCount = 0;
    }
    return *this;
}

ImageInfo::~ImageInfo()
{
    FreeTables();
}

void ImageInfo::Clear()
{
    // Frees nothing: callers free or hand over the tables first.
    nWidth = nHeight = ColorDepth = nColorTableSize = 0;
    nData = 0;
    pColorTable = nullptr;
    pSearchTable = nullptr;
    nLockCount = 0;
}

void ImageInfo::FreeTables()
{
    CoreFree(pColorTable);
    CoreFree(pSearchTable);
    pColorTable = nullptr;
    pSearchTable = nullptr;
}

void ImageInfo::Swap(ImageInfo& other)
{
    std::swap(nWidth, other.nWidth);
    std::swap(nHeight, other.nHeight);
    std::swap(ColorDepth, other.ColorDepth);
    std::swap(nColorTableSize, other.nColorTableSize);
    std::swap(nData, other.nData);
    std::swap(pColorTable, other.pColorTable);
    std::swap(pSearchTable, other.pSearchTable);
    std::swap(nLockCount, other.nLockCount);
}

bool ImageInfo::Set(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align,
                    bool withTable)
{
    nWidth = width;
    nHeight = height;
    ColorDepth = depth;
    if (depth == clrDepth2 || depth == clrDepth16 || depth == clrDepth256)
        nColorTableSize = 1 << depth;
    else if (depth == clrDepth64k)
        nColorTableSize = 3;
    else
        nColorTableSize = 0;
    if (nColorTableSize != 0 && withTable) {
        void* table = CoreRealloc(pColorTable, 4u * static_cast<uint32>(nColorTableSize));
        if (!table)
            return false;
        pColorTable = static_cast<uint32*>(table);
        WriteDefaultTable(pColorTable, depth);
    }
    nData = (static_cast<uint32>(colorType) << 16) | align;
    nLockCount = 0;
    return true;
}

uint32 ImageInfo::GetRowDataBytes() const
{
    if (nWidth <= 0 || ColorDepth <= 0)
        return 0;
    const uint64 bits = static_cast<uint64>(nWidth) * static_cast<uint64>(ColorDepth);
    return static_cast<uint32>(bits / 8 + (bits % 8 ? 1 : 0));
}

uint32 ImageInfo::GetRowPadding(uint16 align) const
{
    const uint32 r = GetRowDataBytes();
    if (align == 0 || r % align == 0)
        return 0;
    return align - r % align;
}

// ---------------------------------------------------------------------------------------------
// Construction, allocation, ownership

Offscreen::Offscreen(int32 width, int32 height, int32 depth, int32 kind, uint16 colorType,
                     uint16 align)
{
    if (kind == KKindSystem)
        AllocSysImage(width, height, depth);
    else if (kind == KKindMemory)
        AllocImage(width, height, depth, colorType, align);
}

Offscreen::Offscreen(const Offscreen& other)
{
    if (!other.m_pData)
        return;
    if (other.GetColorDepth() < clrDepth256) {
        // The converter writes 8 bits and more only; 1- and 4-bit images are copied row by row
        // (a conversion would leave the copy's pixels undefined).
        const bool ok =
            other.IsSysOffscreen()
                ? AllocSysImage(other.GetWidth(), other.GetHeight(), other.GetColorDepth())
                : AllocImage(other.GetWidth(), other.GetHeight(), other.GetColorDepth(),
                             other.GetColorType(), other.GetAlign());
        if (ok) {
            LockGuard lockOther(other), lockThis(*this);
            const uint32 row = m_Info.GetRowDataBytes();
            for (int32 y = 0; y < m_Info.nHeight; ++y)
                std::memcpy(GetImage() + static_cast<uint64>(y) * GetRowBytes(),
                            other.GetImage() + static_cast<uint64>(y) * other.GetRowBytes(), row);
            CopyColorTable(other);
        }
        return;
    }
    if (other.IsSysOffscreen())
        ConvertFrom(other, false, other.GetColorDepth(), false, nullptr, clrTypeBGR, 4);
    else
        ConvertFrom(other, true, other.GetColorDepth(), false, nullptr, other.GetColorType(),
                    other.GetAlign());
}

Offscreen& Offscreen::operator=(const Offscreen& other)
{
    if (this == &other)
        return *this;
    Free();
    Offscreen copy(other);
    Swap(copy);
    return *this;
}

Offscreen::~Offscreen()
{
    Free();
}

void Offscreen::Swap(Offscreen& other)
{
    m_Info.Swap(other.m_Info);
    std::swap(m_hBitmap, other.m_hBitmap);
    std::swap(m_pData, other.m_pData);
    std::swap(m_TransparentColor, other.m_TransparentColor);
}

bool Offscreen::AllocImage(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align)
{
    if (m_pData && !m_hBitmap && m_Info.nWidth == width && m_Info.nHeight == height &&
        m_Info.ColorDepth == depth && m_Info.GetColorType() == colorType &&
        m_Info.GetAlign() == align)
        return true;
    Free();
    if (width < 0 || height < 0 || !m_Info.Set(width, height, depth, colorType, align, true))
        return false;
    ZP_ASSERT(m_hBitmap == nullptr, "zp::Offscreen::AllocImage");
    const uint64 size = static_cast<uint64>(GetRowBytes()) * static_cast<uint64>(height);
    if (size > 0x7FFFFFFFu) // sizes are 32-bit throughout
        return false;
    m_pData = static_cast<uint8*>(CoreRealloc(nullptr, size ? size : 1));
    return m_pData != nullptr;
}

bool Offscreen::SetInfoAndBuffer(void* buffer, int32 width, int32 height, int32 depth,
                                 uint16 colorType, uint16 align)
{
    Free();
    ZP_ASSERT(m_hBitmap == nullptr, "zp::Offscreen::SetInfoAndBuffer");
    m_pData = static_cast<uint8*>(buffer);
    return m_Info.Set(width, height, depth, colorType, align, true);
}

void Offscreen::SetInfoAndBuffer(void* buffer, const ImageInfo& info)
{
    Free();
    ZP_ASSERT(m_hBitmap == nullptr, "zp::Offscreen::SetInfoAndBuffer");
    m_pData = static_cast<uint8*>(buffer);
    m_Info.Set(info.nWidth, info.nHeight, info.ColorDepth, info.GetColorType(), info.GetAlign(),
               info.pColorTable != nullptr);
}

void Offscreen::SetInfoAndBuffer(HBitmap handle, void* buffer, const ImageInfo& info)
{
    SetInfoAndBuffer(buffer, info);
    m_hBitmap = handle;
}

std::pair<void*, uint32> Offscreen::Detach(bool keepTables)
{
    const uint32 size = GetImageSize();
    void* data = m_pData;
    if (!keepTables)
        m_Info.FreeTables();
    m_Info.pColorTable = nullptr; // with keepTables the caller owns them now
    m_Info.pSearchTable = nullptr;
    m_Info.Clear();
    m_hBitmap = nullptr;
    m_pData = nullptr;
    m_TransparentColor = 0;
    return {data, size};
}

void Offscreen::Free()
{
    if (m_hBitmap)
        PlatformBitmap::Delete(m_hBitmap); // releases the pixels and their live-bytes count
    else
        CoreFree(m_pData);
    m_Info.FreeTables();
    m_Info.Clear();
    m_hBitmap = nullptr;
    m_pData = nullptr;
    m_TransparentColor = 0;
}

bool Offscreen::Resize(int32 width, int32 height)
{
    if (!m_pData)
        return false;
    if (m_hBitmap)
        return AllocSysImage(width, height, m_Info.ColorDepth);
    return AllocImage(width, height, m_Info.ColorDepth, m_Info.GetColorType(), m_Info.GetAlign());
}

bool Offscreen::CreateCopy(const Offscreen& source, const int32* rect, bool withPixels)
{
    if (withPixels)
        return ConvertFrom(source, false, source.GetColorDepth(), false, rect, clrTypeBGR, 4);
    if (!AllocSysImage(source.GetWidth(), source.GetHeight(), source.GetColorDepth()))
        return false;
    CopyColorTable(source);
    return true;
}

bool Offscreen::CreateCopy(const Offscreen& source, const int32* rect, bool withPixels,
                           uint16 colorType, uint16 align)
{
    if (withPixels)
        return ConvertFrom(source, true, source.GetColorDepth(), false, rect, colorType, align);
    if (!AllocImage(source.GetWidth(), source.GetHeight(), source.GetColorDepth(), colorType,
                    align))
        return false;
    CopyColorTable(source);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Accessors and locking

uint8* Offscreen::GetImage() const
{
    if (m_hBitmap && m_Info.nLockCount == 0)
        ZP_ASSERT(!IsSysOffscreen() || IsLocked(), "zp::Offscreen::GetImage");
    return m_pData;
}

uint32 Offscreen::GetRowBytes() const
{
    return m_Info.GetRowDataBytes() + m_Info.GetRowPadding();
}

uint32 Offscreen::GetImageSize() const
{
    return m_Info.nHeight > 0 ? GetRowBytes() * static_cast<uint32>(m_Info.nHeight) : 0;
}

uint32 Offscreen::GetRowSkip(int32 x) const
{
    return static_cast<uint32>(m_Info.nWidth - x) * static_cast<uint32>(m_Info.ColorDepth / 8) +
           m_Info.GetRowPadding();
}

void Offscreen::Lock() const
{
    if (m_hBitmap)
        ++m_Info.nLockCount;
}

void Offscreen::Unlock() const
{
    if (m_hBitmap && m_Info.nLockCount != 0)
        --m_Info.nLockCount;
}

// ---------------------------------------------------------------------------------------------
// Colour table

uint32 Offscreen::GetColorTableEntry(int32 index) const
{
    const bool inside = m_Info.pColorTable && index >= 0 && index < m_Info.nColorTableSize;
    ZP_ASSERT(inside, "zp::Offscreen::GetColorTableEntry");
    if (!inside)
        return 0xFFFFFFFFu;
    const uint32 e = m_Info.pColorTable[index];
    return GetColorType() == clrTypeBGR ? SwapBytes02(e) : e;
}

void Offscreen::CopyColorTable(const Offscreen& source)
{
    const int32 n = source.m_Info.nColorTableSize;
    if (n == 0 || !source.m_Info.pColorTable)
        return;
    void* table = CoreRealloc(m_Info.pColorTable, 4u * static_cast<uint32>(n));
    if (!table)
        return; // the own table stays as it was
    m_Info.pColorTable = static_cast<uint32*>(table);
    m_Info.nColorTableSize = n;
    const bool exchange = GetColorType() != source.GetColorType();
    for (int32 i = 0; i < n; ++i) {
        const uint32 e = source.m_Info.pColorTable[i];
        m_Info.pColorTable[i] = exchange ? SwapBytes02(e) : e;
    }
    CoreFree(m_Info.pSearchTable);
    m_Info.pSearchTable = nullptr;
}

// The nearest entry to the bytes (c0, c1, c2) in the table's own order; weights belong to the
// byte positions. The lowest index wins ties; an empty table gives 0.
uint32 Offscreen::NearestIndex(uint8 c0, uint8 c1, uint8 c2) const
{
    const uint32* table = m_Info.pColorTable;
    if (!table)
        return 0;
    uint32 best = 0xFFFFFFFFu;
    uint32 index = 0;
    for (int32 i = 0; i < m_Info.nColorTableSize; ++i) {
        const int32 d0 = static_cast<int32>(table[i] & 0xFF) - c0;
        const int32 d1 = static_cast<int32>((table[i] >> 8) & 0xFF) - c1;
        const int32 d2 = static_cast<int32>((table[i] >> 16) & 0xFF) - c2;
        const uint32 d = static_cast<uint32>(587 * d1 * d1 + 114 * d0 * d0 + 299 * d2 * d2);
        if (d < best) {
            best = d;
            index = static_cast<uint32>(i);
        }
    }
    return index;
}

bool Offscreen::CreateSearchColorTable()
{
    ZP_ASSERT(m_Info.nColorTableSize == 256, "zp::Offscreen::CreateSearchColorTable");
    void* table = CoreRealloc(m_Info.pSearchTable, KSearchEntries * 4u);
    if (!table)
        return false;
    m_Info.pSearchTable = static_cast<uint32*>(table);
    const bool bgr = GetColorType() == clrTypeBGR;
    for (uint32 b5 = 0; b5 < 32; ++b5)
        for (uint32 g5 = 0; g5 < 32; ++g5)
            for (uint32 r5 = 0; r5 < 32; ++r5) {
                const uint8 r = static_cast<uint8>((r5 << 3) | (r5 >> 2));
                const uint8 g = static_cast<uint8>((g5 << 3) | (g5 >> 2));
                const uint8 b = static_cast<uint8>((b5 << 3) | (b5 >> 2));
                m_Info.pSearchTable[b5 * 1024 + g5 * 32 + r5] =
                    bgr ? NearestIndex(b, g, r) : NearestIndex(r, g, b);
            }
    return true;
}

uint32 Offscreen::GetColorIdx(uint8 red, uint8 green, uint8 blue)
{
    ZP_ASSERT(m_Info.nColorTableSize == 256, "zp::Offscreen::GetColorIdx");
    // Another size goes on: the nearest search only ever answers indices inside the table.
    if (!m_Info.pSearchTable && !CreateSearchColorTable())
        return 0xFFFFFFFFu;
    return m_Info.pSearchTable[(blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3)];
}

uint32 Offscreen::GetColor(uint8 red, uint8 green, uint8 blue)
{
    ZP_ASSERT(m_Info.nColorTableSize == 256, "zp::Offscreen::GetColor");
    if (m_Info.pSearchTable || CreateSearchColorTable())
        return GetColorTableEntry(static_cast<int32>(
            m_Info.pSearchTable[(blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3)]));
    return m_Info.pColorTable ? m_Info.pColorTable[0] : 0;
}

uint32 Offscreen::FindColorIdx(uint32 colour) const
{
    ZP_ASSERT(m_Info.nColorTableSize == 256, "zp::Offscreen::FindColorIdx");
    return NearestIndex(static_cast<uint8>(colour), static_cast<uint8>(colour >> 8),
                        static_cast<uint8>(colour >> 16));
}

uint32 Offscreen::FindColor(uint32 colour, bool exactFirst)
{
    const int32 n = m_Info.nColorTableSize;
    if (exactFirst && m_Info.pColorTable && n > 0) {
        const uint32 key = ToPixelOrder(colour, GetColorType()) & 0x00FFFFFFu;
        const uint32* t = m_Info.pColorTable;
        if ((t[0] & 0x00FFFFFFu) == key)
            return 0;
        if ((t[n - 1] & 0x00FFFFFFu) == key)
            return static_cast<uint32>(n - 1);
        for (int32 i = 1; i < n - 1; ++i)
            if ((t[i] & 0x00FFFFFFu) == key)
                return static_cast<uint32>(i);
    }
    return GetColorIdx(static_cast<uint8>(colour), static_cast<uint8>(colour >> 8),
                       static_cast<uint8>(colour >> 16));
}

// ---------------------------------------------------------------------------------------------
// Transparent colour

void Offscreen::SetTransparentColor(uint32 colour, bool convert)
{
    switch (m_Info.ColorDepth) {
    case clrDepth256:
        m_TransparentColor = convert ? FindColor(colour, true) : colour;
        break;
    case clrDepth64k:
        // blue goes to the high bits whatever the colour type
        m_TransparentColor = convert ? ((((colour >> 16) & 0xFF) >> 3) << 11) |
                                           ((((colour >> 8) & 0xFF) >> 2) << 5) |
                                           ((colour & 0xFF) >> 3) | (colour & 0xFF000000u)
                                     : colour;
        break;
    case clrDepthRGB:
        m_TransparentColor = colour & 0x00FFFFFFu;
        break;
    case clrDepthRGBA: {
        m_TransparentColor = colour;
        if (!m_pData)
            break;
        LockGuard lock(*this);
        uint8* row = GetImage();
        const uint32 key = ToPixelOrder(colour, GetColorType()) & 0x00FFFFFFu;
        for (int32 y = 0; y < m_Info.nHeight; ++y, row += GetRowBytes())
            for (int32 x = 0; x < m_Info.nWidth; ++x)
                if ((Read32(row + 4 * x) & 0x00FFFFFFu) == key)
                    row[4 * x + 3] = 0;
        break;
    }
    default:
        break;
    }
}

bool Offscreen::CreateTransparent(const Offscreen& source, uint32 colour, int32 kind)
{
    if (!ConvertFrom(source, kind == KKindMemory, clrDepthRGBA, false, nullptr,
                     source.GetColorType(), source.GetAlign()))
        return false;
    SetTransparentColor(colour, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colour helpers

uint32 MixColors(uint32 first, uint32 second, int32 percent)
{
    uint32 out = first & 0xFF000000u;
    for (int32 k = 0; k < 3; ++k) {
        const int32 a = static_cast<int32>((first >> (8 * k)) & 0xFF);
        const int32 b = static_cast<int32>((second >> (8 * k)) & 0xFF);
        const int32 v = a + percent * (b - a) / 100;
        out |= (static_cast<uint32>(v) & 0xFF) << (8 * k);
    }
    return out;
}

uint32 BlendColors(uint32 first, uint32 second, uint32 percent)
{
    uint32 out = first & 0xFF000000u;
    for (int32 k = 0; k < 3; ++k) {
        const int64 a = static_cast<int64>((first >> (8 * k)) & 0xFF);
        const int64 b = static_cast<int64>((second >> (8 * k)) & 0xFF);
        const int64 v = a + (b - a) * static_cast<int64>(percent) / 100;
        out |= (static_cast<uint32>(v) & 0xFF) << (8 * k);
    }
    return out;
}

void ColorToHSV(uint32 colour, float& hue, float& saturation, float& value)
{
    const float r = static_cast<float>(colour & 0xFF);
    const float g = static_cast<float>((colour >> 8) & 0xFF);
    const float b = static_cast<float>((colour >> 16) & 0xFF);
    const float mx = r >= g ? (r >= b ? r : b) : (g >= b ? g : b);
    const float mn = r <= g ? (r <= b ? r : b) : (g <= b ? g : b);
    const float delta = mx - mn;
    value = mx;
    if (delta == 0.0f) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    saturation = delta / mx;
    float term;
    if (r == mx)
        term = (g - b) / delta;
    else if (g == mx)
        term = (b - r) / delta + 2.0f;
    else
        term = (r - g) / delta + 4.0f;
    hue = 60.0f * term;
    if (hue < 0.0f)
        hue += 360.0f;
}

uint32 HSVToColor(float hue, float saturation, float value)
{
    if (hue >= 360.0f)
        hue = 0.0f;
    const float h = hue / 60.0f;
    const int32 i = DoubleToInt<int32>(h);
    const float f = h - static_cast<float>(i);
    const float p = (1.0f - saturation) * value;
    const float q = (1.0f - saturation * f) * value;
    const float t = (1.0f - (1.0f - f) * saturation) * value;
    float r, g, b;
    switch (i) {
    case 0:
        r = value;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = value;
        b = p;
        break;
    case 2:
        r = p;
        g = value;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = value;
        break;
    case 4:
        r = t;
        g = p;
        b = value;
        break;
    default:
        r = value;
        g = p;
        b = q;
        break;
    }
    const uint32 ri = static_cast<uint32>(DoubleToIntRound<int32>(r)) & 0xFF;
    const uint32 gi = static_cast<uint32>(DoubleToIntRound<int32>(g)) & 0xFF;
    const uint32 bi = static_cast<uint32>(DoubleToIntRound<int32>(b)) & 0xFF;
    return ri | (gi << 8) | (bi << 16) | 0xFF000000u;
}

} // namespace zp
