#pragma once

// data_cache: a fixed pool of chunks, each holding one value under one key, reused least
// recently used first. The chunks form one circular doubly linked list; the head is the most
// recently used chunk and the chunk after it the least recently used. A key index (shash_map)
// maps keys to chunks. The number of chunks is fixed for the cache's whole life.
// One thread at a time (or under its owner's lock).

#include "Platform/STL/stl_shash.h"

namespace zp {

template <class T, class K = uint64, class H = shash_hash<K>> class data_cache : public zpAlloc
{
public:
    struct _chunk_data
    {
        T value;
        _chunk_data* prev;
        _chunk_data* next;
        int32 slot; // index of its slot in the key index, -1 without a key
    };

    // capacity counts values (byCount) or bytes of chunks; loadFactor is the index's maximum
    // load factor. IsValid() tells whether the pool could be made.
    data_cache(uint32 capacity, bool byCount, float loadFactor)
    {
        uint64 request = byCount ? uint64(double(capacity) / double(loadFactor)) + 1
                                 : capacity / sizeof(_chunk_data);
        if (loadFactor <= 0.0f || request > 0xFFFFFFFFull ||
            !m_index.Init(uint32(request), loadFactor))
            return;
        uint64 chunks = uint64(double(m_index.GetSlotCount()) * double(loadFactor));
        if (chunks == 0)
            return;
        m_chunks = heap_allocator().template allocate<_chunk_data>(chunks);
        if (!m_chunks)
            return;
        m_chunkCount = uint32(chunks);
        for (uint32 i = 0; i < m_chunkCount; ++i) {
            _chunk_data* c = new (static_cast<void*>(&m_chunks[i])) _chunk_data();
            c->slot = -1;
            c->prev = &m_chunks[i == 0 ? m_chunkCount - 1 : i - 1];
            c->next = &m_chunks[i + 1 == m_chunkCount ? 0 : i + 1];
        }
        // The last chunk is the head, so the walk for a new key starts at chunk 0.
        m_head = &m_chunks[m_chunkCount - 1];
    }

    virtual ~data_cache()
    {
        for (uint32 i = 0; i < m_chunkCount; ++i)
            m_chunks[i].~_chunk_data();
        heap_allocator().deallocate(m_chunks);
    }
    data_cache(const data_cache&) = delete;
    data_cache& operator=(const data_cache&) = delete;

    // Whether a chunk that holds a key may be given to another key (default: yes).
    virtual bool MayReuse(_chunk_data& chunk) { return true; }

    // True with the key's chunk when the key is present. Otherwise false with a chunk that now
    // carries the key and whose value the caller fills, or false with null when no chunk can be
    // reused (the index is then left without the key).
    bool get(const K& key, bool moveToFront, _chunk_data*& chunk)
    {
        chunk = nullptr;
        if (!m_chunks || key == m_index.GetEmptyKey())
            return false;
        if (auto* e = m_index.Find(key)) {
            chunk = e->second;
            if (moveToFront)
                _move_to_front(chunk);
            return true;
        }
        // The victim is chosen before the key enters the index, so a full index still admits it.
        _chunk_data* victim = nullptr;
        _chunk_data* c = m_head->next;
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
        if (moveToFront)
            _move_to_front(victim);
        chunk = victim;
        return false;
    }

    // Every chunk loses its key; the index is emptied.
    void clear()
    {
        for (uint32 i = 0; i < m_chunkCount; ++i)
            m_chunks[i].slot = -1;
        m_index.Clear();
    }

    // The key's chunk or null, without inserting.
    _chunk_data* find(const K& key, bool moveToFront)
    {
        auto* e = m_chunks ? m_index.Find(key) : nullptr;
        if (!e)
            return nullptr;
        if (moveToFront)
            _move_to_front(e->second);
        return e->second;
    }

    // The chunk loses its key and becomes the least recently used (the next one reused).
    void remove(_chunk_data* c)
    {
        if (c->slot < 0)
            return;
        m_index.EraseSlot(m_index.GetSlot(uint32(c->slot)));
        c->slot = -1;
        _move_to_back(c);
    }

    bool IsValid() const { return m_chunks != nullptr; }
    uint32 GetChunkCount() const { return m_chunkCount; }
    uint32 GetKeyCount() const { return m_index.GetUsedCount(); }
    bool HasKey(const K& key) const { return m_index.Find(key) != nullptr; }
    _chunk_data* GetHead() const { return m_head; }

private:
    void _move_to_back(_chunk_data* c)
    {
        if (c == m_head->next)
            return;
        if (c == m_head)
            m_head = c->prev;
        c->prev->next = c->next;
        c->next->prev = c->prev;
        c->prev = m_head;
        c->next = m_head->next;
        m_head->next->prev = c;
        m_head->next = c;
    }

    // Unlinks the chunk, puts it right after the head and makes it the head.
    void _move_to_front(_chunk_data* c)
    {
        if (c == m_head)
            return;
        c->prev->next = c->next;
        c->next->prev = c->prev;
        c->prev = m_head;
        c->next = m_head->next;
        m_head->next->prev = c;
        m_head->next = c;
        m_head = c;
    }

    _chunk_data* m_chunks = nullptr;
    uint32 m_chunkCount = 0;
    shash_map<K, _chunk_data*, H> m_index;
    _chunk_data* m_head = nullptr;
};

// data_cachev: data_cache with the value size chosen at run time: every chunk carries the same
// number of bytes after its links. The same ring (head = most recently used, head->next = the
// least recently used), key index and may-reuse test as data_cache; the pool can be resized,
// which drops every key.
template <class K = int64, class H = shash_hash<K>> class data_cachev : public zpAlloc
{
public:
    struct _chunk_data
    {
        _chunk_data* prev;
        _chunk_data* next;
        int32 slot;   // index of its slot in the key index, -1 without a key
        uint32 flags; // the owner's
        uint8* data() { return reinterpret_cast<uint8*>(this) + kHeader; }
    };
    static constexpr uint32 kHeader = (sizeof(_chunk_data) + 15) & ~15u;

    data_cachev() = default;
    virtual ~data_cachev() { _free(); }
    data_cachev(const data_cachev&) = delete;
    data_cachev& operator=(const data_cachev&) = delete;

    // An index of the first prime at or above max(3, buckets) slots and floor(slots x
    // loadFactor) chunks of valueSize bytes each; buckets 0 frees everything. False (the cache
    // then empty) when memory fails or the load factor is outside (0, 1.1].
    bool resize(uint32 buckets, float loadFactor, uint32 valueSize)
    {
        _free();
        if (buckets == 0)
            return m_index.Init(0, loadFactor > 0.0f ? loadFactor : 1.0f);
        if (!m_index.Init(buckets < 3 ? 3 : buckets, loadFactor))
            return false;
        uint64 chunks = uint64(double(m_index.GetSlotCount()) * double(loadFactor));
        m_stride = kHeader + ((uint64(valueSize) + 15) & ~uint64(15));
        if (chunks == 0 || chunks * m_stride > 0xFFFFFFFFull * 16) {
            m_index.Init(0, loadFactor);
            return false;
        }
        m_block = heap_allocator().template allocate<uint8>(chunks * m_stride);
        if (!m_block) {
            m_index.Init(0, loadFactor);
            return false;
        }
        m_chunkCount = uint32(chunks);
        m_valueSize = valueSize;
        for (uint32 i = 0; i < m_chunkCount; ++i) {
            _chunk_data* c = new (static_cast<void*>(_at(i))) _chunk_data();
            c->slot = -1;
            c->flags = 0;
            c->prev = _at(i == 0 ? m_chunkCount - 1 : i - 1);
            c->next = _at(i + 1 == m_chunkCount ? 0 : i + 1);
        }
        m_head = _at(m_chunkCount - 1);
        return true;
    }

    virtual bool MayReuse(_chunk_data& chunk) { return true; }

    // As data_cache::get.
    bool get(const K& key, bool moveToFront, _chunk_data*& chunk)
    {
        chunk = nullptr;
        if (!m_block || key == m_index.GetEmptyKey())
            return false;
        if (auto* e = m_index.Find(key)) {
            chunk = e->second;
            if (moveToFront)
                _move_to_front(chunk);
            return true;
        }
        _chunk_data* victim = nullptr;
        _chunk_data* c = m_head->next;
        for (uint32 i = 0; i < m_chunkCount; ++i, c = c->next)
            if (c->slot < 0 || MayReuse(*c)) {
                victim = c;
                break;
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
        victim->flags = 0;
        if (moveToFront)
            _move_to_front(victim);
        chunk = victim;
        return false;
    }

    _chunk_data* find(const K& key, bool moveToFront)
    {
        auto* e = m_block ? m_index.Find(key) : nullptr;
        if (!e)
            return nullptr;
        if (moveToFront)
            _move_to_front(e->second);
        return e->second;
    }

    // The chunk loses its key and becomes the least recently used.
    void remove(_chunk_data* c)
    {
        if (c->slot < 0)
            return;
        m_index.EraseSlot(m_index.GetSlot(uint32(c->slot)));
        c->slot = -1;
        c->flags = 0;
        if (c == m_head->next)
            return;
        if (c == m_head)
            m_head = c->prev;
        c->prev->next = c->next;
        c->next->prev = c->prev;
        c->prev = m_head;
        c->next = m_head->next;
        m_head->next->prev = c;
        m_head->next = c;
    }
    bool remove(const K& key)
    {
        _chunk_data* c = find(key, false);
        if (c)
            remove(c);
        return c != nullptr;
    }

    void clear()
    {
        for (uint32 i = 0; i < m_chunkCount; ++i) {
            _at(i)->slot = -1;
            _at(i)->flags = 0;
        }
        m_index.Clear();
    }

    uint32 GetChunkCount() const { return m_chunkCount; }
    uint32 GetBucketCount() const { return m_index.GetSlotCount(); }
    uint32 GetKeyCount() const { return m_index.GetUsedCount(); }
    uint32 GetValueSize() const { return m_valueSize; }
    bool HasKey(const K& key) const { return m_index.Find(key) != nullptr; }

private:
    _chunk_data* _at(uint32 i) const
    {
        return reinterpret_cast<_chunk_data*>(m_block + uint64(i) * m_stride);
    }
    void _move_to_front(_chunk_data* c)
    {
        if (c == m_head)
            return;
        c->prev->next = c->next;
        c->next->prev = c->prev;
        c->prev = m_head;
        c->next = m_head->next;
        m_head->next->prev = c;
        m_head->next = c;
        m_head = c;
    }
    void _free()
    {
        m_index.Clear();
        if (m_block)
            heap_allocator().deallocate(m_block);
        m_block = nullptr;
        m_chunkCount = 0;
        m_valueSize = 0;
        m_head = nullptr;
    }

    uint8* m_block = nullptr;
    uint64 m_stride = 0;
    uint32 m_chunkCount = 0;
    uint32 m_valueSize = 0;
    shash_map<K, _chunk_data*, H> m_index;
    _chunk_data* m_head = nullptr;
};

} // namespace zp
