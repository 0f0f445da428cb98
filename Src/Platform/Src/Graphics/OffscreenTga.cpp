// Our reader of TGA files: colour-mapped (types 1 and 9, 8-bit indices) and true-colour (types 2
// and 10, 15/16, 24 or 32 bits), raw or run-length encoded, rows bottom-up or top-down.
//
//   header (18 bytes) | image ID | colour map (length x ceil(entry bits / 8)) | image data
//
// Refused with error 33 before anything is allocated: other types, other pixel depths (which
// would make the row buffer and the converter disagree), colour-map entries other than 15, 16,
// 24 or 32 bits, sizes beyond the image bounds and data too short for the declared size.
// The colour table always has 256 entries, those past the map's length zero, so no index reads
// outside it; 15/16-bit entries and pixels (5 bits per channel) are widened to 8-bit channels.
// A run-length packet never writes past its row ("Too many pixels read").

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

const char* const KLoadTGA = "zp::LoadTGA";
const char* const KReadScanline = "zp::ReadCompressedScanline";

struct TgaHeader
{
    uint8 idLength = 0;
    uint8 colourMapType = 0;
    uint8 imageType = 0;
    uint16 mapFirst = 0;
    uint16 mapLength = 0;
    uint8 mapEntryBits = 0;
    uint16 width = 0;
    uint16 height = 0;
    uint8 pixelBits = 0;
    uint8 descriptor = 0;

    bool Mapped() const { return imageType == 1 || imageType == 9; }
    bool Compressed() const { return imageType == 9 || imageType == 10; }
    // Bytes of one stored pixel value (15-bit pixels take two).
    uint32 PixelBytes() const { return (pixelBits + 7u) / 8u; }
    uint64 MapBytes() const { return static_cast<uint64>((mapEntryBits - 1) / 8 + 1) * mapLength; }
    uint64 DataOffset() const { return 18u + idLength + MapBytes(); }
};

// Reads the file through a window, so that per-pixel reads of run-length data cost no stream
// call each.
class ByteSource
{
public:
    explicit ByteSource(Stream& stream) : m_stream(stream) {}
    ~ByteSource() { CoreFree(m_buffer); }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    bool Read(uint8* out, uint32 n)
    {
        while (n) {
            if (m_pos == m_end && !Fill())
                return false;
            const uint32 take = m_end - m_pos < n ? m_end - m_pos : n;
            std::memcpy(out, m_buffer + m_pos, take);
            m_pos += take;
            out += take;
            n -= take;
        }
        return true;
    }

private:
    static constexpr uint32 KWindow = 65536;
    bool Fill()
    {
        if (!m_buffer && !(m_buffer = static_cast<uint8*>(CoreAlloc(KWindow))))
            return false;
        m_pos = 0;
        m_end = static_cast<uint32>(m_stream.Read(m_buffer, KWindow));
        return m_end != 0;
    }

    Stream& m_stream;
    uint8* m_buffer = nullptr;
    uint32 m_pos = 0;
    uint32 m_end = 0;
};

uint8 Widen5(uint32 v)
{
    return static_cast<uint8>((v << 3) | (v >> 2));
}

// A 5-5-5 value (blue low) as bytes B, G, R.
void Widen555(uint32 v, uint8* out)
{
    out[0] = Widen5(v & 31);
    out[1] = Widen5((v >> 5) & 31);
    out[2] = Widen5((v >> 10) & 31);
}

bool ReadHeader(Stream& file, TgaHeader& h)
{
    uint8 a[3], b[5], c[10];
    if (file.Read(a, 3) != 3 || file.Read(b, 5) != 5 || file.Read(c, 10) != 10)
        return false;
    h.idLength = a[0];
    h.colourMapType = a[1];
    h.imageType = a[2];
    h.mapFirst = static_cast<uint16>(b[0] | (b[1] << 8));
    h.mapLength = static_cast<uint16>(b[2] | (b[3] << 8));
    h.mapEntryBits = b[4];
    h.width = static_cast<uint16>(c[4] | (c[5] << 8));
    h.height = static_cast<uint16>(c[6] | (c[7] << 8));
    h.pixelBits = c[8];
    h.descriptor = c[9];
    return true;
}

// Everything that can be refused before the target is made.
bool Acceptable(const TgaHeader& h, int64 length)
{
    if (h.Mapped()) {
        if (h.pixelBits != 8)
            return false;
        const uint8 e = h.mapEntryBits;
        if (e != 15 && e != 16 && e != 24 && e != 32)
            return false;
    } else if (h.imageType == 2 || h.imageType == 10) {
        const uint8 p = h.pixelBits;
        if (p != 15 && p != 16 && p != 24 && p != 32)
            return false;
    } else {
        return false;
    }
    if (!ImageSizeAllowed(h.width, h.height))
        return false;
    const uint64 pixels = static_cast<uint64>(h.width) * h.height;
    const uint64 offset = h.DataOffset();
    if (length < 0 || offset > static_cast<uint64>(length))
        return false;
    const uint64 data = static_cast<uint64>(length) - offset;
    // Raw data holds every pixel; a run packet of 1 + pixel bytes covers at most 128 pixels.
    return h.Compressed() ? data * 128 >= pixels : data >= pixels * h.PixelBytes();
}

// The 256-entry table, entries B, G, R, A in file order; zeros past the map's length.
bool ReadColorMapTable(Stream& file, const TgaHeader& h, uint32* table)
{
    std::memset(table, 0, 256 * 4);
    if (!file.Seek(18 + h.idLength, SeekFromStart))
        return false;
    const uint32 size = (h.mapEntryBits + 7u) / 8u;
    const uint32 n = h.mapLength < 256 ? h.mapLength : 256;
    for (uint32 i = 0; i < n; ++i) {
        uint8 e[4] = {};
        if (file.Read(e, size) != size)
            return false;
        uint8 bgra[4] = {e[0], e[1], e[2], 0};
        switch (h.mapEntryBits) {
        case 15:
        case 16: {
            const uint32 v = e[0] | (e[1] << 8);
            Widen555(v, bgra);
            bgra[3] = h.mapEntryBits == 16 && (v & 0x8000) ? 255 : 0;
            break;
        }
        case 24:
            break;
        case 32:
            bgra[3] = e[3];
            break;
        default:
            ZP_ASSERT(false, "ReadColorMapTable");
            return false;
        }
        table[i] = Read32(bgra);
    }
    return true;
}

bool ReadCompressedScanline(ByteSource& file, const TgaHeader& h, uint8* row)
{
    const uint32 bytes = h.PixelBytes();
    uint32 done = 0;
    while (done < h.width) {
        uint8 packet = 0;
        if (!file.Read(&packet, 1)) {
            ZP_LOG(Log::Error, "<%s><%s> Could not read RLE header", "Platform", KReadScanline);
            return false;
        }
        const uint32 count = (packet & 127u) + 1u;
        if (packet & 128u) {
            uint8 value[4];
            if (!file.Read(value, bytes)) {
                ZP_LOG(Log::Error, "<%s><%s> Could not read from file", "Platform", KReadScanline);
                return false;
            }
            if (done + count > h.width) {
                ZP_LOG(Log::Error, "<%s><%s> Too many pixels read", "Platform", KReadScanline);
                return false;
            }
            for (uint32 k = 0; k < count; ++k, ++done)
                std::memcpy(row + done * bytes, value, bytes);
        } else {
            if (done + count > h.width) {
                ZP_LOG(Log::Error, "<%s><%s> Too many pixels read", "Platform", KReadScanline);
                return false;
            }
            if (!file.Read(row + done * bytes, count * bytes)) {
                ZP_LOG(Log::Error, "<%s><%s> Could not open the image data", "Platform",
                       KReadScanline);
                return false;
            }
            done += count;
        }
    }
    return true;
}

bool Fail33(int32 line)
{
    System::SetLastError(KErrTga, 0, line, __FILE__, "");
    return false;
}

} // namespace

bool LoadTGA(const wchar16* path, Offscreen& target, bool inMemory, int32 bitsPerPixel,
             uint16 colourOrder, uint16 rowAlignment)
{
    BinFile file;
    if (!path || !file.Open(path, FileRead)) {
        ZP_LOG(Log::Error, "<%s><%s> Could not open the image file", "Platform", KLoadTGA);
        return false;
    }
    return LoadTGA(file, target, inMemory, bitsPerPixel, colourOrder, rowAlignment);
}

bool LoadTGA(Stream& file, Offscreen& target, bool inMemory, int32 bitsPerPixel, uint16 colourOrder,
             uint16 rowAlignment)
{
    TgaHeader h;
    if (!ReadHeader(file, h)) {
        ZP_LOG(Log::Error, "<%s><%s> Could not read file header", "Platform", KLoadTGA);
        return false;
    }
    if (!Acceptable(h, file.GetSize()))
        return Fail33(__LINE__);
    if (!inMemory) {
        colourOrder = clrTypeBGR;
        rowAlignment = 4;
    }
    const bool made =
        inMemory ? target.AllocImage(h.width, h.height, bitsPerPixel, colourOrder, rowAlignment)
                 : target.AllocSysImage(h.width, h.height, bitsPerPixel);
    if (!made)
        return false;
    LockGuard lock(target);

    uint32 table[256];
    if (h.Mapped() && !ReadColorMapTable(file, h, table))
        return Fail33(__LINE__);
    if (!file.Seek(static_cast<int64>(h.DataOffset()), SeekFromStart))
        return Fail33(__LINE__);

    // One stored row, and for 15/16-bit pixels the same row widened to B, G, R.
    const uint32 rowBytes = h.PixelBytes() * h.width;
    const bool wide = !h.Mapped() && h.pixelBits <= 16;
    uint8* row = static_cast<uint8*>(CoreAlloc(rowBytes + (wide ? 3u * h.width : 0u)));
    if (!row)
        return false;
    uint8* wideRow = wide ? row + rowBytes : nullptr;

    const bool topDown = (h.descriptor & 0x20) != 0;
    const uint32 stride = target.GetRowBytes();
    PixelConverter c;
    c.nSrcDepth = wide ? 24 : h.pixelBits;
    c.nSrcStep = static_cast<int32>(c.nSrcDepth / 8);
    c.pSrcColorTable = h.Mapped() ? table : nullptr;
    c.nSrcColorTableSize = h.Mapped() ? 256 : 0;
    c.pDst = target.GetImage() + (topDown ? 0 : static_cast<uint64>(h.height - 1) * stride);
    c.nDstDepth = bitsPerPixel;
    c.nDstStep = bitsPerPixel / 8;
    c.nDstRowSkip = static_cast<int32>(target.m_Info.GetRowPadding());
    c.nColumns = h.width;
    c.nFlipStep = topDown ? 0 : static_cast<int32>(2 * stride);
    c.bExchange = colourOrder != clrTypeBGR ? 1 : 0;
    c.nRows = 1;

    ByteSource source(file);
    bool ok = true;
    for (uint32 y = 0; ok && y < h.height; ++y) {
        ok = h.Compressed() ? ReadCompressedScanline(source, h, row) : source.Read(row, rowBytes);
        if (!ok)
            break;
        if (wide)
            for (uint32 x = 0; x < h.width; ++x)
                Widen555(row[2 * x] | (row[2 * x + 1] << 8), wideRow + 3 * x);
        c.pSrc = wide ? wideRow : row;
        ok = c.Run();
    }
    CoreFree(row);
    return ok || Fail33(__LINE__);
}

} // namespace zp
