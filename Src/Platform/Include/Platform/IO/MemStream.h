#pragma once

// BinMem: the Stream over one contiguous block of memory. It either owns a growable block of the
// memory manager (capacities are multiples of the growth step) or is attached to a caller's block
// of fixed capacity that it never frees.
//
//   m_pMem <= m_pCursor <= m_pCapEnd,  m_pMem <= m_pEnd <= m_pCapEnd
//   size = m_pEnd - m_pMem, position = m_pCursor - m_pMem
//
// Operations that move the cursor past the end (Seek, Skip, writes) move the end with it; the new
// bytes between the old end and the cursor are not set. GetType answers 1 for BinMem and every
// class derived from it, which promises callers they may read m_pMem..m_pEnd directly.
//
// Typed writes are all-or-nothing; raw Write takes what fits (an attached block may be full).
// Threads: one thread at a time; separate streams over one read-only block may be read in
// parallel.

#include "Platform/IO/Stream.h"

namespace zp {

class StringA;

class BinMem : public Stream
{
public:
    static constexpr uint32 kDefaultStep = 1024;

    explicit BinMem(int32 step = kDefaultStep);
    // Owned, empty, with room for capacity bytes allocated at once.
    BinMem(uint64 capacity, int32 step);
    // Attached to the caller's block of size bytes; empty content (for writing) or the whole
    // block (for reading). Inline, as the destructor: readers make one per message.
    BinMem(const void* data, uint64 size, bool empty)
    {
        if (!data)
            return;
        m_pMem = static_cast<uint8*>(const_cast<void*>(data));
        m_pCapEnd = m_pMem + size;
        m_pEnd = empty ? m_pMem : m_pCapEnd;
        m_pCursor = m_pMem;
        m_owned = false;
    }
    // An owned copy of the whole content, positioned at its end.
    BinMem(const BinMem& other);
    // Takes over the block; the other becomes empty and owned. The step becomes the default.
    BinMem(BinMem&& other) noexcept;
    ~BinMem() override { Release(); }
    BinMem& operator=(const BinMem&) = delete;
    BinMem& operator=(BinMem&&) = delete;

    using Stream::Read;
    using Stream::Write;

    // --- Stream ---
    void Close() override;
    int64 GetSize() override { return m_pEnd - m_pMem; }
    bool SetSize(int64 nSize) override;
    bool Seek(int64 offset, int32 origin) override;
    bool SeekStart() override
    {
        m_pCursor = m_pMem;
        return true;
    }
    bool SeekEnd() override
    {
        m_pCursor = m_pEnd;
        return true;
    }
    int64 Tell() override { return m_pCursor - m_pMem; }
    bool Skip(int64 n) override;

    bool Read(double& v) override { return ReadLE(v); }
    bool Read(float& v) override { return ReadLE(v); }
    bool Read(uint64& v) override { return ReadLE(v); }
    bool Read(int64& v) override { return ReadLE(v); }
    bool Read(uint32& v) override { return ReadLE(v); }
    bool Read(int32& v) override { return ReadLE(v); }
    bool Read(uint16& v) override { return ReadLE(v); }
    bool Read(int16& v) override { return ReadLE(v); }
    bool Read(uint8& v) override;
    bool Read(int8& v) override { return ReadLE(v); }
    bool Read(char& v) override { return ReadLE(v); }
    uint64 Read(void* data, uint64 n) override;

    bool Write(double v) override { return WriteLE(v); }
    bool Write(float v) override { return WriteLE(v); }
    bool Write(uint64 v) override { return WriteLE(v); }
    bool Write(int64 v) override { return WriteLE(v); }
    bool Write(uint32 v) override { return WriteLE(v); }
    bool Write(int32 v) override { return WriteLE(v); }
    bool Write(uint16 v) override { return WriteLE(v); }
    bool Write(int16 v) override { return WriteLE(v); }
    bool Write(uint8 v) override { return WriteLE(v); }
    bool Write(int8 v) override { return WriteLE(v); }
    bool Write(char v) override { return WriteLE(v); }
    uint64 Write(const void* data, uint64 n) override;

    uint64 GetWriteBuffer(void** window, uint64 n) override;
    uint64 GetReadBuffer(const void** window, uint64 n) override;
    bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool IsOpen() override { return m_pMem != nullptr; }
    int32 GetType() override { return StreamMemory; }

    // --- Own slots ---
    // Closes, then attaches to the caller's block as the attaching constructor does; true.
    virtual bool Attach(void* data, uint64 size, bool empty);
    // An owned stream with room for size bytes; content size bytes (unset) or empty; position 0.
    virtual bool Create(uint64 size, bool empty);

    // Close without the virtual call.
    void Release()
    {
        if (m_owned && m_pMem)
            FreeBlock();
        Detach();
    }
    // Forgets the block without freeing it; the caller took m_pMem and the size first.
    void Detach()
    {
        m_pMem = m_pEnd = m_pCapEnd = m_pCursor = nullptr;
        m_owned = true;
    }
    // Zeroes the content; size and position stay.
    void Reset();
    // Room for n bytes after the position.
    bool Reserve(uint64 n);
    // Removes up to length bytes at offset; the bytes removed.
    uint64 Erase(uint64 offset, uint64 length);
    bool EnsureCapacity(uint64 n);

    StringA ToBase64() const;
    bool FromBase64(const StringABase& text);
    // Decodes Base64 text at the position; the content then ends after the decoded bytes
    // (length -1: C length of text).
    bool DecodeBase64(const char* text, int32 length);
    bool DecodeBase64(const StringABase& text);

    // Direct access to the content (GetType 1).
    uint8* GetData() const { return m_pMem; }
    uint8* GetEnd() const { return m_pEnd; }
    uint8* GetCursor() const { return m_pCursor; }
    uint64 GetCapacity() const { return m_pCapEnd - m_pMem; }
    uint64 GetRemaining() const { return m_pEnd - m_pCursor; }
    uint32 GetStep() const { return m_step; }
    // Moves the cursor over n bytes of content that a reader took through GetCursor (n must not
    // exceed GetRemaining).
    void AdvanceCursor(uint64 n) { m_pCursor += n; }
    bool IsOwned() const { return m_owned; }

protected:
    uint8* m_pMem = nullptr;
    uint8* m_pEnd = nullptr;
    uint8* m_pCapEnd = nullptr;
    uint8* m_pCursor = nullptr;
    uint32 m_step = kDefaultStep;
    bool m_owned = true;

private:
    // Gives the owned block back to the memory manager (Release clears the pointers).
    void FreeBlock();
    // Moves the cursor over n bytes to be transferred; the place to copy to, or null. With
    // partial, an attached block cuts n to what fits.
    uint8* MakeRoom(uint64& n, bool partial);
    uint64 RoundUp(uint64 n) const;
    bool Reallocate(uint64 capacity);

    template <typename T> bool ReadLE(T& v);
    template <typename T> bool WriteLE(T v);
};

// Fast path of the one-byte read: the struct decoder and the bit stream call it per byte.
inline bool BinMem::Read(uint8& v)
{
    if (m_pCursor >= m_pEnd)
        return false;
    v = *m_pCursor++;
    return true;
}

// Little-endian platform: the stored form is the value's own bytes.
template <typename T> inline bool BinMem::ReadLE(T& v)
{
    if (static_cast<uint64>(m_pEnd - m_pCursor) < sizeof(T))
        return false;
    __builtin_memcpy(&v, m_pCursor, sizeof(T));
    m_pCursor += sizeof(T);
    return true;
}

template <typename T> inline bool BinMem::WriteLE(T v)
{
    uint64 n = sizeof(T);
    uint8* at = MakeRoom(n, false);
    if (!at)
        return false;
    __builtin_memcpy(at, &v, sizeof(T));
    return true;
}

} // namespace zp
