#pragma once

// The SDK's two shared scratch strings: a text handed out as a tev::IString, and a core wide
// string used as a conversion buffer. Each has its own lock. An accessor takes the lock, fills
// the string and hands both out in a CScratchHold, which keeps the lock until the holder lets it
// go (Release or destruction); so any thread may convert a text through them, one at a time.
//
// The locks are the core's critical sections, re-entrant for the thread that holds them: a
// thread still reading a scratch text must not fill the same scratch string again.

#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Strings/StringW.h"
#include "Platform/Utils/ThreadSync.h"

namespace tevImpl {

// A scratch string with its lock held. Movable, not copyable; an empty hold has no string.
template <class T> class CScratchHold
{
public:
    CScratchHold() = default;
    // Takes over a lock the caller has just taken.
    CScratchHold(T& text, zp::ThreadSync& lock) : m_text(&text), m_lock(&lock) {}
    CScratchHold(CScratchHold&& other) noexcept : m_text(other.m_text), m_lock(other.m_lock)
    {
        other.m_text = nullptr;
        other.m_lock = nullptr;
    }
    CScratchHold& operator=(CScratchHold&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_text = other.m_text;
            m_lock = other.m_lock;
            other.m_text = nullptr;
            other.m_lock = nullptr;
        }
        return *this;
    }
    CScratchHold(const CScratchHold&) = delete;
    CScratchHold& operator=(const CScratchHold&) = delete;
    ~CScratchHold() { Release(); }

    // The string, null for an empty hold; valid until Release.
    T* Get() const { return m_text; }
    T* operator->() const { return m_text; }
    T& operator*() const { return *m_text; }
    explicit operator bool() const { return m_text != nullptr; }

    // Gives the lock back; the hold is empty afterwards.
    void Release()
    {
        if (m_lock)
            m_lock->Unlock();
        m_lock = nullptr;
        m_text = nullptr;
    }

private:
    T* m_text = nullptr;
    zp::ThreadSync* m_lock = nullptr;
};

// The scratch strings of the SDK's private data. The API string keeps its reference count of 1:
// it is never freed through it but dies with the record.
struct TScratchStrings
{
    CString m_apiString;
    zp::ThreadSync m_apiLock;
    zp::StringW m_coreString;
    zp::ThreadSync m_coreLock;
};

} // namespace tevImpl
