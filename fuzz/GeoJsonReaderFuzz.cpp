// libFuzzer target for the geojson reader (every option set, refusals, details). Memory errors are
// the sanitizers' to find; the corpus (fuzz/corpus/geojson_reader) is replayed by
// GeoFuzzCorpusTests.

#include "GeoFuzzCommon.h"

extern "C" int GeoJsonReaderFuzzOne(const uint8_t* data, size_t size)
{
    if (!geofuzz::Started() || size > (1u << 20))
        return 0;
    geofuzz::ReadAll(3, data, size);
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return GeoJsonReaderFuzzOne(data, size);
}
#endif
