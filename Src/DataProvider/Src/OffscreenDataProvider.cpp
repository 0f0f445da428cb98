// The offscreen raster provider: one encoded image per quadtree tile.

#include "DataProvider/OffscreenDataProvider.h"

#include "DataProvider/DataProviderController.h"
#include "ProviderLog.h"

#include "Platform/IO/MemStream.h"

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
    return image.LoadImage(stream, true, zp::int32(m_bitsPerPixel), zp::uint16(flag ? 1 : 0),
                           KRowAlign);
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
