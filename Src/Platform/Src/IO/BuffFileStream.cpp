// BuffBinFile: a BinFile read and written through one window buffer.
//
//   file:    |-----------[ start ........ end )-----------|
//   buffer:              [0 ... content )         content = bytes loaded or written
//
// The logical size counts bytes still only in the buffer. A window moves only when an access
// leaves it; it is then centred on the position (half the capacity before it) and aligned down
// to 512 bytes when the aligned window still covers the access. Transfers larger than the
// capacity bypass the buffer.

#include "Platform/IO/FileStream.h"

#include "Platform/Utils/System.h"
#include "SeekBase.h"

#include <cstring>

namespace zp {

namespace {

constexpr uint64 kMinCapacity = 2 * 512;
constexpr uint64 kGrowChunk = 0x20000;

} // namespace

BuffBinFile::BuffBinFile(BuffBinFile&& other) noexcept : BinFile(std::move(other))
{
    std::swap(m_size, other.m_size);
    std::swap(m_bufferStart, other.m_bufferStart);
    std::swap(m_bufferEnd, other.m_bufferEnd);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_position, other.m_position);
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_dirty, other.m_dirty);
}

BuffBinFile& BuffBinFile::operator=(BuffBinFile&& other) noexcept
{
    if (this != &other) {
        Close();
        BinFile::operator=(std::move(other));
        std::swap(m_size, other.m_size);
        std::swap(m_bufferStart, other.m_bufferStart);
        std::swap(m_bufferEnd, other.m_bufferEnd);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_position, other.m_position);
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_dirty, other.m_dirty);
    }
    return *this;
}

BuffBinFile::~BuffBinFile()
{
    BuffBinFile::Close();
}

void BuffBinFile::ResetBuffer()
{
    delete m_buffer;
    m_buffer = nullptr;
    m_bufferStart = m_bufferEnd = 0;
    m_dirty = false;
}

void BuffBinFile::Close()
{
    m_closeFlushed = true;
    if (!IsSuspended() && m_buffer) {
        if (!FlushBuffer()) {
            // The bytes are lost with the buffer: say so instead of closing as if all went well.
            m_closeFlushed = false;
            System::SetLastError(6, 0, __LINE__, __FILE__, nullptr);
        }
    }
    ResetBuffer();
    BinFile::Close();
    m_size = 0;
    m_capacity = 0;
    m_position = 0;
}

bool BuffBinFile::Open(const wchar16* path, int32 mode, uint64 bufferSize, int32 reserved)
{
    if (mode == FileWrite)
        mode = FileReadWrite; // the buffer reads back what it writes
    ResetBuffer();
    if (!BinFile::Open(path, mode, bufferSize, reserved))
        return false;
    m_capacity = bufferSize > kMinCapacity ? bufferSize : kMinCapacity;
    m_size = BinFile::GetSize();
    m_position = 0;
    if (m_size < 0) {
        System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
        BinFile::Close();
        m_size = 0;
        return false;
    }
    m_buffer = new BinMem(1024);
    if (!m_buffer || !m_buffer->Create(m_capacity, true)) {
        System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
        ResetBuffer();
        BinFile::Close();
        m_size = 0;
        return false;
    }
    return true;
}

bool BuffBinFile::Suspend()
{
    if (IsSuspended())
        return true;
    if (!FlushBuffer())
        return false; // stays open: nothing written may be lost
    const int64 size = m_size;
    const int64 position = m_position;
    if (!BinFile::Suspend())
        return false;
    ResetBuffer();
    m_size = size;
    m_position = position;
    return true;
}

bool BuffBinFile::FlushBuffer()
{
    if (!m_dirty || !m_buffer)
        return true;
    const uint64 n = static_cast<uint64>(m_buffer->GetSize());
    if (!BinFile::Seek(m_bufferStart, SeekFromStart) ||
        BinFile::Write(m_buffer->GetData(), n) != n) {
        System::SetLastError(6, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    m_dirty = false;
    return true;
}

bool BuffBinFile::Flush()
{
    if (IsSuspended())
        return BinFile::Flush();
    if (!FlushBuffer())
        return false;
    return BinFile::Flush();
}

int32 BuffBinFile::Prepare(uint64& n, bool forRead)
{
    if (IsSuspended() && !ResumeOnUse())
        return -1;
    if (!m_buffer)
        return -1;
    const int64 spanEnd = m_position + static_cast<int64>(n);
    if (n > m_capacity) {
        if (m_position < m_bufferEnd && spanEnd > m_bufferStart) {
            if (!FlushBuffer())
                return -1;
            if (!forRead) {
                m_bufferStart = m_bufferEnd = 0;
                m_buffer->SetSize(0);
            }
        }
        return 1;
    }
    if (forRead) {
        if (m_position >= m_size) {
            n = 0;
            return 0;
        }
        if (spanEnd > m_size)
            n = static_cast<uint64>(m_size - m_position);
    }
    const int64 end = m_position + static_cast<int64>(n);
    const int64 capacity = static_cast<int64>(m_capacity);
    if (m_position < m_bufferStart || end > m_bufferEnd) {
        if (!FlushBuffer())
            return -1;
        const int64 half = capacity / 2;
        int64 start;
        if (m_position + half < end)
            start = end - capacity > 0 ? end - capacity : 0;
        else
            start = m_position - half > 0 ? m_position - half : 0;
        const int64 aligned = start & ~static_cast<int64>(511);
        if (aligned + capacity >= end)
            start = aligned;
        int64 load = capacity;
        if (start + capacity > m_size)
            load = m_size - start > 0 ? m_size - start : 0;
        m_bufferStart = start;
        m_bufferEnd = start + capacity;
        m_buffer->SetSize(0);
        m_buffer->SeekStart();
        if (load > 0) {
            void* window = nullptr;
            if (m_buffer->GetWriteBuffer(&window, static_cast<uint64>(load)) !=
                    static_cast<uint64>(load) ||
                !BinFile::Seek(start, SeekFromStart) ||
                BinFile::Read(window, static_cast<uint64>(load)) != static_cast<uint64>(load)) {
                m_bufferStart = m_bufferEnd = 0;
                m_buffer->SetSize(0);
                return -1;
            }
        }
    }
    // Bytes between the content's end and the position (a seek past the end of the data inside
    // the window) are zeros, as a file gives them.
    const int64 offset = m_position - m_bufferStart;
    const int64 content = m_buffer->GetSize();
    if (!forRead && offset > content) {
        m_buffer->SeekEnd();
        void* gap = nullptr;
        const uint64 g = static_cast<uint64>(offset - content);
        if (m_buffer->GetWriteBuffer(&gap, g) != g)
            return -1;
        std::memset(gap, 0, g);
    }
    m_buffer->Seek(offset, SeekFromStart);
    if (!forRead && end > m_size)
        m_size = end;
    return 0;
}

uint64 BuffBinFile::Read(void* data, uint64 n)
{
    const int32 how = Prepare(n, true);
    if (how < 0 || n == 0)
        return 0;
    if (how == 1) {
        if (!BinFile::Seek(m_position, SeekFromStart))
            return 0;
        const uint64 got = BinFile::Read(data, n);
        if (got == static_cast<uint64>(-1))
            return got;
        m_position += static_cast<int64>(got);
        return got;
    }
    const uint64 got = m_buffer->Read(data, n);
    m_position += static_cast<int64>(got);
    return got;
}

uint64 BuffBinFile::Write(const void* data, uint64 n)
{
    if (n == 0)
        return 0;
    const int32 how = Prepare(n, false);
    if (how < 0)
        return 0;
    if (how == 1) {
        if (!BinFile::Seek(m_position, SeekFromStart))
            return 0;
        const uint64 put = BinFile::Write(data, n);
        if (put == static_cast<uint64>(-1))
            return put;
        m_position += static_cast<int64>(put);
        if (m_position > m_size)
            m_size = m_position;
        return put;
    }
    const uint64 put = m_buffer->Write(data, n);
    m_dirty = true;
    m_position += static_cast<int64>(put);
    return put;
}

bool BuffBinFile::ReadTyped(void* v, uint64 n)
{
    uint64 k = n;
    const int32 how = Prepare(k, true);
    if (how < 0)
        return false;
    if (how == 1)
        return Read(v, n) == n;
    // The position moves over what was there even when the value is cut short.
    m_position += static_cast<int64>(k);
    return m_buffer->Read(v, k) == k && k == n;
}

bool BuffBinFile::WriteTyped(const void* v, uint64 n)
{
    const bool ok = Write(v, n) == n;
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BuffBinFile::Seek(int64 offset, int32 origin)
{
    if (IsSuspended() && !ResumeOnUse())
        return false;
    int64 base;
    if (!SeekBase(origin, m_position, m_size, base)) {
        System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    const int64 target = base + offset;
    if (target < 0) {
        System::SetLastError(4, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    if (target >= m_bufferStart && target < m_bufferEnd) {
        m_position = target;
        return true;
    }
    m_position = target > m_size ? m_size : target;
    return true;
}

bool BuffBinFile::SetSize(int64 nSize)
{
    ZP_ASSERT(nSize >= 0, "zp::BuffBinFile::SetSize");
    if (nSize < 0 || (IsSuspended() && !ResumeOnUse()) || !m_buffer)
        return false;
    if (!FlushBuffer() || !BinFile::SetSize(nSize))
        return false;
    // The window keeps only bytes below the new end.
    if (nSize <= m_bufferStart) {
        m_bufferStart = m_bufferEnd = 0;
        m_buffer->SetSize(0);
    } else if (m_buffer->GetSize() > nSize - m_bufferStart) {
        m_buffer->SetSize(nSize - m_bufferStart);
    }
    m_size = nSize;
    if (m_position > nSize)
        m_position = nSize;
    return true;
}

bool BuffBinFile::Grow(int64 n)
{
    if (!SeekEnd())
        return false;
    if (n < 1)
        return true;
    if (!FlushBuffer())
        return false;
    ScratchBuffer zeros(kGrowChunk);
    if (!zeros.Get())
        return false;
    std::memset(zeros.Get(), 0, kGrowChunk);
    if (!BinFile::Seek(m_size, SeekFromStart))
        return false;
    int64 left = n;
    while (left > 0) {
        const uint64 k =
            static_cast<uint64>(left) < kGrowChunk ? static_cast<uint64>(left) : kGrowChunk;
        if (BinFile::Write(zeros.Get(), k) != k)
            return false;
        left -= static_cast<int64>(k);
    }
    // The window may hold stale room past the old end: start afresh.
    m_bufferStart = m_bufferEnd = 0;
    m_buffer->SetSize(0);
    m_size += n;
    m_position = m_size;
    return true;
}

uint64 BuffBinFile::GetWriteBuffer(void** window, uint64 n)
{
    if (n == 0)
        n = m_position < m_bufferEnd ? static_cast<uint64>(m_bufferEnd - m_position) : m_capacity;
    else if (n > m_capacity)
        n = m_capacity;
    if (Prepare(n, false) != 0)
        return 0;
    void* at = nullptr;
    if (m_buffer->GetWriteBuffer(&at, n) != n)
        return 0;
    *window = at;
    m_dirty = true;
    m_position += static_cast<int64>(n);
    return n;
}

uint64 BuffBinFile::GetReadBuffer(const void** window, uint64 n)
{
    if (n == 0 || n > m_capacity)
        n = m_capacity;
    if (Prepare(n, true) != 0)
        return 0;
    const uint64 got = m_buffer->GetReadBuffer(window, n);
    m_position += static_cast<int64>(got);
    return got;
}

} // namespace zp
