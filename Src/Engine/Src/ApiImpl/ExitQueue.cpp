#include "Engine/ApiImpl/ExitQueue.h"

namespace tevImpl {

bool CExitQueue::Register(ExitFunction function)
{
    if (m_functions.push_back(function))
        return true;
    m_functions.clear_alloc_failed();
    return false;
}

void CExitQueue::Run()
{
    // An exit function that registers another one appends behind the walk: it runs too.
    for (zp::uint64 i = 0; i < m_functions.size(); ++i) {
        if (ExitFunction function = m_functions[i])
            function();
    }
    m_functions.release();
}

ICurrentMapViewChangeListener::ICurrentMapViewChangeListener(CCurrentMapViewListeners& registry)
    : m_registry(registry)
{
    m_registry.Add(this);
}

ICurrentMapViewChangeListener::~ICurrentMapViewChangeListener()
{
    m_registry.Remove(this);
}

bool CCurrentMapViewListeners::Add(ICurrentMapViewChangeListener* listener)
{
    if (m_listeners.push_back(listener))
        return true;
    m_listeners.clear_alloc_failed();
    return false;
}

void CCurrentMapViewListeners::Remove(ICurrentMapViewChangeListener* listener)
{
    zp::uint64 kept = 0;
    for (zp::uint64 i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i] != listener)
            m_listeners[kept++] = m_listeners[i];
    }
    while (m_listeners.size() > kept)
        m_listeners.pop_back();
}

void CCurrentMapViewListeners::SetCurrent(const void* newView)
{
    const void* previous = m_current;
    for (zp::uint64 i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnCurrentMapViewChanged(newView, previous);
    m_current = newView;
}

} // namespace tevImpl
