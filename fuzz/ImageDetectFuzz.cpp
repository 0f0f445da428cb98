// libFuzzer target for the encoded-image detection: the type is found from the stream's
// position (the input's first byte, modulo 4, skips that many bytes) and the position must be
// the same afterwards, with the next bytes unchanged. The corpus is also replayed by a normal
// test through this same function.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    const int64 skip = size ? data[0] % 4 : 0;
    BinMem stream(data, size, false);
    stream.Seek(skip < static_cast<int64>(size) ? skip : 0, SeekFromStart);
    const int64 before = stream.Tell();
    const int32 type = Offscreen::DetectImageType(stream);
    uint8 next[12] = {};
    const uint64 n = stream.Read(next, sizeof(next));
    if (stream.Tell() - static_cast<int64>(n) != before || type < 0 || type > 6 ||
        std::memcmp(next, data + before, n) != 0) {
        std::fprintf(stderr, "image detection fuzz: the stream moved or the type is wrong\n");
        std::abort();
    }
    return 0;
}
