#pragma once

// TUFHeaderMgr: the composed-link (UF) headers of all installed regions, two tables of entries
// keyed by the composed link's tile id, each naming the region that holds the record and three
// values of it. Built from section 3 of every region:
//
//   uint8 T (0..2) | T x (uint32 x, y, z) | T blocks of x + y + z bytes: uint32 n, n x (key,
//   value 1, value 2, value 3), the rest not read here. Block j feeds table T - 1 - j.
//
// Each table is heap-sorted by key (which fixes the order of equal keys); a cursor and a cached
// entry per table let a caller walk one key's entries. No lock of its own: callers walking the
// same table on different threads must not interleave.

#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::uint32;
using zp::uint64;

struct TUFHeaderMgr : public zp::zpAlloc
{
    struct THeaderElem
    {
        uint32 m_Key;
        uint32 m_Values[3];
        uint32 m_Region;
        uint32 m_Zero;
    };
    static constexpr uint32 kTables = 2;

    TUFHeaderMgr();

    // Sorts a table by key with the in-place max-heap sort.
    static void HeapSort(zp::vector<THeaderElem>& v);

    bool Find(uint32 table, uint32 key, uint32 out[4]);
    bool Next(uint32 table, uint32 key, uint32 out[4]);
    void Rewind(uint32 table);
    bool HasNext(uint32 table, uint32 key);
    bool FindRegion(uint32 table, uint32 key, uint32* region);
    uint32 GetCount(uint32 table) const
    {
        return table < kTables ? static_cast<uint32>(m_Tables[table].size()) : 0;
    }
    const THeaderElem& GetAt(uint32 table, uint32 index) const { return m_Tables[table][index]; }
    void ResetCursors();

    zp::vector<THeaderElem> m_Tables[kTables];
    THeaderElem m_Cached[kTables];
    uint64 m_Cursor[kTables];

private:
    bool Position(uint32 table, uint32 key);
    void Cache(uint32 table);
};

} // namespace DBReader
