// Zip's buffer half: one-shot zlib and gzip compression between buffers and the work buffer.

#include "Platform/Compression/ZLib.h"

#include "ZLibInternal.h"

#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

namespace {

// gzip wrapper (16) with a 512-byte window (9): the form this engine's gzip data has.
constexpr int32 KGzipSmallWindow = 25;
// Spare room that the work buffer keeps beyond the data (a zlib header and trailer fit).
constexpr uint32 KSpare = 64;

bool CheckPointers(const void* src, const void* dst, const char* function)
{
    const bool ok = src != nullptr && dst != nullptr;
    System::Assert(ok, "pSrcBuff != nullptr && pDstBuff != nullptr", function, __FILE__, __LINE__);
    return ok;
}

bool GzipCompress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength, int32 level)
{
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    if (deflateInit2(&strm, level, Z_DEFLATED, KGzipSmallWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    strm.next_in = const_cast<Bytef*>(src);
    strm.avail_in = srcLength;
    strm.next_out = dst;
    strm.avail_out = dstLength;
    const int32 rc = deflate(&strm, Z_FINISH);
    const bool ok = rc == Z_STREAM_END;
    if (ok)
        dstLength = static_cast<uint32>(strm.total_out);
    deflateEnd(&strm);
    return ok;
}

// Succeeds only when the stream was complete: a cut gzip member is an error, not short data.
bool GzipUncompress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength)
{
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    if (inflateInit2(&strm, KGzipSmallWindow) != Z_OK)
        return false;
    strm.next_in = const_cast<Bytef*>(src);
    strm.avail_in = srcLength;
    strm.next_out = dst;
    strm.avail_out = dstLength;
    const int32 rc = inflate(&strm, Z_FINISH);
    dstLength = static_cast<uint32>(strm.total_out);
    inflateEnd(&strm);
    return rc == Z_STREAM_END;
}

} // namespace

TChunkOffsets::~TChunkOffsets()
{
    Zip::ResizeChunkOffsets(*this, 0);
}

Zip::Zip() = default;

Zip::~Zip()
{
    CloseWriter();
    if (m_reader)
        CloseReader();
    CloseChunkReader();
}

int32 Zip::GetLevel(int32 levelCode)
{
    switch (levelCode) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 5;
    case 4:
        return 9;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

bool Zip::Compress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength,
                   int32 levelCode, bool gzip)
{
    if (!CheckPointers(src, dst, "zp::Zip::Compress"))
        return false;
    if (gzip)
        return GzipCompress(src, srcLength, dst, dstLength, GetLevel(levelCode));
    uLongf n = dstLength;
    const int32 rc = compress2(dst, &n, src, srcLength, GetLevel(levelCode));
    dstLength = static_cast<uint32>(n);
    return rc == Z_OK;
}

bool Zip::Uncompress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength, bool gzip,
                     int32* zlibResult)
{
    if (!CheckPointers(src, dst, "zp::Zip::Uncompress"))
        return false;
    if (gzip)
        return GzipUncompress(src, srcLength, dst, dstLength);
    uLongf n = dstLength;
    const int32 rc = uncompress(dst, &n, src, srcLength);
    if (zlibResult)
        *zlibResult = rc;
    dstLength = static_cast<uint32>(n);
    return rc == Z_OK;
}

bool Zip::CompressFrom(const uint8* src, uint32 length, int32 levelCode)
{
    if (!CheckPointers(src, src, "zp::Zip::CompressFrom"))
        return false;
    // Room for the worst case, so that data that does not compress still fits.
    uint64 need = static_cast<uint64>(length) + KSpare;
    const uint64 bound = compressBound(length);
    if (need < bound)
        need = bound;
    if (m_buffer.GetSize() < need && !m_buffer.Resize(need))
        return false;
    uLongf n = static_cast<uint32>(m_buffer.GetSize());
    const int32 rc = compress2(m_buffer.GetData(), &n, src, length, GetLevel(levelCode));
    if (rc != Z_OK)
        return false;
    m_length = static_cast<uint32>(n);
    return true;
}

bool Zip::CompressTo(uint8* dst, uint32& dstLength, int32 levelCode)
{
    if (!CheckPointers(m_buffer.GetData(), dst, "zp::Zip::CompressTo"))
        return false;
    uLongf n = dstLength;
    const int32 rc = compress2(dst, &n, m_buffer.GetData(), m_length, GetLevel(levelCode));
    dstLength = static_cast<uint32>(n);
    return rc == Z_OK;
}

bool Zip::UncompressFrom(const uint8* src, uint32 length, uint32 outputSize)
{
    if (!CheckPointers(src, src, "zp::Zip::UncompressFrom"))
        return false;
    if (m_buffer.GetSize() < outputSize && !m_buffer.Resize(outputSize))
        return false;
    if (!m_buffer.GetData())
        return false;
    uLongf n = static_cast<uint32>(m_buffer.GetSize());
    const int32 rc = uncompress(m_buffer.GetData(), &n, src, length);
    if (rc != Z_OK)
        return false;
    m_length = static_cast<uint32>(n);
    return true;
}

bool Zip::UncompressTo(uint8* dst, uint32& dstLength, bool gzip)
{
    if (!CheckPointers(m_buffer.GetData(), dst, "zp::Zip::UncompressTo"))
        return false;
    if (gzip)
        return GzipUncompress(m_buffer.GetData(), m_length, dst, dstLength);
    uLongf n = dstLength;
    const int32 rc = uncompress(dst, &n, m_buffer.GetData(), m_length);
    dstLength = static_cast<uint32>(n);
    return rc == Z_OK;
}

bool Zip::SetData(const uint8* src, uint32 length)
{
    const uint64 need = static_cast<uint64>(length) + KSpare;
    if (m_buffer.GetSize() < need && !m_buffer.Resize(need))
        return false;
    if (src)
        std::memcpy(m_buffer.GetData(), src, length);
    m_length = length;
    return true;
}

bool Zip::EnsurePieceBuffer()
{
    if (m_buffer.GetSize() < KPieceBuffer && !m_buffer.Resize(KPieceBuffer))
        return false;
    m_length = KPieceSize;
    return true;
}

} // namespace zp
