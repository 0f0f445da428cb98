#pragma once

// Node records: the point objects of a tile (points of interest, places, named points) decoded
// from the tile's node section into TDrawNode records. The variable part of a node (value field,
// name ids, E, extension reference, pairs) is packed into a byte block from the caller's record
// allocator; the caller owns it.
//
// Section: varint H (bit 0: a group-1 count follows; at the node top level bit 1 and bit 2 the
// group-2 and group-3 counts, group-0 count H >> 3; elsewhere group-0 count H >> 1), the counts,
// with feature 4 at the top level one skipped varint, then the records of groups 0 to 3. Every
// read is bounded by the section; a record ending inside a code fails the section.
// Decoding keeps no state between calls; any thread with its own records.

#include "DBReader/MapDBReader.h"

#include "Platform/STL/stl_vector.h"

namespace DBReader {

using zp::int32;

struct TNodePair
{
    uint32 first = 0;
    uint32 second = 0;
};

struct TDrawNode
{
    uint16 flags = 0; // bit 0: value field stored in 16 bits; bits 12 up: name id count
    uint16 kind = 0;
    uint16 A = 255, B = 0, C = 0, D = 0;
    int32 F = 0;
    uint16 pairCount = 0;
    uint8 topLevel = 0;
    zp::vector<TNodePair> pairs;
    uint8* pBlock = nullptr; // from the caller's record allocator
    zp::WgsPoint pos;
    zp::WgsPoint pos2;
    uint32 stringTile = 0xFFFFFFFFu;

    // Fills the record and packs its block; false without a record allocator.
    bool Init(uint16 kind, const zp::WgsPoint& position, uint16 b, uint16 a, uint32 nameCount,
              const int32 names[3], int32 valueField, uint16 c, uint16 d, int32 e,
              int32 extensionOffset, uint32 tileId, int32 f, const zp::WgsPoint& position2,
              const TReaderCustomization& customization, uint16 pairsCount,
              const TNodePair* pairsIn);
    uint32 GetNameCount() const { return flags >> 12; }
    int32 GetNameId(uint32 i) const;
    int32 GetValueField() const;
    int32 GetE() const;
    void GetExtensionRef(int32& offset, uint32& tile) const;
};

// One node record read in full, as at the node top level with shift 0 (the offline search's,
// the map resources' and the info tool's form). E, the pairs, F and the extension's counts and
// two leading values are read only with feature 4.
struct TNodeRecord
{
    uint16 kind = 0;
    uint16 A = 255, B = 0, C = 0, D = 0;
    uint32 nameCount = 0;
    int32 names[3] = {0, 0, 0};
    int32 valueField = 0; // 2V + 1: always read as at the top level
    zp::WgsPoint pos;
    zp::WgsPoint pos2;
    int32 E = -1;
    zp::vector<TNodePair> pairs;
    int32 F = 0;
    uint32 k = 0, k2 = 0;
    uint32 extension[2] = {0, 0};
};

class INodesProvider
{
public:
    virtual bool Reserve(uint32 count) = 0;
    virtual TDrawNode* GetNode(uint32 index) = 0;
    virtual TDrawNode* GetStartNode() = 0;
    virtual TDrawNode* NewNode() = 0;
    virtual void AddNode(TDrawNode* node) {}
};

// Decodes the node section of a tile. values: the map's base values.
class CNodeSectionReader
{
public:
    explicit CNodeSectionReader(const CMapBaseValues& values) : m_Values(values) {}
    bool LoadTileNodes(const TTileHeader& tile, const uint8* section, uint32 size,
                       const TReaderCustomization& customization, INodesProvider& provider) const;
    // Calls back (node, group mask 1, 2, 4 or 8) for the records of the wanted groups; a false
    // callback stops the walk (the answer is then false).
    using TNodeCallback = zp::function<bool, TDrawNode&, uint32>;
    bool EnumerateTileNodes(const TTileHeader& tile, const uint8* section, uint32 size,
                            const TReaderCustomization& customization,
                            const TNodeCallback& callback, uint32 wantedGroups) const;
    // The group-0 records (points of interest and places) into out, resized to their count.
    // False when a record fails, the count cannot fit the section or out cannot grow; out then
    // holds what was decoded so far.
    bool ReadTileNodeList(const TTileHeader& tile, const uint8* section, uint32 size,
                          const TReaderCustomization& customization,
                          zp::vector<TDrawNode>& out) const;
    // One record at data[pos] into out, positions relative to rect. With skipExtensionLists
    // false pos is left at the extension's k values (for ReadNodeExtension), else after the
    // whole record. False when the record runs past size or its pairs cannot be held.
    bool ReadNodeRecord(const uint8* data, uint32 size, uint32& pos,
                        const qttools::TTileRect& rect, bool skipExtensionLists,
                        TNodeRecord& out) const;
    // The lists of an extension block at data[pos] (its k values, then its k2 points): values
    // as running sums, points as zigzag deltas from start, each from the one before; a
    // coordinate past the map's coverage on either side comes back in from the other. values
    // and points may be null (then only skipped). False when the block runs past size.
    bool ReadNodeExtension(const zp::WgsPoint& start, uint32 k, uint32 k2, uint32* values,
                           zp::WgsPoint* points, const uint8* data, uint32 size,
                           uint32& pos) const;

private:
    bool ReadHeader(const uint8* data, uint32 size, uint32& pos, bool top,
                    uint32 counts[4]) const;
    bool ReadNode(const TTileHeader& tile, const uint8* data, uint32 size, uint32& pos, bool top,
                  uint32 stringTile, const TReaderCustomization& customization,
                  TDrawNode& node) const;

    const CMapBaseValues& m_Values;
};

} // namespace DBReader
