// libFuzzer target for the TGA reader, by path and from memory: each input is written to a
// memory-backed file (memfd) and loaded through its /proc path, then loaded again from a memory
// stream over the same bytes (icons handed over as data). The input's last byte chooses the depth
// and colour order. The corpus is also replayed by a normal test through this same
// function.

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    static const int fd = memfd_create("tga", 0);
    if (!started || fd < 0 || size > (1u << 22))
        return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const std::string narrow = "/proc/self/fd/" + std::to_string(fd);
    const std::u16string path(narrow.begin(), narrow.end());
    const uint8 sel = size ? data[size - 1] : 0;
    static const int32 depths[] = {8, 16, 24, 32};
    const bool memory = (sel & 0x80) == 0;
    const int32 depth = depths[sel % 4];
    const uint16 order = (sel >> 2) & 1;
    const uint16 align = static_cast<uint16>(1 + ((sel >> 3) & 3));
    Offscreen image;
    LoadTGA(path.c_str(), image, memory, depth, order, align);
    BinMem stream(data, size, false);
    Offscreen fromMemory;
    LoadTGA(stream, fromMemory, memory, depth, order, align);
    return 0;
}
