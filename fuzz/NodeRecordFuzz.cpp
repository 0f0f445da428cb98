// libFuzzer target for node sections: the input's first byte selects the map (bit 0: format 12
// with features 4 and 10; bit 1: a tile below the node top level), the rest is the section.
// Replayed by NodeRecordFuzzCorpusTests.

#include "DBReader/NodeData.h"

#include "Platform/Utils/Platform.h"

#include <vector>

using namespace DBReader;

namespace {

struct TArena : IAllocator
{
    std::vector<std::vector<uint8_t>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(bytes ? bytes : 1);
        return blocks.back().data();
    }
};

struct TSink : INodesProvider
{
    TDrawNode node;
    uint32 added = 0;
    bool Reserve(uint32) override { return true; }
    TDrawNode* GetNode(uint32) override { return nullptr; }
    TDrawNode* GetStartNode() override { return nullptr; }
    TDrawNode* NewNode() override { return &node; }
    void AddNode(TDrawNode* n) override
    {
        added += n->GetNameId(2) == 0x7FFFFFFF; // touch the packed block
        n->GetE();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size < 1 || size > 65536)
        return 0;
    CMapBaseValues values;
    values.m_MaxLevel = 12;
    values.m_DataTypes[3].TopLevel = 12;
    values.m_Format = (data[0] & 1) ? 12 : 2;
    values.m_MapVersion = (data[0] & 1) ? (409u << 16 | 7) : (271u << 16 | 7);
    TTileHeader tile;
    tile.m_Level = (data[0] & 2) ? 9 : 12;
    tile.m_uiID = qttools::MakeTileId(5, 5, tile.m_Level);
    tile.m_Rect = {1000, 2000, 1000 + 65536, 2000 + 65536};
    TArena arena;
    TReaderCustomization custom;
    custom.m_pAllocator = &arena;
    TSink sink;
    CNodeSectionReader reader(values);
    reader.LoadTileNodes(tile, data + 1, static_cast<uint32>(size - 1), custom, sink);
    return 0;
}
