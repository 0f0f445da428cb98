#pragma once

// tevImpl::CDataBuffer: the engine's IDataBuffer over the core's owned byte buffer (a
// memory-manager block and its size). Besides the public operations the engine fills buffers
// from memory streams it has written (TakeOver without a copy, Assign with one) and reads them
// through a stream attached in place.
//
// Contents of 4 GiB or more are refused (-14), so the public 32-bit size is always exact. Every
// failure leaves the buffer empty, never half-filled and never holding a lost block.
//
// Threads: not locked; one thread at a time per object, or readers only (the asynchronous path
// import reads one on a pool thread while its owner leaves it unchanged).

#include "tev/IDataBuffer.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/HeapBuffer.h"

namespace zp {
class BinMem;
}

namespace tevImpl {

class CDataBuffer : public tev::IDataBuffer, public zp::zpAlloc
{
public:
    CDataBuffer() = default;
    // A copy of length bytes; empty when data is null, length is 0 or the copy cannot be held.
    CDataBuffer(const void* data, zp::uint64 length);
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    // --- IDataBuffer ---
    uint32_t GetSize() const override { return uint32_t(m_bytes.GetSize()); }
    uint8_t* GetData() override { return m_bytes.GetData(); }
    const uint8_t* GetConstData() const override { return m_bytes.GetData(); }
    int32_t SetData(const void* data, uint32_t length) override;
    int32_t Resize(int32_t size) override;
    int32_t ToBase64(tev::IString& out) const override;
    int32_t FromBase64(const tev::IString& text) override;

    // --- engine operations ---
    // Frees the current bytes and takes the stream's content as its own: an owned stream hands
    // over its block (no copy) and is left empty, no longer freeing it; an attached stream's
    // bytes are copied. 0, or -14 (buffer empty, stream unchanged) for a content of 4 GiB or
    // more or a failed copy.
    int32_t TakeOver(zp::BinMem& stream);
    // Replaces the bytes by a copy of the stream's whole content; the stream is unchanged.
    // 0, or -14 (buffer empty).
    int32_t Assign(const zp::BinMem& stream);
    // SetData with the other buffer's bytes.
    int32_t CopyFrom(const tev::IDataBuffer& other)
    {
        return SetData(other.GetConstData(), other.GetSize());
    }
    // Makes stream read the bytes in place (it does not own them; valid while this buffer is
    // unchanged), positioned at the start.
    void AttachStream(zp::BinMem& stream) const;
    // Appends the bytes at the stream's position: true when all were written.
    bool CopyTo(zp::BinMem& stream) const;

private:
    // Replaces the bytes by a copy of length bytes (length may be 0): 0 or -14 (empty).
    int32_t Copy(const void* data, zp::uint64 length);

    zp::HeapBuffer m_bytes;
};

} // namespace tevImpl
