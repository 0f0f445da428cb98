// The offscreen raster provider: one encoded image per quadtree tile.

#include "DataProvider/OffscreenDataProvider.h"

#include "DataProvider/DataProviderController.h"
#include "ProviderLog.h"

#include "Platform/IO/MemStream.h"

#include <cstring>

namespace dp {

void COffscreenDataProvider::Init(zp::uint8 type, zp::uint32 param)
{
    CDataProvider::Init(type, param);
    m_decodeFlag = CDataProviderController::GetImageKind(type, param) != 1;
    switch (CDataProviderController::GetInternalFormat(type, param)) {
    case 1:
        m_bitsPerPixel = 16;
        break;
    case 2:
        m_bitsPerPixel = 24;
        break;
    case 3:
        m_bitsPerPixel = 32;
        break;
    default:
        m_bitsPerPixel = 0;
        DP_ASSERT_TEXT("false", "dp::COffscreenDataProvider::Init");
        break;
    }
}

CDataProvider::TTilePtr COffscreenDataProvider::CreateTile(zp::uint64 tileId)
{
    return zp::make_shared<COffscreenTile>(tileId);
}

bool COffscreenDataProvider::LoadImage(zp::Offscreen& image, const zp::uint8* data, zp::uint64 size,
                                       bool flag) const
{
    // Without a known depth nothing is decoded: the image stays empty.
    if (m_bitsPerPixel == 0 || size == 0)
        return false;
    zp::BinMem stream(data, size, false);
    const zp::uint16 layout = zp::uint16(flag ? 1 : 0);
    if (m_bitsPerPixel != 16)
        return image.LoadImage(stream, true, zp::int32(m_bitsPerPixel), layout, KRowAlign);
    // 16 bits: decoded in place at 32 bits, then packed here in one pass (the decoder's own
    // conversion hands large images to a thread pool, costly for many small tiles). Pixels are
    // little-endian 16-bit words, as everywhere in this system.
    zp::Offscreen wide;
    if (!wide.LoadImage(stream, true, 32, 1, KRowAlign))
        return false;
    const zp::int32 width = wide.GetWidth();
    const zp::int32 height = wide.GetHeight();
    if (!image.AllocImage(width, height, 16, layout, KRowAlign))
        return false;
    // Source pixels B, G, R, A (a little-endian word B | G << 8 | R << 16); 16-bit layout 1 has
    // red in bits 11-15, layout 0 blue.
    const bool redHigh = layout == 1;
    for (zp::int32 y = 0; y < height; ++y) {
        const zp::uint8* from = wide.GetImage() + zp::uint64(y) * wide.GetRowBytes();
        zp::uint16* to =
            reinterpret_cast<zp::uint16*>(image.GetImage() + zp::uint64(y) * image.GetRowBytes());
        if (redHigh)
            for (zp::int32 x = 0; x < width; ++x) {
                zp::uint32 p;
                std::memcpy(&p, from + 4 * x, 4);
                to[x] = zp::uint16(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F));
            }
        else
            for (zp::int32 x = 0; x < width; ++x) {
                zp::uint32 p;
                std::memcpy(&p, from + 4 * x, 4);
                to[x] = zp::uint16(((p << 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x1F));
            }
    }
    return true;
}

void COffscreenDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    if (!tile)
        return;
    // The loader's answer is not needed: a tile whose bytes do not decode keeps an empty image.
    const zp::uint8* at = data.GetCursor();
    LoadImage(static_cast<COffscreenTile&>(*tile).GetImage(), at, zp::uint64(data.GetEnd() - at),
              m_decodeFlag);
}

} // namespace dp
