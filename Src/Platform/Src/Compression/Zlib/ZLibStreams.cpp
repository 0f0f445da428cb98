// Pull/push compression through IZlibPipe, and the kept streams Deflater and Inflater.

#include "Platform/Compression/ZLib.h"

#include "ZLibInternal.h"

#include "Platform/IO/MemStream.h"
#include "Platform/IO/Stream.h"

namespace zp {

namespace {
constexpr int32 KGzipSmallWindow = 25; // gzip wrapper, 512-byte window
constexpr int32 KGzipWindow = 31;      // gzip wrapper, 32 KiB window
constexpr int32 KAutoHeader = 47;      // zlib or gzip header detected, 32 KiB window
constexpr int32 KRaw = -15;            // raw deflate, 32 KiB window
constexpr uint32 KGrowStep = 1024;
} // namespace

int32 Zip::CompressWith(IZlibPipe& pipe, int32 level, bool gzip)
{
    uint8* in = pipe.GetInputBuffer();
    uint8* out = pipe.GetOutputBuffer();
    const uint32 outSize = pipe.GetOutputSize();
    level = level < -1 ? -1 : level > 9 ? 9 : level;
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    const int32 init =
        gzip ? deflateInit2(&strm, level, Z_DEFLATED, KGzipSmallWindow, 8, Z_DEFAULT_STRATEGY)
             : deflateInit(&strm, level);
    if (init != Z_OK)
        return -1;
    int32 rc = Z_OK;
    bool last = false;
    while (!last) {
        if (!pipe.ReadInput(last)) {
            deflateEnd(&strm);
            return -2;
        }
        strm.next_in = in;
        strm.avail_in = pipe.GetInputLength();
        const int32 flush = last ? Z_FINISH : Z_NO_FLUSH;
        do {
            strm.next_out = out;
            strm.avail_out = outSize;
            rc = deflate(&strm, flush);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&strm);
                return -3;
            }
            if (!pipe.WriteOutput(outSize - strm.avail_out)) {
                deflateEnd(&strm);
                return -4;
            }
        } while (strm.avail_out == 0);
        if (strm.avail_in != 0) {
            deflateEnd(&strm);
            return -5;
        }
    }
    deflateEnd(&strm);
    return rc == Z_STREAM_END ? 0 : -6;
}

int32 Zip::InflateWith(IZlibPipe& pipe, bool gzip)
{
    uint8* in = pipe.GetInputBuffer();
    uint8* out = pipe.GetOutputBuffer();
    const uint32 outSize = pipe.GetOutputSize();
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    if ((gzip ? inflateInit2(&strm, KGzipSmallWindow) : inflateInit(&strm)) != Z_OK)
        return -1;
    int32 rc = Z_OK;
    for (;;) {
        bool last = false;
        if (!pipe.ReadInput(last)) {
            inflateEnd(&strm);
            return -2;
        }
        const uint32 length = pipe.GetInputLength();
        if (length == 0)
            break;
        strm.next_in = in;
        strm.avail_in = length;
        do {
            strm.next_out = out;
            strm.avail_out = outSize;
            rc = inflate(&strm, Z_NO_FLUSH);
            if (rc == Z_BUF_ERROR) {
                // No progress possible: the output was drained exactly; wait for more input.
                break;
            }
            if (rc < 0 || rc == Z_NEED_DICT) {
                inflateEnd(&strm);
                switch (rc) {
                case Z_NEED_DICT:
                    return -3;
                case Z_DATA_ERROR:
                    return -4;
                case Z_MEM_ERROR:
                    return -5;
                case Z_STREAM_ERROR:
                    return -6;
                default:
                    return rc;
                }
            }
            if (!pipe.WriteOutput(outSize - strm.avail_out)) {
                inflateEnd(&strm);
                return -7;
            }
        } while (strm.avail_out == 0 && rc != Z_STREAM_END);
        if (rc == Z_STREAM_END) {
            inflateEnd(&strm);
            return 0;
        }
    }
    inflateEnd(&strm);
    return rc == Z_STREAM_END ? 0 : -9;
}

// --- Deflater ------------------------------------------------------------------------------

Deflater::~Deflater()
{
    if (m_stream) {
        deflateEnd(m_stream);
        zlibp::FreeStream(m_stream);
    }
}

bool Deflater::Init(int32 levelCode, bool gzip)
{
    if (m_stream)
        return deflateReset(m_stream) == Z_OK;
    m_stream = zlibp::NewStream();
    if (!m_stream)
        return false;
    if (deflateInit2(m_stream, Zip::GetLevel(levelCode), Z_DEFLATED, gzip ? KGzipWindow : KRaw, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        zlibp::FreeStream(m_stream);
        return false;
    }
    return true;
}

bool Deflater::Deflate(const uint8* data, uint32 length, uint8* out, uint32& outLength, bool finish)
{
    if (!m_stream || !out)
        return false;
    m_stream->next_in = const_cast<Bytef*>(data);
    m_stream->avail_in = length;
    m_stream->next_out = out;
    m_stream->avail_out = outLength;
    const int32 rc = deflate(m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (rc != (finish ? Z_STREAM_END : Z_OK))
        return false;
    outLength = static_cast<uint32>(m_stream->total_out);
    return m_stream->total_in == length;
}

bool Deflater::Pump(BinMem& out, int32 flush)
{
    uint64 room;
    do {
        room = out.GetCapacity() - static_cast<uint64>(out.Tell());
        if (room == 0) {
            if (!out.Reserve(KGrowStep))
                return false;
            room = out.GetCapacity() - static_cast<uint64>(out.Tell());
            if (room == 0)
                return false;
        }
        const uint32 offered = room > 0xffffffffu ? 0xffffffffu : static_cast<uint32>(room);
        m_stream->next_out = out.GetCursor();
        m_stream->avail_out = offered;
        const int32 rc = deflate(m_stream, flush);
        if (rc < 0 && rc != Z_BUF_ERROR)
            return false;
        const uint32 produced = offered - m_stream->avail_out;
        if (produced && !out.Seek(produced, SeekFromCurrent))
            return false;
        room = m_stream->avail_out;
    } while (room == 0);
    return true;
}

bool Deflater::DeflateTo(const uint8* data, uint32 length, BinMem& out, bool finish)
{
    if (!m_stream)
        return false;
    m_stream->next_in = const_cast<Bytef*>(data);
    m_stream->avail_in = length;
    return Pump(out, finish ? Z_FINISH : Z_NO_FLUSH);
}

bool Deflater::Flush(BinMem& out)
{
    if (!m_stream)
        return false;
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    return Pump(out, Z_SYNC_FLUSH);
}

uint32 Deflater::Bound(uint32 length)
{
    return static_cast<uint32>(m_stream ? deflateBound(m_stream, length) : compressBound(length));
}

// --- Inflater ------------------------------------------------------------------------------

Inflater::~Inflater()
{
    if (m_stream) {
        inflateEnd(m_stream);
        zlibp::FreeStream(m_stream);
    }
}

bool Inflater::Init(bool autoHeader)
{
    if (m_stream)
        return inflateReset(m_stream) == Z_OK;
    m_stream = zlibp::NewStream();
    if (!m_stream)
        return false;
    if (inflateInit2(m_stream, autoHeader ? KAutoHeader : KRaw) != Z_OK) {
        zlibp::FreeStream(m_stream);
        return false;
    }
    return true;
}

bool Inflater::InflateBuffer(const uint8* src, uint32& srcLength, uint8* dst, uint32& dstLength)
{
    if (!m_stream)
        return false;
    m_stream->next_in = const_cast<Bytef*>(src);
    m_stream->avail_in = srcLength;
    m_stream->next_out = dst;
    m_stream->avail_out = dstLength;
    const int32 rc = inflate(m_stream, Z_NO_FLUSH);
    if (rc < 0)
        return false;
    srcLength -= m_stream->avail_in;
    dstLength -= m_stream->avail_out;
    return true;
}

bool Inflater::Inflate(const uint8* src, uint32 srcLength, Stream& out)
{
    if (!m_stream)
        return false;
    ScratchBuffer scratch(KScratchSize);
    if (!scratch.Get())
        return false;
    m_stream->next_in = const_cast<Bytef*>(src);
    m_stream->avail_in = srcLength;
    for (;;) {
        m_stream->next_out = scratch.Get();
        m_stream->avail_out = KScratchSize;
        const int32 rc = inflate(m_stream, Z_NO_FLUSH);
        if (rc < 0 && rc != Z_BUF_ERROR)
            return false;
        const uint32 produced = KScratchSize - m_stream->avail_out;
        if (produced && out.Write(scratch.Get(), produced) != produced)
            return false;
        if (rc == Z_STREAM_END || rc == Z_BUF_ERROR)
            return true;
        // With the input used up, zlib may still hold output when it filled the scratch: go on
        // until a call leaves room.
        if (m_stream->avail_in == 0 && m_stream->avail_out != 0)
            return true;
    }
}

} // namespace zp
