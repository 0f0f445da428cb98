#pragma once

// shared_ptr and weak_ptr: two pointers each, the control block and the object. The object
// pointer may differ from the payload's address (a base class or an interface of the payload
// shares the block). Holders are plain values: one holder may not be written by two threads at
// once, but references to one object may be taken and dropped on any threads.
// Making a shared object never throws: a failed allocation gives an empty holder.

#include "Platform/STL/stl_refcount.h"

#include <cstring>

namespace zp {

template <class T> class weak_ptr;

template <class T> class shared_ptr
{
public:
    using element_type = T;

    shared_ptr() noexcept = default;
    shared_ptr(std::nullptr_t) noexcept {}

    // Takes sole ownership of a heap object made with new; deleted when the last holder goes.
    // When the control block cannot be made, the object is deleted at once and the holder is empty.
    template <class U> explicit shared_ptr(U* p)
    {
        if (!p)
            return;
        void* mem = _stl_alloc(sizeof(ref_obj<T, U>));
        if (!mem) {
            delete p;
            return;
        }
        _adopt(new (mem) ref_obj<T, U>(p), p);
    }

    // Takes ownership of p, released by d(p) when the last holder goes (d(p) at once on failure).
    template <class U, class D> shared_ptr(U* p, D d)
    {
        void* mem = _stl_alloc(sizeof(ref_obj_deleter<U, D>));
        if (!mem) {
            d(p);
            return;
        }
        _adopt(new (mem) ref_obj_deleter<U, D>(p, std::move(d)), p);
    }

    shared_ptr(const shared_ptr& other) noexcept : m_rc(other.m_rc), m_obj(other.m_obj)
    {
        if (m_rc)
            m_rc->_add_strong();
    }
    template <class U>
    shared_ptr(const shared_ptr<U>& other) noexcept : m_rc(other._block()), m_obj(other.get())
    {
        if (m_rc)
            m_rc->_add_strong();
    }
    shared_ptr(shared_ptr&& other) noexcept : m_rc(other.m_rc), m_obj(other.m_obj)
    {
        other.m_rc = nullptr;
        other.m_obj = nullptr;
    }
    template <class U>
    shared_ptr(shared_ptr<U>&& other) noexcept : m_rc(other._block()), m_obj(other.get())
    {
        other._forget();
    }
    // Shares other's block with another object pointer (a member or a cast of its payload).
    template <class U>
    shared_ptr(const shared_ptr<U>& other, T* obj) noexcept : m_rc(other._block()), m_obj(obj)
    {
        if (m_rc)
            m_rc->_add_strong();
    }

    ~shared_ptr() { reset(); }

    // Takes the new reference first, then releases the old one: safe on self-assignment.
    shared_ptr& operator=(const shared_ptr& other) noexcept
    {
        shared_ptr(other).swap(*this);
        return *this;
    }
    template <class U> shared_ptr& operator=(const shared_ptr<U>& other) noexcept
    {
        shared_ptr(other).swap(*this);
        return *this;
    }
    shared_ptr& operator=(shared_ptr&& other) noexcept
    {
        shared_ptr(std::move(other)).swap(*this);
        return *this;
    }
    shared_ptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    void reset() noexcept
    {
        ref_count* rc = m_rc;
        m_rc = nullptr;
        m_obj = nullptr;
        if (rc)
            rc->_release_strong();
    }

    void swap(shared_ptr& other) noexcept
    {
        std::swap(m_rc, other.m_rc);
        std::swap(m_obj, other.m_obj);
    }

    T* get() const noexcept { return m_obj; }
    std::add_lvalue_reference_t<T> operator*() const noexcept { return *m_obj; }
    T* operator->() const noexcept { return m_obj; }
    explicit operator bool() const noexcept { return m_obj != nullptr; }
    int32 use_count() const noexcept { return m_rc ? m_rc->GetStrongCount() : 0; }

    // --- Internal: used by the other holders and the factories ---
    ref_count* _block() const noexcept { return m_rc; }
    void _forget() noexcept
    {
        m_rc = nullptr;
        m_obj = nullptr;
    }
    // The first holder of a new block (counts 0 -> 1).
    void _adopt(ref_count* rc, T* obj) noexcept
    {
        rc->_attach_first();
        m_rc = rc;
        m_obj = obj;
    }
    // A holder for a block whose strong count the caller already raised (weak_ptr::Lock).
    static shared_ptr _from_locked(ref_count* rc, T* obj) noexcept
    {
        shared_ptr p;
        p.m_rc = rc;
        p.m_obj = obj;
        return p;
    }

private:
    ref_count* m_rc = nullptr;
    T* m_obj = nullptr;
};

template <class T, class U> bool operator==(const shared_ptr<T>& a, const shared_ptr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T, class U> bool operator!=(const shared_ptr<T>& a, const shared_ptr<U>& b) noexcept
{
    return a.get() != b.get();
}
template <class T> bool operator==(const shared_ptr<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template <class T> bool operator!=(const shared_ptr<T>& a, std::nullptr_t) noexcept
{
    return static_cast<bool>(a);
}

template <class T> class weak_ptr
{
public:
    weak_ptr() noexcept = default;
    template <class U> weak_ptr(const shared_ptr<U>& p) noexcept : m_rc(p._block()), m_obj(p.get())
    {
        if (m_rc)
            m_rc->_add_weak();
    }
    weak_ptr(const weak_ptr& other) noexcept : m_rc(other.m_rc), m_obj(other.m_obj)
    {
        if (m_rc)
            m_rc->_add_weak();
    }
    template <class U>
    weak_ptr(const weak_ptr<U>& other) noexcept : m_rc(other._block()), m_obj(other._object())
    {
        if (m_rc)
            m_rc->_add_weak();
    }
    weak_ptr(weak_ptr&& other) noexcept : m_rc(other.m_rc), m_obj(other.m_obj)
    {
        other.m_rc = nullptr;
        other.m_obj = nullptr;
    }
    ~weak_ptr() { reset(); }

    weak_ptr& operator=(const weak_ptr& other) noexcept
    {
        weak_ptr(other).swap(*this);
        return *this;
    }
    template <class U> weak_ptr& operator=(const shared_ptr<U>& p) noexcept
    {
        weak_ptr(p).swap(*this);
        return *this;
    }
    weak_ptr& operator=(weak_ptr&& other) noexcept
    {
        weak_ptr(std::move(other)).swap(*this);
        return *this;
    }

    void reset() noexcept
    {
        ref_count* rc = m_rc;
        m_rc = nullptr;
        m_obj = nullptr;
        if (rc)
            rc->_release_weak();
    }
    void swap(weak_ptr& other) noexcept
    {
        std::swap(m_rc, other.m_rc);
        std::swap(m_obj, other.m_obj);
    }

    // A strong reference while the object lives, else an empty one.
    shared_ptr<T> Lock() const noexcept
    {
        if (m_rc && m_rc->_lock())
            return shared_ptr<T>::_from_locked(m_rc, m_obj);
        return shared_ptr<T>();
    }
    shared_ptr<T> lock() const noexcept { return Lock(); }
    bool expired() const noexcept { return !m_rc || m_rc->GetStrongCount() <= 0; }

    ref_count* _block() const noexcept { return m_rc; }
    T* _object() const noexcept { return m_obj; }

private:
    ref_count* m_rc = nullptr;
    T* m_obj = nullptr;
};

// One allocation for block and object; an empty holder when the allocation fails. When T's
// constructor throws, the block is freed before the exception continues.
template <class T, class... Args> shared_ptr<T> make_shared(Args&&... args)
{
    static_assert(alignof(T) <= 16, "the core heap aligns to 16 bytes");
    void* mem = _stl_alloc(sizeof(ref_count_obj<T>));
    if (!mem)
        return shared_ptr<T>();
    ref_count_obj<T>* block;
    try {
        block = new (mem) ref_count_obj<T>(std::forward<Args>(args)...);
    } catch (...) {
        _stl_free(mem);
        throw;
    }
    shared_ptr<T> p;
    p._adopt(block, block->get());
    return p;
}

// count plain elements inline after the counts, zero-filled; empty when count is 0 or on failure.
template <class T> shared_ptr<T> make_shared_array(uint64 count)
{
    using Block = ref_count_obj_array<T>;
    uint64 bytes = 0;
    if (count == 0 || count > _stl_max_count<T>() ||
        !_stl_add(Block::Offset(), count * sizeof(T), bytes))
        return shared_ptr<T>();
    void* mem = _stl_alloc(bytes);
    if (!mem)
        return shared_ptr<T>();
    Block* block = new (mem) Block();
    std::memset(static_cast<void*>(block->get()), 0, count * sizeof(T));
    shared_ptr<T> p;
    p._adopt(block, block->get());
    return p;
}

// A shared copy of count plain elements.
template <class T> shared_ptr<T> make_shared_array_copy(const T* source, uint64 count)
{
    using Block = ref_count_obj_array_copy<T>;
    uint64 bytes = 0;
    if (!source || count == 0 || count > _stl_max_count<T>() ||
        !_stl_add(Block::Offset(), count * sizeof(T), bytes))
        return shared_ptr<T>();
    void* mem = _stl_alloc(bytes);
    if (!mem)
        return shared_ptr<T>();
    Block* block = new (mem) Block();
    std::memcpy(static_cast<void*>(block->get()), source, count * sizeof(T));
    shared_ptr<T> p;
    p._adopt(block, block->get());
    return p;
}

// Shares an array made with new[]; delete[] when the last holder goes (at once on failure).
template <class T, class U> shared_ptr<T> make_shared_from_array(U* array)
{
    if (!array)
        return shared_ptr<T>();
    void* mem = _stl_alloc(sizeof(ref_obj_array<T, U>));
    if (!mem) {
        delete[] array;
        return shared_ptr<T>();
    }
    shared_ptr<T> p;
    p._adopt(new (mem) ref_obj_array<T, U>(array), array);
    return p;
}

template <class T, class U> shared_ptr<T> static_pointer_cast(const shared_ptr<U>& p) noexcept
{
    return shared_ptr<T>(p, static_cast<T*>(p.get()));
}

template <class T, class U> shared_ptr<T> dynamic_pointer_cast(const shared_ptr<U>& p) noexcept
{
    T* obj = dynamic_cast<T*>(p.get());
    return obj ? shared_ptr<T>(p, obj) : shared_ptr<T>();
}

// Sole owner of one heap object. get() makes a default T when empty (null when that fails).
template <class T> class auto_ptr
{
public:
    auto_ptr() = default;
    explicit auto_ptr(T* p) : m_p(p) {}
    ~auto_ptr() { reset(); }
    auto_ptr(const auto_ptr&) = delete;
    auto_ptr& operator=(const auto_ptr&) = delete;

    T* get()
    {
        if (!m_p)
            m_p = new T();
        return m_p;
    }
    T* operator->() { return get(); }
    bool empty() const { return m_p == nullptr; }
    // Destroys the previous object and keeps p.
    void reset(T* p = nullptr)
    {
        T* old = m_p;
        m_p = p;
        delete old;
    }
    T* release()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};

// Base of objects that need their own shared reference: after placing the object under a
// shared_ptr, the owner calls _SharedReady with that reference; T's OnSharedReady gets it typed.
class enable_shared_ready_base
{
public:
    virtual void _SharedReady(const shared_ptr<enable_shared_ready_base>& self) = 0;

protected:
    ~enable_shared_ready_base() = default;
};

template <class T> class enable_shared_ready : public enable_shared_ready_base
{
public:
    void _SharedReady(const shared_ptr<enable_shared_ready_base>& self) override
    {
        OnSharedReady(shared_ptr<T>(self, static_cast<T*>(self.get())));
    }
    virtual void OnSharedReady(const shared_ptr<T>& self) = 0;

protected:
    ~enable_shared_ready() = default;
};

} // namespace zp
