// libFuzzer target for icon files (the built-in one, and the files ImportIcons reads). The input
// is a whole file: it is opened read-only as an icon database, every record is read by index,
// sized and drawn into a small bitmap. Damage must fail operations, never hang or touch memory
// the reader does not own. The corpus is replayed by IconDbCorpusTests.

#include "Engine/Icon/IconDB.h"

#include "Platform/Utils/Platform.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvune_icondb_fuzz_" +
                             std::to_string(getpid()) + ".db";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        StringW wide;
        wide.Set(path.c_str());
        icon::DB db;
        if (db.Open(wide.GetPtr(), true) == 0) {
            const uint32 count = db.Count();
            for (uint32 i = 0; i < count && i < 64; ++i) {
                const int32 uid = db.GetUidAt(i);
                BinMem bytes;
                int32 type = -1;
                db.GetImageAt(i, bytes, type);
                int32 w = 0, h = 0;
                db.GetSize(uid, w, h);
                Offscreen target;
                if (target.AllocImage(8, 8, 32, clrTypeBGR, 4))
                    db.Render(target, uid);
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
