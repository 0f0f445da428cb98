#pragma once

// The in-memory streams that hold one loaded vector image (header and body) for the renderer.
// The three kinds differ only in how the body's numbers are read and in how an image is copied
// in:
//   kind 0 ICVGImageStream                plain little-endian floats and 32-bit integers
//   kind 1 CLiteCompressedCVGImageStream  compact numbers: 2 or 3 big-endian bytes, hundredths
//   kind 2 CZlibCompressedCVGImageStream  compact numbers; CopyFrom inflates the zlib body
// Every other read (bytes, 16-bit, unsigned 32-bit, raw bytes) keeps its fixed width.
// Threads: one thread at a time (the renderer's lock covers the renderer's own stream).

#include "Platform/IO/MemStream.h"

namespace zp {

class ICVGImageStream : public BinMem
{
public:
    ICVGImageStream() = default;
    // Attached to the caller's block (size bytes, all of them content), never freed.
    ICVGImageStream(const void* data, uint64 size) : BinMem(data, size, false) {}

    using BinMem::Read;

    // The position from which the elements count URL offsets; 0 for loaded images.
    uint32 GetUrlBase() const { return m_urlBase; }
    void SetUrlBase(uint32 base) { m_urlBase = base; }

private:
    uint32 m_urlBase = 0;
};

class CLiteCompressedCVGImageStream : public ICVGImageStream
{
public:
    using ICVGImageStream::ICVGImageStream;
    using ICVGImageStream::Read;

    // One compact number: value / 100 in double precision, stored as float. False when the
    // stream ends inside it; the bytes read stay consumed.
    bool Read(float& v) override;
    // One compact number: value / 100 truncated toward zero.
    bool Read(int32& v) override;

    // The stored integer (hundredths) of one compact number.
    bool ReadLite(int32& hundredths);
};

class CZlibCompressedCVGImageStream : public CLiteCompressedCVGImageStream
{
public:
    // Largest inflated body accepted (the declared size is checked before allocating).
    static constexpr uint32 KMaxBodySize = 64u << 20;
    static constexpr uint32 KHeaderSize = 23;

    using CLiteCompressedCVGImageStream::CLiteCompressedCVGImageStream;

    // Loads a zlib image of length bytes at sourceOffset of source: its 23 header bytes as they
    // are, then the body inflated into room for the declared size. False when the size field
    // cannot be read, is negative or above KMaxBodySize, the image is shorter than 27 bytes or
    // lies beyond the source, or the body does not inflate into the declared size.
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
};

} // namespace zp
