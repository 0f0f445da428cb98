#pragma once

// data_cache: a fixed pool of chunks, each holding one value under one key, reused least
// recently used first. The chunks form one circular doubly linked list; the head is the most
// recently used chunk and the chunk after it the least recently used. A key index (shash_map)
// maps keys to chunks. The number of chunks is fixed for the cache's whole life.
// data_cachev: the same with the value size chosen at run time.
// One thread at a time (or under its owner's lock).

#include "Platform/STL/stl_shash.h"

namespace zp {

// The ring, the key index and the may-reuse walk that data_cache and data_cachev share. C is
// the chunk type: it has prev, next, slot (index of its slot in the key index, -1 without a key)
// and drop_owner_state(), called whenever the chunk is given a key or loses one through
// remove() or clear(). The derived cache owns the chunks' memory and links them with _link().
template <class C, class K, class H> class _data_cache_ring : public zpAlloc
{
public:
    virtual ~_data_cache_ring() = default;
    _data_cache_ring(const _data_cache_ring&) = delete;
    _data_cache_ring& operator=(const _data_cache_ring&) = delete;

    // Whether a chunk that holds a key may be given to another key (default: yes).
    virtual bool MayReuse(C& chunk) { return true; }

    // True with the key's chunk when the key is present. Otherwise false with a chunk that now
    // carries the key and whose value the caller fills, or false with null when no chunk can be
    // reused (the index is then left without the key).
    bool get(const K& key, bool moveToFront, C*& chunk)
    {
        chunk = nullptr;
        if (!m_head || key == m_index.GetEmptyKey())
            return false;
        if (auto* e = m_index.Find(key)) {
            chunk = e->second;
            if (moveToFront)
                _move_to_front(chunk);
            return true;
        }
        // The victim is chosen before the key enters the index, so a full index still admits it.
        C* victim = nullptr;
        C* c = m_head->next;
        for (uint32 i = 0; i < m_chunkCount; ++i, c = c->next) {
            if (c->slot < 0 || MayReuse(*c)) {
                victim = c;
                break;
            }
        }
        if (!victim)
            return false;
        if (victim->slot >= 0) {
            m_index.EraseSlot(m_index.GetSlot(uint32(victim->slot)));
            victim->slot = -1;
        }
        bool found = false;
        auto* e = m_index.FindOrInsert(key, found);
        if (!e)
            return false;
        e->second = victim;
        victim->slot = m_index.GetSlotIndex(e);
        victim->drop_owner_state();
        if (moveToFront)
            _move_to_front(victim);
        chunk = victim;
        return false;
    }

    // The key's chunk or null, without inserting.
    C* find(const K& key, bool moveToFront)
    {
        auto* e = m_head ? m_index.Find(key) : nullptr;
        if (!e)
            return nullptr;
        if (moveToFront)
            _move_to_front(e->second);
        return e->second;
    }

    // The chunk loses its key and becomes the least recently used (the next one reused).
    void remove(C* c)
    {
        if (c->slot < 0)
            return;
        m_index.EraseSlot(m_index.GetSlot(uint32(c->slot)));
        c->slot = -1;
        c->drop_owner_state();
        _move_to_back(c);
    }

    // Every chunk loses its key; the index is emptied.
    void clear()
    {
        C* c = m_head;
        for (uint32 i = 0; i < m_chunkCount; ++i, c = c->next) {
            c->slot = -1;
            c->drop_owner_state();
        }
        m_index.Clear();
    }

    uint32 GetChunkCount() const { return m_chunkCount; }
    uint32 GetKeyCount() const { return m_index.GetUsedCount(); }
    bool HasKey(const K& key) const { return m_index.Find(key) != nullptr; }

protected:
    _data_cache_ring() = default;

    // Links count constructed chunks, at(i) being the i-th, into the ring without keys. The
    // last chunk is the head, so the walk for a new key starts at chunk 0.
    template <class At> void _link(uint32 count, At at)
    {
        m_chunkCount = count;
        for (uint32 i = 0; i < count; ++i) {
            C* c = at(i);
            c->slot = -1;
            c->prev = at(i == 0 ? count - 1 : i - 1);
            c->next = at(i + 1 == count ? 0 : i + 1);
        }
        m_head = at(count - 1);
    }

    // Forgets the ring (the owner frees the chunks); the index keeps its size.
    void _unlink()
    {
        m_index.Clear();
        m_chunkCount = 0;
        m_head = nullptr;
    }

    shash_map<K, C*, H> m_index;
    uint32 m_chunkCount = 0;
    C* m_head = nullptr; // null while there is no pool

private:
    void _move_to_back(C* c)
    {
        if (c == m_head->next)
            return;
        if (c == m_head)
            m_head = c->prev;
        _splice_after_head(c);
    }

    // Unlinks the chunk and puts it right after the head (c is not that chunk already).
    void _splice_after_head(C* c)
    {
        c->prev->next = c->next;
        c->next->prev = c->prev;
        c->prev = m_head;
        c->next = m_head->next;
        m_head->next->prev = c;
        m_head->next = c;
    }

    // Unlinks the chunk, puts it right after the head and makes it the head.
    void _move_to_front(C* c)
    {
        if (c == m_head)
            return;
        _splice_after_head(c);
        m_head = c;
    }
};

template <class T> struct _data_cache_chunk
{
    T value;
    _data_cache_chunk* prev;
    _data_cache_chunk* next;
    int32 slot; // index of its slot in the key index, -1 without a key
    void drop_owner_state() {}
};

template <class T, class K = uint64, class H = shash_hash<K>>
class data_cache : public _data_cache_ring<_data_cache_chunk<T>, K, H>
{
    using ring = _data_cache_ring<_data_cache_chunk<T>, K, H>;

public:
    using _chunk_data = _data_cache_chunk<T>;

    // capacity counts values (byCount) or bytes of chunks; loadFactor is the index's maximum
    // load factor. IsValid() tells whether the pool could be made.
    data_cache(uint32 capacity, bool byCount, float loadFactor)
    {
        uint64 request = byCount ? uint64(double(capacity) / double(loadFactor)) + 1
                                 : capacity / sizeof(_chunk_data);
        if (loadFactor <= 0.0f || request > 0xFFFFFFFFull ||
            !this->m_index.Init(uint32(request), loadFactor))
            return;
        uint64 chunks = uint64(double(this->m_index.GetSlotCount()) * double(loadFactor));
        if (chunks == 0)
            return;
        m_chunks = heap_allocator().template allocate<_chunk_data>(chunks);
        if (!m_chunks)
            return;
        for (uint64 i = 0; i < chunks; ++i)
            new (static_cast<void*>(&m_chunks[i])) _chunk_data();
        this->_link(uint32(chunks), [this](uint32 i) { return &m_chunks[i]; });
    }

    ~data_cache() override
    {
        for (uint32 i = 0; i < this->m_chunkCount; ++i)
            m_chunks[i].~_chunk_data();
        heap_allocator().deallocate(m_chunks);
    }

    bool IsValid() const { return m_chunks != nullptr; }
    _chunk_data* GetHead() const { return this->m_head; }

private:
    _chunk_data* m_chunks = nullptr;
};

struct _data_cachev_chunk
{
    _data_cachev_chunk* prev;
    _data_cachev_chunk* next;
    int32 slot;   // index of its slot in the key index, -1 without a key
    uint32 flags; // the owner's; cleared when the chunk gains or loses a key
    void drop_owner_state() { flags = 0; }
    uint8* data();
};
// The value bytes start this far into a chunk, 16-byte aligned.
constexpr uint32 _data_cachev_header = (sizeof(_data_cachev_chunk) + 15) & ~15u;
inline uint8* _data_cachev_chunk::data()
{
    return reinterpret_cast<uint8*>(this) + _data_cachev_header;
}

// data_cachev: data_cache with the value size chosen at run time: every chunk carries the same
// number of bytes after its header (data()). The pool can be resized, which drops every key.
template <class K = int64, class H = shash_hash<K>>
class data_cachev : public _data_cache_ring<_data_cachev_chunk, K, H>
{
    using ring = _data_cache_ring<_data_cachev_chunk, K, H>;

public:
    using _chunk_data = _data_cachev_chunk;
    static constexpr uint32 kHeader = _data_cachev_header;

    data_cachev() = default;
    ~data_cachev() override { _free(); }

    // An index of the first prime at or above max(3, buckets) slots and floor(slots x
    // loadFactor) chunks of valueSize bytes each; buckets 0 frees everything. False (the cache
    // then empty) when memory fails or the load factor is outside (0, 1.1].
    bool resize(uint32 buckets, float loadFactor, uint32 valueSize)
    {
        _free();
        if (buckets == 0)
            return this->m_index.Init(0, loadFactor > 0.0f ? loadFactor : 1.0f);
        if (!this->m_index.Init(buckets < 3 ? 3 : buckets, loadFactor))
            return false;
        uint64 chunks = uint64(double(this->m_index.GetSlotCount()) * double(loadFactor));
        m_stride = kHeader + ((uint64(valueSize) + 15) & ~uint64(15));
        if (chunks == 0 || chunks * m_stride > 0xFFFFFFFFull * 16) {
            this->m_index.Init(0, loadFactor);
            return false;
        }
        m_block = heap_allocator().template allocate<uint8>(chunks * m_stride);
        if (!m_block) {
            this->m_index.Init(0, loadFactor);
            return false;
        }
        m_valueSize = valueSize;
        for (uint64 i = 0; i < chunks; ++i)
            new (static_cast<void*>(_at(uint32(i)))) _chunk_data(); // flags zeroed
        this->_link(uint32(chunks), [this](uint32 i) { return _at(i); });
        return true;
    }

    using ring::remove;
    bool remove(const K& key)
    {
        _chunk_data* c = this->find(key, false);
        if (c)
            remove(c);
        return c != nullptr;
    }

    uint32 GetBucketCount() const { return this->m_index.GetSlotCount(); }
    uint32 GetValueSize() const { return m_valueSize; }

private:
    _chunk_data* _at(uint32 i) const
    {
        return reinterpret_cast<_chunk_data*>(m_block + uint64(i) * m_stride);
    }
    void _free()
    {
        this->_unlink();
        if (m_block)
            heap_allocator().deallocate(m_block);
        m_block = nullptr;
        m_valueSize = 0;
    }

    uint8* m_block = nullptr;
    uint64 m_stride = 0;
    uint32 m_valueSize = 0;
};

} // namespace zp
