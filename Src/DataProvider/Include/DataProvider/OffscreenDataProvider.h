#pragma once

// dp::COffscreenDataProvider: raster tiles, each quadtree tile one encoded image in the tile
// cache, decoded into the tile's offscreen image. The registry makes it for type 2 with params
// 33 to 37 (32 bits per pixel, layout flag clear) and for types 3 (16 bits), 4 and 5 (24 bits)
// with the flag set. The raster layer draws the part of a tile's image its texture rectangle
// selects (fractions of the image: left, top, right, bottom, top-down).
//
// Threads: Init on the main thread; Process on a pool worker, touching only its tile.

#include "DataProvider/DataProvider.h"

#include "Platform/Graphics/Offscreen.h"

namespace dp {

class COffscreenDataProvider : public CDataProvider
{
public:
    class COffscreenTile : public ITile
    {
    public:
        explicit COffscreenTile(zp::uint64 tileId) : ITile(tileId) {}

        zp::Offscreen& GetImage() { return m_image; }
        // left, top, right, bottom
        float* GetTexRect() { return m_texRect; }

    private:
        zp::Offscreen m_image;
        float m_texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    };

    // Rows of decoded images are aligned to this many bytes.
    static constexpr zp::uint16 KRowAlign = 4;

    void Init(zp::uint8 type, zp::uint32 param) override;
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    TTilePtr CreateTile(zp::uint64 tileId) override;
    zp::uint32 GetCacheLevelLimit() override { return 11; }

    zp::uint32 GetBitsPerPixel() const { return m_bitsPerPixel; }
    bool GetDecodeFlag() const { return m_decodeFlag; }

protected:
    // Decodes the bytes into the image with the provider's depth; false (image empty or
    // unchanged) when they are not an image or the depth is unknown.
    bool LoadImage(zp::Offscreen& image, const zp::uint8* data, zp::uint64 size, bool flag) const;

    zp::uint32 m_bitsPerPixel = 0;
    bool m_decodeFlag = true;
};

} // namespace dp
