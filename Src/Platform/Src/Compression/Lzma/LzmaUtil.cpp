// LZMA support over the SDK's decoder and encoder; every SDK allocation goes through the core
// memory manager.

#include "Platform/Compression/LzmaUtil.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"
#include "Platform/Utils/System.h"

#include <cstring>
#include <new>

extern "C" {
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
}

namespace zp {

namespace {

void* SdkAlloc(void*, size_t size)
{
    return size ? CoreAlloc(size) : nullptr;
}

void SdkFree(void*, void* address)
{
    if (address)
        CoreFree(address);
}

ISzAlloc g_sdkAlloc = {SdkAlloc, SdkFree};

uint64 LoadLE64(const uint8* p)
{
    uint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

constexpr uint64 KUnknownSize = ~uint64(0);

// The five property bytes with the dictionary size capped: the SDK sizes its window from it, so
// a hostile header cannot make it reserve gigabytes.
void CappedProps(const uint8* in, uint8* out)
{
    std::memcpy(out, in, LZMA_PROPS_SIZE);
    uint32 dict = uint32(in[1]) | uint32(in[2]) << 8 | uint32(in[3]) << 16 | uint32(in[4]) << 24;
    if (dict > LZMAChunkedDecoder::KMaxDictionary) {
        dict = LZMAChunkedDecoder::KMaxDictionary;
        for (int i = 0; i < 4; ++i)
            out[1 + i] = uint8(dict >> (8 * i));
    }
}

} // namespace

struct LZMAChunkedDecoderPrivate
{
    bool m_inChunk = false;
    uint64 m_remaining = 0;
    LZMAChunkedDecoder::LZMAChunkedDecoderListener* m_listener = nullptr;
    CLzmaDec m_state;

    LZMAChunkedDecoderPrivate() { LzmaDec_Construct(&m_state); }

    void Reset()
    {
        if (m_inChunk)
            LzmaDec_Free(&m_state, &g_sdkAlloc);
        LzmaDec_Construct(&m_state);
        m_remaining = 0;
        m_inChunk = false;
    }

    int32 Decode(const uint8* data, uint32& length, bool isLast);
};

int32 LZMAChunkedDecoderPrivate::Decode(const uint8* data, uint32& length, bool isLast)
{
    uint32 left = length;
    int32 result = 0;
    for (;;) {
        if (left == 0 && (m_remaining == 0 || !isLast))
            break;
        uint32 consumed = 0;
        if (!m_inChunk) {
            if (left < LZMAChunkedDecoder::KHeaderSize)
                break;
            uint8 props[LZMA_PROPS_SIZE];
            CappedProps(data, props);
            if (LzmaDec_Allocate(&m_state, props, LZMA_PROPS_SIZE, &g_sdkAlloc) != SZ_OK) {
                LzmaDec_Construct(&m_state);
                result = LZMAChunkedDecoder::KErrorNoMemory;
                break;
            }
            LzmaDec_Init(&m_state);
            m_remaining = LoadLE64(data + 5);
            m_inChunk = true;
            if (m_listener)
                m_listener->OnChunkBegin(m_remaining);
            data += LZMAChunkedDecoder::KHeaderSize;
            left -= LZMAChunkedDecoder::KHeaderSize;
            consumed = LZMAChunkedDecoder::KHeaderSize;
        }
        if (m_state.dicPos == m_state.dicBufSize)
            m_state.dicPos = 0;
        const SizeT start = m_state.dicPos;
        SizeT limit = m_state.dicBufSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        if (m_remaining != KUnknownSize && m_remaining <= uint64(limit - start)) {
            limit = start + SizeT(m_remaining);
            mode = LZMA_FINISH_END;
        }
        SizeT inSize = left;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        if (LzmaDec_DecodeToDic(&m_state, limit, data, &inSize, mode, &status) != SZ_OK) {
            result = LZMAChunkedDecoder::KErrorData;
            break;
        }
        const SizeT produced = m_state.dicPos - start;
        if (m_remaining != KUnknownSize)
            m_remaining -= produced;
        data += inSize;
        left -= uint32(inSize);
        consumed += uint32(inSize);
        if (produced && m_listener) {
            result = m_listener->OnChunkData(m_state.dic + start, uint32(produced));
            if (result != 0)
                break;
        }
        if (status == LZMA_STATUS_FINISHED_WITH_MARK ||
            status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) {
            // An end marker before the declared size is a damaged chunk, not its end: the caller
            // must not take a short body for the whole one.
            if (m_remaining != 0 && m_remaining != KUnknownSize) {
                result = LZMAChunkedDecoder::KErrorData;
                break;
            }
            m_remaining = 0;
            LzmaDec_Free(&m_state, &g_sdkAlloc);
            LzmaDec_Construct(&m_state);
            m_inChunk = false;
            if (m_listener) {
                result = m_listener->OnChunkEnd();
                if (result != 0)
                    break;
            }
        } else if (mode == LZMA_FINISH_END && status == LZMA_STATUS_NEEDS_MORE_INPUT && isLast &&
                   left == 0) {
            // The declared size cannot be reached: no more input comes for this chunk.
            result = LZMAChunkedDecoder::KErrorData;
            break;
        }
        if (consumed == 0 || produced == 0)
            break;
    }
    length -= left;
    return result;
}

LZMAChunkedDecoder::LZMAChunkedDecoder(LZMAChunkedDecoderListener* listener)
{
    void* block = CoreAlloc(sizeof(LZMAChunkedDecoderPrivate));
    m_p = block ? new (block) LZMAChunkedDecoderPrivate() : nullptr;
    if (m_p)
        m_p->m_listener = listener;
}

LZMAChunkedDecoder::~LZMAChunkedDecoder()
{
    if (m_p) {
        m_p->Reset();
        m_p->~LZMAChunkedDecoderPrivate();
        CoreFree(m_p);
    }
}

int32 LZMAChunkedDecoder::Decode(const uint8* data, uint32& length, bool isLast)
{
    if (!m_p) {
        length = 0;
        return KErrorNoMemory;
    }
    return m_p->Decode(data, length, isLast);
}

void LZMAChunkedDecoder::Reset()
{
    if (m_p)
        m_p->Reset();
}

bool LZMAChunkedDecoder::InChunk() const
{
    return m_p && m_p->m_inChunk;
}

// --- Whole streams ---

namespace {

struct SdkReader
{
    ISeqInStream vt;
    ILzmaReader* reader;

    static SRes Read(void* p, void* buf, size_t* size)
    {
        uint64 n = *size;
        if (!static_cast<SdkReader*>(p)->reader->Read(buf, n)) {
            *size = 0;
            return SZ_ERROR_READ;
        }
        *size = size_t(n);
        return SZ_OK;
    }
};

struct SdkWriter
{
    ISeqOutStream vt;
    ILzmaWriter* writer;

    static size_t Write(void* p, const void* buf, size_t size)
    {
        return size_t(static_cast<SdkWriter*>(p)->writer->Write(buf, size));
    }
};

struct StreamReader final : ILzmaReader
{
    Stream& s;
    explicit StreamReader(Stream& stream) : s(stream) {}
    bool Read(void* buffer, uint64& size) override
    {
        size = s.Read(buffer, size);
        return true;
    }
};

struct StreamWriter final : ILzmaWriter
{
    Stream& s;
    explicit StreamWriter(Stream& stream) : s(stream) {}
    uint64 Write(const void* data, uint64 size) override { return s.Write(data, size); }
};

} // namespace

bool LzmaEncodeStream(ILzmaReader& reader, ILzmaWriter& writer, uint64 size, int32 level)
{
    CLzmaEncHandle enc = LzmaEnc_Create(&g_sdkAlloc);
    if (!enc)
        return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = 1u << 17;
    props.writeEndMark = 1;
    LzmaEncProps_Normalize(&props);
    SRes res = LzmaEnc_SetProps(enc, &props);
    uint8 header[LZMAChunkedDecoder::KHeaderSize];
    SizeT propsSize = LZMA_PROPS_SIZE;
    if (res == SZ_OK)
        res = LzmaEnc_WriteProperties(enc, header, &propsSize);
    if (res == SZ_OK) {
        for (int i = 0; i < 8; ++i)
            header[5 + i] = uint8(size >> (8 * i));
        if (writer.Write(header, sizeof(header)) != sizeof(header))
            res = SZ_ERROR_WRITE;
    }
    if (res == SZ_OK) {
        SdkReader in{{SdkReader::Read}, &reader};
        SdkWriter out{{SdkWriter::Write}, &writer};
        res = LzmaEnc_Encode(enc, &out.vt, &in.vt, nullptr, &g_sdkAlloc, &g_sdkAlloc);
    }
    LzmaEnc_Destroy(enc, &g_sdkAlloc, &g_sdkAlloc);
    return res == SZ_OK;
}

bool LzmaDecodeStream(ILzmaReader& reader, ILzmaWriter& writer)
{
    constexpr uint32 KInSize = 8192;
    constexpr uint32 KOutSize = 16384;
    uint8 header[LZMAChunkedDecoder::KHeaderSize];
    uint64 got = 0;
    while (got < sizeof(header)) {
        uint64 n = sizeof(header) - got;
        if (!reader.Read(header + got, n) || n == 0)
            return false;
        got += n;
    }
    uint64 remaining = LoadLE64(header + 5);
    const bool sized = remaining != KUnknownSize;
    uint8 props[LZMA_PROPS_SIZE];
    CappedProps(header, props);
    CLzmaDec state;
    LzmaDec_Construct(&state);
    if (LzmaDec_Allocate(&state, props, LZMA_PROPS_SIZE, &g_sdkAlloc) != SZ_OK)
        return false;
    uint8* inBuf = static_cast<uint8*>(CoreAlloc(KInSize + KOutSize));
    if (!inBuf) {
        LzmaDec_Free(&state, &g_sdkAlloc);
        return false;
    }
    uint8* outBuf = inBuf + KInSize;
    LzmaDec_Init(&state);
    bool ok = false;
    size_t inPos = 0, inSize = 0;
    for (;;) {
        if (sized && remaining == 0) {
            ok = true;
            break;
        }
        if (inPos == inSize) {
            uint64 n = KInSize;
            if (!reader.Read(inBuf, n))
                break;
            inSize = size_t(n);
            inPos = 0;
        }
        SizeT outLen = KOutSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        if (sized && remaining < outLen) {
            outLen = SizeT(remaining);
            mode = LZMA_FINISH_END;
        }
        SizeT inLen = inSize - inPos;
        ELzmaStatus status;
        if (LzmaDec_DecodeToBuf(&state, outBuf, &outLen, inBuf + inPos, &inLen, mode, &status) !=
            SZ_OK)
            break;
        inPos += inLen;
        if (sized)
            remaining -= outLen;
        if (outLen && writer.Write(outBuf, outLen) != outLen)
            break;
        if (inLen == 0 && outLen == 0) {
            ok = !sized && status == LZMA_STATUS_FINISHED_WITH_MARK;
            break;
        }
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            ok = !sized || remaining == 0;
            break;
        }
    }
    CoreFree(inBuf);
    LzmaDec_Free(&state, &g_sdkAlloc);
    return ok;
}

bool LzmaEncodeStream(Stream& input, Stream& output, int32 level)
{
    const int64 pos = input.Tell();
    const int64 size = input.GetSize();
    StreamReader reader(input);
    StreamWriter writer(output);
    return LzmaEncodeStream(reader, writer, pos >= 0 && size >= pos ? uint64(size - pos) : 0,
                            level);
}

bool LzmaDecodeStream(Stream& input, Stream& output)
{
    StreamReader reader(input);
    StreamWriter writer(output);
    return LzmaDecodeStream(reader, writer);
}

} // namespace zp
