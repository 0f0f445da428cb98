// BinMapFile: a Stream over a file through a sliding mapped window.
//
//   file:   [0 ........ size ............ capacity)     capacity = length on disk
//   window:        [windowStart ... windowEnd)          at most windowLength bytes
//
// Writes past the size grow the file ahead in steps (Extend); Close cuts it to the size.

#include "Platform/IO/MapFileStream.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"
#include "SeekBase.h"

#include <cstring>

namespace zp {

namespace {

constexpr int64 kDefaultGrowStep = 524288000; // 500 MiB
constexpr int64 kMinGrowStep = 1024;

} // namespace

BinMapFile::~BinMapFile()
{
    BinMapFile::Close();
}

void BinMapFile::Close()
{
    m_window.Close();
    if (m_open && !m_readOnly) {
        // A writable file ends exactly at its content, also when that is empty.
        m_window.SetSize(m_size);
    }
    m_window.Release(0);
    m_open = false;
    m_size = m_windowStart = m_windowEnd = m_windowLength = m_position = 0;
    m_capacity = 0;
}

bool BinMapFile::Open(const wchar16* path, int32 mode, const int64& windowLength,
                      const int64& growStep, int32 shareKind)
{
    Close();
    bool created = false;
    if (mode == FileUpdateOrCreate)
        mode = Files::GetFileSize(path) > 0 ? FileUpdate : FileWrite;
    if (mode == FileWrite || mode == FileReadWrite) {
        // Never map an empty file: it starts with one byte, outside the logical content.
        BinFile f;
        if (!f.Open(path, FileWrite) || !f.Write(static_cast<uint8>(0x20)))
            return false;
        f.Close();
        mode = FileUpdate;
        created = true;
    }
    if (!m_window.Create(path, mode, shareKind, 0, nullptr))
        return false;
    m_readOnly = mode == FileRead;
    m_open = true;
    if (created) {
        m_size = 0;
        m_capacity = 1;
    } else {
        m_size = m_capacity = Files::GetFileSize(path);
        if (m_size < 0) {
            System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
            m_size = 0;
            Close();
            return false;
        }
    }
    const int64 g = growStep;
    if (g == 0)
        m_growStep = kDefaultGrowStep;
    else if (g < 0)
        m_growStep = (g & 0x07FFFFFFFFFFFFFFll) - m_capacity;
    else
        m_growStep = g > kMinGrowStep ? g : kMinGrowStep;
    if (windowLength != 0) {
        m_windowLength = windowLength;
        m_wholeFile = false;
    } else {
        m_wholeFile = true;
        m_windowLength = m_readOnly ? m_size : m_size + m_growStep;
    }
    if (!m_readOnly) {
        if (m_capacity < m_windowLength) {
            const int64 size = m_size;
            if (!Extend(m_windowLength - m_capacity)) {
                System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
                Close();
                return false;
            }
            m_size = size; // the room is reserved, not filled
        }
    } else if (m_windowLength > m_size) {
        m_windowLength = m_size;
    }
    m_windowStart = m_windowEnd = m_position = 0;
    return true;
}

bool BinMapFile::Extend(int64 n)
{
    if (n <= 0)
        return n == 0;
    if (m_size + n > m_capacity) {
        const int64 need = m_size + n - m_capacity;
        const int64 step = m_wholeFile ? m_growStep : m_windowLength;
        int64 capacity = m_capacity + (step > need ? step : need);
        if (!m_window.SetSize(capacity)) {
            capacity = m_size + n;
            if (!m_window.SetSize(capacity))
                return false;
        }
        m_capacity = capacity;
        if (m_wholeFile)
            m_windowLength = m_capacity;
    }
    m_size += n;
    return true;
}

bool BinMapFile::EnsureWindow(uint64& n, bool forRead)
{
    if (!m_open || static_cast<int64>(n) > m_windowLength)
        return false;
    int64 end = m_position + static_cast<int64>(n);
    if (end > m_size) {
        if (forRead) {
            if (m_position >= m_size) {
                n = 0;
                return true;
            }
            n = static_cast<uint64>(m_size - m_position);
            end = m_size;
        } else if (!Extend(end - m_size)) {
            return false;
        }
    }
    if (m_window.IsOpen() && m_windowStart <= m_position && end <= m_windowEnd) {
        m_window.Seek(m_position - m_windowStart, SeekFromStart);
        return true;
    }
    const int64 half = m_windowLength / 2;
    int64 start;
    if (m_position + half >= end)
        start = m_position > half ? m_position - half : 0;
    else
        start = end > m_windowLength ? end - m_windowLength : 0;
    int64 stop = start + m_windowLength;
    if (stop > m_capacity) {
        stop = m_capacity;
        start = m_capacity - m_windowLength;
        if (start < 0)
            start = 0;
    }
    if (!m_window.Map(static_cast<uint64>(start), static_cast<uint64>(stop - start))) {
        m_windowStart = m_windowEnd = 0;
        return false;
    }
    m_windowStart = start;
    m_windowEnd = start + m_window.GetSize();
    return m_window.Seek(m_position - m_windowStart, SeekFromStart);
}

uint64 BinMapFile::Read(void* data, uint64 n)
{
    if (!EnsureWindow(n, true) || n == 0)
        return 0;
    const uint64 got = m_window.Read(data, n);
    m_position += static_cast<int64>(got);
    return got;
}

uint64 BinMapFile::Write(const void* data, uint64 n)
{
    if (m_readOnly || n == 0 || !EnsureWindow(n, false))
        return 0;
    const uint64 put = m_window.Write(data, n);
    m_position += static_cast<int64>(put);
    return put;
}

bool BinMapFile::ReadTyped(void* v, uint64 width)
{
    uint64 n = width;
    if (!EnsureWindow(n, true) || n != width)
        return false;
    m_position += static_cast<int64>(width);
    return m_window.Read(v, width) == width;
}

bool BinMapFile::WriteTyped(const void* v, uint64 width)
{
    return Write(v, width) == width;
}

bool BinMapFile::Seek(int64 offset, int32 origin)
{
    int64 base;
    if (!SeekBase(origin, m_position, m_size, base))
        return true;
    const int64 target = base + offset;
    m_position = target;
    if (m_window.IsOpen() && target >= m_windowStart && target < m_windowEnd)
        return m_window.Seek(target - m_windowStart, SeekFromStart);
    return true;
}

bool BinMapFile::SetSize(int64 nSize)
{
    if (nSize < 0)
        return false;
    if (m_position > nSize)
        m_position = nSize;
    if (nSize > m_size)
        return Extend(nSize - m_size);
    m_size = nSize;
    return true;
}

bool BinMapFile::Grow(int64 n)
{
    if (!Extend(n))
        return false;
    return SeekEnd();
}

uint64 BinMapFile::GetWriteBuffer(void** window, uint64 n)
{
    if (m_readOnly)
        return 0;
    uint64 count;
    if (n == 0)
        count = static_cast<uint64>(m_position < m_windowEnd ? m_windowEnd - m_position
                                                             : m_windowLength);
    else
        count = n < static_cast<uint64>(m_windowLength) ? n : static_cast<uint64>(m_windowLength);
    if (count == 0 || !EnsureWindow(count, false))
        return 0;
    *window = m_window.GetCursor();
    m_window.AdvanceCursor(count);
    m_position += static_cast<int64>(count);
    return count;
}

uint64 BinMapFile::GetReadBuffer(const void** window, uint64 n)
{
    uint64 count = (n == 0 || n > static_cast<uint64>(m_windowLength))
                       ? static_cast<uint64>(m_windowLength)
                       : n;
    if (!EnsureWindow(count, true) || count == 0)
        return 0;
    *window = m_window.GetCursor();
    m_window.AdvanceCursor(count);
    m_position += static_cast<int64>(count);
    return count;
}

bool BinMapFile::CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    if (!Seek(sourceOffset, SeekFromStart) || !target.Seek(targetOffset, SeekFromStart))
        return false;
    if (length == 0)
        length = m_size > sourceOffset ? static_cast<uint64>(m_size - sourceOffset) : 0;
    if (length == 0)
        return true;
    uint64 chunk = Platform::GetThreadBufferSize(1) ? Platform::GetThreadBufferSize(1) : 65536;
    // No single read may exceed the window.
    if (chunk > static_cast<uint64>(m_windowLength))
        chunk = static_cast<uint64>(m_windowLength);
    ScratchBuffer buffer(chunk);
    if (!buffer.Get())
        return false;
    while (length) {
        const uint64 n = length < chunk ? length : chunk;
        if (Read(buffer.Get(), n) != n || target.Write(buffer.Get(), n) != n)
            return false;
        length -= n;
    }
    return true;
}

bool BinMapFile::CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    return source.CopyTo(*this, sourceOffset, targetOffset, length);
}

bool BinMapFile::Flush()
{
    if (!m_open)
        return false;
    const int64 content = m_size - m_windowStart;
    return m_window.Flush(content > 0 ? static_cast<uint64>(content) : 0);
}

bool BinMapFile::Lock(uint64 offset, uint64 size)
{
    return m_window.Lock(offset, size);
}

bool BinMapFile::Unlock(uint64 offset, uint64 size)
{
    return m_window.Unlock(offset, size);
}

const wchar16* BinMapFile::GetFileName() const
{
    return m_window.GetFileName();
}

} // namespace zp
