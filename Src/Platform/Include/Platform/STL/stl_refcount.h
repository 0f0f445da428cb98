#pragma once

// Control blocks of the core's shared ownership.
//
// Counting rule: strong = number of shared_ptr holders; weak = number of weak_ptr holders plus one
// for the group of strong holders while strong > 0. A block starts with both counts 0; the first
// shared_ptr made from it raises both to 1. When strong drops to 0 the object is disposed; when
// weak drops to 0 the block's raw memory is freed without any virtual call (the block's own
// destructor never runs, so control blocks keep nothing that needs one after Dispose).
// Counts change only through sequentially consistent atomics; Lock never revives a count of 0.

#include "Platform/STL/stl_base.h"

#include <atomic>

namespace zp {

class ref_count : public zpAlloc
{
public:
    ref_count() = default;
    virtual ~ref_count() = default;
    ref_count(const ref_count&) = delete;
    ref_count& operator=(const ref_count&) = delete;

    // Ends the object; the block stays until the last weak reference goes.
    virtual void Dispose() = 0;

    // The first strong holder of a new block.
    void _attach_first()
    {
        m_strong.store(1);
        m_weak.store(1);
    }
    void _add_strong() { m_strong.fetch_add(1); }
    void _add_weak() { m_weak.fetch_add(1); }

    // A strong reference from a weak one while the object lives; false once strong reached 0.
    bool _lock()
    {
        int32 n = m_strong.load();
        while (n > 0) {
            if (m_strong.compare_exchange_weak(n, n + 1))
                return true;
        }
        return false;
    }

    void _release_strong()
    {
        if (m_strong.fetch_sub(1) != 1)
            return;
        Dispose();
        _release_weak();
    }

    void _release_weak()
    {
        if (m_weak.fetch_sub(1) != 1)
            return;
        // Raw release: no virtual call, the memory manager decides Free or OrphanFree.
        _stl_free(static_cast<void*>(this));
    }

    // Keeps the block for the rest of the process: one weak count that is never released.
    void _keep_for_process()
    {
        m_weak.fetch_add(1);
        _stl_keep_for_process(this);
    }

    int32 GetStrongCount() const { return m_strong.load(); }
    int32 GetWeakCount() const { return m_weak.load(); }

private:
    std::atomic<int32> m_strong{0};
    std::atomic<int32> m_weak{0};
};

// The object inline after the counts: one allocation for block and object.
template <class T> class ref_count_obj : public ref_count
{
public:
    template <class... Args> explicit ref_count_obj(Args&&... args)
    {
        new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }

    // After the platform was shut down the destructor is skipped: it could reach services that
    // no longer exist. The object and what it holds are then kept on purpose until the process
    // ends, so the block is kept too (and registered with LeakSanitizer) rather than freed under
    // members that still point into the heap.
    void Dispose() override
    {
        if (_stl_platform_alive())
            get()->~T();
        else
            this->_keep_for_process();
    }

    T* get() { return reinterpret_cast<T*>(m_storage); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

// A separately allocated U (made with new), deleted through its destructor.
template <class T, class U> class ref_obj : public ref_count
{
public:
    explicit ref_obj(U* p) : m_p(p) {}
    void Dispose() override { delete m_p; }

private:
    U* m_p;
};

// An array made with new[], deleted with delete[].
template <class T, class U> class ref_obj_array : public ref_count
{
public:
    explicit ref_obj_array(U* p) : m_p(p) {}
    void Dispose() override { delete[] m_p; }

private:
    U* m_p;
};

// An object released by a deleter; the deleter itself is destroyed right after the call, since
// the block's destructor never runs.
template <class T, class D> class ref_obj_deleter : public ref_count
{
public:
    ref_obj_deleter(T* p, D d) : m_p(p) { new (static_cast<void*>(m_d)) D(std::move(d)); }
    void Dispose() override
    {
        D* d = reinterpret_cast<D*>(m_d);
        (*d)(m_p);
        d->~D();
    }

private:
    T* m_p;
    alignas(D) unsigned char m_d[sizeof(D)];
};

// An inline array of plain T after the counts.
template <class T> class ref_count_obj_array : public ref_count
{
    static_assert(std::is_trivially_destructible<T>::value, "plain elements only");

public:
    void Dispose() override {}
    T* get() { return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + Offset()); }
    static constexpr uint64 Offset()
    {
        return (sizeof(ref_count_obj_array) + alignof(T) - 1) / alignof(T) * alignof(T);
    }
};

// The same, made by copying an existing array.
template <class T> class ref_count_obj_array_copy : public ref_count_obj_array<T>
{
};

} // namespace zp
