#include "DataProvider/OnlineServicesLocator.h"

#include <mutex>

namespace dp {

namespace {

struct TLocatorSlot
{
    std::mutex m_lock;
    zp::weak_ptr<IExternalOnlineServicesLocator> m_locator;
};

TLocatorSlot& Slot()
{
    static TLocatorSlot slot;
    return slot;
}

} // namespace

zp::shared_ptr<IExternalOnlineServicesLocator> GetOnlineServicesLocator()
{
    std::lock_guard<std::mutex> lock(Slot().m_lock);
    return Slot().m_locator.Lock();
}

void SetOnlineServicesLocator(const zp::shared_ptr<IExternalOnlineServicesLocator>& locator)
{
    std::lock_guard<std::mutex> lock(Slot().m_lock);
    Slot().m_locator = locator;
}

} // namespace dp
