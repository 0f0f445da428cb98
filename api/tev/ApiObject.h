#pragma once

// The wrappers through which clients and the engine hold interface objects, and the default
// objects and implementation copies behind them.
//
// Three kinds of interface type, fixed by ApiObject's boolean argument and the type's traits:
//   shareable value objects (ApiObject<I, true>): copies share the implementation (one reference
//     each); a change first makes it private (Detach); the empty state is the type's
//     process-wide default object;
//   non-shareable objects (ApiObject<I, false>): every wrapper owns a private object, released
//     through the interface's own release operation;
//   service handles (ApiObject<I, false> with ApiTraits<I>::kService): owned by the SDK; copies
//     hold null.
// ApiRef<W> views an implementation that another object owns (a list element, a field) without
// a reference; copying from it makes a private copy unless it views the default object.
//
// ApiTraits<I> tells, per interface type, how the SDK makes a new object (Create) and how one is
// filled as a copy of another (Assign); every interface header specialises it.
//
// Threads: wrappers are plain values used by one thread at a time; default objects are made once
// under a lock (pool threads build lists too), reference counts change atomically.

#include "tev/Result.h"
#include "tev/Sdk.h"
#include "tev/Shared.h"

#include <atomic>
#include <mutex>
#include <new>

namespace tev {

// Defaults every ApiTraits specialisation inherits.
template <typename I> struct ApiTraitsBase
{
    // Service handles: the SDK owns the object; copies hold null.
    static constexpr bool kService = false;
    // Whether a default object exists without an SDK (strings: a client-side StdString).
    static I* CreateWithoutSdk() { return nullptr; }
    static I* CopyWithoutSdk(const I&) { return nullptr; }
    // The service a service handle's default construction takes (no reference).
    static I* GetService() { return nullptr; }
    // The interface's own release operation (non-shareable kinds).
    static void Destroy(I*) {}
};

template <typename I> struct ApiTraits;

// A new empty object from the SDK's create operation for I, its code recorded as the last error
// (never thrown); null without an SDK (strings: a StdString) or when the creation fails.
template <typename I> I* CreateNew()
{
    ISdk* sdk = GetSdk();
    if (!sdk)
        return ApiTraits<I>::CreateWithoutSdk();
    I* object = nullptr;
    const int32_t code = ApiTraits<I>::Create(*sdk, object);
    SetLastApiError(code);
    return code < 0 ? nullptr : object;
}

// A new object filled as a copy of source (Create, then Assign); null when it cannot be made, in
// which case Assign is not called.
template <typename I> I* CreateCopy(const I& source)
{
    ISdk* sdk = GetSdk();
    if (!sdk)
        return ApiTraits<I>::CopyWithoutSdk(source);
    I* object = nullptr;
    const int32_t code = ApiTraits<I>::Create(*sdk, object);
    SetLastApiError(code);
    if (code < 0 || !object)
        return nullptr;
    ApiTraits<I>::Assign(*object, source);
    return object;
}

// The process-wide default object of a shareable type. The cache holds the first reference; the
// SDK's shut-down list drops it, and the next request makes a new one when an SDK exists again.
template <typename I> class DefaultObject
{
public:
    // The cached pointer without a reference and without making it (for identity tests).
    static I* Peek() { return s_cache.load(std::memory_order_relaxed); }

    // The default object with a new reference, made on first demand; null when it cannot be
    // made (nothing is registered then, and the next call tries again).
    static I* Get()
    {
        // The common case, a default that exists, takes no lock; the cache's own reference
        // keeps it alive until the SDK's shut-down list drops it.
        if (I* cached = s_cache.load(std::memory_order_acquire)) {
            cached->AddRef();
            return cached;
        }
        std::lock_guard<std::mutex> lock(s_mutex);
        I* object = s_cache.load(std::memory_order_acquire);
        if (!object) {
            object = CreateNew<I>();
            if (!object)
                return nullptr;
            s_cache.store(object, std::memory_order_release);
            RegisterShutdownCallback(&ReleaseDefault);
        }
        object->AddRef();
        return object;
    }

    // The release function the SDK runs from its shut-down list.
    static void ReleaseDefault()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (I* object = s_cache.exchange(nullptr))
            object->Release();
    }

private:
    inline static std::atomic<I*> s_cache{nullptr};
    inline static std::mutex s_mutex;
};

template <typename I> I* GetDefault()
{
    return DefaultObject<I>::Get();
}

class ApiObjectBase
{
public:
    virtual ~ApiObjectBase() = default;
};

template <typename I, bool Shareable> class ApiObject : public ApiObjectBase
{
    static constexpr bool kService = !Shareable && ApiTraits<I>::kService;

public:
    using Interface = I;

    // Shareable: a new reference to the default object; non-shareable: a new object from the
    // SDK; service handle: the SDK's service, without a reference.
    ApiObject() : m_impl(MakeEmptyImpl()) {}
    // Adopts object with the reference it comes with (null stays null).
    struct AdoptTag
    {
    };
    ApiObject(I* object, AdoptTag) : m_impl(object) {}
    ApiObject(const ApiObject& other) : m_impl(nullptr) { TakeCopyOf(other); }
    ApiObject(ApiObject&& other) noexcept : m_impl(nullptr) { TakeMoveOf(other); }
    ApiObject& operator=(const ApiObject& other)
    {
        if (&other != this) {
            Drop();
            TakeCopyOf(other);
        }
        return *this;
    }
    ApiObject& operator=(ApiObject&& other) noexcept
    {
        if (&other != this) {
            Drop();
            TakeMoveOf(other);
        }
        return *this;
    }
    ~ApiObject() override { Drop(); }

    // True when the held pointer is the type's default object (the cache is read, nothing made;
    // a wrapper holding null answers true while no default exists).
    virtual bool IsDefault() const
    {
        if constexpr (Shareable)
            return m_impl == DefaultObject<I>::Peek();
        else
            return false;
    }
    // Asked of the source of a copy: may the copy share the implementation?
    virtual bool CanShareImpl() const { return Shareable; }
    // Asked of the source of a move: may the move take the implementation?
    virtual bool CanMoveImpl() const { return true; }
    // A new implementation that is a copy of source, or null.
    virtual I* CreateImpl(const I* source) const
    {
        if constexpr (kService)
            return nullptr;
        else
            return source ? CreateCopy<I>(*source) : nullptr;
    }
    // Whether this wrapper holds a reference on p (an ApiRef does not on what it views).
    virtual bool OwnsImpl(const I* p) const { return true; }

    I* GetImpl() const { return m_impl; }

    // The implementation to change, made private first: a copy replaces it while it is shared or
    // is the default object. Null when no private object can be had (no SDK, a failed copy, a
    // wrapper holding null): the caller then changes nothing, and the shared or default object
    // is never touched.
    I* Detach()
    {
        if constexpr (!Shareable) {
            return m_impl;
        } else {
            // The common case, an object of our own, costs two loads.
            if (__builtin_expect(m_impl && IsPrivate(m_impl), 1))
                return m_impl;
            return DetachShared();
        }
    }
    I* MakeWritable() { return Detach(); }

protected:
    struct EmptyTag
    {
    };
    // Holds null; for ApiRef and for code that fills the pointer itself.
    explicit ApiObject(EmptyTag) : m_impl(nullptr) {}
    // Releases what is held and adopts object with its reference.
    void Adopt(I* object)
    {
        Drop();
        m_impl = object;
    }

    // Detach's copying part: at most two copies (the second when the first is still shared).
    I* DetachShared()
    {
        for (int pass = 0; pass < 2 && m_impl && !IsPrivate(m_impl); ++pass) {
            I* copy = CreateImpl(m_impl);
            if (!copy)
                return nullptr;
            I* old = m_impl;
            m_impl = copy;
            if (OwnsImpl(old))
                ReleaseImpl(old);
        }
        return m_impl && IsPrivate(m_impl) ? m_impl : nullptr;
    }
    static bool IsPrivate(const I* p)
    {
        return p->GetRefCount() <= 1 && p != DefaultObject<I>::Peek();
    }
    static void ReleaseImpl(I* p)
    {
        if constexpr (Shareable)
            p->Release();
        else if constexpr (!kService)
            ApiTraits<I>::Destroy(p);
    }
    void Drop()
    {
        I* p = m_impl;
        m_impl = nullptr;
        if (p && OwnsImpl(p))
            ReleaseImpl(p);
    }

    I* m_impl;

private:
    static I* MakeEmptyImpl()
    {
        if constexpr (Shareable)
            return DefaultObject<I>::Get();
        else if constexpr (kService)
            return ApiTraits<I>::GetService();
        else
            return CreateNew<I>();
    }

    void TakeCopyOf(const ApiObject& other)
    {
        I* source = other.m_impl;
        if constexpr (Shareable) {
            if (other.CanShareImpl()) {
                if (source) {
                    source->AddRef();
                    m_impl = source;
                } else {
                    m_impl = DefaultObject<I>::Get();
                }
                return;
            }
        }
        if (source)
            m_impl = other.CreateImpl(source);
        else if constexpr (!kService)
            m_impl = CreateNew<I>();
    }

    void TakeMoveOf(ApiObject& other)
    {
        I* source = other.m_impl;
        // A view holds no reference to hand over: moving from it copies.
        if (!other.CanMoveImpl() || (source && !other.OwnsImpl(source))) {
            TakeCopyOf(other);
            return;
        }
        m_impl = source;
        if constexpr (Shareable) {
            other.m_impl = DefaultObject<I>::Get();
            if (!m_impl)
                m_impl = DefaultObject<I>::Get();
        } else {
            other.m_impl = nullptr;
        }
    }
};

// A view of an implementation that another object owns: no reference is taken or released on it.
template <typename W> class ApiRef : public W
{
    using I = typename W::Interface;

public:
    explicit ApiRef(I* viewed) : W(typename W::EmptyTag()), m_viewed(viewed)
    {
        this->m_impl = viewed;
    }
    ApiRef(const ApiRef& other) : W(other), m_viewed(nullptr) {}
    ApiRef& operator=(const W& other)
    {
        W::operator=(other);
        m_viewed = nullptr;
        return *this;
    }
    ApiRef& operator=(const ApiRef& other)
    {
        W::operator=(other);
        m_viewed = nullptr;
        return *this;
    }
    ~ApiRef() override
    {
        if (this->m_impl == m_viewed)
            this->m_impl = nullptr;
    }

    bool CanShareImpl() const override { return this->IsDefault(); }
    bool CanMoveImpl() const override { return this->IsDefault(); }
    bool OwnsImpl(const I* p) const override { return p != m_viewed; }

private:
    I* m_viewed;
};

} // namespace tev
