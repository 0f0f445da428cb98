#pragma once

// The field decoders of the protobuf-wire struct decoder (CommBuffersIn.h): one resumable reader
// per member type. Each decode step consumes what the input holds and answers
//   0  the input ran out; every reader keeps its state, call again with more bytes
//   1  failure (wrong wire type, overlong varint, a length the enclosing record cannot hold, ...)
//   2  the value is complete (OnComplete follows)
// Wire types: 0 varint, 1 eight bytes LE, 2 varint byte count + payload, 3/4 group markers,
// 5 four bytes LE.
//
// Field decoders live in the block allocator of their main decoder: they are built with placement
// new and destroyed explicitly, never deleted. One thread at a time.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"
#include "Platform/Types.h"
#include "Platform/Utils/System.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zp {

enum CBStepResult : int32 {
    CBNeedData = 0,
    CBFail = 1,
    CBDone = 2,
};

// Record hooks of a field decoder (reuse mode): emptied as its record begins, finished as it
// ends.
enum _CBRecordHook : uint32 {
    kHookBegin = 1,
    kHookEnd = 2,
};

enum _CBFieldType : uint32 {
    CBWireVarint = 0,
    CBWireFixed64 = 1,
    CBWireLength = 2,
    CBWireStartGroup = 3,
    CBWireEndGroup = 4,
    CBWireFixed32 = 5,
};

// The decoders' view of the stream for one call: memory streams are read in place, others
// through their Read. m_limit is the absolute position where the innermost length-delimited
// record (or the block given to DecodeSize) ends: nothing inside may be read past it, and no
// length read inside may claim more.
class CBInput
{
public:
    static constexpr int64 kNoLimit = INT64_MAX;

    explicit CBInput(Stream& stream, int64 end = kNoLimit)
        : m_stream(&stream),
          m_mem(stream.GetType() == StreamMemory ? static_cast<BinMem*>(&stream) : nullptr),
          m_limit(end)
    {
    }

    Stream& GetStream() { return *m_stream; }
    int64 Tell() const
    {
        return m_mem ? static_cast<int64>(m_mem->GetCursor() - m_mem->GetData()) : m_stream->Tell();
    }
    // Bytes that can be read now.
    uint64 Available() const
    {
        int64 at = Tell();
        int64 size =
            m_mem ? static_cast<int64>(m_mem->GetEnd() - m_mem->GetData()) : m_stream->GetSize();
        if (m_limit < size)
            size = m_limit;
        return size > at ? static_cast<uint64>(size - at) : 0;
    }
    // Memory input: the bytes at hand in place (null for other streams).
    const uint8* Window(uint64& available) const
    {
        if (!m_mem)
            return nullptr;
        available = m_mem->GetRemaining();
        if (m_limit != kNoLimit) {
            int64 at = Tell();
            uint64 cap = m_limit > at ? static_cast<uint64>(m_limit - at) : 0;
            if (cap < available)
                available = cap;
        }
        return m_mem->GetCursor();
    }
    void Advance(uint64 n) { m_mem->AdvanceCursor(n); }
    bool ReadByte(uint8& b)
    {
        if (m_limit != kNoLimit && Tell() >= m_limit)
            return false;
        if (m_mem)
            return m_mem->BinMem::Read(b);
        return m_stream->Read(b);
    }
    // Up to n of the bytes at hand; the number read.
    uint64 Read(void* data, uint64 n)
    {
        uint64 avail = 0;
        if (const uint8* p = Window(avail)) {
            if (n > avail)
                n = avail;
            if (n) {
                std::memcpy(data, p, n);
                m_mem->AdvanceCursor(n);
            }
            return n;
        }
        avail = Available();
        if (n > avail)
            n = avail;
        if (n == 0)
            return 0;
        return m_stream->Read(data, n);
    }
    // Skips up to n of the bytes at hand; the number skipped.
    uint64 Skip(uint64 n);
    // Appends up to n of the bytes at hand to target; the number copied.
    uint64 CopyTo(BinMem& target, uint64 n);

    // The bytes a length-delimited value may still claim.
    uint64 Room() const
    {
        if (m_limit == kNoLimit)
            return UINT64_MAX;
        int64 at = Tell();
        return m_limit > at ? static_cast<uint64>(m_limit - at) : 0;
    }
    // Lengths from 2^62 up are refused outright: below it, position + length never overflows,
    // so a record's end is the same whether its bytes arrive at once or in pieces.
    static constexpr uint64 kMaxLength = uint64(1) << 62;
    bool Fits(uint64 length) const { return length < kMaxLength && length <= Room(); }
    // The innermost record's end is reached: input that runs short here can never complete.
    bool AtLimit() const { return m_limit != kNoLimit && Tell() >= m_limit; }
    int64 GetLimit() const { return m_limit; }
    // Narrows the limit to length bytes from here (never widens it).
    void NarrowLimit(uint64 length)
    {
        int64 at = Tell();
        if (length < static_cast<uint64>(kNoLimit - at) &&
            at + static_cast<int64>(length) < m_limit)
            m_limit = at + static_cast<int64>(length);
    }
    void SetLimit(int64 limit) { m_limit = limit; }

private:
    Stream* m_stream;
    BinMem* m_mem;
    int64 m_limit;
};

// Resumable varint: groups are ORed into m_value as bytes arrive.
struct CBVarint
{
    uint64 m_value = 0;
    uint32 m_count = 0;

    void Reset()
    {
        m_value = 0;
        m_count = 0;
    }
    // 2 with m_value complete, 0 out of input, 1 longer than maxBytes.
    int32 Read(CBInput& in, uint32 maxBytes)
    {
        uint64 avail = 0;
        if (const uint8* p = in.Window(avail)) {
            if (m_count == 0 && avail && p[0] < 0x80) {
                // Tags, small numbers and short counts: one byte.
                m_value = p[0];
                m_count = 1;
                in.Advance(1);
                return CBDone;
            }
            uint64 i = 0;
            while (i < avail) {
                uint8 b = p[i++];
                m_value |= uint64(b & 0x7F) << (7 * m_count);
                ++m_count;
                if (!(b & 0x80)) {
                    in.Advance(i);
                    return CBDone;
                }
                if (m_count >= maxBytes) {
                    in.Advance(i);
                    return CBFail;
                }
            }
            in.Advance(i);
            return CBNeedData;
        }
        for (;;) {
            uint8 b;
            if (!in.ReadByte(b))
                return CBNeedData;
            m_value |= uint64(b & 0x7F) << (7 * m_count);
            ++m_count;
            if (!(b & 0x80))
                return CBDone;
            if (m_count >= maxBytes)
                return CBFail;
        }
    }
};

// Varints of 32-bit (and narrower) members take at most 5 bytes, 64-bit ones 10.
template <class T> constexpr uint32 CBVarintBytes()
{
    return sizeof(T) > 4 ? 10 : 5;
}

class _CBFieldDecoderBase : public zpAlloc
{
public:
    virtual ~_CBFieldDecoderBase() = default;
    virtual int32 decode(CBInput& in, uint32 wireType) = 0;
    virtual void OnComplete() {}
    // The enclosing record is prepared, before its first field (reuse mode only).
    virtual void OnRecordBegin() {}
    // The enclosing record has ended (reuse mode only).
    virtual void OnRecordEnd() {}
};

// --- Numbers ---

template <class T> struct _CBNumberTraits
{
    static constexpr bool kZigZag = std::is_integral_v<T> && std::is_signed_v<T>;
    static constexpr uint32 kWire = std::is_same_v<T, float>    ? CBWireFixed32
                                    : std::is_same_v<T, double> ? CBWireFixed64
                                                                : CBWireVarint;
};

// One varint member: plain for unsigned types and bool, zigzag for signed ones.
template <class T> class _CBVarintDecoder final : public _CBFieldDecoderBase
{
public:
    using value_type = T;
    static constexpr uint32 kWireType = CBWireVarint;

    explicit _CBVarintDecoder(T* target = nullptr) : m_target(target) {}
    void Bind(T* target)
    {
        m_target = target;
        m_varint.Reset();
    }
    int32 decode(CBInput& in, uint32 wireType) override
    {
        if (wireType != CBWireVarint)
            return CBFail;
        int32 r = m_varint.Read(in, CBVarintBytes<T>());
        if (r != CBDone)
            return r;
        Convert(m_varint.m_value, m_target);
        m_varint.Reset();
        return CBDone;
    }
    static void Convert(uint64 v, T* out)
    {
        if constexpr (std::is_same_v<T, bool>)
            *out = v != 0;
        else if constexpr (_CBNumberTraits<T>::kZigZag)
            *out = static_cast<T>(static_cast<int64>((v >> 1) ^ (0ull - (v & 1))));
        else
            *out = static_cast<T>(v);
    }

private:
    T* m_target;
    CBVarint m_varint;
};

// One float (4 bytes) or double (8 bytes), little-endian.
template <class T> class _CBFixedDecoder final : public _CBFieldDecoderBase
{
public:
    using value_type = T;
    static constexpr uint32 kWireType = _CBNumberTraits<T>::kWire;

    explicit _CBFixedDecoder(T* target = nullptr) : m_target(target) {}
    void Bind(T* target)
    {
        m_target = target;
        m_count = 0;
    }
    int32 decode(CBInput& in, uint32 wireType) override
    {
        if (wireType != kWireType)
            return CBFail;
        uint64 avail = 0;
        if (const uint8* p = in.Window(avail); p && m_count == 0 && avail >= sizeof(T)) {
            std::memcpy(m_target, p, sizeof(T));
            in.Advance(sizeof(T));
            return CBDone;
        }
        m_count += static_cast<uint32>(in.Read(m_bytes + m_count, sizeof(T) - m_count));
        if (m_count < sizeof(T))
            return CBNeedData;
        std::memcpy(m_target, m_bytes, sizeof(T));
        m_count = 0;
        return CBDone;
    }

private:
    T* m_target;
    uint32 m_count = 0;
    uint8 m_bytes[sizeof(T)];
};

// --- Length-delimited values ---

// The common part: the byte count, checked against the enclosing record.
class _CBLengthDecoder : public _CBFieldDecoderBase
{
public:
    static constexpr uint32 kWireType = CBWireLength;

protected:
    // 2 when the count is known (m_length), else the varint's result. maxBytes 5: 32-bit counts.
    int32 ReadLength(CBInput& in, uint32 maxBytes)
    {
        int32 r = m_varint.Read(in, maxBytes);
        if (r != CBDone)
            return r;
        m_length = m_varint.m_value;
        m_varint.Reset();
        if (maxBytes <= 5 && m_length > 0xFFFFFFFFu)
            return CBFail;
        return in.Fits(m_length) ? CBDone : CBFail;
    }
    void ResetLength()
    {
        m_varint.Reset();
        m_length = 0;
        m_done = 0;
        m_started = false;
    }

    CBVarint m_varint;
    uint64 m_length = 0; // payload bytes
    uint64 m_done = 0;   // payload bytes already taken
    bool m_started = false;
};

// Narrow text (StringA, or a fixed TextA/StringAS that fails when the text does not fit).
class _CBStringADecoder final : public _CBLengthDecoder
{
public:
    using value_type = StringA;
    explicit _CBStringADecoder(StringABase* target = nullptr) : m_target(target) {}
    void Bind(StringABase* target)
    {
        m_target = target;
        ResetLength();
    }
    int32 decode(CBInput& in, uint32 wireType) override;

private:
    StringABase* m_target;
};

// Wide text: UTF-8 on the wire, converted inside the string's own buffer.
class _CBStringWDecoder final : public _CBLengthDecoder
{
public:
    using value_type = StringW;
    explicit _CBStringWDecoder(StringWBase* target = nullptr) : m_target(target) {}
    void Bind(StringWBase* target)
    {
        m_target = target;
        ResetLength();
    }
    int32 decode(CBInput& in, uint32 wireType) override;

private:
    StringWBase* m_target;
};

// Raw bytes into a memory stream, which grows as they arrive (a large count alone reserves
// nothing).
class _CBBlobDecoder final : public _CBLengthDecoder
{
public:
    explicit _CBBlobDecoder(BinMem* target = nullptr) : m_target(target) {}
    void Bind(BinMem* target)
    {
        m_target = target;
        ResetLength();
    }
    int32 decode(CBInput& in, uint32 wireType) override;

private:
    BinMem* m_target;
};

// Where a nested message lies, without decoding it: the position after its byte count (in the
// stream being decoded) and the count. OnStructInfo is called once both are known.
struct StructInfoDecoder
{
    int64 m_position = 0;
    uint32 m_size = 0;

    virtual ~StructInfoDecoder() = default;
    virtual void OnStructInfo() {}
};

class _CBStructInfoFieldDecoder : public _CBLengthDecoder
{
public:
    explicit _CBStructInfoFieldDecoder(StructInfoDecoder* target = nullptr) : m_target(target) {}
    int32 decode(CBInput& in, uint32 wireType) override;

private:
    StructInfoDecoder* m_target;
};

// A bare varint (tags and lengths).
class _CBSizeDecoder : public _CBFieldDecoderBase
{
public:
    int32 decode(CBInput& in, uint32 wireType) override { return m_varint.Read(in, 10); }
    uint64 GetValue() const { return m_varint.m_value; }
    // Some bytes of the varint were read, not its last one.
    bool IsPartial() const { return m_varint.m_count != 0; }
    void Reset() { m_varint.Reset(); }

protected:
    CBVarint m_varint;
};

// Skips one field by its wire type (0, 1, 2, 5; others fail).
class _CBSkipDecoder : public _CBSizeDecoder
{
public:
    int32 decode(CBInput& in, uint32 wireType) override;
    // Skips length bytes without reading a count first.
    void PrimeLength(uint64 length)
    {
        m_waiting = false;
        m_known = true;
        m_wireType = CBWireLength;
        m_left = length;
    }
    void Reset()
    {
        m_varint.Reset();
        m_waiting = true;
        m_known = false;
        m_left = 0;
    }

private:
    uint64 m_left = 0;
    uint32 m_wireType = 0;
    bool m_waiting = true;
    bool m_known = false;
};

// A member type that has no decoder of its own (containers go through the array decoders).
class _CBUnsupportedDecoder : public _CBFieldDecoderBase
{
public:
    using value_type = void;
    static constexpr uint32 kWireType = CBWireLength;
    int32 decode(CBInput& in, uint32 wireType) override;
};

// --- Element decoders of packed arrays ---

template <class T, class Enable = void> struct _CBElementDecoder
{
    using type = _CBUnsupportedDecoder;
};
template <class T> struct _CBElementDecoder<T, std::enable_if_t<std::is_integral_v<T>>>
{
    using type = _CBVarintDecoder<T>;
};
template <class T> struct _CBElementDecoder<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    using type = _CBFixedDecoder<T>;
};
template <> struct _CBElementDecoder<StringA>
{
    using type = _CBStringADecoder;
};
template <> struct _CBElementDecoder<StringW>
{
    using type = _CBStringWDecoder;
};

template <> struct _CBElementDecoder<BinMem>
{
    using type = _CBBlobDecoder;
};
template <> struct _CBElementDecoder<StructInfoDecoder>
{
    using type = _CBStructInfoFieldDecoder;
};

// The field decoder of a member type (containers have none: they are read by array decoders,
// and naming one here gives the decoder that reports the assertion and fails).
template <class T> using _CBFieldDecoder = typename _CBElementDecoder<T>::type;

// A caller's fixed-capacity array: it never grows; appending to a full one sets the failure
// flag.
template <class T> struct _CBvector
{
    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capEnd = nullptr;
    uint8 m_failed = 0;

    _CBvector() = default;
    _CBvector(T* storage, uint64 capacity)
        : m_begin(storage), m_end(storage), m_capEnd(storage + capacity)
    {
    }
    uint64 size() const { return static_cast<uint64>(m_end - m_begin); }
    T* begin() { return m_begin; }
    T* end() { return m_end; }
    T& operator[](uint64 i) { return m_begin[i]; }
    T& back() { return m_end[-1]; }
    bool emplace_back()
    {
        if (m_end == m_capEnd) {
            m_failed = 1;
            return false;
        }
        *m_end++ = T();
        return true;
    }
    void clear() { m_end = m_begin; }
    bool alloc_failed() const { return m_failed != 0; }
    void clear_alloc_failed() { m_failed = 0; }
};

// A packed array (one length-delimited run of elements) appended to container C element by
// element with the element decoder D. A count that cuts an element fails. In reuse mode the
// container is emptied (its memory kept) as its record begins, so each message refills it.
template <class C, class D> class _CBFieldDecoderArray : public _CBLengthDecoder
{
public:
    static constexpr uint32 kRecordHooks = kHookBegin;
    explicit _CBFieldDecoderArray(C* target) : m_target(target) {}
    void OnRecordBegin() override { m_target->clear(); }
    int32 decode(CBInput& in, uint32 wireType) override
    {
        if (wireType != CBWireLength)
            return CBFail;
        if (!m_started) {
            int32 r = ReadLength(in, 5);
            if (r != CBDone)
                return r;
            m_started = true;
            m_inElement = false;
        }
        int64 savedLimit = in.GetLimit();
        int32 result = Elements(in);
        in.SetLimit(savedLimit);
        if (result != CBNeedData)
            ResetLength();
        return result;
    }

private:
    // Whole payloads of varints in memory go straight into a vector, sized once.
    static constexpr bool kFastVarints =
        std::is_same_v<D, _CBVarintDecoder<typename D::value_type>> &&
        std::is_same_v<C, vector<typename D::value_type>>;

    int32 FastVarints(CBInput& in)
    {
        using T = typename D::value_type;
        uint64 avail = 0;
        const uint8* p = in.Window(avail);
        uint64 left = m_length - m_done;
        if (!p || m_inElement || avail < left)
            return -1;
        // Every element takes at least one byte: the payload bounds the count.
        if (!m_target->reserve(m_target->size() + left)) {
            m_target->clear_alloc_failed();
            return CBFail;
        }
        const uint8* end = p + left;
        const uint8* q = p;
        constexpr uint32 maxBytes = CBVarintBytes<T>();
        while (q < end) {
            uint64 v = 0;
            uint32 n = 0;
            for (;;) {
                if (q == end || n == maxBytes)
                    return CBFail; // cut by the payload's end, or overlong
                uint8 b = *q++;
                v |= uint64(b & 0x7F) << (7 * n);
                ++n;
                if (!(b & 0x80))
                    break;
            }
            T value;
            _CBVarintDecoder<T>::Convert(v, &value);
            m_target->push_back(value);
        }
        in.Advance(left);
        m_done = m_length;
        return CBDone;
    }

    int32 Elements(CBInput& in)
    {
        if constexpr (kFastVarints) {
            int32 r = FastVarints(in);
            if (r >= 0)
                return r;
        }
        while (m_done < m_length) {
            if (!m_inElement) {
                if (!m_target->emplace_back()) {
                    m_target->clear_alloc_failed();
                    return CBFail;
                }
                m_element.Bind(&m_target->back());
                m_inElement = true;
            }
            uint64 left = m_length - m_done;
            // An element's own counts may not run past the packed payload.
            in.NarrowLimit(left);
            int64 at = in.Tell();
            int32 r = m_element.D::decode(in, D::kWireType);
            uint64 used = static_cast<uint64>(in.Tell() - at);
            if (used > left)
                return CBFail;
            m_done += used;
            if (r == CBNeedData)
                return m_done == m_length ? CBFail : CBNeedData;
            if (r == CBFail)
                return CBFail;
            m_element.D::OnComplete();
            m_inElement = false;
        }
        return CBDone;
    }

    C* m_target;
    D m_element;
    bool m_inElement = false;
};

// A value of wire type W decoded into a temporary and converted to the member's type T.
template <class W, class T> class _CBFieldDecoderCast : public _CBFieldDecoderBase
{
public:
    using Inner = typename _CBElementDecoder<W>::type;

    explicit _CBFieldDecoderCast(T* target) : m_inner(&m_temp), m_member(target) {}
    _CBFieldDecoderCast(const _CBFieldDecoderCast&) = delete;
    int32 decode(CBInput& in, uint32 wireType) override
    {
        return m_inner.Inner::decode(in, wireType);
    }
    void OnComplete() override { *m_member = static_cast<T>(m_temp); }

private:
    W m_temp = W();
    Inner m_inner;
    T* m_member;
};

} // namespace zp
