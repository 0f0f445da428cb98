#pragma once

// tev::Listener<T>: how an operation receives a client's listener. Either a plain pointer (the
// client keeps the object alive for as long as the operation may call it) or a weak reference to
// a shared object, optionally with a strong one that keeps it alive while the holder exists.
//
// Resolving: the weak reference when it locks, else the plain pointer, else nothing. Live: the
// plain pointer is set or the weak reference has not expired.
//
// Threads: a holder is a value; copies may be used on different threads (the references count
// atomically).

#include <memory>

namespace tev {

template <class T> struct Listener
{
    Listener() = default;
    // A listener the client keeps alive itself.
    Listener(T* listener) : m_pListener(listener) {}
    // A shared listener, held weakly; with keepAlive also strongly.
    Listener(const std::shared_ptr<T>& listener, bool keepAlive)
        : m_wpListener(listener), m_spListener(keepAlive ? listener : std::shared_ptr<T>())
    {
    }

    // A strong reference for the length of one call, and the listener to call (null: none).
    struct Resolved
    {
        std::shared_ptr<T> hold;
        T* listener = nullptr;
        T* operator->() const { return listener; }
        explicit operator bool() const { return listener != nullptr; }
    };
    Resolved Resolve() const
    {
        Resolved r;
        r.hold = m_wpListener.lock();
        r.listener = r.hold ? r.hold.get() : m_pListener;
        return r;
    }
    bool IsLive() const { return m_pListener || !m_wpListener.expired(); }
    // The address of the resolved listener, without keeping it alive; null when none.
    const void* Address() const
    {
        if (std::shared_ptr<T> strong = m_wpListener.lock())
            return strong.get();
        return m_pListener;
    }

    // Declared in this order: destruction releases the strong reference before the weak one.
    T* m_pListener = nullptr;
    std::weak_ptr<T> m_wpListener;
    std::shared_ptr<T> m_spListener;
};

} // namespace tev
