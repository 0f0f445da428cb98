// Default implementations of the Stream interface over its primitive operations.

#include "Platform/IO/MemStream.h"
#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringBaseA.h"
#include "Platform/Strings/StringBaseW.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "stored forms assume a little-endian host");

namespace zp {

namespace {

constexpr uint32 kUntilChunk = 128; // characters per ReadUntil read
constexpr uint32 kSkipChunk = 4;    // characters per SkipChars read
constexpr uint64 kPadChunk = 0x20000;

void ReverseElements(void* data, uint64 size, uint32 elementSize)
{
    if (elementSize < 2)
        return;
    uint8* p = static_cast<uint8*>(data);
    for (uint64 e = 0; e + elementSize <= size; e += elementSize) {
        for (uint32 i = 0, j = elementSize - 1; i < j; ++i, --j) {
            uint8 t = p[e + i];
            p[e + i] = p[e + j];
            p[e + j] = t;
        }
    }
}

template <typename C> uint32 CharLength(const C* s)
{
    uint32 n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// A delimiter set as ReadUntil and SkipChars see it: sets of up to two characters also hold 0.
template <typename C> struct CharSet
{
    const C* m_chars;
    uint32 m_count;
    bool m_zero;

    explicit CharSet(const C* s) : m_chars(s), m_count(CharLength(s)), m_zero(m_count <= 2) {}

    bool Has(C c) const
    {
        if (c == 0)
            return m_zero;
        for (uint32 i = 0; i < m_count; ++i)
            if (m_chars[i] == c)
                return true;
        return false;
    }
};

template <typename C, typename S>
uint32 ReadUntilT(Stream& stream, S& out, const C* delimiters, bool* found)
{
    CharSet<C> set(delimiters);
    if (found)
        *found = false;
    uint32 total = 0;
    C chunk[kUntilChunk];
    for (;;) {
        uint64 bytes = stream.Read(chunk, sizeof(chunk));
        uint32 n = static_cast<uint32>(bytes / sizeof(C));
        for (uint32 k = 0; k < n; ++k) {
            if (!set.Has(chunk[k]))
                continue;
            // Stand on the delimiter: it is not consumed.
            stream.Seek(-static_cast<int64>(bytes - k * sizeof(C)), SeekFromCurrent);
            if (found)
                *found = true;
            if (k)
                out.Append(chunk, static_cast<int32>(k));
            return total + k;
        }
        if (n)
            out.Append(chunk, static_cast<int32>(n));
        total += n;
        if (bytes < sizeof(chunk))
            return total;
    }
}

template <typename C> uint32 SkipCharsT(Stream& stream, const C* chars)
{
    CharSet<C> set(chars);
    uint32 total = 0;
    C chunk[kSkipChunk];
    for (;;) {
        uint64 bytes = stream.Read(chunk, sizeof(chunk));
        uint32 n = static_cast<uint32>(bytes / sizeof(C));
        for (uint32 k = 0; k < n; ++k) {
            if (set.Has(chunk[k]))
                continue;
            stream.Seek(-static_cast<int64>(bytes - k * sizeof(C)), SeekFromCurrent);
            return total + k;
        }
        total += n;
        if (bytes < sizeof(chunk))
            return total;
    }
}

template <typename C> bool SkipToCharsT(Stream& stream, const C* chars)
{
    uint32 count = CharLength(chars);
    for (;;) {
        C c;
        if (stream.Read(&c, sizeof(C)) != sizeof(C))
            return false;
        // As the C library's character search: the terminator of the set matches a 0.
        bool hit = c == 0;
        for (uint32 i = 0; !hit && i < count; ++i)
            hit = chars[i] == c;
        if (hit) {
            stream.Seek(-static_cast<int64>(sizeof(C)), SeekFromCurrent);
            return true;
        }
    }
}

template <typename C, typename S> bool ReadLineT(Stream& stream, S& out, const C* terminators)
{
    out.SetLength(0);
    stream.SkipChars(terminators);
    return stream.ReadUntil(out, terminators, nullptr) > 0;
}

template <typename C, typename S> bool ReadFullLineT(Stream& stream, S& out, const C* terminators)
{
    out.SetLength(0);
    stream.SkipChars(terminators);
    int64 start = stream.Tell();
    bool found = false;
    uint32 n = stream.ReadUntil(out, terminators, &found);
    if (n == 0)
        return false;
    if (found)
        return true;
    stream.Seek(start, SeekFromStart);
    return false;
}

template <typename C, typename S> bool ReadCounted(Stream& stream, S& s)
{
    uint32 count;
    if (!stream.Read(count))
        return false;
    if (!s.SetLength(count))
        return false;
    uint64 bytes = uint64(count) * sizeof(C);
    return stream.Read(s.GetPtr(), bytes) == bytes;
}

template <typename C> bool ReadCountedBuffer(Stream& stream, C* buffer, uint32 capacity)
{
    uint32 count;
    if (!stream.Read(count))
        return false;
    // The stored count decides nothing about the caller's memory: it must fit with its 0.
    if (!buffer || count >= capacity)
        return false;
    uint64 bytes = uint64(count) * sizeof(C);
    if (stream.Read(buffer, bytes) != bytes)
        return false;
    buffer[count] = 0;
    return true;
}

template <typename C, typename S> bool WriteCounted(Stream& stream, const S& s)
{
    uint32 count = s.GetLength();
    if (!stream.Write(count))
        return false;
    uint64 bytes = uint64(count) * sizeof(C);
    return stream.Write(s.GetPtr(), bytes) == bytes;
}

} // namespace

template <typename T> bool Stream::ReadValue(T& v)
{
    return Read(static_cast<void*>(&v), sizeof(T)) == sizeof(T);
}

template <typename T> bool Stream::WriteValue(T v)
{
    return Write(static_cast<const void*>(&v), sizeof(T)) == sizeof(T);
}

bool Stream::Grow(int64 n)
{
    if (n <= 0)
        return SeekEnd();
    return Seek(n - 1, SeekFromEnd) && Write(uint8(0));
}

bool Stream::Read(StringWBase& s)
{
    return ReadCounted<wchar16>(*this, s);
}
bool Stream::Read(StringABase& s)
{
    return ReadCounted<char>(*this, s);
}
bool Stream::ReadText(wchar16* buffer, uint32 capacity)
{
    return ReadCountedBuffer(*this, buffer, capacity);
}
bool Stream::ReadText(char* buffer, uint32 capacity)
{
    return ReadCountedBuffer(*this, buffer, capacity);
}
bool Stream::Read(double& v)
{
    return ReadValue(v);
}
bool Stream::Read(float& v)
{
    return ReadValue(v);
}
bool Stream::Read(uint64& v)
{
    return ReadValue(v);
}
bool Stream::Read(int64& v)
{
    return ReadValue(v);
}
bool Stream::Read(uint32& v)
{
    return ReadValue(v);
}
bool Stream::Read(int32& v)
{
    return ReadValue(v);
}
bool Stream::Read(uint16& v)
{
    return ReadValue(v);
}
bool Stream::Read(int16& v)
{
    return ReadValue(v);
}
bool Stream::Read(uint8& v)
{
    return ReadValue(v);
}
bool Stream::Read(int8& v)
{
    return ReadValue(v);
}
bool Stream::Read(char& v)
{
    return ReadValue(v);
}

bool Stream::Write(const StringWBase& s)
{
    return WriteCounted<wchar16>(*this, s);
}
bool Stream::Write(const StringABase& s)
{
    return WriteCounted<char>(*this, s);
}
bool Stream::Write(const wchar16* s)
{
    uint64 bytes = uint64(CharLength(s)) * sizeof(wchar16);
    return Write(static_cast<const void*>(s), bytes) == bytes;
}
bool Stream::Write(const char* s)
{
    uint64 bytes = CharLength(s);
    return Write(static_cast<const void*>(s), bytes) == bytes;
}
bool Stream::Write(double v)
{
    return WriteValue(v);
}
bool Stream::Write(float v)
{
    return WriteValue(v);
}
bool Stream::Write(uint64 v)
{
    return WriteValue(v);
}
bool Stream::Write(int64 v)
{
    return WriteValue(v);
}
bool Stream::Write(uint32 v)
{
    return WriteValue(v);
}
bool Stream::Write(int32 v)
{
    return WriteValue(v);
}
bool Stream::Write(uint16 v)
{
    return WriteValue(v);
}
bool Stream::Write(int16 v)
{
    return WriteValue(v);
}
bool Stream::Write(uint8 v)
{
    return WriteValue(v);
}
bool Stream::Write(int8 v)
{
    return WriteValue(v);
}
bool Stream::Write(char v)
{
    return WriteValue(v);
}

uint32 Stream::ReadUntil(StringWBase& out, const wchar16* delimiters, bool* found)
{
    return ReadUntilT(*this, out, delimiters, found);
}
uint32 Stream::ReadUntil(StringABase& out, const char* delimiters, bool* found)
{
    return ReadUntilT(*this, out, delimiters, found);
}
uint32 Stream::SkipChars(const wchar16* set)
{
    return SkipCharsT(*this, set);
}
uint32 Stream::SkipChars(const char* set)
{
    return SkipCharsT(*this, set);
}
bool Stream::SkipToChars(const wchar16* set)
{
    return SkipToCharsT(*this, set);
}
bool Stream::SkipToChars(const char* set)
{
    return SkipToCharsT(*this, set);
}
bool Stream::ReadLine(StringWBase& out)
{
    return ReadLineT(*this, out, u"\r\n");
}
bool Stream::ReadLine(StringABase& out)
{
    return ReadLineT(*this, out, "\r\n");
}
bool Stream::ReadFullLine(StringWBase& out)
{
    return ReadFullLineT(*this, out, u"\r\n");
}
bool Stream::ReadFullLine(StringABase& out)
{
    return ReadFullLineT(*this, out, "\r\n");
}

bool Stream::Unwrite(uint64 n)
{
    return SetSize(Tell() - static_cast<int64>(n));
}

uint64 Stream::GetWriteBuffer(void** window, uint64 n)
{
    return 0;
}
uint64 Stream::GetReadBuffer(const void** window, uint64 n)
{
    return 0;
}

uint64 Stream::ReadOrdered(void* data, uint64 size, uint32 elementSize, int32 byteOrder)
{
    uint64 got = Read(data, size);
    if (got == size && byteOrder != 0)
        ReverseElements(data, size, elementSize);
    return got;
}

uint64 Stream::WriteOrdered(void* data, uint64 size, uint32 elementSize, int32 byteOrder)
{
    if (byteOrder != 0)
        ReverseElements(data, size, elementSize);
    return Write(static_cast<const void*>(data), size);
}

bool Stream::IsEOF()
{
    return Tell() >= GetSize();
}

bool Stream::operator==(Stream& other)
{
    int64 p1 = Tell();
    int64 p2 = other.Tell();
    bool equal = CompareStreams(*this, other);
    Seek(p1, SeekFromStart);
    other.Seek(p2, SeekFromStart);
    return equal;
}

bool Stream::operator!=(Stream& other)
{
    return !(*this == other);
}

bool Stream::WritePadded(uint64 total, const void* data, uint64 length)
{
    if (!SeekEnd())
        return false;
    const uint8* src = static_cast<const uint8*>(data);
    if (total <= length)
        return Write(static_cast<const void*>(src), length) == length;

    ScratchBuffer scratch(kPadChunk);
    uint8* buffer = scratch.Get();
    if (!buffer)
        return false;
    std::memset(buffer, 0, kPadChunk);
    if (length >= kPadChunk) {
        // Whole 512-byte units go out straight from the caller's data.
        uint64 direct = length - (length % 512);
        if (Write(static_cast<const void*>(src), direct) != direct)
            return false;
        src += direct;
        total -= direct;
        length -= direct;
    }
    bool first = true;
    while (total > 0) {
        uint64 chunk = total < kPadChunk ? total : kPadChunk;
        if (first && length)
            std::memcpy(buffer, src, length);
        if (Write(static_cast<const void*>(buffer), chunk) != chunk)
            return false;
        if (first && length)
            std::memset(buffer, 0, length);
        first = false;
        total -= chunk;
    }
    return true;
}

bool CompareStreams(Stream& stream1, Stream& stream2)
{
    if (stream1.GetType() == StreamMemory && stream2.GetType() == StreamMemory) {
        BinMem& m1 = static_cast<BinMem&>(stream1);
        BinMem& m2 = static_cast<BinMem&>(stream2);
        int64 size = m1.GetSize();
        if (size != m2.GetSize())
            return false;
        return size == 0 || m1.GetData() == m2.GetData() ||
               std::memcmp(m1.GetData(), m2.GetData(), static_cast<size_t>(size)) == 0;
    }
    int64 size = stream1.GetSize();
    if (size != stream2.GetSize())
        return false;
    if (!stream1.SeekStart() || !stream2.SeekStart())
        return false;
    if (size == 0)
        return true;

    uint64 bytes = Platform::GetThreadBufferSize(1) & ~uint64(1);
    if (bytes == 0)
        bytes = 0x10000;
    ScratchBuffer scratch(bytes);
    uint8* buffer = scratch.Get();
    if (!buffer)
        return false;
    uint64 half = bytes / 2;
    bool startedAtEnd = stream1.IsEOF();
    while (!startedAtEnd && !stream2.IsEOF()) {
        uint64 n1 = stream1.Read(buffer, half);
        uint64 n2 = stream2.Read(buffer + half, half);
        if (n1 != n2 || std::memcmp(buffer, buffer + half, n1) != 0)
            return false;
        // A stream that delivers nothing before its end would loop for ever.
        if (n1 == 0 || stream1.IsEOF())
            break;
    }
    bool ends = stream1.IsEOF() && stream2.IsEOF();
    System::Assert(ends, "stream1.IsEOF() && stream2.IsEOF()", "zp::CompareStreams", __FILE__,
                   __LINE__);
    return ends;
}

ScratchBuffer::ScratchBuffer(uint64 size) : m_size(size)
{
    if (uint64(Platform::GetThreadBufferSize(1)) >= size)
        m_data = Platform::BorrowThreadBuffer(m_token, true);
    else if (uint64(Platform::GetThreadBufferSize(0)) >= size)
        m_data = Platform::BorrowThreadBuffer(m_token, false);
    if (!m_data) {
        m_data = static_cast<uint8*>(CoreAlloc(size ? size : 1));
        m_heap = m_data != nullptr;
    }
}

ScratchBuffer::~ScratchBuffer()
{
    if (m_heap)
        CoreFree(m_data);
    Platform::ReleaseThreadBuffer(m_token);
}

void FreeAndNull(void*& block)
{
    if (!block)
        return;
    CoreFree(block);
    block = nullptr;
}

} // namespace zp
