// The public data buffer over the core's owned byte buffer.

#include "Engine/ApiImpl/DataBufferImpl.h"

#include "Platform/IO/Encodings.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Strings/DString.h"

#include <cstring>

using namespace zp;

namespace tevImpl {

namespace {
// The public size is 32-bit: contents must stay below 4 GiB.
constexpr uint64 kSizeLimit = 0xFFFFFFFFull;
} // namespace

CDataBuffer::CDataBuffer(const void* data, uint64 length)
{
    if (data && length != 0)
        Copy(data, length);
}

int32_t CDataBuffer::Copy(const void* data, uint64 length)
{
    if (length == 0 || !data) {
        m_bytes.Resize(0);
        return tev::KNoError;
    }
    // A failed reallocation keeps the old block; it is freed so the buffer is empty, as
    // callers are promised, rather than holding stale bytes.
    if (length > kSizeLimit || !m_bytes.Resize(length)) {
        m_bytes.Resize(0);
        return tev::KNoMemory;
    }
    // The source may lie inside the old block (a buffer set from its own bytes): memmove.
    std::memmove(m_bytes.GetData(), data, size_t(length));
    return tev::KNoError;
}

int32_t CDataBuffer::SetData(const void* data, uint32_t length)
{
    if (data && length != 0 && data >= m_bytes.GetData() &&
        data < m_bytes.GetData() + m_bytes.GetSize()) {
        // Its own bytes: a reallocation could move them before they are copied.
        CDataBuffer copy(data, length);
        if (copy.GetSize() != length) {
            m_bytes.Resize(0);
            return tev::KNoMemory;
        }
        m_bytes = static_cast<HeapBuffer&&>(copy.m_bytes);
        return tev::KNoError;
    }
    return Copy(data, length);
}

int32_t CDataBuffer::Resize(int32_t size)
{
    if (size < 0)
        return tev::KInvalidInput;
    if (!m_bytes.Resize(uint64(size))) {
        m_bytes.Resize(0);
        return tev::KNoMemory;
    }
    return tev::KNoError;
}

int32_t CDataBuffer::ToBase64(tev::IString& out) const
{
    StringA text;
    if (m_bytes.GetSize() != 0 && !EncodeBase64(text, m_bytes.GetData(), uint32(m_bytes.GetSize())))
        return tev::KNoMemory;
    out.SetUtf8(text.GetPtr(), int32_t(text.GetLength()));
    return tev::KNoError;
}

int32_t CDataBuffer::FromBase64(const tev::IString& text)
{
    const int32_t units = text.Length();
    m_bytes.Resize(0);
    if (units <= 0)
        return tev::KNoError;
    const StringA utf8(text.c_str(), uint32(units));
    BinMem decoded;
    if (utf8.GetLength() == 0 || !decoded.FromBase64(utf8))
        return tev::KNoMemory;
    return TakeOver(decoded);
}

int32_t CDataBuffer::TakeOver(BinMem& stream)
{
    const uint64 size = uint64(stream.GetSize());
    if (size > kSizeLimit) {
        m_bytes.Resize(0);
        return tev::KNoMemory;
    }
    if (!stream.IsOwned() || size == 0) {
        const int32_t code = Copy(stream.GetData(), size);
        if (code == tev::KNoError && stream.IsOwned())
            stream.Release(); // an owned empty stream: nothing to hand over but its block
        return code;
    }
    m_bytes.Adopt(stream.GetData(), size);
    stream.Detach();
    return tev::KNoError;
}

int32_t CDataBuffer::Assign(const BinMem& stream)
{
    const uint64 size = uint64(const_cast<BinMem&>(stream).GetSize());
    return Copy(stream.GetData(), size);
}

void CDataBuffer::AttachStream(BinMem& stream) const
{
    stream.Attach(m_bytes.GetData(), m_bytes.GetSize(), false);
}

bool CDataBuffer::CopyTo(BinMem& stream) const
{
    const uint64 size = m_bytes.GetSize();
    return size == 0 || stream.Write(m_bytes.GetData(), size) == size;
}

} // namespace tevImpl
