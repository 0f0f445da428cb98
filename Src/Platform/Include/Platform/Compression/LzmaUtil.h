#pragma once

// LZMA over the LZMA SDK's coder.
//
// LZMAChunkedDecoder: a push decoder for the "t39-lzma-chunked" content encoding, a plain
// sequence of .lzma chunks, each laid out as
//   0  1 byte   properties (lc, lp, pb packed as the SDK packs them)
//   1  4 bytes  dictionary size (LE)
//   5  8 bytes  unpacked size (LE; all ones: unknown, the end marker ends the chunk)
//   13 ...      LZMA data
// Input arrives in pieces of any size. Decode reports through `length` how much it consumed; the
// caller keeps the rest and presents it again (followed by newer bytes) in the next call, and calls
// again as long as a call consumes something. Decompressed bytes go to the listener straight from
// the dictionary window (one OnChunkData never exceeds the window).
//
// Results: 0, -14 (no memory for a chunk's decoder: its header is not consumed), -21 (corrupt
// data, or a chunk whose end marker comes before its declared size; the decoder stays in the
// chunk until Reset), or a listener's non-zero result unchanged. A header's dictionary size is
// capped at KMaxDictionary: data that refers further back is corrupt.
//
// Whole streams: LzmaEncodeStream / LzmaDecodeStream convert between a sequential reader and
// writer in the .lzma (LZMA-alone) format, with the same 13-byte header.
//
// Threads: a decoder belongs to one thread at a time; its listener is called from inside Decode.

#include "Platform/Types.h"

namespace zp {

class Stream;
struct LZMAChunkedDecoderPrivate;

class LZMAChunkedDecoder
{
public:
    static constexpr int32 KErrorNoMemory = -14;
    static constexpr int32 KErrorData = -21;
    static constexpr uint32 KHeaderSize = 13;
    static constexpr uint32 KMaxDictionary = 64u << 20;

    class LZMAChunkedDecoderListener
    {
    public:
        virtual void OnChunkBegin(const uint64& unpackSize) = 0;
        // 0 goes on; anything else stops decoding and is returned by Decode.
        virtual int32 OnChunkData(const uint8* data, uint32 count) = 0;
        virtual int32 OnChunkEnd() = 0;

    protected:
        ~LZMAChunkedDecoderListener() = default;
    };

    explicit LZMAChunkedDecoder(LZMAChunkedDecoderListener* listener);
    ~LZMAChunkedDecoder();
    LZMAChunkedDecoder(const LZMAChunkedDecoder&) = delete;
    LZMAChunkedDecoder& operator=(const LZMAChunkedDecoder&) = delete;

    // length: bytes at data on entry, bytes consumed on return. isLast: no more input comes for
    // the current chunk, so pending output is drained even without input.
    int32 Decode(const uint8* data, uint32& length, bool isLast);
    // Abandons a chunk in progress.
    void Reset();
    // True between a chunk's header and its end.
    bool InChunk() const;

private:
    LZMAChunkedDecoderPrivate* m_p;
};

// The sequential reader and writer of the whole-stream operations (the SDK's interfaces in our
// terms). Read: up to size bytes into buffer, size set to the count (0 at the end); false is a
// reader error. Write: the count written.
class ILzmaReader
{
public:
    virtual bool Read(void* buffer, uint64& size) = 0;

protected:
    ~ILzmaReader() = default;
};

class ILzmaWriter
{
public:
    virtual uint64 Write(const void* data, uint64 size) = 0;

protected:
    ~ILzmaWriter() = default;
};

// Level: the SDK's 0 to 9. The header states `size` (the caller's word); an end marker follows
// the data in any case.
bool LzmaEncodeStream(ILzmaReader& reader, ILzmaWriter& writer, uint64 size, int32 level);
// Stops after the header's size when it gives one, else at the end marker.
bool LzmaDecodeStream(ILzmaReader& reader, ILzmaWriter& writer);

// Stream adapters: encode from the input's position to its end (the header states that many
// bytes), decode from the input's position; the output is written at its position.
bool LzmaEncodeStream(Stream& input, Stream& output, int32 level);
bool LzmaDecodeStream(Stream& input, Stream& output);

} // namespace zp
