#include "APIExtensions/PermissionsHelper.h"

#include <mutex>

namespace tevImpl {

namespace {

// The process-wide reference and the lock that makes its creation and release one at a time.
std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<PermissionsHelperImpl>& Instance()
{
    static std::shared_ptr<PermissionsHelperImpl> instance;
    return instance;
}

} // namespace

std::shared_ptr<PermissionsHelperImpl> PermissionsHelperImpl::GetInstance()
{
    std::lock_guard<std::mutex> lock(InstanceLock());
    std::shared_ptr<PermissionsHelperImpl>& instance = Instance();
    if (!instance)
        instance = std::make_shared<PermissionsHelperImpl>();
    return instance;
}

void PermissionsHelperImpl::ReleaseInstance()
{
    std::shared_ptr<PermissionsHelperImpl> released;
    {
        std::lock_guard<std::mutex> lock(InstanceLock());
        released.swap(Instance());
    }
    // The list (and the listeners it held last) goes here, outside the process-wide lock.
}

zp::int64 PermissionsHelperImpl::Find(const tev::IPermissionsListener* listener) const
{
    for (zp::uint64 i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].get() == listener)
            return static_cast<zp::int64>(i);
    }
    return -1;
}

zp::int32 PermissionsHelperImpl::AddListener(ListenerPtr listener)
{
    zp::int32 result;
    {
        zp::ScopedLock lock(m_lock);
        if (Find(listener.get()) >= 0) {
            result = kExist;
        } else if (!m_listeners.push_back(listener)) {
            m_listeners.clear_alloc_failed();
            result = kNoMemory;
        } else {
            result = kNoError;
        }
    }
    listener.reset(); // after leaving the lock
    return result;
}

zp::int32 PermissionsHelperImpl::RemoveListener(tev::IPermissionsListener* listener)
{
    ListenerPtr removed;
    {
        zp::ScopedLock lock(m_lock);
        zp::int64 at = Find(listener);
        if (at < 0)
            return kNotFound;
        removed = m_listeners[static_cast<zp::uint64>(at)];
        m_listeners.erase(m_listeners.begin() + at);
    }
    // The listener may be destroyed here, outside the list's lock.
    return kNoError;
}

void PermissionsHelperImpl::NotifyListeners()
{
    zp::ScopedLock lock(m_lock);
    // A snapshot: listeners may change the list from their call (the lock is re-entrant).
    zp::vector<ListenerPtr> snapshot;
    for (zp::uint64 i = 0; i < m_listeners.size(); ++i) {
        if (!snapshot.push_back(m_listeners[i])) {
            snapshot.clear_alloc_failed();
            break; // out of memory: those listed so far are told
        }
    }
    for (zp::uint64 i = 0; i < snapshot.size(); ++i) {
        tev::IPermissionsListener* listener = snapshot[i].get();
        // Skipped when empty, or removed by an earlier listener of this notification.
        if (listener && Find(listener) >= 0)
            listener->OnPermissionsChanged();
    }
}

zp::uint64 PermissionsHelperImpl::GetCount()
{
    zp::ScopedLock lock(m_lock);
    return m_listeners.size();
}

} // namespace tevImpl
