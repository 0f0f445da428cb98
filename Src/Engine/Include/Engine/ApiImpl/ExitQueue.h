#pragma once

// Two small mechanisms of the SDK object: the queue of functions that run once, in registration
// order, after the SDK's services are gone; and the list of objects that follow which map view
// is the SDK's current one.
//
// Threads: both are used on the main thread only; neither takes a lock.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"

namespace tevImpl {

class CExitQueue
{
public:
    using ExitFunction = void (*)();

    // Appends at the back; false when the queue could not grow.
    bool Register(ExitFunction function);
    // Calls every non-null entry from front to back, then empties the queue (each runs once).
    void Run();
    zp::uint64 GetCount() const { return m_functions.size(); }

private:
    zp::deque<ExitFunction> m_functions;
};


class CCurrentMapViewListeners;

// Base of engine objects that follow the current map view: constructing one appends it to the
// registry, destroying it takes every occurrence out.
class ICurrentMapViewChangeListener
{
public:
    explicit ICurrentMapViewChangeListener(CCurrentMapViewListeners& registry);
    virtual ~ICurrentMapViewChangeListener();
    ICurrentMapViewChangeListener(const ICurrentMapViewChangeListener&) = delete;
    ICurrentMapViewChangeListener& operator=(const ICurrentMapViewChangeListener&) = delete;

    virtual void OnCurrentMapViewChanged(const void* newView, const void* previousView) = 0;

private:
    CCurrentMapViewListeners& m_registry;
};

class CCurrentMapViewListeners
{
public:
    bool Add(ICurrentMapViewChangeListener* listener);
    // Removes every occurrence; the others keep their order.
    void Remove(ICurrentMapViewChangeListener* listener);
    // Tells every listener in list order, then records newView as current.
    void SetCurrent(const void* newView);
    // Records newView as current without telling anyone.
    void SetCurrentQuietly(const void* newView) { m_current = newView; }
    const void* GetCurrent() const { return m_current; }
    zp::uint64 GetCount() const { return m_listeners.size(); }

private:
    zp::vector<ICurrentMapViewChangeListener*> m_listeners;
    const void* m_current = nullptr;
};

} // namespace tevImpl
