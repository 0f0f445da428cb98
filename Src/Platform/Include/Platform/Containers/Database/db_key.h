#pragma once

// dbkey<int,int>: one key of the paged B-tree with the list of its record positions.
//
// _rec_data: bit 31 DBK_IS_CACHED (every record of the key is listed), bit 30 the stored record
// chain must be rewritten, bits 0-29 the number of listed records. In a table without unique keys
// the stored records of a key form a chain: each record starts with a 4-byte link to the next;
// the link written into the next-to-last record has bit 31 set (its target is the last).

#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

constexpr uint32 DBK_CACHED_BIT = 0x80000000u;
constexpr uint32 DBK_CHAIN_DIRTY_BIT = 0x40000000u;
constexpr uint32 DBK_COUNT_MASK = 0x3FFFFFFFu;
inline bool DBK_IS_CACHED(uint32 recData)
{
    return (recData & DBK_CACHED_BIT) != 0;
}

template <class Key, class Offset> class dbkey;

template <> class dbkey<int, int>
{
public:
    int32 _key = 0;
    // Record positions (or, in a table without record bodies, the records' values).
    vector<int32> _rec_list;
    uint32 _rec_data = 0;

    uint32 count() const { return _rec_data & DBK_COUNT_MASK; }
    void reset()
    {
        _key = 0;
        _rec_list.clear();
        _rec_data = 0;
    }
    // Returns the list (the record-list pool of the container in the original design; here the
    // list's own storage).
    void discard_recs()
    {
        _rec_list.clear();
        _rec_data = 0;
    }
};

} // namespace zp
