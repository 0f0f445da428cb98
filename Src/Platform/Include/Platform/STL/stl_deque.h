#pragma once

// deque: a sequence in 512-byte blocks (at least 10 elements each) reached through a map of
// block pointers. Pushing at either end never moves an element, so pointers to elements stay
// valid until that element is erased. A block is freed as soon as it holds no element, except
// that the last block emptied by a pop is kept for the next block needed (so a deque used as a
// queue allocates nothing in its steady state); clear and release free it too.
//
// Layout: map[m_firstNode .. m_firstNode + m_blocks) are allocated blocks; the elements occupy
// the positions [m_firstOff, m_firstOff + m_size) counted from the start of block m_firstNode.
// The map grows by max(needed, min(map size, 100)) entries, keeping the used entries at the
// same positions when growing at the back and shifting them up when growing at the front; it
// first tries to move the used entries within the map, to the middle of its spare entries.
// Allocation failure: false, flag set, contents unchanged. No operation throws.

#include "Platform/STL/stl_allocator.h"

#include <cstring>
#include <iterator>

namespace zp {

template <class T, class A = heap_allocator> class deque
{
public:
    using value_type = T;
    using size_type = uint64;
    static constexpr uint64 kBlockBytes = 512;
    static constexpr uint64 kPerBlock =
        kBlockBytes / sizeof(T) >= 10 ? kBlockBytes / sizeof(T) : 10;
    static constexpr uint64 kMapStep = 100;

    template <class D, class V> class iter
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = int64;
        using pointer = V*;
        using reference = V&;

        iter() = default;
        iter(D* d, uint64 i) : m_d(d), m_i(i) {}
        template <class D2, class V2>
        iter(const iter<D2, V2>& other) : m_d(other.m_d), m_i(other.m_i)
        {
        }
        V& operator*() const { return (*m_d)[m_i]; }
        V* operator->() const { return &(*m_d)[m_i]; }
        V& operator[](int64 k) const { return (*m_d)[m_i + k]; }
        iter& operator++()
        {
            ++m_i;
            return *this;
        }
        iter operator++(int) { return iter(m_d, m_i++); }
        iter& operator--()
        {
            --m_i;
            return *this;
        }
        iter operator--(int) { return iter(m_d, m_i--); }
        iter& operator+=(int64 k)
        {
            m_i += k;
            return *this;
        }
        iter& operator-=(int64 k)
        {
            m_i -= k;
            return *this;
        }
        iter operator+(int64 k) const { return iter(m_d, m_i + k); }
        iter operator-(int64 k) const { return iter(m_d, m_i - k); }
        int64 operator-(const iter& o) const { return int64(m_i) - int64(o.m_i); }
        bool operator==(const iter& o) const { return m_i == o.m_i; }
        bool operator!=(const iter& o) const { return m_i != o.m_i; }
        bool operator<(const iter& o) const { return m_i < o.m_i; }
        bool operator>(const iter& o) const { return m_i > o.m_i; }
        bool operator<=(const iter& o) const { return m_i <= o.m_i; }
        bool operator>=(const iter& o) const { return m_i >= o.m_i; }
        uint64 index() const { return m_i; }

        D* m_d = nullptr;
        uint64 m_i = 0;
    };
    using iterator = iter<deque, T>;
    using const_iterator = iter<const deque, const T>;

    deque() = default;
    explicit deque(const A& alloc) : m_alloc(alloc) {}
    // n value-initialised elements; on failure empty with the flag set.
    explicit deque(uint64 n)
    {
        for (uint64 i = 0; i < n; ++i)
            if (!emplace_back()) {
                clear();
                break;
            }
    }
    deque(const deque& other) : m_alloc(other.m_alloc)
    {
        for (const T& v : other)
            if (!push_back(v)) {
                clear();
                break;
            }
    }
    deque(deque&& other) noexcept { _take(other); }
    ~deque() { release(); }

    deque& operator=(const deque& other)
    {
        if (this == &other)
            return *this;
        deque copy(other);
        if (copy.alloc_failed())
            return _fail(), *this;
        swap(copy);
        return *this;
    }
    deque& operator=(deque&& other) noexcept
    {
        if (this != &other) {
            release();
            _take(other);
        }
        return *this;
    }

    // --- Access ---
    uint64 size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](uint64 i)
    {
        uint64 pos = m_firstOff + i;
        return m_map[m_firstNode + pos / kPerBlock][pos % kPerBlock];
    }
    const T& operator[](uint64 i) const { return const_cast<deque&>(*this)[i]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[m_size - 1]; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_size); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    bool alloc_failed() const { return m_allocFailed != 0; }
    void clear_alloc_failed() { m_allocFailed = 0; }
    uint64 _block_count() const { return m_blocks; }
    uint64 _map_size() const { return m_mapSize; }

    // --- Ends ---
    bool push_back(const T& v) { return emplace_back(v); }
    bool push_back(T&& v) { return emplace_back(std::move(v)); }
    bool push_front(const T& v) { return emplace_front(v); }
    bool push_front(T&& v) { return emplace_front(std::move(v)); }

    template <class... Args> bool emplace_back(Args&&... args)
    {
        uint64 pos = m_firstOff + m_size;
        if (m_blocks == 0 || pos == m_blocks * kPerBlock) {
            if (!_add_back_blocks(1))
                return _fail();
        }
        T* slot = &m_map[m_firstNode + pos / kPerBlock][pos % kPerBlock];
        new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        ++m_size;
        return true;
    }

    template <class... Args> bool emplace_front(Args&&... args)
    {
        if (m_blocks == 0) {
            if (!_add_back_blocks(1))
                return _fail();
            m_firstOff = kPerBlock; // fill the new block from its end
        } else if (m_firstOff == 0) {
            if (!_add_front_block())
                return _fail();
        }
        T* slot = &m_map[m_firstNode][m_firstOff - 1];
        new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        --m_firstOff;
        ++m_size;
        return true;
    }

    void pop_front()
    {
        front().~T();
        ++m_firstOff;
        --m_size;
        if (m_size == 0) {
            _free_all_blocks();
        } else if (m_firstOff == kPerBlock) {
            _spare_block(m_firstNode);
            ++m_firstNode;
            --m_blocks;
            m_firstOff = 0;
        }
    }

    void pop_back()
    {
        back().~T();
        --m_size;
        if (m_size == 0)
            _free_all_blocks();
        else
            _trim_back();
    }

    // Room for n more elements at the back without further allocation.
    bool reserve_back(uint64 n)
    {
        uint64 need = 0;
        if (!_stl_add(m_firstOff + m_size, n, need))
            return _fail();
        // Rounded up without adding first: need may be close to 2^64.
        uint64 blocks = need / kPerBlock + (need % kPerBlock != 0 ? 1 : 0);
        if (blocks > m_blocks && !_add_back_blocks(blocks - m_blocks))
            return _fail();
        return true;
    }

    // --- Middle ---
    // value before position at; the position of the new element, or end() on failure.
    iterator insert(const_iterator where, const T& value)
    {
        uint64 at = where.m_i;
        T copy(value); // value may be an element of this deque
        if (at == 0)
            return push_front(std::move(copy)) ? begin() : end();
        if (at == m_size)
            return push_back(std::move(copy)) ? iterator(this, at) : end();
        if (at < m_size / 2) {
            // Open the gap by shifting the front part down one place.
            if (!push_front(std::move(front())))
                return end();
            for (uint64 k = 1; k < at; ++k)
                (*this)[k] = std::move((*this)[k + 1]);
        } else {
            if (!push_back(std::move(back())))
                return end();
            for (uint64 k = m_size - 2; k > at; --k)
                (*this)[k] = std::move((*this)[k - 1]);
        }
        (*this)[at] = std::move(copy);
        return iterator(this, at);
    }

    // Removes [first, last), moving the shorter side over the gap; the position after the range.
    iterator erase(const_iterator first, const_iterator last)
    {
        uint64 f = first.m_i, l = last.m_i, n = l - f;
        if (n == 0)
            return iterator(this, f);
        if (n == m_size) {
            clear();
            return end();
        }
        if (f < m_size - l) {
            for (uint64 k = f; k-- > 0;)
                (*this)[k + n] = std::move((*this)[k]);
            for (uint64 i = 0; i < n; ++i)
                pop_front();
        } else {
            for (uint64 k = l; k < m_size; ++k)
                (*this)[k - n] = std::move((*this)[k]);
            for (uint64 i = 0; i < n; ++i)
                pop_back();
        }
        return iterator(this, f);
    }

    iterator erase(const_iterator where)
    {
        if (where.m_i == 0) {
            pop_front();
            return begin();
        }
        if (where.m_i + 1 == m_size) {
            pop_back();
            return end();
        }
        return erase(where, where + 1);
    }

    // Destroys the elements and frees the blocks (the map stays).
    void clear()
    {
        for (uint64 i = 0; i < m_size; ++i)
            (*this)[i].~T();
        m_size = 0;
        _free_all_blocks();
    }

    // Destroys everything, the map included.
    void release()
    {
        clear();
        m_alloc.deallocate(m_map);
        m_map = nullptr;
        m_mapSize = 0;
        m_firstNode = 0;
    }

    void swap(deque& other)
    {
        std::swap(m_alloc, other.m_alloc);
        std::swap(m_map, other.m_map);
        std::swap(m_mapSize, other.m_mapSize);
        std::swap(m_firstNode, other.m_firstNode);
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_firstOff, other.m_firstOff);
        std::swap(m_size, other.m_size);
        std::swap(m_allocFailed, other.m_allocFailed);
        std::swap(m_spare, other.m_spare);
    }

private:
    bool _fail()
    {
        m_allocFailed = 1;
        return false;
    }

    void _take(deque& o)
    {
        m_alloc = o.m_alloc;
        m_map = o.m_map;
        m_mapSize = o.m_mapSize;
        m_firstNode = o.m_firstNode;
        m_blocks = o.m_blocks;
        m_firstOff = o.m_firstOff;
        m_size = o.m_size;
        m_allocFailed = o.m_allocFailed;
        m_spare = o.m_spare;
        o.m_spare = nullptr;
        o.m_map = nullptr;
        o.m_mapSize = o.m_firstNode = o.m_blocks = o.m_firstOff = o.m_size = 0;
    }

    void _free_block(uint64 node)
    {
        m_alloc.deallocate(m_map[node]);
        m_map[node] = nullptr;
    }

    // A block emptied at either end is kept for the next block needed (one at most): a deque
    // used as a queue then takes no allocation per block passed through.
    void _spare_block(uint64 node)
    {
        if (m_spare)
            m_alloc.deallocate(m_spare);
        m_spare = m_map[node];
        m_map[node] = nullptr;
    }

    T* _new_block()
    {
        T* block = m_spare;
        m_spare = nullptr;
        return block ? block : m_alloc.template allocate<T>(kPerBlock);
    }

    void _free_all_blocks()
    {
        for (uint64 i = 0; i < m_blocks; ++i)
            _free_block(m_firstNode + i);
        m_blocks = 0;
        m_firstOff = 0;
        m_alloc.deallocate(m_spare);
        m_spare = nullptr;
    }

    // Frees blocks at the back that hold no element.
    void _trim_back()
    {
        uint64 needed = (m_firstOff + m_size + kPerBlock - 1) / kPerBlock;
        while (m_blocks > needed) {
            --m_blocks;
            _spare_block(m_firstNode + m_blocks);
        }
    }

    // Moves the used map entries to start at first (within the map); the entries they leave
    // are cleared, as a freed block's entry is.
    void _map_move(uint64 first)
    {
        const uint64 from = m_firstNode, end = m_firstNode + m_blocks;
        if (first == from)
            return;
        std::memmove(m_map + first, m_map + from, m_blocks * sizeof(T*));
        const uint64 lo = first < from ? _stl_max(first + m_blocks, from) : from;
        const uint64 hi = first < from ? end : _stl_min(first, end);
        if (hi > lo)
            std::memset(static_cast<void*>(m_map + lo), 0, (hi - lo) * sizeof(T*));
        m_firstNode = first;
    }

    // Makes n map entries free after the last used one (none allocated on failure).
    bool _map_room_back(uint64 n)
    {
        uint64 usedEnd = m_firstNode + m_blocks;
        if (m_map && m_mapSize - usedEnd >= n)
            return true;
        if (m_map && m_mapSize - m_blocks >= n) {
            // Room enough in the map: the used entries move to leave half the spare entries on
            // each side, so that a deque used as a queue (back in, front out) moves them once
            // per many blocks, not at every block.
            _map_move((m_mapSize - m_blocks - n) / 2);
            return true;
        }
        uint64 grow = _stl_max(n, _stl_min(m_mapSize, kMapStep));
        if (!m_map)
            grow = _stl_max<uint64>(n, 1);
        uint64 newSize = 0;
        if (!_stl_add(m_mapSize, grow, newSize))
            return false;
        T** map = m_alloc.template allocate<T*>(newSize);
        if (!map)
            return false;
        std::memset(static_cast<void*>(map), 0, newSize * sizeof(T*));
        if (m_map)
            std::memcpy(static_cast<void*>(map + m_firstNode), m_map + m_firstNode,
                        m_blocks * sizeof(T*));
        m_alloc.deallocate(m_map);
        m_map = map;
        m_mapSize = newSize;
        return true;
    }

    // Makes one map entry free before the first used one.
    bool _map_room_front()
    {
        if (m_firstNode >= 1)
            return true;
        uint64 usedEnd = m_firstNode + m_blocks;
        if (m_mapSize - usedEnd >= 1) {
            // Half the spare entries in front (see _map_room_back).
            _map_move((m_mapSize - m_blocks + 1) / 2);
            return true;
        }
        uint64 grow = _stl_max<uint64>(1, _stl_min(m_mapSize, kMapStep));
        uint64 newSize = 0;
        if (!_stl_add(m_mapSize, grow, newSize))
            return false;
        T** map = m_alloc.template allocate<T*>(newSize);
        if (!map)
            return false;
        std::memset(static_cast<void*>(map), 0, newSize * sizeof(T*));
        std::memcpy(static_cast<void*>(map + grow), m_map, m_blocks * sizeof(T*));
        m_alloc.deallocate(m_map);
        m_map = map;
        m_mapSize = newSize;
        m_firstNode = grow;
        return true;
    }

    // n new blocks after the last one; all or nothing.
    bool _add_back_blocks(uint64 n)
    {
        if (!_map_room_back(n))
            return false;
        uint64 start = m_firstNode + m_blocks;
        for (uint64 i = 0; i < n; ++i) {
            T* block = _new_block();
            if (!block) {
                for (uint64 j = 0; j < i; ++j)
                    _free_block(start + j);
                return false;
            }
            m_map[start + i] = block;
        }
        m_blocks += n;
        return true;
    }

    bool _add_front_block()
    {
        if (!_map_room_front())
            return false;
        T* block = _new_block();
        if (!block)
            return false;
        --m_firstNode;
        m_map[m_firstNode] = block;
        ++m_blocks;
        m_firstOff = kPerBlock;
        return true;
    }

    A m_alloc;
    T** m_map = nullptr;
    uint64 m_mapSize = 0;
    uint64 m_firstNode = 0;
    uint64 m_blocks = 0;
    uint64 m_firstOff = 0;
    uint64 m_size = 0;
    uint8 m_allocFailed = 0;
    T* m_spare = nullptr; // an empty block kept by a pop (_spare_block)
};

} // namespace zp
