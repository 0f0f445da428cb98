#pragma once

// The style tree: scene configurations and map styles are decoded, record by record, into nodes
// that keep every value in a map for its kind under a small integer key, and every nested record
// as a child node. A schema built by the reader in code says which wire field lands under which
// key with which kind (StyleDecoder.h). Zoom-dependent style properties are lists of stops read
// through the level-interpolated getters at the end of this file.
//
// Keys are small non-negative integers; every map iterates in ascending key order. A node owns
// its children through shared pointers; FindChild hands out plain pointers that stay valid while
// the reader keeps the root.
//
// Threads: no lock. A tree is built by one decode and afterwards only read, by one thread at a
// time.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_allocator.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class TStyleGenericDecoder;

// Where the entries of a node's maps live: the arena of the decode that made the node (a tree is
// built once and freed as a whole, so single frees do nothing), or the core heap for nodes made
// otherwise (copies, nodes a reader builds).
struct TStyleMemory
{
    static constexpr uint64 kAlignment = BlockAllocMgr::PAllocator::kGranule;

    TStyleMemory() = default;
    explicit TStyleMemory(BlockAllocMgr::PAllocator* arena) : m_arena(arena) {}
    void* get_ptr(uint64 bytes)
    {
        if (!m_arena)
            return _stl_alloc(bytes);
        return bytes > 0xFFFFFFF8u ? nullptr : m_arena->Alloc(static_cast<uint32>(bytes));
    }
    void free_ptr(void* p)
    {
        if (!m_arena)
            _stl_free(p);
    }

    BlockAllocMgr::PAllocator* m_arena = nullptr;
};
using TStyleAllocator = allocator<TStyleMemory>;
// A node's map of one value kind, in ascending key order.
template <class V> using TStyleMap = map<int64, V, less<int64>, TStyleAllocator>;
using TStyleArena = shared_ptr<BlockAllocMgr::PAllocator>;

class IStyleContainer : public zpAlloc
{
public:
    // What a declared integer key holds until the wire carries it.
    static constexpr int32 KUnsetInt = -2;

    using TChildren = TStyleMap<shared_ptr<IStyleContainer>>;

    IStyleContainer() = default;
    // A node whose map entries live in arena (which it keeps alive).
    explicit IStyleContainer(const TStyleArena& arena);
    // A deep copy: values entry by entry, children recursively into new nodes, so that the copy
    // shares nothing with its source.
    IStyleContainer(const IStyleContainer& other);
    IStyleContainer& operator=(const IStyleContainer&) = delete;
    virtual ~IStyleContainer();

    // --- Lookups: never fail, never allocate unless a value is copied out ---
    const IStyleContainer* FindChild(int64 key) const;
    IStyleContainer* FindChild(int64 key);
    const TChildren& GetChildren() const { return m_children; }
    // False when absent (out untouched); false with out = 0 when declared but not on the wire.
    bool GetIntValue(uint32 key, int32& out) const;
    bool GetStringValue(int64 key, StringW& out) const;
    bool GetDoubleValue(int64 key, double& out) const;
    bool GetBoolValue(int64 key, bool& out) const;
    // out is replaced by copies of the texts.
    bool GetStringArrayValue(int64 key, vector<StringW>& out) const;
    // out's content becomes a copy of the bytes (positioned at its start).
    bool GetBytesValue(int64 key, BinMem& out) const;
    bool GetUInt64Value(int64 key, uint64& out) const;

    // --- Setters: find or create the key and assign; false when memory ran out ---
    bool SetIntValue(uint32 key, int32 value);
    bool SetStringValue(int64 key, const StringW& value);
    bool SetDoubleValue(int64 key, double value);
    bool SetBoolValue(int64 key, bool value);
    bool SetBytesValue(int64 key, const BinMem& value);
    bool SetUInt64Value(int64 key, uint64 value);
    bool SetChild(int64 key, const shared_ptr<IStyleContainer>& child);

    // A list of 32-bit values beside the maps: decoding leaves it empty.
    bool AppendListValue(uint32 value);
    vector<uint32> GetListValues() const;

    // The maps themselves, in key order (the dump and the tests walk them).
    const TStyleMap<int32>& GetInts() const { return m_ints; }
    const TStyleMap<StringW>& GetStrings() const { return m_strings; }
    const TStyleMap<double>& GetDoubles() const { return m_doubles; }
    const TStyleMap<vector<StringW>>& GetStringArrays() const;
    const TStyleMap<BinMem>& GetBytes() const;
    const TStyleMap<bool>& GetBools() const { return m_bools; }
    const TStyleMap<uint64>& GetUInt64s() const;

private:
    friend class TStyleGenericDecoder;

    // The kinds few records hold, made when a node first needs one of them: a node of the
    // common kinds stays small.
    struct TRare : public zpAlloc
    {
        explicit TRare(const TStyleAllocator& memory)
            : m_stringArrays(less<int64>(), memory), m_bytes(less<int64>(), memory),
              m_uint64s(less<int64>(), memory)
        {
        }
        TStyleMap<vector<StringW>> m_stringArrays;
        TStyleMap<BinMem> m_bytes;
        TStyleMap<uint64> m_uint64s;
        vector<uint32> m_list;
    };
    // This node's rare maps, made on first use; null when memory ran out.
    TRare* Rare();

    TStyleArena m_arena; // first: the maps go before their memory does
    TStyleMap<int32> m_ints;
    TStyleMap<StringW> m_strings;
    TStyleMap<double> m_doubles;
    TStyleMap<bool> m_bools;
    TChildren m_children;
    TRare* m_rare = nullptr; // owned
};

// A node made by decoding (or a root made as a decoding target): it knows the shared pointer
// that holds it, so nested decoding can take a reference to its parent.
class CStyleContainer : public IStyleContainer
{
public:
    // A new node under a shared pointer, its self reference set, its map entries in arena (the
    // core heap when empty); empty when memory ran out.
    static shared_ptr<CStyleContainer> Create(const TStyleArena& arena = TStyleArena());
    // A copy starts with an empty self reference.
    CStyleContainer(const CStyleContainer& other) : IStyleContainer(other) {}
    CStyleContainer() = default;
    explicit CStyleContainer(const TStyleArena& arena) : IStyleContainer(arena) {}

    shared_ptr<CStyleContainer> GetShared() const { return m_self.lock(); }

private:
    weak_ptr<CStyleContainer> m_self;
};

// The icon image under iconId of a node that lists icons by id (each child's bytes, key 59).
bool GetIconBytes(const IStyleContainer* icons, int64 iconId, BinMem& out);

// --- Level-interpolated getters ---
// Called on a stop list: a node whose children are stops keyed by zoom level, with the easing
// mode under integer key 57 (0 or unset: defaultEasing). The stop below the level and the one at
// or above it are blended with the easing curve; below the first stop the first holds, above the
// last the last. The answer is whether the lower stop supplied a set value; with no stops (or
// no node) the answer is false and out is untouched.
bool GetColorAtLevel(uint32& out, const IStyleContainer* stops, uint32 valueKey, int32 level,
                     int32 defaultEasing);
bool GetDoubleAtLevel(double& out, const IStyleContainer* stops, int64 valueKey, int32 level,
                      int32 defaultEasing);
bool GetIntAtLevel(int32& out, const IStyleContainer* stops, uint32 valueKey, int32 level,
                   int32 defaultEasing);
bool GetBoolAtLevel(bool& out, const IStyleContainer* stops, int64 valueKey, int32 level,
                    int32 defaultEasing);

// The easing curve of a stop list: modes 1 to 30 are the core's curves, 0 and every other code
// linear.
double StyleEase(double t, int32 mode);

} // namespace zp
