// libFuzzer target for the services list reply and its service-specific data: the first byte
// picks what the rest is (0 the reply, fed in chunks of 1 + byte / 4 bytes when it is below
// 0x80, else whole; 1 map service data; 2 content store data; 3 credentials data). Lengths and
// counts the input cannot hold must fail without allocating for them. The corpus
// (fuzz/corpus/services_list, written by make_services_list_corpus.py) is replayed by
// EngineServicesListCorpusTests.

#include "Engine/Sdk/Online/ServicesList.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size < 2 || size > (1u << 20))
        return 0;
    const uint8_t kind = data[0] & 3;
    const uint8_t mode = data[1];
    data += 2;
    size -= 2;
    if (kind == 0) {
        auto target = zp::make_shared<tevImpl::CServicesListDecoder>();
        target->m_bUseFallback = (mode & 1) != 0;
        target->m_FallbackBase = "https://fallback.example/";
        zp::_CBMainStructDecoderPtr<tevImpl::CServicesListDecoder> decoder(target);
        const size_t chunk = mode < 0x80 ? 1 + mode / 4 : size;
        for (size_t at = 0; at < size; at += chunk) {
            const size_t n = size - at < chunk ? size - at : chunk;
            zp::BinMem piece(data + at, n, false);
            if (zp::StructDecoder::DecodeAll(decoder, piece) == 1)
                break;
        }
        return 0;
    }
    zp::BinMem blob;
    blob.Write(data, size);
    if (kind == 1) {
        tevImpl::TMapServiceData map;
        if (tevImpl::DecodeMapServiceData(blob, map))
            tevImpl::FindNewestMapVersion(map);
    } else if (kind == 2) {
        tevImpl::TContentStoreServiceData store;
        tevImpl::DecodeContentStoreServiceData(blob, store);
    } else {
        tevImpl::TCredentialsServiceData credentials;
        tevImpl::DecodeCredentialsServiceData(blob, credentials);
    }
    return 0;
}
