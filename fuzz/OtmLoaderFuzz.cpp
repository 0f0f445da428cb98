// libFuzzer target for the OTM dictionary loader: the input is loaded as dictionaries A and B;
// when that works, the input's own bytes are decoded as texts with both. Replayed by
// OtmLoaderFuzzCorpusTests.

#include "DBReader/StringDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    DBReader::COtmDecoder otm;
    BinMem s(data, size, false);
    if (!otm.Load(s))
        return 0;
    wchar16 out[64];
    DBReader::TSpanBits bits(DBReader::TBitSpan(data, size));
    for (int i = 0; i < 8; ++i) {
        uint32 length = 0;
        if (!otm.Decode(bits, out, 64, length))
            break;
    }
    return 0;
}
