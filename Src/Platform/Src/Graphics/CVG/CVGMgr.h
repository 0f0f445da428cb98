#pragma once

// Loading vector images (CVG) and their containers (MVG) into the process renderer's image
// stream, and the render entry points that load and draw in one call.
//
// Stored forms (little-endian; a tag is a 32-bit byte count and that many bytes, compared
// without regard to case over its first 10 or 16 characters):
//   CVG version 2: tag "Quirth.cvg", version 2, a reserved 32-bit value, compression type byte
//                  (23 bytes), then the body; version 1: tag "Quirth.cvg ver.1" (20 bytes),
//                  compression type 1.
//   MVG: tag "Quirth.mvg ver.1", or "Quirth.mvg" with version 2 and a reserved value; a 16-bit
//        count; per image a 32-bit offset from the container's start and a 32-bit size.
// Body: width and height, then operation codes with their operands up to the end code 31.
//
// Threads: the render entry points take the renderer's lock for the whole image. The loading
// functions do not: call them with the lock held (CCVGRenderer::GetLock) while no other thread
// draws. The renderer functions without one answer false.

#include "Platform/Types.h"

namespace zp {

class BinFile;
class BinMem;
class CCVGRenderer;
class Offscreen;
class Stream;

struct CCVGMgr
{
    static bool ReadCVGHeader(Stream& stream, uint8& compressionType);
    static bool ReadMVGHeader(Stream& stream);

    // Loading into the process renderer's image stream (these forms) or a given renderer's.
    static bool LoadImage2Memory(Stream& source, uint32 offset, uint32 size, uint8 type);
    static bool OpenMVGImage(uint16 index, Stream& container);
    static bool LocateMVGImage(Stream& container, uint16 index, uint32& offset, uint32& size,
                               uint8& compressionType);
    static bool GetMVGImageCount(Stream& container, uint16& count);
    static bool LoadCVGFile(const wchar16* path);
    static bool LoadCVGStream(Stream& stream);
    // Makes the holder's file stream when it is null (the caller deletes it) and opens path.
    static bool OpenFile(BinFile*& holder, const wchar16* path);
    // Loads image index of the holder's container and writes the loaded image to path.
    static bool ExtractMVGImage(BinFile*& holder, uint16 index, const wchar16* path);
    // Width and height of the CVG image in source (read from its start), in the encoding its
    // compression type gives.
    static bool GetImageSize(BinMem& source, float& width, float& height);

    static bool LoadImage2Memory(CCVGRenderer& renderer, Stream& source, uint32 offset,
                                 uint32 size, uint8 type);
    static bool OpenMVGImage(CCVGRenderer& renderer, uint16 index, Stream& container);
    static bool LoadCVGStream(CCVGRenderer& renderer, Stream& stream);

    // --- Render entry points (the process renderer; false without one) ---
    // Mode 0 (or 1 with from, to for the recoloured forms); flag: 32-bit system targets.
    static bool RenderMVGImage(Stream** holder, Offscreen& target, uint16 index,
                               const float scale[2], bool flag);
    static bool RenderMVGImageRecolored(Stream** holder, Offscreen& target, uint16 index,
                                        uint32 from, uint32 to, const float scale[2], bool flag);
    static bool RenderMVGImageToSize(Stream** holder, Offscreen& target, uint16 index,
                                     const float size[2], bool flag);
    static bool RenderMVGImageToSizeRecolored(Stream** holder, Offscreen& target, uint16 index,
                                              uint32 from, uint32 to, const float size[2],
                                              bool flag);
    static bool RenderCVGFile(void* ignored, Offscreen& target, const wchar16* path,
                              const float scale[2], bool flag);
    static bool RenderCVGFileToSize(void* ignored, Offscreen& target, const wchar16* path,
                                    const float size[2], bool flag);
    static bool RenderCVGStream(void* ignored, Offscreen& target, Stream& stream,
                                const float scale[2], const double* angle, bool flag);
    static bool RenderCVGStreamToSize(void* ignored, Offscreen& target, Stream& stream,
                                      const float size[2], bool flag);
    // An MVG container zlib-compressed in a memory stream, inflated into unzippedSize bytes.
    static bool RenderZippedMVGImage(void* ignored, Offscreen& target, BinMem& zipped,
                                     uint32 unzippedSize, uint16 index, const float scale[2],
                                     bool flag);
    static bool RenderZippedMVGImageToSize(void* ignored, Offscreen& target, BinMem& zipped,
                                           uint32 unzippedSize, uint16 index,
                                           const float size[2], bool flag);
    // An MVG container of byteCount bytes at the start of a memory stream (copied first).
    static bool RenderMemMVGImage(void* ignored, Offscreen& target, BinMem& memory,
                                  uint32 byteCount, uint16 index, const float scale[2], bool flag);
    static bool RenderMemMVGImageToSize(void* ignored, Offscreen& target, BinMem& memory,
                                        uint32 byteCount, uint16 index, const float size[2],
                                        bool flag);
    // The current colour mode and target flag.
    static bool DrawMVGImage(void* ignored, Stream& container, Offscreen& target,
                             const uint16* index, const float scale[2], const double* angle);
    static bool DrawMVGImageToSize(void* ignored, Stream& container, Offscreen& target,
                                   const uint16* index, const float size[2], void* ignored2);
    static bool DrawCVGStream(void* ignored, Stream& stream, Offscreen& target, void* ignored2,
                              const float scale[2], const double* angle);
    static bool DrawCVGStreamToSize(void* ignored, Stream& stream, Offscreen& target,
                                    void* ignored2, const float size[2], void* ignored3);
    static bool DrawCVGFile(void* ignored, void* ignored2, Offscreen& target,
                            const wchar16* path, const float scale[2], const double* angle);
    static bool DrawCVGFileToSize(void* ignored, void* ignored2, Offscreen& target,
                                  const wchar16* path, const float size[2], void* ignored3);
};

} // namespace zp
