// libFuzzer target for the map base values: the MBV section, then the same bytes as base value
// pairs and as sign colour patterns, and the lookups that depend on what was read. Replayed by
// MapBaseValuesFuzzCorpusTests.

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    DBReader::CMapBaseValues mbv;
    {
        BinMem s(data, size, false);
        if (mbv.Read(s)) {
            for (uint32 l = 0; l <= mbv.m_MaxLevel && l < 13; ++l)
                mbv.GetDataTileId(qttools::MakeTileId(l, 0, l), static_cast<int32>(l) - 1);
            if (mbv.GetLinkTypeCount())
                mbv.GetLinkTypeId(mbv.GetLinkTypeCount() - 1);
        }
    }
    {
        BinMem s(data, size, false);
        mbv.ReadPairs(s);
    }
    {
        BinMem s(data, size, false);
        mbv.ReadSignPatterns(s);
    }
    return 0;
}
