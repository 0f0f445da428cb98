// BinMem: the memory stream.

#include "Platform/IO/MemStream.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"
#include "SeekBase.h"

#include <cstring>

namespace zp {

namespace {

uint32 StepOf(int32 step)
{
    return step <= 0 ? BinMem::kDefaultStep : static_cast<uint32>(step);
}

void Fail(int32 category, int32 line)
{
    System::SetLastError(category, 0, line, __FILE__, "");
}

} // namespace

BinMem::BinMem(int32 step) : m_step(StepOf(step)) {}

BinMem::BinMem(uint64 capacity, int32 step) : m_step(StepOf(step))
{
    if (capacity)
        EnsureCapacity(capacity);
}

BinMem::BinMem(const BinMem& other) : Stream(other), m_step(other.m_step)
{
    uint64 size = static_cast<uint64>(other.m_pEnd - other.m_pMem);
    if (!size)
        return;
    if (!EnsureCapacity(size)) {
        Fail(ErrBadPointer, __LINE__);
        return;
    }
    std::memcpy(m_pMem, other.m_pMem, size);
    m_pEnd = m_pCursor = m_pMem + size;
}

BinMem::BinMem(BinMem&& other) noexcept
    : Stream(other), m_pMem(other.m_pMem), m_pEnd(other.m_pEnd), m_pCapEnd(other.m_pCapEnd),
      m_pCursor(other.m_pCursor), m_step(kDefaultStep), m_owned(other.m_owned)
{
    other.Detach();
}

void BinMem::Close()
{
    Release();
}

void BinMem::FreeBlock()
{
    CoreFree(m_pMem);
}

bool BinMem::Attach(void* data, uint64 size, bool empty)
{
    Close();
    if (!data)
        return true;
    m_pMem = static_cast<uint8*>(data);
    m_pCapEnd = m_pMem + size;
    m_pEnd = empty ? m_pMem : m_pCapEnd;
    m_pCursor = m_pMem;
    m_owned = false;
    return true;
}

bool BinMem::Create(uint64 size, bool empty)
{
    if (!m_owned)
        Close();
    m_pEnd = m_pCursor = m_pMem;
    if (!EnsureCapacity(size))
        return false;
    if (!empty)
        m_pEnd = m_pMem + size;
    return true;
}

void BinMem::Reset()
{
    ZP_ASSERT(m_pMem != nullptr, "zp::BinMem::Reset");
    if (m_pMem)
        std::memset(m_pMem, 0, static_cast<size_t>(m_pEnd - m_pMem));
}

uint64 BinMem::RoundUp(uint64 n) const
{
    if (n == 0)
        return 0;
    return n + m_step - ((n - 1) % m_step) - 1;
}

bool BinMem::Reallocate(uint64 capacity)
{
    uint8* block = static_cast<uint8*>(CoreRealloc(m_pMem, capacity));
    if (!block)
        return false;
    m_pEnd = block + (m_pEnd - m_pMem);
    m_pCursor = block + (m_pCursor - m_pMem);
    m_pMem = block;
    m_pCapEnd = block + capacity;
    return true;
}

bool BinMem::EnsureCapacity(uint64 n)
{
    if (static_cast<uint64>(m_pCapEnd - m_pMem) >= n)
        return true;
    if (!m_owned)
        return false;
    uint64 capacity = RoundUp(n);
    if (capacity < n) // rounding wrapped
        return false;
    return Reallocate(capacity);
}

bool BinMem::Reserve(uint64 n)
{
    uint64 position = static_cast<uint64>(m_pCursor - m_pMem);
    if (position + n < n)
        return false;
    return EnsureCapacity(position + n);
}

uint8* BinMem::MakeRoom(uint64& n, bool partial)
{
    uint64 room = static_cast<uint64>(m_pCapEnd - m_pCursor);
    if (n <= room) {
        uint8* at = m_pCursor;
        m_pCursor += n;
        if (m_pEnd < m_pCursor)
            m_pEnd = m_pCursor;
        return at;
    }
    if (m_owned) {
        uint64 position = static_cast<uint64>(m_pCursor - m_pMem);
        uint64 need = position + n;
        uint64 capacity = RoundUp(need);
        if (need < n || capacity < need || !Reallocate(capacity))
            return nullptr;
        uint8* at = m_pMem + position;
        m_pCursor = at + n;
        if (m_pEnd < m_pCursor)
            m_pEnd = m_pCursor;
        return at;
    }
    if (!partial || room == 0) {
        if (partial)
            n = 0;
        return nullptr;
    }
    uint8* at = m_pCursor;
    n = room;
    m_pCursor = m_pEnd = m_pCapEnd;
    return at;
}

bool BinMem::SetSize(int64 nSize)
{
    if (nSize < 0)
        return false;
    uint64 n = static_cast<uint64>(nSize);
    if (n > static_cast<uint64>(m_pEnd - m_pMem) && !EnsureCapacity(n))
        return false;
    m_pEnd = m_pMem + n;
    if (m_pCursor > m_pEnd)
        m_pCursor = m_pEnd;
    return true;
}

bool BinMem::Seek(int64 offset, int32 origin)
{
    int64 base;
    if (!SeekBase(origin, m_pCursor - m_pMem, m_pEnd - m_pMem, base)) {
        Fail(ErrInvalidValue, __LINE__);
        return false;
    }
    int64 target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return false;
    uint64 t = static_cast<uint64>(target);
    if (!EnsureCapacity(t))
        return false;
    m_pCursor = m_pMem + t;
    if (m_pEnd < m_pCursor)
        m_pEnd = m_pCursor;
    return true;
}

bool BinMem::Skip(int64 n)
{
    if (n < 0)
        return false;
    uint64 k = static_cast<uint64>(n);
    if (k == 0)
        return true;
    return MakeRoom(k, false) != nullptr;
}

uint64 BinMem::Read(void* data, uint64 n)
{
    uint64 left = static_cast<uint64>(m_pEnd - m_pCursor);
    if (n > left)
        n = left;
    if (n) {
        std::memcpy(data, m_pCursor, n);
        m_pCursor += n;
    }
    return n;
}

uint64 BinMem::Write(const void* data, uint64 n)
{
    if (n == 0)
        return 0;
    uint8* at = MakeRoom(n, true);
    if (!at)
        return 0;
    std::memmove(at, data, n);
    return n;
}

uint64 BinMem::GetWriteBuffer(void** window, uint64 n)
{
    if (n == 0) {
        n = static_cast<uint64>(m_pCapEnd - m_pCursor);
        if (n == 0)
            n = m_step;
    }
    uint8* at = MakeRoom(n, true);
    *window = at;
    return at ? n : 0;
}

uint64 BinMem::GetReadBuffer(const void** window, uint64 n)
{
    uint64 left = static_cast<uint64>(m_pEnd - m_pCursor);
    if (n == 0 || n > left)
        n = left;
    *window = m_pCursor;
    m_pCursor += n;
    return n;
}

bool BinMem::CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    uint64 size = static_cast<uint64>(m_pEnd - m_pMem);
    uint64 from = static_cast<uint64>(sourceOffset);
    if (sourceOffset < 0 || from > size || length > size - from) {
        Fail(ErrInvalidValue, __LINE__);
        return false;
    }
    if (!target.Seek(targetOffset, SeekFromStart))
        return false;
    if (length == 0)
        length = size - from;
    uint64 written = target.Write(static_cast<const void*>(m_pMem + from), length);
    m_pCursor = m_pMem + from + written;
    if (written != length) {
        Fail(ErrBadPointer, __LINE__);
        return false;
    }
    return true;
}

bool BinMem::CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    if (targetOffset < 0 || !source.Seek(sourceOffset, SeekFromStart))
        return false;
    if (length == 0) {
        int64 size = source.GetSize();
        if (size < sourceOffset)
            return false;
        length = static_cast<uint64>(size - sourceOffset);
    }
    uint64 to = static_cast<uint64>(targetOffset);
    if (to + length < length || !EnsureCapacity(to + length))
        return false;
    uint64 got = source.Read(m_pMem + to, length);
    m_pCursor = m_pMem + to + got;
    if (m_pEnd < m_pCursor)
        m_pEnd = m_pCursor;
    if (got != length) {
        Fail(ErrBadPointer, __LINE__);
        return false;
    }
    return true;
}

uint64 BinMem::Erase(uint64 offset, uint64 length)
{
    uint64 size = static_cast<uint64>(m_pEnd - m_pMem);
    if (offset >= size || length == 0)
        return 0;
    if (length > size - offset)
        length = size - offset;
    std::memmove(m_pMem + offset, m_pMem + offset + length, size - offset - length);
    m_pEnd -= length;
    if (m_pCursor > m_pEnd)
        m_pCursor = m_pEnd;
    return length;
}

} // namespace zp
