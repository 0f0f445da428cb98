// Bitmap files of our own: the reader (any info header of 40 bytes and more, depths 1 to 32,
// plain or with channel masks, rows bottom-up or top-down) and the writer (40-byte info header,
// top-down rows, pixels B, G, R).
//
// File layout (little-endian):
//   0  "BM"   2 file size   6 reserved   10 pixel offset
//   14 info header: size, width, height (> 0 bottom-up, < 0 top-down), planes, bits per pixel,
//      compression (0 plain, 3 masks), image size, resolutions, colours used, important
//   14 + header size: colour entries B, G, R, 0 (or three 32-bit masks)
//   pixel offset: rows padded to 4 bytes; 16-bit pixels 5-6-5 with red high.
// Every size and offset is checked in 64-bit arithmetic against the stream's length and the
// image bounds before anything is allocated.

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/Stream.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

constexpr uint32 KFileHeader = 14;
constexpr uint32 KInfoHeader = 40;
// Bytes between the file header and the pixels that are read: the largest info header with a
// full colour table or masks fits many times over; anything further is skipped.
constexpr uint64 KMaxHeaderBlock = 65536;

uint32 U32(const uint8* p)
{
    return Read32(p);
}
uint16 U16(const uint8* p)
{
    return static_cast<uint16>(p[0] | (p[1] << 8));
}
void Put16(uint8* p, uint32 v)
{
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
}

bool DepthOfFile(uint32 bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

bool Offscreen::LoadBMP(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align)
{
    if (!stream.IsOpen() || !stream.SeekStart())
        return false;
    uint8 fileHeader[KFileHeader];
    if (stream.Read(fileHeader, KFileHeader) != KFileHeader)
        return false;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const int64 length = stream.GetSize();
    const uint64 offset = U32(fileHeader + 10);
    if (offset < KFileHeader + KInfoHeader) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (length < 0 || offset > static_cast<uint64>(length))
        return false; // the pixels would start past the end: a short file
    const uint64 blockSize =
        offset - KFileHeader < KMaxHeaderBlock ? offset - KFileHeader : KMaxHeaderBlock;
    uint8* block = static_cast<uint8*>(CoreAlloc(blockSize));
    if (!block)
        return false;
    struct BlockOwner
    {
        uint8* p;
        ~BlockOwner() { CoreFree(p); }
    } owner{block};
    if (stream.Read(block, blockSize) != blockSize)
        return false;

    const uint32 headerSize = U32(block);
    const int64 width = static_cast<int32>(U32(block + 4));
    const int64 fileHeight = static_cast<int32>(U32(block + 8));
    const uint32 bits = U16(block + 14);
    const uint32 compression = U32(block + 16);
    const uint32 coloursUsed = U32(block + 32);
    if (headerSize < KInfoHeader || headerSize > blockSize ||
        (compression != 0 && compression != 3)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const int64 height = fileHeight < 0 ? -fileHeight : fileHeight;
    if (!DepthOfFile(bits) || !ImageSizeAllowed(width, height)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const uint64 fileStride = (static_cast<uint64>(width) * bits + 31) / 32 * 4;
    if (fileStride * static_cast<uint64>(height) > static_cast<uint64>(length) - offset)
        return false; // fewer pixel bytes than the header promises
    const int32 w = static_cast<int32>(width);
    const int32 h = static_cast<int32>(height);
    const bool bottomUp = fileHeight > 0;

    // Colour entries follow the info header's own size; at most what lies before the pixels.
    uint32 fileTable[256] = {};
    uint32 entries = 0;
    if (bits <= 8) {
        const uint32 present = static_cast<uint32>((blockSize - headerSize) / 4);
        entries = coloursUsed ? coloursUsed : (1u << bits);
        if (entries > (1u << bits))
            entries = 1u << bits;
        if (entries > present)
            entries = present;
        std::memcpy(fileTable, block + headerSize, entries * 4u);
    }

    const int32 resultDepth = depth ? depth : static_cast<int32>(bits);
    if (!memory) {
        colorType = clrTypeBGR;
        align = 4;
    }
    if (!(memory ? AllocImage(w, h, resultDepth, colorType, align)
                 : AllocSysImage(w, h, resultDepth)))
        return false;
    LockGuard lock(*this);
    if (!stream.Seek(static_cast<int64>(offset), SeekFromStart))
        return false;

    // Palette depths take the file's entries into their own table, in the image's byte order.
    if (resultDepth == static_cast<int32>(bits) && bits <= 8 && m_Info.pColorTable) {
        const uint32 n = entries < static_cast<uint32>(m_Info.nColorTableSize)
                             ? entries
                             : static_cast<uint32>(m_Info.nColorTableSize);
        for (uint32 i = 0; i < n; ++i)
            m_Info.pColorTable[i] =
                colorType == clrTypeBGR ? fileTable[i] : SwapBytes02(fileTable[i]);
    }

    if (resultDepth == static_cast<int32>(bits) && colorType == clrTypeBGR && align == 4) {
        // The file's rows are the image's layout: one read, then the row order.
        const uint32 size = GetImageSize();
        if (stream.Read(GetImage(), size) != size)
            return false;
        return !bottomUp || FlipVertical(nullptr);
    }

    // Converted read, in chunks of rows that fit half of the thread's scratch area.
    const uint64 half = Platform::GetThreadBufferSize(1);
    uint64 rowsPerChunk = half / fileStride;
    if (rowsPerChunk == 0)
        rowsPerChunk = 1;
    ScratchBuffer buffer(rowsPerChunk * fileStride);
    if (!buffer.Get())
        return false;
    const uint32 stride = GetRowBytes();
    PixelConverter c;
    c.nSrcDepth = bits;
    c.nSrcStep = static_cast<int32>(bits / 8);
    c.nSrcRowSkip = static_cast<int32>(fileStride - (static_cast<uint64>(width) * bits + 7) / 8);
    c.pSrcColorTable = bits <= 8 ? fileTable : nullptr;
    c.nSrcColorTableSize = bits <= 8 ? static_cast<int32>(1u << bits) : 0;
    c.pDst = GetImage() + (bottomUp ? static_cast<uint64>(h - 1) * stride : 0);
    c.nDstDepth = resultDepth;
    c.nDstStep = resultDepth / 8;
    c.nDstRowSkip = static_cast<int32>(m_Info.GetRowPadding());
    c.nColumns = w;
    c.nFlipStep = bottomUp ? static_cast<int32>(2 * stride) : 0;
    c.bExchange = colorType != clrTypeBGR ? 1 : 0;
    for (int64 done = 0; done < height;) {
        const uint64 rows = static_cast<uint64>(height - done) < rowsPerChunk
                                ? static_cast<uint64>(height - done)
                                : rowsPerChunk;
        if (stream.Read(buffer.Get(), rows * fileStride) != rows * fileStride)
            return false;
        c.pSrc = buffer.Get();
        c.nRows = static_cast<int32>(rows);
        if (!c.Run())
            return false;
        done += static_cast<int64>(rows);
    }
    return true;
}

bool Offscreen::LoadBMP(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                        uint16 align)
{
    BinFile file;
    return path && file.Open(path, FileRead) && LoadBMP(file, memory, depth, colorType, align);
}

bool Offscreen::SaveBMP(Stream& stream) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    LockGuard lock(*this);
    // The file's pixels are B, G, R rows aligned to 4: other layouts are written from a copy.
    const Offscreen* pixels = this;
    Offscreen copy;
    if (GetColorType() != clrTypeBGR || GetAlign() != 4) {
        if (!copy.CreateCopy(*this, nullptr, true, clrTypeBGR, 4))
            return false;
        pixels = &copy;
    }
    const int32 depth = m_Info.ColorDepth;
    const uint32 entries = static_cast<uint32>(m_Info.nColorTableSize);
    const uint32 headerBlock = KInfoHeader + 4 * entries;
    const uint32 imageSize = pixels->GetImageSize();
    uint8 header[KFileHeader + KInfoHeader] = {};
    header[0] = 'B';
    header[1] = 'M';
    Write32(header + 2, imageSize + headerBlock + KFileHeader);
    Write32(header + 10, headerBlock + KFileHeader);
    uint8* info = header + KFileHeader;
    Write32(info, KInfoHeader);
    Write32(info + 4, static_cast<uint32>(m_Info.nWidth));
    Write32(info + 8, static_cast<uint32>(-m_Info.nHeight)); // top-down rows
    Put16(info + 12, 1);
    Put16(info + 14, static_cast<uint32>(depth));
    Write32(info + 16, depth == clrDepth64k ? 3 : 0);
    Write32(info + 32, entries);
    Write32(info + 36, entries);
    stream.Write(header, sizeof(header));
    for (uint32 i = 0; i < entries; ++i) {
        uint32 e;
        if (depth == clrDepth64k) {
            // Masks of the pixels written, which are always red high (see the copy above).
            static const uint32 masks[3] = {0xF800, 0x07E0, 0x001F};
            e = masks[i];
        } else {
            e = m_Info.pColorTable ? m_Info.pColorTable[i] : 0;
            if (GetColorType() != clrTypeBGR)
                e = SwapBytes02(e);
        }
        uint8 bytes[4];
        Write32(bytes, e);
        stream.Write(bytes, 4);
    }
    LockGuard lockPixels(*pixels);
    stream.Write(pixels->GetImage(), imageSize);
    return true;
}

bool Offscreen::SaveBMP(const wchar16* path) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    BinFile file;
    return path && file.Open(path, FileWrite) && SaveBMP(file);
}

} // namespace zp
