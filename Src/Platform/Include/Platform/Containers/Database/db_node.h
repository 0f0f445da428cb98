#pragma once

// _dbnode: one cached node of the paged B-tree (at most 15 keys, 16 children).
//
// On disk every node takes a 186-byte slot:
//   u16 header: low byte key count n (0..15), high byte 1 for a leaf
//   n x {i32 key, i32 value}
//   inner nodes with n > 0: (n + 1) x i32 child positions
// A freed slot holds the i32 position of the next freed slot in its first 4 bytes.

#include "Platform/Containers/Database/db_key.h"

namespace zp {

constexpr uint32 DB_NODE_SLOT = 186;
constexpr uint32 DB_NODE_KEYS = 15;

// Flag word: bits 0-7 key count, 8-15 index in the parent, bit 16 leaf, bit 17 dirty,
// bits 18-23 pin count.
inline uint32 BTN_GET_KEYS_COUNT(uint32 flags)
{
    return flags & 0xFF;
}

struct _dbnode
{
    struct TChild
    {
        _dbnode* node = nullptr;
        int32 offset = 0;
    };

    uint32 flags = 0;
    TChild child[DB_NODE_KEYS + 1];
    _dbnode* parent = nullptr;
    dbkey<int, int> keys[DB_NODE_KEYS];
    _dbnode* prev = nullptr; // cache list, towards the most recently used end
    _dbnode* next = nullptr;
    int32 offset = 0; // the node's own slot

    uint32 count() const { return flags & 0xFF; }
    void set_count(uint32 n) { flags = (flags & ~0xFFu) | (n & 0xFF); }
    uint32 index() const { return (flags >> 8) & 0xFF; }
    void set_index(uint32 i) { flags = (flags & ~0xFF00u) | ((i & 0xFF) << 8); }
    bool leaf() const { return (flags & 0x10000u) != 0; }
    void set_leaf(bool on) { flags = on ? (flags | 0x10000u) : (flags & ~0x10000u); }
    bool dirty() const { return (flags & 0x20000u) != 0; }
    void set_dirty(bool on) { flags = on ? (flags | 0x20000u) : (flags & ~0x20000u); }
    uint32 pins() const { return (flags >> 18) & 0x3F; }
    void pin() { flags += 1u << 18; }
    void unpin()
    {
        if (pins())
            flags -= 1u << 18;
    }
    bool has_cached_child() const
    {
        if (leaf())
            return false;
        for (uint32 i = 0; i <= count(); ++i)
            if (child[i].node)
                return true;
        return false;
    }
    // An empty leaf with no links (cache links stay).
    void reset()
    {
        for (dbkey<int, int>& k : keys)
            k.reset();
        for (TChild& c : child)
            c = TChild();
        parent = nullptr;
        offset = 0;
        flags = 0x10000u;
    }
};

} // namespace zp
