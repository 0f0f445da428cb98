// libFuzzer target for the chunked LZMA decoder. Each input is decoded whole and one byte per
// call; both ways must agree on the result and on every decompressed byte. The whole-stream
// decoder runs on it too. The corpus is also replayed by a normal test through this function.

#include "Platform/Compression/LzmaUtil.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zp;

namespace {

struct Sink final : LZMAChunkedDecoder::LZMAChunkedDecoderListener
{
    std::vector<uint8> data;
    uint32 chunks = 0;
    void OnChunkBegin(const uint64&) override { ++chunks; }
    int32 OnChunkData(const uint8* p, uint32 n) override
    {
        // Bounded output: a hostile stream may state terabytes.
        if (data.size() + n > (16u << 20))
            return 1;
        data.insert(data.end(), p, p + n);
        return 0;
    }
    int32 OnChunkEnd() override { return 0; }
};

// Feeds the input in pieces of `piece` bytes the way the HTTP engine does.
int32 Run(const uint8_t* d, size_t size, size_t piece, Sink& sink)
{
    LZMAChunkedDecoder dec(&sink);
    std::vector<uint8> pending;
    size_t at = 0;
    for (;;) {
        const size_t take = size - at < piece ? size - at : piece;
        pending.insert(pending.end(), d + at, d + at + take);
        at += take;
        const bool last = at == size;
        for (;;) {
            uint32 len = uint32(pending.size());
            const int32 r = dec.Decode(pending.data(), len, last);
            if (r != 0)
                return r;
            pending.erase(pending.begin(), pending.begin() + len);
            if (len == 0)
                break;
        }
        if (last)
            break;
    }
    // Drain what the decoder still holds for the last chunk.
    for (int k = 0; k < 64 && dec.InChunk(); ++k) {
        uint32 zero = 0;
        const size_t before = sink.data.size();
        const int32 r = dec.Decode(nullptr, zero, true);
        if (r != 0)
            return r;
        if (sink.data.size() == before)
            break;
    }
    return 0;
}

struct Reader final : ILzmaReader
{
    const uint8_t* d;
    size_t size, at = 0;
    bool Read(void* buffer, uint64& n) override
    {
        const uint64 take = size - at < n ? size - at : n;
        for (uint64 i = 0; i < take; ++i)
            static_cast<uint8*>(buffer)[i] = d[at + i];
        at += take;
        n = take;
        return true;
    }
};

struct Writer final : ILzmaWriter
{
    uint64 total = 0;
    uint64 Write(const void*, uint64 n) override
    {
        total += n;
        return total > (16u << 20) ? 0 : n;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    Sink whole, bytewise;
    const int32 a = Run(data, size, size ? size : 1, whole);
    const int32 b = Run(data, size, 1, bytewise);
    // Both ways see the same bytes until the first failure.
    const size_t common =
        whole.data.size() < bytewise.data.size() ? whole.data.size() : bytewise.data.size();
    for (size_t i = 0; i < common; ++i)
        if (whole.data[i] != bytewise.data[i])
            std::abort();
    if (a == 0 && b == 0 && whole.data != bytewise.data)
        std::abort();
    Reader r;
    r.d = data;
    r.size = size;
    Writer w;
    LzmaDecodeStream(r, w);
    return 0;
}
