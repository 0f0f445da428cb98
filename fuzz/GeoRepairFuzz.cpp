// libFuzzer target for the XML input repair filter: the output of the whole input must equal the
// output of the same input cut into two chunks anywhere (the state carries over), and it holds no
// control byte but tab, line feed and carriage return. The corpus (fuzz/corpus/geo_repair) is
// replayed by GeoFuzzCorpusTests.

#include "GeoFuzzCommon.h"

#include "GeoParser/XMLErrFilter.h"

#include <string>

namespace {

std::string Repair(const uint8_t* data, size_t size, size_t cut)
{
    auto filter = zp::CreateXMLErrFilter();
    geofuzz::Check(!filter.empty(), "no filter");
    std::string out;
    const size_t pieces[2][2] = {{0, cut}, {cut, size}};
    for (const auto& piece : pieces) {
        zp::BinMem chunk(data + piece[0], piece[1] - piece[0], false);
        zp::BinMem* repaired = filter(chunk, zp::FilterStream::KFilterData);
        geofuzz::Check(repaired != nullptr, "filter failed");
        out.append(reinterpret_cast<const char*>(repaired->GetData()), size_t(repaired->GetSize()));
    }
    return out;
}

} // namespace

extern "C" int GeoRepairFuzzOne(const uint8_t* data, size_t size)
{
    if (!geofuzz::Started() || size > (1u << 20))
        return 0;
    const std::string whole = Repair(data, size, size);
    const size_t cut = size ? (size_t(data[0]) * 257 + (size > 1 ? data[1] : 0)) % (size + 1) : 0;
    geofuzz::Check(Repair(data, size, cut) == whole, "split input repaired differently");
    for (unsigned char c : whole)
        geofuzz::Check(c >= 32 || c == 9 || c == 10 || c == 13, "control byte in the output");
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return GeoRepairFuzzOne(data, size);
}
#endif
