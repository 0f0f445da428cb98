// Chunked compression of whole streams: raw deflate with the window of one chunk, a flush after
// every chunk and a table of where each chunk's compressed bytes start.

#include "Platform/Compression/ZLib.h"

#include "ZLibInternal.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

constexpr int32 KErrOverflow = 12; // deflate or inflate failed
constexpr int32 KErrWrite = 6;     // the destination stream took less than given

bool ValidChunkBits(int32 bits)
{
    return bits >= 9 && bits <= 15;
}

void Fail(int32 category, int32 line)
{
    System::SetLastError(category, 0, line, __FILE__, "");
}

struct Block
{
    uint8* m_data = nullptr;
    explicit Block(uint64 size) : m_data(static_cast<uint8*>(CoreAlloc(size))) {}
    ~Block() { CoreFree(m_data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// The compressed length of chunk i when the table is sound: offsets increase and no chunk
// claims more than a chunk can take; -1 otherwise.
int64 ChunkLength(const TChunkOffsets& offsets, uint32 i, uint32 room)
{
    if (i + 1 >= offsets.m_count)
        return -1;
    const uint64 a = offsets.m_data[i];
    const uint64 b = offsets.m_data[i + 1];
    if (b < a || b - a > room)
        return -1;
    return static_cast<int64>(b - a);
}

// Inflates avail_in bytes of strm into dst through out (one chunk of room), refusing more than
// one chunk of output; false on a zlib error, a short write or oversized output.
bool InflateChunk(z_stream& strm, int32 flush, uint8* out, uint32 chunk, Stream& dst)
{
    uint64 produced = 0;
    do {
        strm.next_out = out;
        strm.avail_out = chunk;
        const int32 rc = inflate(&strm, flush);
        if (rc < 0 && rc != Z_BUF_ERROR) {
            Fail(KErrOverflow, __LINE__);
            return false;
        }
        const uint32 n = chunk - strm.avail_out;
        produced += n;
        if (produced > chunk) {
            Fail(KErrOverflow, __LINE__);
            return false;
        }
        if (n && dst.Write(out, n) != n) {
            Fail(KErrWrite, __LINE__);
            return false;
        }
        if (rc == Z_STREAM_END || rc == Z_BUF_ERROR)
            break;
    } while (strm.avail_out == 0 || strm.avail_in != 0);
    // Input the stream would not take (after its end, or data it cannot use) is corruption.
    if (strm.avail_in != 0) {
        Fail(KErrOverflow, __LINE__);
        return false;
    }
    return true;
}

} // namespace

bool Zip::ResizeChunkOffsets(TChunkOffsets& offsets, uint32 count)
{
    if (count == offsets.m_count)
        return true;
    if (count == 0) {
        CoreFree(offsets.m_data);
        offsets.m_data = nullptr;
        offsets.m_count = 0;
        return true;
    }
    void* p = CoreRealloc(offsets.m_data, static_cast<uint64>(count) * sizeof(uint64));
    if (!p)
        return false;
    offsets.m_data = static_cast<uint64*>(p);
    offsets.m_count = count;
    return true;
}

uint32 Zip::ChunkRoom(int32 chunkBits)
{
    const uint32 chunk = 1u << chunkBits;
    // compressBound is deflateBound for default parameters; a window of one chunk may split
    // stored blocks at the window size (5 bytes per block), and the flush adds its marker.
    return static_cast<uint32>(compressBound(chunk)) + (chunk >> 6) + 64;
}

bool Zip::CompressChunks(Stream& src, Stream& dst, int32 chunkBits, TChunkOffsets& offsets,
                         int32 levelCode, uint8 flushKind)
{
    if (!ValidChunkBits(chunkBits) || flushKind > 2)
        return false;
    const uint32 chunk = 1u << chunkBits;
    const int32 flush = flushKind + Z_SYNC_FLUSH;
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    if (deflateInit2(&strm, GetLevel(levelCode), Z_DEFLATED, -chunkBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    // Sized from deflateBound, so an incompressible chunk is written whole in one pass (the
    // loop below would still carry on rather than cut it).
    const uint32 room = static_cast<uint32>(deflateBound(&strm, chunk)) + 16;
    Block in(chunk);
    Block out(room);
    const int64 size = src.GetSize();
    const uint32 count = size > 0 ? static_cast<uint32>((size - 1) / chunk + 2) : 1;
    if (!in.m_data || !out.m_data || !ResizeChunkOffsets(offsets, count)) {
        deflateEnd(&strm);
        return false;
    }
    dst.SeekStart();
    uint32 index = 0;
    for (;;) {
        const uint32 n = static_cast<uint32>(src.Read(in.m_data, chunk));
        if (n == 0)
            break;
        if (index + 1 >= offsets.m_count && !ResizeChunkOffsets(offsets, index + 2)) {
            deflateEnd(&strm);
            return false;
        }
        offsets.m_data[index] = static_cast<uint64>(dst.Tell());
        strm.next_in = in.m_data;
        strm.avail_in = n;
        uint64 written = 0;
        do {
            strm.next_out = out.m_data;
            strm.avail_out = room;
            const int32 rc = deflate(&strm, flush);
            if (rc < 0 && rc != Z_BUF_ERROR) {
                Fail(KErrOverflow, __LINE__);
                deflateEnd(&strm);
                return false;
            }
            const uint32 produced = room - strm.avail_out;
            written += produced;
            if (produced && dst.Write(out.m_data, produced) != produced) {
                Fail(KErrWrite, __LINE__);
                deflateEnd(&strm);
                return false;
            }
        } while (strm.avail_out == 0);
        // A finished stream takes no further chunk: fail rather than drop it.
        if (strm.avail_in != 0) {
            Fail(KErrOverflow, __LINE__);
            deflateEnd(&strm);
            return false;
        }
        // Readers refuse longer chunks; never write one they cannot read back.
        if (written > ChunkRoom(chunkBits)) {
            Fail(KErrOverflow, __LINE__);
            deflateEnd(&strm);
            return false;
        }
        ++index;
    }
    if (!ResizeChunkOffsets(offsets, index + 1)) {
        deflateEnd(&strm);
        return false;
    }
    offsets.m_data[index] = static_cast<uint64>(dst.Tell());
    deflateEnd(&strm);
    return true;
}

bool Zip::UncompressChunks(Stream& src, Stream& dst, int32 chunkBits, const TChunkOffsets& offsets,
                           uint8 flushKind)
{
    if (!ValidChunkBits(chunkBits) || flushKind > 2 || !offsets.m_data)
        return false;
    const uint32 chunk = 1u << chunkBits;
    const uint32 room = ChunkRoom(chunkBits);
    const int32 flush = flushKind + Z_SYNC_FLUSH;
    Block in(room);
    Block out(chunk);
    if (!in.m_data || !out.m_data)
        return false;
    z_stream strm;
    std::memset(&strm, 0, sizeof(strm));
    if (inflateInit2(&strm, -chunkBits) != Z_OK)
        return false;
    dst.SeekStart();
    bool ok = true;
    for (uint32 i = 0; ok && i + 1 < offsets.m_count; ++i) {
        const int64 length = ChunkLength(offsets, i, room);
        if (length < 0) {
            Fail(KErrOverflow, __LINE__);
            ok = false;
            break;
        }
        // The chunks follow one another; a source that ends early is cut, not complete.
        if (src.Read(in.m_data, static_cast<uint64>(length)) != static_cast<uint64>(length)) {
            Fail(KErrOverflow, __LINE__);
            ok = false;
            break;
        }
        strm.next_in = in.m_data;
        strm.avail_in = static_cast<uint32>(length);
        ok = InflateChunk(strm, flush, out.m_data, chunk, dst);
    }
    inflateEnd(&strm);
    return ok;
}

bool Zip::OpenChunkReader(int32 chunkBits)
{
    CloseChunkReader();
    if (!ValidChunkBits(chunkBits))
        return false;
    m_chunkSize = 1u << chunkBits;
    m_chunkStream = zlibp::NewStream();
    if (!m_chunkStream)
        return false;
    // The buffer takes one compressed chunk, which may be longer than the chunk itself.
    if (m_buffer.GetSize() < ChunkRoom(chunkBits) && !m_buffer.Resize(ChunkRoom(chunkBits)))
        return false;
    if (inflateInit2(m_chunkStream, -chunkBits) != Z_OK) {
        zlibp::FreeStream(m_chunkStream);
        return false;
    }
    return true;
}

uint32 Zip::ReadChunk(Stream& src, const TChunkOffsets& offsets, uint32 index, uint8* out,
                      uint8 flushKind)
{
    if (!m_chunkStream || !out || !offsets.m_data || flushKind > 2)
        return 0;
    const uint32 room = static_cast<uint32>(m_buffer.GetSize());
    const int64 length = ChunkLength(offsets, index, room);
    if (length < 0)
        return 0;
    if (!src.Seek(static_cast<int64>(offsets.m_data[index]), SeekFromStart))
        return 0;
    if (src.Read(m_buffer.GetData(), static_cast<uint64>(length)) != static_cast<uint64>(length))
        return 0;
    z_stream& strm = *m_chunkStream;
    strm.next_in = m_buffer.GetData();
    strm.avail_in = static_cast<uint32>(length);
    strm.next_out = out;
    strm.avail_out = m_chunkSize;
    const int32 rc = inflate(&strm, flushKind + Z_SYNC_FLUSH);
    // A chunk that fails or does not fit leaves the stream mid-block: start the next read clean.
    if (rc < 0 || strm.avail_in != 0) {
        inflateReset(&strm);
        return 0;
    }
    return m_chunkSize - strm.avail_out;
}

void Zip::CloseChunkReader()
{
    ReleaseChunkReader(true);
}

void Zip::ReleaseChunkReader(bool end)
{
    if (!m_chunkStream)
        return;
    if (end)
        inflateEnd(m_chunkStream);
    zlibp::FreeStream(m_chunkStream);
}

} // namespace zp
