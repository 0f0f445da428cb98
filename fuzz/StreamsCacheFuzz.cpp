// libFuzzer target for the streams cache's stored index. The input is a whole cache file; the
// cache opens it with the chunk count and size its index names (clamped), reads every stream it
// admitted, writes until the cache is full and closes. A damaged index must give an empty,
// consistent cache: every stream read back must be what was written. The corpus is also
// replayed by a normal test through this same function.

#include "FuzzScratchFile.h"

#include "Platform/IO/StreamsCache.h"
#include "Platform/Utils/Platform.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zp;

namespace {

uint32 Le32(const uint8_t* d, size_t size, size_t at)
{
    if (at + 4 > size)
        return 0;
    uint32 v;
    std::memcpy(&v, d + at, 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    const std::string path = fuzzing::WriteScratchFile("tarvune_cache_fuzz", data, size);
    // Parameters from the index when it names plausible ones, else small defaults.
    const uint32 info = Le32(data, size, 8);
    uint32 chunk = Le32(data, size, size_t(info) + 4);
    uint32 count = uint32(Le32(data, size, size_t(info) + 8) & 0xFFFF);
    if (chunk == 0 || chunk > 4096)
        chunk = 32;
    if (count == 0 || count > 512)
        count = 16;
    std::u16string wpath(path.begin(), path.end());
    StringW spath;
    spath = wpath.c_str();
    CStreamsCache<uint32> cache{CStreamsCache<uint32>::TCallback(),
                                CStreamsCache<uint32>::TCallback()};
    if (cache.Init(uint16(count), chunk, spath, true)) {
        std::vector<uint8> buffer;
        for (CStreamsCache<uint32>::iterator it = cache.begin(); !it.AtEnd(); ++it) {
            CStreamsCache<uint32>::CInputStream* in = it.GetStream();
            if (!in)
                continue;
            buffer.resize(in->GetSize() < (1u << 20) ? in->GetSize() : (1u << 20));
            in->Read(buffer.data(), uint32(buffer.size()));
        }
        // Fill the cache with new streams and check each as it was written.
        for (uint32 id = 1000; id < 1000 + count + 2; ++id) {
            std::vector<uint8> body(chunk + id % 7, uint8(id));
            CStreamsCache<uint32>::COutputStream* out = cache.CreateOutputStream(id, Time(id));
            if (!out)
                break;
            const bool ok = out->Write(body.data(), uint32(body.size())) == body.size();
            out->Close(ok);
            if (!ok)
                continue;
            CStreamsCache<uint32>::CInputStream* in = cache.OpenInputStream(id);
            if (!in)
                std::abort();
            std::vector<uint8> back(body.size());
            if (in->Read(back.data(), uint32(back.size())) != back.size() || back != body)
                std::abort();
            delete in;
        }
        cache.Close();
    }
    std::remove(path.c_str());
    return 0;
}
