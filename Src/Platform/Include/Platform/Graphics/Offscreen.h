#pragma once

// Offscreen: the bitmap of the graphics layer. An image of a width, height and colour depth with
// its own colour table, held in a heap buffer (a memory offscreen) or in a platform bitmap (a
// system offscreen).
//
// Layout (every operation shares it):
//   row bytes R = ceil(width x depth / 8); padding P = 0 when nAlign is 0 or divides R, else
//   nAlign - R mod nAlign; stride = R + P; rows are stored top-down. Pixel (x, y) of an image of
//   8 bits and more starts at GetImage() + y x stride + x x depth / 8. 1-bit rows hold the
//   leftmost pixel in the most significant bit, 4-bit rows the left pixel in the high nibble.
//   ColorType gives the channel order: clrTypeRGB bytes R,G,B(,A) (16 bits: blue in bits 11-15,
//   red in 0-4), clrTypeBGR bytes B,G,R(,A) (16 bits: red in 11-15). Alpha is straight.
//   Colour values passed in and out hold red in bits 0-7, green 8-15, blue 16-23.
//
// System offscreens: there is no system graphics device interface here. A system offscreen is a
// pixel block of the device-independent layout (clrTypeBGR, alignment 4, top-down rows) held
// through a PlatformBitmap handle; its bytes are counted in the memory manager's live bytes.
// Pixel work on one is bracketed by Lock/Unlock (a counter, not a thread lock).
//
// Failures: operations answer false and record code 1 (a platform bitmap cannot be made), 9
// (unsupported depth, format or argument) or 11 (no pixels) through System::SetLastError;
// violated preconditions are reported through System::Assert and execution goes on.
// Threads: one thread at a time per offscreen.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

#include <utility>

class QImage;

namespace zp {

class BinMem;
class Stream;

enum ColorDepth : int32 {
    clrDepth2 = 1,
    clrDepth16 = 4,
    clrDepth256 = 8,
    clrDepth64k = 16,
    clrDepthRGB = 24,
    clrDepthRGBA = 32,
};

enum ColorType : uint16 {
    clrTypeRGB = 0,
    clrTypeBGR = 1,
};

// The globe projection handed to TransformBlt; its owner is the map database side. The renderer
// reads the disc centre (destination pixels) and radius (pixels) and sets the per-row state to 1
// at the start of every block row. Used by one render at a time.
class GlobeProjection
{
public:
    virtual ~GlobeProjection() = default;
    // The geographic point (integer geographic units) at offset (dx, dy) pixels from the disc
    // centre; false when the offset lies off the globe.
    virtual bool ScreenToGeo(int32 dx, int32 dy, int32& x, int32& y) = 0;

    int32 m_centreX = 0, m_centreY = 0;
    int32 m_radius = 0;
    int32 m_rowState = 0;
};

// The geographic extent of a globe's source image.
struct GeoImageBounds
{
    int32 xMin = 0, yMin = 0, xMax = 0, yMax = 0; // geographic units
    int32 xRange = 0, yRange = 0;                 // extents in geographic units
    int32 width = 0, height = 0;                  // pixels
    uint8 xReversed = 0, yReversed = 0;           // 1: pixels run from the maximum down
};

class PlatformBitmap;
// The handle of a platform bitmap (null for none).
using HBitmap = PlatformBitmap*;

// Our stand-in for a platform device context: the QImage a drawing goes to (not owned).
struct DeviceContext
{
    QImage* image = nullptr;
};

struct ImageInfo
{
    int32 nWidth = 0;
    int32 nHeight = 0;
    int32 ColorDepth = 0;
    int32 nColorTableSize = 0;
    uint32 nData = 0; // bits 0-15 row alignment in bytes (0: none), bits 16-31 ColorType
    uint32* pColorTable = nullptr;  // nColorTableSize 4-byte entries in the image's byte order
    uint32* pSearchTable = nullptr; // 32768 nearest indices, built on first need
    mutable uint32 nLockCount = 0;  // system images only; Lock and Unlock are const

    ImageInfo() = default;
    ImageInfo(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align,
              bool withTable);
    // Copies the description; the copy gets a fresh default table when the source has one.
    ImageInfo(const ImageInfo& other);
    ImageInfo& operator=(const ImageInfo& other);
    ~ImageInfo();

    void Clear();
    void FreeTables();
    void Swap(ImageInfo& other);
    // Stores the description and, with withTable, a default colour table. Frees nothing.
    bool Set(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align,
             bool withTable);

    uint16 GetAlign() const { return static_cast<uint16>(nData & 0xFFFF); }
    uint16 GetColorType() const { return static_cast<uint16>(nData >> 16); }
    uint32 GetRowPadding() const { return GetRowPadding(GetAlign()); }
    uint32 GetRowPadding(uint16 align) const;
    // R: the bytes of a row's pixels.
    uint32 GetRowDataBytes() const;
};

class Offscreen : public zpAlloc
{
public:
    // kind for the allocating constructor
    enum : int32 { KKindSystem = 0, KKindMemory = 1 };

    Offscreen() = default;
    Offscreen(int32 width, int32 height, int32 depth, int32 kind, uint16 colorType, uint16 align);
    // Takes ownership of a platform bitmap; stays empty (and reports "ok") when it cannot.
    explicit Offscreen(HBitmap handle);
    Offscreen(const Offscreen& other);
    Offscreen& operator=(const Offscreen& other);
    ~Offscreen();
    void Swap(Offscreen& other);

    // --- Allocation and ownership ---
    // A memory image; an existing one of the same geometry is kept with its pixels. The new
    // pixels are undefined.
    bool AllocImage(int32 width, int32 height, int32 depth, uint16 colorType, uint16 align);
    // A system image (clrTypeBGR, alignment 4); one of the same size and depth is kept.
    bool AllocSysImage(int32 width, int32 height, int32 depth);
    // Adopts a buffer: Free releases it through the memory manager unless the caller takes it
    // back first with Detach (how lent buffers are drawn into).
    bool SetInfoAndBuffer(void* buffer, int32 width, int32 height, int32 depth, uint16 colorType,
                          uint16 align);
    void SetInfoAndBuffer(void* buffer, const ImageInfo& info);
    void SetInfoAndBuffer(HBitmap handle, void* buffer, const ImageInfo& info);
    // Empties the offscreen without releasing the pixels or the bitmap: answers the pointer it
    // held and the image size. With keepTables the two tables are dropped without being freed:
    // the caller then owns them (take them from m_Info before detaching) and frees them with
    // CoreFree.
    std::pair<void*, uint32> Detach(bool keepTables);
    void Free();
    bool Resize(int32 width, int32 height);
    // A system copy (first form) or a memory copy with the given type and alignment; without
    // pixels only the full size, depth and colour table are made.
    bool CreateCopy(const Offscreen& source, const int32* rect, bool withPixels);
    bool CreateCopy(const Offscreen& source, const int32* rect, bool withPixels, uint16 colorType,
                    uint16 align);

    // --- Accessors ---
    int32 GetWidth() const { return m_Info.nWidth; }
    int32 GetHeight() const { return m_Info.nHeight; }
    int32 GetColorDepth() const { return m_Info.ColorDepth; }
    uint16 GetColorType() const { return m_Info.GetColorType(); }
    uint16 GetAlign() const { return m_Info.GetAlign(); }
    const ImageInfo& GetInfo() const { return m_Info; }
    bool IsSysOffscreen() const { return m_hBitmap != nullptr; }
    bool IsLocked() const { return m_Info.nLockCount != 0; }
    HBitmap GetBitmap() const { return m_hBitmap; }
    // The pixels; reports "!IsSysOffscreen() || IsLocked()" for an unlocked system image.
    uint8* GetImage() const;
    uint32 GetRowBytes() const;
    uint32 GetImageSize() const;
    // Bytes from pixel x of a row to the start of the next row.
    uint32 GetRowSkip(int32 x) const;
    uint32 GetTransparentColor() const { return m_TransparentColor; }

    // A counter for system images; nothing for memory images.
    void Lock() const;
    void Unlock() const;

    // --- Colour table ---
    // Entry as a colour value; 0xFFFFFFFF (reported) for an index outside the table.
    uint32 GetColorTableEntry(int32 index) const;
    void CopyColorTable(const Offscreen& source);
    // Nearest index of a 256-entry table through the search table; 0xFFFFFFFF when it cannot
    // be built or the table is not 256 entries.
    uint32 GetColorIdx(uint8 red, uint8 green, uint8 blue);
    uint32 GetColor(uint8 red, uint8 green, uint8 blue);
    // The colour is given in the table's byte order.
    uint32 FindColorIdx(uint32 colour) const;
    bool CreateSearchColorTable();
    uint32 FindColor(uint32 colour, bool exactFirst);

    // --- Transparent colour ---
    void SetTransparentColor(uint32 colour, bool convert);
    bool CreateTransparent(const Offscreen& source, uint32 colour, int32 kind);

    // --- System offscreens ---
    bool Attach(HBitmap handle);
    bool CreateFromBitmap(HBitmap handle, int32 depth, bool memory);
    // Draws the source rectangle (sx, sy, sw, sh) scaled into (x, y, w, h) of the context's
    // image; sizes of 0 or less run to the image's far edge.
    bool DrawTo(const DeviceContext& context, int32 x, int32 y, int32 w, int32 h, int32 sx,
                int32 sy, int32 sw, int32 sh);

    // --- Format conversion ---
    // rect: {left, top, right, bottom} in the source, or null for all of it.
    bool ConvertFrom(const Offscreen& source, bool memory, int32 depth, bool flip,
                     const int32* rect, uint16 colorType, uint16 align);
    bool FlipVertical(uint8* rowBuffer);
    bool MirrorHorizontal();
    bool QuickCopyData(const Offscreen& source);
    bool SetAlphaFromMask(const Offscreen& source, const Offscreen& mask, bool memory, bool smooth);
    bool SplitAlpha(Offscreen& colourOut, Offscreen& alphaOut, bool system, bool invert) const;

    // --- Copies and blends (destination rectangle x, y, w, h on this image) ---
    // mode 0 copy, 1 skip the source's transparent colour, 4 threshold key (24/32 bits)
    bool Blit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx, int32 sy,
              int32 mode);
    bool BlendBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx, int32 sy,
                  float opacity, int32 mode);
    bool MaskBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx, int32 sy,
                 const Offscreen& mask, bool refuse, bool sense);
    bool AlphaBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx, int32 sy,
                  float opacity);
    bool ProgressiveBlend(int32 x, int32 y, int32 w, int32 h, float startOpacity, float endOpacity,
                          uint32 colour);

    // --- Recolouring and fills ---
    bool ReplaceColorBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, uint32 colourA, uint32 colourB);
    bool ReplaceColor(int32 x, int32 y, int32 w, int32 h, uint32 colourA, uint32 colourB,
                      bool colourOnly);
    bool GradientFill(int32 x, int32 y, int32 w, int32 h, uint32 top, uint32 bottom);
    // marks: optional caller-owned bit per pixel of the whole image (16 bits only)
    bool FillPattern(int32 x, int32 y, int32 w, int32 h, uint32 colour, int32 phase,
                     int32 rowOffset, uint8* marks);
    bool CustomPattern(int32 x, int32 y, int32 w, int32 h, bool lighten, int32 phase,
                       int32 rowOffset, uint8* marks);
    // 24 and 32 bits only (false with code 9 otherwise); amount is clamped to [0, 1].
    bool Tint(uint32 colour, float amount);

    // --- Scaled copies, rotations, the globe and in-place edits ---
    // The destination clipping of the copies as stand-alone procedures over an image of
    // width x height: with a source origin, with a source origin moved by the truncated scaled
    // amount (fx, fy: source pixels per destination pixel), and without a source. False when
    // nothing is left. They clip the destination only.
    static bool ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h,
                             int32& sx, int32& sy);
    static bool ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h,
                             int32& sx, int32& sy, float fx, float fy);
    static bool ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h);

    // Scaled copies of the source rectangle (sx, sy, sw, sh) into (x, y, w, h). type: 0 nearest,
    // 1 bilinear, 2 cubic B-spline; 3 to 18 the resampler's filters (24/32 bits). Nothing is
    // read outside the source: destination pixels whose source position lies outside it are
    // left as they were.
    bool StretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                     int32 sy, int32 sw, int32 sh, int32 type);
    // The clipped request the stretch kernels take (defined beside them).
    struct StretchArgs;
    bool AlphaStretchBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, int32 sw, int32 sh, int32 type, float opacity);
    // Writes only where the 8-bit mask (read at destination coordinates) is non-zero.
    bool MaskStretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, int32 sw, int32 sh, const Offscreen& mask);
    // 16 bits: source positions wrap around the source; phases are fractions of its size.
    bool TileStretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, int32 sw, int32 sh, float hPhase, float vPhase, int32 type);
    // The whole image scaled by (fx, fy) in place (bilinear); sizes rounded half away from zero.
    bool Scale(float fx, float fy);

    // The source turned by angle (radians) about the destination point (cx, cy), where its
    // centre lands. type: 0 nearest, 1 bilinear, 2 cubic B-spline.
    bool RotateBlt(double cx, double cy, double angle, const Offscreen& source, int32 type);
    // A 32-bit source blended by its alpha into a 16-bit image (type 1).
    bool AlphaRotateBlt(int32 x, int32 y, double angle, const Offscreen& source, int32 type);
    // Turned and scaled (16 bits, type 1, source and destination of one size).
    bool RotateScaleBlt(float hScale, float vScale, int32 cx, int32 cy, double angle,
                        const Offscreen& source, int32 type);
    // The box a turned source covers on this image (left and top at least 0, cut at the right
    // and bottom edges).
    void GetRotatedBounds(double cx, double cy, double sine, double cosine, const Offscreen& source,
                          int32& left, int32& top, int32& width, int32& height) const;
    // rect out: {left, top, right, bottom} in pixels; centre in 1/1024 pixel, scales x 1024.
    void GetRotatedScaledBounds(int32 cx, int32 cy, double sine, double cosine, int32 hScale,
                                int32 vScale, int32* rect) const;

    // Point samplers on this image (positions from its top-left pixel; strides as named).
    uint32 Sample_Bilinear8(float x, float y, uint32 stride, bool bgr) const;
    uint32 Sample_Bicubic8(float x, float y, uint32 stride, bool bgr) const;
    uint32 Sample_Bilinear16(float x, float y, uint32 stridePixels) const;
    uint32 Sample_Bicubic16(float x, float y, uint32 stridePixels) const;
    uint32 Sample_BilinearFx16(int32 x, int32 y, uint32 stridePixels) const;
    uint32 Sample_Bilinear24(float x, float y, uint32 stride, int32 bytesPerPixel,
                             bool alpha) const;
    uint32 Sample_Bicubic24(float x, float y, uint32 stride, int32 bytesPerPixel) const;
    uint32 Sample_BilinearFx24(int32 x, int32 y, uint32 stride, int32 bytesPerPixel,
                               bool alpha) const;

    // The globe: the geo-referenced source drawn as a globe of the projection's radius about its
    // centre, with a halo ring of haloWidth pixels fading haloColour into this image. type: 0
    // nearest, 1 and 2 bilinear where the globe is large enough to need it.
    bool TransformBlt(const Offscreen& source, GlobeProjection& projection,
                      const GeoImageBounds& bounds, int32 type, int32 haloWidth, uint32 haloColour);

    // In-place edits.
    bool ScaleAlpha(int32 x, int32 y, int32 w, int32 h, float factor);
    bool ScrollLeft(int32 n);
    bool ScrollRight(int32 n);
    bool ScrollUp(int32 n);
    bool ScrollDown(int32 n);
    bool Scroll(int32 dx, int32 dy);
    bool ReduceColorBits(int32 shift);
    bool Colorize(uint32 colour);
    // output becomes an 8-bit image of this size with 255 at the ends of the level's contours.
    bool TraceContour(uint16 level, Offscreen& output) const;
    // The cell walk the contour kernels take (defined beside them).
    struct ContourCells;

    // --- Image input and output (OffscreenIO.cpp, OffscreenBmp.cpp; codecs in ImageCodec.h) ---
    // Load parameters: memory set gives a memory image of colorType and align; clear, a system
    // image (clrTypeBGR, alignment 4 whatever is passed). depth is the result's bits per pixel;
    // 0 keeps a bitmap file's own depth, lets the Qt codec choose, and is 24 for JPEG and TGA.
    // Loaders answer false and may leave the image partly made; savers need pixels (code 11).
    enum : int32 {
        KImageNone = 0,
        KImageBMP = 1,
        KImageJPEG = 2,
        KImagePNG = 3,
        KImageGIF = 4,
        KImageTGA = 5,
        KImageWebP = 6,
    };
    // The type of the encoded image at the stream's position (by its first 12 bytes at most);
    // the position is left where it was.
    static int32 DetectImageType(Stream& stream);
    // By the path's extension (".bmp", ".jpg", ".jpeg", ".png", ".gif", ".tga", any letter
    // case); the type loaded or 0.
    int32 LoadFromFile(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                       uint16 align);
    bool LoadImage(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadImageAs(Stream& stream, int32 format, bool memory, int32 depth, uint16 colorType,
                     uint16 align);
    bool LoadBMP(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadBMP(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool SaveBMP(Stream& stream) const;
    bool SaveBMP(const wchar16* path) const;
    bool LoadJPEG(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    // The bytes from the stream's position to its end.
    bool LoadJPEG(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadJPEG(const uint8* data, uint32 size, bool memory, int32 depth, uint16 colorType,
                  uint16 align);
    // The file saver chooses the format by the path's extension.
    bool SaveJPEG(const wchar16* path, int32 quality) const;
    // size in: the block's capacity; out: the full encoded length (larger than the capacity
    // when only a prefix fitted).
    bool SaveJPEG(uint8* data, uint32& size, int32 quality) const;
    bool SaveJPEG(BinMem& stream, int32 quality) const;
    bool LoadPNG(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadPNG(const uint8* data, uint32 size, bool memory, int32 depth, uint16 colorType,
                 uint16 align);
    bool LoadGIF(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool SavePNG(const wchar16* path) const;
    bool SavePNG(uint8* data, uint32& size) const;
    bool SavePNG(BinMem& stream) const;
    bool LoadTGA(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    // Width, height and depth of a PNG as it decodes (32 bits, clrTypeBGR, alignment 4).
    static bool GetPNGInfo(const uint8* data, uint32 size, ImageInfo& info);
    // No JPEG header reader on this platform: always false.
    static bool GetJPEGInfo(const uint8* data, uint32 size, ImageInfo& info);
    static bool GetJPEGInfo(Stream& stream, ImageInfo& info);
    // No WebP codec on this platform: each logs so and answers false.
    bool LoadWebP(const wchar16* path, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadWebP(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align);
    bool LoadWebP(const uint8* data, uint32 size, bool memory, int32 depth, uint16 colorType,
                  uint16 align);
    bool SaveWebP(const wchar16* path, int32 quality) const;
    bool SaveWebP(uint8* data, uint32& size, int32 quality) const;
    bool SaveWebP(BinMem& stream, int32 quality) const;

    ImageInfo m_Info;

private:
    bool AttachHandle(HBitmap handle);
    uint32 NearestIndex(uint8 c0, uint8 c1, uint8 c2) const;

    // Kernels: destination origin (dx, dy), clipped size w x h (both at least 1).
    void Blit8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
               int32 mode);
    void Blit16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                int32 mode);
    void Blit24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                int32 mode);
    void BlendBlt8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                   float opacity, int32 mode);
    void BlendBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                    float opacity, int32 mode);
    void BlendBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                    float opacity, int32 mode);
    void MaskBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                   const Offscreen& mask, bool refuse, bool sense);
    void AlphaBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                    float opacity);
    void AlphaBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
                    float opacity);
    void ProgressiveBlend8(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                           uint32 colour);
    void ProgressiveBlend16(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                            uint32 colour);
    void ProgressiveBlend24(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                            uint32 colour);
    void ReplaceColorBlt8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                          int32 sy, uint32 colourA, uint32 colourB);
    void ReplaceColorBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, uint32 colourA, uint32 colourB);
    void ReplaceColorBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, uint32 colourA, uint32 colourB);
    void ReplaceColor8(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB);
    void ReplaceColor16(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB);
    void ReplaceColor24(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB,
                        bool colourOnly);
    void GradientFill8(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom);
    void GradientFill16(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom);
    void GradientFill24(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom);
    void FillPattern16(int32 dx, int32 dy, int32 w, int32 h, int32 phase, int32 rowOffset,
                       uint8* marks);
    void FillPattern24(int32 dx, int32 dy, int32 w, int32 h, uint32 colour);

    // Stretch, rotation and contour kernels.
    void StretchBlit_Nearest8(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Nearest16(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Nearest24(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bilinear8(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bilinear24(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bicubic8(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bicubic16(const StretchArgs& a, const Offscreen& src);
    void StretchBlit_Bicubic24(const StretchArgs& a, const Offscreen& src);
    bool StretchBlit_Resample24(const StretchArgs& a, const Offscreen& src, int32 type);
    void TileStretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src, float hPhase,
                                    float vPhase);
    void MaskStretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src,
                                    const Offscreen& mask);
    void MaskStretchBlit_Bilinear24(const StretchArgs& a, const Offscreen& src,
                                    const Offscreen& mask);
    bool AlphaStretchBlt_Bicubic24(const StretchArgs& a, const Offscreen& src, float opacity);
    void RotateBlt_Nearest8(double cx, double cy, double angle, const Offscreen& src);
    void RotateBlt_Nearest16(double cx, double cy, double angle, const Offscreen& src);
    void RotateBlt_Nearest24(double cx, double cy, double angle, const Offscreen& src);
    void RotateBlt_Filtered8(double cx, double cy, double angle, const Offscreen& src, int32 type);
    void RotateBlt_Filtered16(double cx, double cy, double angle, const Offscreen& src, int32 type);
    void RotateBlt_Filtered24(double cx, double cy, double angle, const Offscreen& src, int32 type);
    void AlphaRotateBlt_Bilinear16(int32 cx, int32 cy, double angle, const Offscreen& src);
    void RotateScaleBlt_Bilinear16(float hScale, float vScale, int32 cx, int32 cy, double angle,
                                   const Offscreen& src);
    bool TraceContour8(uint16 level, ContourCells& cells, Offscreen& result) const;
    bool TraceContour16(uint16 level, ContourCells& cells, Offscreen& result) const;

    HBitmap m_hBitmap = nullptr;
    uint8* m_pData = nullptr;
    uint32 m_TransparentColor = 0;
};

// Converts rows of pixels between depths and channel orders; filled by ConvertFrom and by the
// image readers, which run it on rows read from a file. The pointers advance as it runs.
struct PixelConverter
{
    const uint8* pSrc = nullptr;
    uint32 nSrcDepth = 0;
    int32 nSrcStep = 0;    // bytes per source pixel (0 for 1 and 4 bits)
    int32 nSrcRowSkip = 0; // added to pSrc after each row
    const uint32* pSrcColorTable = nullptr;
    uint8* pDst = nullptr;
    int32 nDstDepth = 0;
    int32 nDstStep = 0;
    int32 nDstRowSkip = 0; // added to pDst after each row
    int32 nRows = 0;
    int32 nColumns = 0;
    int32 nFlipStep = 0; // subtracted from pDst after each row (2 x stride when flipping)
    uint8 bExchange = 0; // exchange bytes 0 and 2 (the 5-bit fields of 16 bits)
    // Entries of the source colour table (0: the depth's full count); larger indices read
    // entry 0, so nothing reads past a short table.
    int32 nSrcColorTableSize = 0;
    // Pixel of 1- and 4-bit sources at which each row starts within its first byte (0 to 7 or
    // 0 to 1), for rectangles that do not start on a byte.
    int32 nSrcFirstPixel = 0;

    // Error code 9 for a destination depth other than 8, 16, 24, 32 or a source depth the
    // destination's converter does not take.
    bool Run();
};

// Colour helpers over colour values (red in the low byte).
uint32 MixColors(uint32 first, uint32 second, int32 percent);
// Each colour byte a + (b - a) x percent / 100, truncated toward zero and kept to its byte; alpha
// is the first colour's. Percentages above 100 extrapolate.
uint32 BlendColors(uint32 first, uint32 second, uint32 percent);
void ColorToHSV(uint32 colour, float& hue, float& saturation, float& value);
uint32 HSVToColor(float hue, float saturation, float value);

// The platform bitmap substitute. Bitmaps made by Create own their pixels (counted in the
// memory manager's live bytes); Wrap makes a handle over a caller's QImage (Format_RGB32 or
// Format_ARGB32, whose bytes are the device-independent 32-bit layout) that the caller keeps.
class PlatformBitmap
{
public:
    static HBitmap Create(int32 width, int32 height, int32 depth);
    static HBitmap Wrap(QImage* image);
    static void Delete(HBitmap handle);
    // Width, height, bits per pixel and the top-down bits; false for null or an empty wrapper.
    static bool Describe(HBitmap handle, int32& width, int32& height, int32& depth, uint8*& bits);

private:
    PlatformBitmap() = default;
    int32 m_width = 0;
    int32 m_height = 0;
    int32 m_depth = 0;
    uint8* m_bits = nullptr;
    int64 m_counted = 0; // bytes added to the live-bytes figure
    QImage* m_image = nullptr;
};

} // namespace zp
