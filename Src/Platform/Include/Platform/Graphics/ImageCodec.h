#pragma once

// The image codecs of the graphics layer: JPEG, PNG and GIF through Qt's QImage (the format
// chosen by the data's signature, else the hint; no other Qt reader is asked, and WebP is
// refused), and our own reader of TGA files. Offscreen's load and save operations (Offscreen.h)
// call these.
//
// Load parameters as for Offscreen: inMemory set gives a memory image of colourOrder and
// rowAlignment, clear a system image (clrTypeBGR, alignment 4). bitsPerPixel 0 keeps the decoded
// format where it is 1, 16, 24 or 32 bits (colour order clrTypeRGB) and is 32 bits otherwise.
//
// Bounds: nothing is decoded or allocated for an image wider or taller than KMaxImageSide or
// larger than KMaxImageBytes at 32 bits per pixel; the declared size is checked first.
// Failures answer false; the target may then be made and partly written.
// Threads: any thread, one image per thread at a time.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Types.h"

class QImage;

namespace zp {

class Stream;

constexpr int32 KMaxImageSide = 16384;
constexpr uint64 KMaxImageBytes = 256ull << 20;

// Error code of the TGA reader (unsupported type or depth, colour map or row failures).
constexpr int32 KErrTga = 33;

// True when an image of width x height pixels fits the bounds (both at least 1).
bool ImageSizeAllowed(int64 width, int64 height);

class ImageCodec
{
public:
    static bool LoadFile(const wchar16* path, Offscreen& target, bool inMemory, int32 bitsPerPixel,
                         uint16 colourOrder, uint16 rowAlignment);
    // formatHint "JPG", "PNG" or null (the format from the contents).
    static bool LoadData(const uint8* data, uint32 size, const char* formatHint, Offscreen& target,
                         bool inMemory, int32 bitsPerPixel, uint16 colourOrder,
                         uint16 rowAlignment);
    // bitsPerPixel 0, 1, 8, 16, 24 or 32.
    static bool FromImage(const QImage& image, Offscreen& target, bool inMemory, int32 bitsPerPixel,
                          uint16 colourOrder, uint16 rowAlignment);
    // Depths 1, 16, 24 and 32 (R, G, B(, A) in Qt's byte order); a null image otherwise.
    static QImage ToImage(const Offscreen& source);
    // The format from the path's extension; quality -1 is Qt's default.
    static bool SaveFile(const wchar16* path, const Offscreen& source, int32 quality);
    // format "JPG" (with quality) or "PNG"; size in: capacity, out: the full encoded length.
    static bool SaveToBuffer(const Offscreen& source, const char* format, int32 quality,
                             uint8* buffer, uint32& size);
    // format "JPG" (with quality) or "PNG" (quality 100); true when every byte was written.
    static bool SaveToStream(const Offscreen& source, const char* format, int32 quality,
                             Stream& stream);
    // Width and height of a PNG that decodes, described as 32 bits, clrTypeBGR, alignment 4.
    static bool ReadPngInfo(const uint8* data, uint32 size, ImageInfo& info);
    // WebP: not in this system; log and false.
    static bool LoadWebP(const char* function);
    static bool SaveWebP(const char* function);
};

// Reads the TGA file at path (types 1, 2, 9 and 10) into target; bitsPerPixel 8, 16, 24 or 32.
bool LoadTGA(const wchar16* path, Offscreen& target, bool inMemory, int32 bitsPerPixel,
             uint16 colourOrder, uint16 rowAlignment);
// The same from a stream whose content is the image (its offsets count from the start).
bool LoadTGA(Stream& stream, Offscreen& target, bool inMemory, int32 bitsPerPixel,
             uint16 colourOrder, uint16 rowAlignment);

} // namespace zp
