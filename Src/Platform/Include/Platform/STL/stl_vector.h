#pragma once

// vector: a contiguous sequence that never throws. Growth is in steps of at most 1000 elements:
//   one append when full:  capacity + max(1, min(capacity, 1000))   (0, 1, 2, 4, ... 1024, 2024
//   ...) make room for n more:  capacity + max(n, min(capacity, 1000)) reserve n: max(n, capacity +
//   min(capacity, 1000))
// Every allocating operation answers false (or a null position) on failure, sets the failure
// flag and leaves the vector exactly as it was; the flag stays set until the caller clears it.
// Sizes whose byte count would overflow are failures, never small allocations.
// Elements are relocated by move construction; moves are expected not to throw.

#include "Platform/STL/stl_allocator.h"

#include <cstring>
#include <initializer_list>

namespace zp {

template <class T, class A = heap_allocator> class vector
{
public:
    using value_type = T;
    using size_type = uint64;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr uint64 kMaxStep = 1000;
    // Plain elements on a heap provider grow by resizing the block in place when the heap can.
    static constexpr bool kResizeInPlace =
        std::is_trivially_copyable<T>::value && _stl_can_resize<A>::value;

    vector() = default;
    explicit vector(const A& alloc) : m_alloc(alloc) {}
    vector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    // A copy; on failure the copy is empty with its flag set.
    vector(const vector& other) : m_alloc(other.m_alloc) { assign(other.begin(), other.end()); }
    vector(vector&& other) noexcept
        : m_alloc(other.m_alloc), m_first(other.m_first), m_last(other.m_last), m_end(other.m_end),
          m_allocFailed(other.m_allocFailed)
    {
        other.m_first = other.m_last = other.m_end = nullptr;
    }
    ~vector() { release(); }

    // On failure the vector keeps its contents and the flag is set.
    vector& operator=(const vector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    vector& operator=(vector&& other) noexcept
    {
        if (this != &other) {
            release();
            m_alloc = other.m_alloc;
            m_first = other.m_first;
            m_last = other.m_last;
            m_end = other.m_end;
            m_allocFailed = other.m_allocFailed;
            other.m_first = other.m_last = other.m_end = nullptr;
        }
        return *this;
    }

    // --- Access ---
    T* begin() { return m_first; }
    T* end() { return m_last; }
    const T* begin() const { return m_first; }
    const T* end() const { return m_last; }
    T* data() { return m_first; }
    const T* data() const { return m_first; }
    uint64 size() const { return uint64(m_last - m_first); }
    uint64 capacity() const { return uint64(m_end - m_first); }
    bool empty() const { return m_first == m_last; }
    T& operator[](uint64 i) { return m_first[i]; }
    const T& operator[](uint64 i) const { return m_first[i]; }
    T& front() { return *m_first; }
    T& back() { return m_last[-1]; }
    const T& front() const { return *m_first; }
    const T& back() const { return m_last[-1]; }

    bool alloc_failed() const { return m_allocFailed != 0; }
    void clear_alloc_failed() { m_allocFailed = 0; }
    A& get_allocator() { return m_alloc; }

    // --- Growth ---
    bool push_back(const T& value) { return emplace_back(value); }
    bool push_back(T&& value) { return emplace_back(std::move(value)); }

    template <class... Args> bool emplace_back(Args&&... args)
    {
        if (m_last != m_end) {
            new (static_cast<void*>(m_last)) T(std::forward<Args>(args)...);
            ++m_last;
            return true;
        }
        uint64 cap = capacity();
        uint64 newCap = 0;
        if (!_stl_add(cap, _stl_max<uint64>(1, _stl_min(cap, kMaxStep)), newCap))
            return _fail();
        if constexpr (kResizeInPlace) {
            T value(std::forward<Args>(args)...); // args may refer to an element of this vector
            if (!_reallocate(newCap))
                return false;
            new (static_cast<void*>(m_last)) T(value);
            ++m_last;
            return true;
        }
        T* p = _allocate(newCap);
        if (!p)
            return _fail();
        // The new element first: args may refer to an element of this vector.
        uint64 n = size();
        new (static_cast<void*>(p + n)) T(std::forward<Args>(args)...);
        _relocate(m_first, m_last, p);
        _adopt(p, n + 1, newCap);
        return true;
    }

    // n copies of value before pos; the position of the first copy, or null on failure.
    T* insert(const T* pos, uint64 n, const T& value)
    {
        uint64 at = uint64(pos - m_first);
        if (n == 0)
            return m_first + at;
        uint64 count = size();
        uint64 total = 0;
        if (!_stl_add(count, n, total))
            return _fail_ptr();
        if (total > capacity()) {
            uint64 cap = capacity();
            uint64 newCap = 0;
            if (!_stl_add(cap, _stl_max(n, _stl_min(cap, kMaxStep)), newCap))
                return _fail_ptr();
            T* p = _allocate(newCap);
            if (!p)
                return _fail_ptr();
            for (uint64 i = 0; i < n; ++i) // before moving: value may live in this vector
                new (static_cast<void*>(p + at + i)) T(value);
            _relocate(m_first, m_first + at, p);
            _relocate(m_first + at, m_last, p + at + n);
            _adopt(p, total, newCap);
            return m_first + at;
        }
        T copy(value); // value may be an element about to move
        _open_gap(at, n);
        for (uint64 i = 0; i < n; ++i)
            new (static_cast<void*>(m_first + at + i)) T(copy);
        m_last += n;
        return m_first + at;
    }
    T* insert(const T* pos, const T& value) { return insert(pos, 1, value); }

    // A range [first, last) from outside this vector before pos; null on failure.
    template <class It> T* insert_range(const T* pos, It first, It last)
    {
        uint64 at = uint64(pos - m_first);
        uint64 n = 0;
        for (It it = first; it != last; ++it)
            ++n;
        if (n == 0)
            return m_first + at;
        uint64 total = 0;
        if (!_stl_add(size(), n, total))
            return _fail_ptr();
        if (total > capacity()) {
            uint64 cap = capacity();
            uint64 newCap = 0;
            if (!_stl_add(cap, _stl_max(n, _stl_min(cap, kMaxStep)), newCap))
                return _fail_ptr();
            T* p = _allocate(newCap);
            if (!p)
                return _fail_ptr();
            T* out = p + at;
            for (It it = first; it != last; ++it, ++out)
                new (static_cast<void*>(out)) T(*it);
            _relocate(m_first, m_first + at, p);
            _relocate(m_first + at, m_last, p + at + n);
            _adopt(p, total, newCap);
            return m_first + at;
        }
        _open_gap(at, n);
        T* out = m_first + at;
        for (It it = first; it != last; ++it, ++out)
            new (static_cast<void*>(out)) T(*it);
        m_last += n;
        return m_first + at;
    }

    bool reserve(uint64 n)
    {
        uint64 cap = capacity();
        if (n <= cap)
            return true;
        uint64 grown = 0;
        if (!_stl_add(cap, _stl_min(cap, kMaxStep), grown))
            return _fail();
        return _reallocate(_stl_max(n, grown));
    }

    // Grows like reserve; new elements are value-initialised (plain ones zero-filled).
    bool resize(uint64 n)
    {
        uint64 count = size();
        if (n <= count) {
            _destroy(m_first + n, m_last);
            m_last = m_first + n;
            return true;
        }
        if (!reserve(n))
            return false;
        for (T* p = m_last; p != m_first + n; ++p)
            new (static_cast<void*>(p)) T();
        m_last = m_first + n;
        return true;
    }

    // Replaces the contents with [first, last) (from outside this vector); reallocates only when
    // the capacity is short. On failure the old contents stay.
    template <class It> bool assign(It first, It last)
    {
        uint64 n = 0;
        for (It it = first; it != last; ++it)
            ++n;
        if (n > capacity()) {
            T* p = _allocate(n);
            if (!p)
                return _fail();
            T* out = p;
            for (It it = first; it != last; ++it, ++out)
                new (static_cast<void*>(out)) T(*it);
            release();
            m_first = p;
            m_last = p + n;
            m_end = p + n;
            return true;
        }
        clear();
        for (It it = first; it != last; ++it, ++m_last)
            new (static_cast<void*>(m_last)) T(*it);
        return true;
    }

    // Allocation for an empty vector: max(n, min(capacity, 1000)) elements.
    bool _malloc(uint64 n)
    {
        _stl_assert(m_first == nullptr, "_first == nullptr", "zp::vector::_malloc", __FILE__,
                    __LINE__);
        uint64 want = _stl_max(n, _stl_min(capacity(), kMaxStep));
        T* p = _allocate(want);
        if (!p)
            return _fail();
        release();
        m_first = m_last = p;
        m_end = p + want;
        return true;
    }

    // --- Removal ---
    void pop_back()
    {
        --m_last;
        m_last->~T();
    }

    // Removes [first, last); the position after the removed range.
    T* erase(const T* first, const T* last)
    {
        T* f = const_cast<T*>(first);
        T* l = const_cast<T*>(last);
        if (f == l)
            return f;
        T* out = f;
        for (T* in = l; in != m_last; ++in, ++out)
            *out = std::move(*in);
        _destroy(out, m_last);
        m_last = out;
        return f;
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }

    // Destroys the elements and keeps the buffer.
    void clear()
    {
        _destroy(m_first, m_last);
        m_last = m_first;
    }

    // Destroys the elements and frees the buffer.
    void release()
    {
        _destroy(m_first, m_last);
        m_alloc.deallocate(m_first);
        m_first = m_last = m_end = nullptr;
    }

    void swap(vector& other)
    {
        std::swap(m_alloc, other.m_alloc);
        std::swap(m_first, other.m_first);
        std::swap(m_last, other.m_last);
        std::swap(m_end, other.m_end);
        std::swap(m_allocFailed, other.m_allocFailed);
    }

private:
    bool _fail()
    {
        m_allocFailed = 1;
        return false;
    }
    T* _fail_ptr()
    {
        m_allocFailed = 1;
        return nullptr;
    }
    T* _allocate(uint64 n) { return m_alloc.template allocate<T>(n); }

    static void _destroy(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
            for (; first != last; ++first)
                first->~T();
    }

    // Moves [first, last) into raw memory at out and destroys the originals.
    static void _relocate(T* first, T* last, T* out)
    {
        if constexpr (std::is_trivially_copyable<T>::value) {
            if (first != last)
                std::memcpy(static_cast<void*>(out), first, sizeof(T) * uint64(last - first));
        } else {
            for (; first != last; ++first, ++out) {
                new (static_cast<void*>(out)) T(std::move(*first));
                first->~T();
            }
        }
    }

    // Frees the old buffer and takes p (size n, capacity cap).
    void _adopt(T* p, uint64 n, uint64 cap)
    {
        m_alloc.deallocate(m_first);
        m_first = p;
        m_last = p + n;
        m_end = p + cap;
    }

    bool _reallocate(uint64 newCap)
    {
        if constexpr (kResizeInPlace) {
            uint64 n = size();
            T* q = m_alloc.template reallocate<T>(m_first, newCap);
            if (!q)
                return _fail();
            m_first = q;
            m_last = q + n;
            m_end = q + newCap;
            return true;
        }
        T* p = _allocate(newCap);
        if (!p)
            return _fail();
        uint64 n = size();
        _relocate(m_first, m_last, p);
        _adopt(p, n, newCap);
        return true;
    }

    // Moves the elements from at up by n places in place (capacity is known to suffice); the gap
    // [at, at + n) is left as raw memory.
    void _open_gap(uint64 at, uint64 n)
    {
        T* pos = m_first + at;
        for (T* src = m_last; src != pos;) {
            --src;
            new (static_cast<void*>(src + n)) T(std::move(*src));
            src->~T();
        }
    }

    A m_alloc;
    T* m_first = nullptr;
    T* m_last = nullptr;
    T* m_end = nullptr;
    uint8 m_allocFailed = 0;
};

} // namespace zp
