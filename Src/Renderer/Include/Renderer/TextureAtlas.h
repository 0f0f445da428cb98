#pragma once

// CTextureAtlas: packs many small images (glyph bitmaps) into one texture so that a text draws
// from a single texture. Images are placed row by row from the top-left corner (shelf packing):
// a row is as tall as its tallest image, images are never removed one by one and rows are never
// reused before a reset. Each image is uploaded into its place at once; the atlas keeps no copy
// of its content in memory. A full atlas is reset: the renderer first draws everything pending
// (no queued draw may still read the old content), then the atlas refills from the top.
//
// Created by IRenderer::CreateTextureAtlas, released with Release. Render thread only.

#include "Platform/Alloc/MemMgr.h"
#include "Renderer/IRenderer.h"

namespace renderer {

// An image to place: pixels in the atlas's colour format, rows aligned to 4 bytes (GL's unpack
// alignment). The content rectangle (image pixels) names the part the caller will sample; four
// zeros mean the whole image.
struct TAtlasImage
{
    uint32 width = 0;
    uint32 height = 0;
    const void* pixels = nullptr;
    int32 left = 0, top = 0, right = 0, bottom = 0;
};

// Texture coordinates in 0..1: left, top, right, bottom.
struct TAtlasCoords
{
    float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
};

class ITextureAtlas
{
public:
    virtual ~ITextureAtlas() = default;
    // Format (EColorFormat), width and height in pixels (0 means 512). Forgets the texture (its
    // name is not deleted) and empties the atlas.
    virtual bool Init(uint32 format, uint32 width, uint32 height) = 0;
    // Destroys the atlas object; the texture name stays with the renderer's object manager.
    virtual void Release() = 0;
    // Places and uploads the image and writes its coordinates; true on success. reset is set
    // when the atlas had to be reset to make room (only with allowReset).
    virtual bool AddImage(const TAtlasImage& image, TAtlasCoords& coords, bool& reset,
                          bool allowReset) = 0;
    // Draws everything pending in the renderer's batches, then empties the atlas. The old pixels
    // remain until overwritten.
    virtual void Reset() = 0;
    virtual uint32 GetFormat() const = 0;
    virtual uint32 GetWidth() const = 0;
    virtual uint32 GetHeight() const = 0;
    virtual uint32 GetTextureId() const = 0;
    // Creates the texture when it does not exist, then requests it on the current unit.
    virtual void Bind() = 0;
};

class CTextureAtlas final : public ITextureAtlas, public zp::zpAlloc
{
public:
    explicit CTextureAtlas(IRenderer* renderer) : m_renderer(renderer) {}

    bool Init(uint32 format, uint32 width, uint32 height) override;
    void Release() override { delete this; }
    bool AddImage(const TAtlasImage& image, TAtlasCoords& coords, bool& reset,
                  bool allowReset) override;
    void Reset() override;
    uint32 GetFormat() const override { return m_format; }
    uint32 GetWidth() const override { return m_width; }
    uint32 GetHeight() const override { return m_height; }
    uint32 GetTextureId() const override { return m_texture; }
    void Bind() override;

    // Images placed since the last reset, and the placement cursor (for tests and statistics).
    int32 GetImageCount() const { return m_imageCount; }
    uint32 GetCursorX() const { return m_x; }
    uint32 GetCursorY() const { return m_y; }
    uint32 GetRowHeight() const { return m_rowHeight; }

private:
    ~CTextureAtlas() override = default;

    IRenderer* m_renderer;
    uint32 m_format = EClr_A8;
    uint32 m_width = 512;
    uint32 m_height = 512;
    uint32 m_x = 0;         // left of the next image in the current row
    uint32 m_y = 0;         // top of the current row
    uint32 m_rowHeight = 0; // tallest image of the current row
    int32 m_imageCount = 0;
    uint32 m_texture = KNone;
};

} // namespace renderer
