// libFuzzer target for what an HTTP response hands the observer: the header block (parsed by
// HttpEngineHeader) and a body in the chunk container (stored and LZMA chunks). The first byte
// picks the piece size; the text up to the first blank line is the header block, the rest the
// body. The body is fed whole and in pieces to an observer that takes only part of each offer;
// both ways must agree on every byte delivered and on the chunks completed. The corpus is also replayed by
// a normal test through this function (NetworkingCorpusTests).

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zp;

namespace {

class Sink final : public HttpEngineObserver
{
public:
    void HttpHeaderReceived(HttpEngineHeader*) override {}
    int32 HttpDataReceived(const uint8* p, uint32 n) override { return Keep(p, n); }
    void HttpRequestCompleted(int32, const char*) override {}
    int32 HttpChunkData(const uint8* p, uint32* n) override
    {
        // Take at most 100 bytes of each offer: the rest comes back with the next bytes.
        if (*n > 100)
            *n = 100;
        return Keep(p, *n);
    }
    int32 HttpChunkEnd(const uint8* p, uint32 n) override
    {
        int32 r = p ? Keep(p, n) : 0;
        ++ends;
        atLastEnd = data.size();
        return r;
    }

    std::vector<uint8> data;
    uint32 ends = 0;
    size_t atLastEnd = 0; // bytes delivered when the last chunk ended

private:
    int32 Keep(const uint8* p, uint32 n)
    {
        // Bounded output: a hostile body may state terabytes.
        if (data.size() + n > (16u << 20))
            return -14;
        data.insert(data.end(), p, p + n);
        return 0;
    }
};

int32 Run(const std::string& header, const uint8* body, size_t size, size_t piece, Sink& sink)
{
    HttpEngineHeader parsed;
    parsed.SetData(StringA(header.c_str()), false, true);
    sink.DispatchHeader(parsed);
    int32 result = 0;
    for (size_t at = 0; at < size && result == 0; at += piece) {
        const size_t take = size - at < piece ? size - at : piece;
        result = sink.DispatchData(body + at, uint32(take));
    }
    HttpCompletion done;
    sink.DispatchCompletion(&done, result, nullptr);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size < 1 || size > (1u << 20))
        return 0;
    const size_t piece = data[0] ? data[0] : 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t textSize = size - 1;
    // The header block ends at the first blank line (no NUL inside: it is text to the engine).
    size_t split = textSize;
    for (size_t i = 0; i + 3 < textSize; ++i) {
        if (std::memcmp(text + i, "\r\n\r\n", 4) == 0) {
            split = i + 4;
            break;
        }
    }
    const std::string header(text, strnlen(text, split));
    const uint8* body = data + 1 + split;
    const size_t bodySize = textSize - split;

    HttpEngineHeader h;
    h.SetData(StringA(header.c_str()), false, true);
    for (uint32 i = 0; i <= h.GetCount(); ++i) {
        h.GetName(i);
        h.GetValueAt(i);
    }
    h.GetContentLength();
    h.GetUncompressedSize();
    h.AppendData(StringA(header.c_str()));

    Sink whole, pieces;
    const int32 a = Run(header, body, bodySize, bodySize ? bodySize : 1, whole);
    const int32 b = Run(header, body, bodySize, piece, pieces);
    const size_t common = whole.data.size() < pieces.data.size() ? whole.data.size() : pieces.data.size();
    if (common && std::memcmp(whole.data.data(), pieces.data.data(), common) != 0)
        std::abort();
    // A body may end inside a chunk (the seeds' prefixes do): what was delivered by the end of
    // each complete chunk is the same both ways.
    if (a == 0 && b == 0 && (whole.ends != pieces.ends || whole.atLastEnd != pieces.atLastEnd))
        std::abort();
    return 0;
}
