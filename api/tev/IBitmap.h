#pragma once

// tev::IBitmap: a bitmap the client lends the engine to draw into (icons, text, camera frames).
// Pixel formats: 1 = 24 bits, 2 = 24 bits with red and blue exchanged, 3 = 32 bits, 5 = 16 bits,
// 6 = 32 bits with red and blue exchanged. Called on the thread that draws.

#include <cstdint>

namespace tev {

class IRenderContext;

struct TBitmapSize
{
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class IBitmap
{
public:
    virtual ~IBitmap() = default;
    virtual int32_t GetPixelFormat() const = 0;
    virtual void* GetExtra() { return nullptr; }
    virtual IRenderContext* GetRenderContext() { return nullptr; }
    virtual void* GetPixels() = 0;
    // Called once when drawing into the bitmap has ended.
    virtual void EndDrawing() {}
    virtual TBitmapSize GetSize() const = 0;
    // Row alignment in bytes.
    virtual int32_t GetRowAlignment() const { return 1; }
};

} // namespace tev
