#pragma once

// tev::IDataBuffer: the public interface's buffer of raw bytes (shareable kind). File contents
// handed to the engine, images, exports and serialised data travel through it between the
// client and the engine; it converts to and from Base64 text (RFC 4648 alphabet, "=" padding,
// no line breaks).
//
// Invariant: the data pointer is null exactly when the size is 0. Sizes are below 4 GiB: the
// engine refuses larger contents (-14), so GetSize always reports the whole size.
//
// Threads: not locked; one thread at a time per object, or readers only. The reference count
// is atomic.

#include "tev/ApiObject.h"
#include "tev/IString.h"

namespace tev {

class IDataBuffer : public IShared
{
public:
    // The number of bytes.
    virtual uint32_t GetSize() const = 0;
    // The bytes, writable (null when empty).
    virtual uint8_t* GetData() = 0;
    // The same bytes, read-only.
    virtual const uint8_t* GetConstData() const = 0;
    // Replaces the contents by a copy of length bytes; a null data or a length of 0 empties the
    // buffer. 0, or -14 (the buffer is then empty) when the bytes cannot be held.
    virtual int32_t SetData(const void* data, uint32_t length) = 0;
    // Changes the size keeping the leading bytes; bytes added are not initialised; 0 empties the
    // buffer. 0; -15 for a negative size (nothing changes); -14 when memory runs out (the buffer
    // is then empty).
    virtual int32_t Resize(int32_t size) = 0;
    // Sets out to the Base64 text of the bytes (an empty buffer gives an empty text). 0, or -14
    // when the text cannot be made (out is then unchanged).
    virtual int32_t ToBase64(IString& out) const = 0;
    // Replaces the contents by the bytes that text's Base64 encodes. Characters outside the
    // alphabet are decoded as the codec does, not refused. 0, or -14 when memory runs out (the
    // buffer is then empty).
    virtual int32_t FromBase64(const IString& text) = 0;
};

template <> struct ApiTraits<IDataBuffer> : ApiTraitsBase<IDataBuffer>
{
    static int32_t Create(ISdk& sdk, IDataBuffer*& out) { return sdk.CreateDataBuffer(out); }
    static void Assign(IDataBuffer& target, const IDataBuffer& source)
    {
        target.SetData(source.GetConstData(), source.GetSize());
    }
};

// The client's data buffer: it starts on the process-wide empty buffer; Detach gives it a
// private copy before its first change (copy-on-write), so the default and shared buffers are
// never written.
class DataBuffer : public ApiObject<IDataBuffer, true>
{
public:
    DataBuffer() = default;
    IDataBuffer* operator->() const { return m_impl; }

    // A private buffer holding a copy of length bytes: 0, or the code that stopped it (-14, or
    // the creation's code without an SDK).
    int32_t SetData(const void* data, uint32_t length)
    {
        IDataBuffer* own = Detach();
        return own ? own->SetData(data, length) : KNoMemory;
    }

    using ApiObject::ApiObject;
    friend class ApiRef<DataBuffer>;
};

// The process-wide empty data buffer with a new reference (null without an SDK).
inline IDataBuffer* GetEmptyDataBuffer()
{
    return GetDefault<IDataBuffer>();
}

} // namespace tev
