// libFuzzer target for the overlay info decoder: the full and the provider decode, every
// single-section reader, the tiles' section filter and the look-ups over what was decoded. The
// corpus (fuzz/corpus/overlay_info) is replayed by TileBuilderCorpusTests.

#include "Tile/InfoDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

namespace {

bool Started()
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

void LookUps(const tb::COverlayInfoDecode& d)
{
    zp::StringA text;
    for (zp::int64 offset : {0, 4, 8, 12})
        d.ReadKeyTextTranslated(offset, text), d.ReadValueTextTranslated(offset, text);
    zp::BinMem icon;
    for (const tb::TIconEntry& e : d.GetIconsResource().icons) {
        zp::uint32 w = 0, h = 0;
        d.GetIconSize(e.id, w, h);
        d.GetIconContentById(e.id, icon, 0);
        d.GetIconContentById(e.id, icon, 1);
    }
    for (zp::uint64 k = 0; k < d.GetKeysCount(); ++k)
        for (zp::uint64 v = 0; v < d.GetValuesCount(k); ++v)
            d.GetValue(k, v);
    zp::uint64 count = 0;
    for (zp::uint64 row = 0; row < d.GetGeometryTypesCount() && row < 256; ++row)
        d.GetGeometryType(zp::uint8(row), text, count);
}

} // namespace

extern "C" int OverlayInfoFuzzOne(const uint8_t* data, size_t size)
{
    if (!Started() || size > (1u << 20))
        return 0;
    zp::BinMem info;
    info.Write(data, size);
    info.SeekStart();
    tb::COverlayInfoDecode d;
    d.Decode(info, "eng-GBR-0");
    LookUps(d);
    info.SeekStart();
    d.DecodeProviderInfo(info, "deu");
    LookUps(d);
    for (int reader = 0; reader < 5; ++reader) {
        info.SeekStart();
        switch (reader) {
        case 0:
            d.DecodeInfo(info);
            break;
        case 1:
            d.DecodeStorageSettings(info);
            break;
        case 2:
            d.DecodeTranslations(info, "eng");
            break;
        case 3:
            d.DecodeIcons(info);
            break;
        default:
            d.DecodeDescriptors(info, {1, 3});
            break;
        }
    }
    LookUps(d);
    zp::BinMem out;
    tb::COverlayInfoDecode::GetTilesInfoSections(info, out);
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return OverlayInfoFuzzOne(data, size);
}
#endif
