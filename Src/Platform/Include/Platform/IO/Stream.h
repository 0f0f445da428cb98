#pragma once

// The engine's one byte-stream interface. Every file, memory block, mapped region and filter chain
// is a Stream; the base supplies the typed, counted-string and text operations in terms of the
// few primitives a concrete stream implements (Read/Write of raw bytes, Seek, Tell, sizes).
//
// Stored forms, the same for every stream (what one stream writes another reads):
//   integers and floating-point values   their bytes little-endian, nothing in between
//   narrow string (StringA)              uint32 byte count, then the bytes, no terminator
//   wide string (StringW)                uint32 count of UTF-16 units, then 2 bytes per unit (LE)
//   C string through the pointer writes  its characters only (no count, no terminator)
//
// Type codes of GetType: 0 file streams, 1 memory (one contiguous block: BinMem and everything
// derived from it), 3 cluster stream, 4 bundle file reader, 7 filter stream.
//
// Threads: a stream is used by one thread at a time; nothing here locks.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"
#include "Platform/Utils/Platform.h"

namespace zp {

class StringABase;
class StringWBase;

enum StreamType : int32 {
    StreamFile = 0,
    StreamMemory = 1,
    StreamCluster = 3,
    StreamFileReader = 4,
    StreamFilter = 7,
};

enum SeekOrigin : int32 {
    SeekFromStart = 0,
    SeekFromCurrent = 1,
    SeekFromEnd = 2,
};

class Stream : public zpAlloc
{
public:
    virtual ~Stream() = default;

    virtual void Close() = 0;
    virtual int64 GetSize() = 0;
    virtual bool SetSize(int64 nSize) = 0;
    // Makes the stream n bytes longer (last new byte 0) and moves to the new end; n <= 0 only
    // moves to the end.
    virtual bool Grow(int64 n);
    virtual bool Seek(int64 offset, int32 origin) = 0;
    virtual bool SeekStart() = 0;
    virtual bool SeekEnd() = 0;
    virtual int64 Tell() = 0;
    virtual bool Skip(int64 n) = 0;

    // Counted strings. A string that cannot take the stored count fails the read after the
    // count was consumed.
    virtual bool Read(StringWBase& s);
    virtual bool Read(StringABase& s);
    // Counted strings into a caller's buffer of capacity characters (terminator included): a
    // count that does not leave room for the terminator is refused after the count was read and
    // nothing is written; otherwise the characters and a 0 follow.
    virtual bool ReadText(wchar16* buffer, uint32 capacity);
    virtual bool ReadText(char* buffer, uint32 capacity);
    virtual bool Read(double& v);
    virtual bool Read(float& v);
    virtual bool Read(uint64& v);
    virtual bool Read(int64& v);
    virtual bool Read(uint32& v);
    virtual bool Read(int32& v);
    virtual bool Read(uint16& v);
    virtual bool Read(int16& v);
    virtual bool Read(uint8& v);
    virtual bool Read(int8& v);
    virtual bool Read(char& v);
    // Up to n bytes; the number read.
    virtual uint64 Read(void* data, uint64 n) = 0;

    virtual bool Write(const StringWBase& s);
    virtual bool Write(const StringABase& s);
    // The characters before the first 0, nothing else.
    virtual bool Write(const wchar16* s);
    virtual bool Write(const char* s);
    virtual bool Write(double v);
    virtual bool Write(float v);
    virtual bool Write(uint64 v);
    virtual bool Write(int64 v);
    virtual bool Write(uint32 v);
    virtual bool Write(int32 v);
    virtual bool Write(uint16 v);
    virtual bool Write(int16 v);
    virtual bool Write(uint8 v);
    virtual bool Write(int8 v);
    virtual bool Write(char v);
    // Up to n bytes; the number written.
    virtual uint64 Write(const void* data, uint64 n) = 0;

    // Text scanning. A character is a byte (narrow) or a UTF-16 unit (wide). Sets of zero, one
    // or two characters also stop at a 0 character in the data. Output is appended to.
    virtual uint32 ReadUntil(StringWBase& out, const wchar16* delimiters, bool* found);
    virtual uint32 ReadUntil(StringABase& out, const char* delimiters, bool* found);
    virtual uint32 SkipChars(const wchar16* set);
    virtual uint32 SkipChars(const char* set);
    virtual bool SkipToChars(const wchar16* set);
    virtual bool SkipToChars(const char* set);
    // Next non-empty line (any mix of CR and LF ends a line); false when none is left.
    virtual bool ReadLine(StringWBase& out);
    virtual bool ReadLine(StringABase& out);
    // As ReadLine, but a last line without terminator answers false and leaves the stream at its
    // start (the text stays in out).
    virtual bool ReadFullLine(StringWBase& out);
    virtual bool ReadFullLine(StringABase& out);

    // Drops the last n bytes written while the position is at the end.
    virtual bool Unwrite(uint64 n);
    // Direct windows into the stream's own storage at the position (0: the stream has none).
    virtual uint64 GetWriteBuffer(void** window, uint64 n);
    virtual uint64 GetReadBuffer(const void** window, uint64 n);
    // Byte order 0 is this platform's (little-endian); another one reverses each element.
    virtual uint64 ReadOrdered(void* data, uint64 size, uint32 elementSize, int32 byteOrder);
    // Reverses the caller's buffer in place first when the byte order differs.
    virtual uint64 WriteOrdered(void* data, uint64 size, uint32 elementSize, int32 byteOrder);
    virtual bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) = 0;
    virtual bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset,
                          uint64 length) = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsEOF();
    virtual int32 GetType() = 0;

    // Content comparison that keeps both positions.
    bool operator==(Stream& other);
    bool operator!=(Stream& other);

    // Appends at the end length bytes of data followed by zeros up to total bytes in all.
    bool WritePadded(uint64 total, const void* data, uint64 length);

protected:
    Stream() = default;
    Stream(const Stream&) = default;
    Stream& operator=(const Stream&) = default;

private:
    template <typename T> bool ReadValue(T& v);
    template <typename T> bool WriteValue(T v);
};

// True when both contents are equal; leaves both positions at their ends (memory streams: not
// moved). A disagreement on where the data ended is reported as an assertion.
bool CompareStreams(Stream& stream1, Stream& stream2);

// A temporary block of at least size bytes: half or all of the calling thread's scratch buffer
// when that is large enough and free, else a block of the memory manager. Get() is null when
// nothing could be had. The content is not cleared. Any thread (its own scratch buffer).
class ScratchBuffer
{
public:
    explicit ScratchBuffer(uint64 size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    uint8* Get() const { return m_data; }
    uint64 GetSize() const { return m_size; }
    bool FromHeap() const { return m_heap; }

private:
    uint8* m_data = nullptr;
    ThreadBufferLock m_token;
    uint64 m_size = 0;
    bool m_heap = false;
};

// Frees a memory-manager block and nulls the pointer; null is left alone.
void FreeAndNull(void*& block);

} // namespace zp
