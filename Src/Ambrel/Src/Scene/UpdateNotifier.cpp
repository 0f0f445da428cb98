// Listeners by event id and the update callback.

#include "Ambrel/Scene/UpdateNotifier.h"

namespace zp {

bool UpdateNotifier::AddListener(int32 eventId, IUpdateListener* listener)
{
    auto slot = m_listeners.insert(eventId, vector<IUpdateListener*>());
    return slot.first->second.push_back(listener);
}

bool UpdateNotifier::RemoveListener(int32 eventId, IUpdateListener* listener)
{
    auto it = m_listeners.find(eventId);
    if (it == m_listeners.end())
        return false;
    vector<IUpdateListener*>& list = it->second;
    for (uint64 i = 0; i < list.size(); ++i)
        if (list[i] == listener) {
            list.erase(&list[i]);
            return true;
        }
    return false;
}

void UpdateNotifier::Notify(int32 eventId, int32 a, int32 b)
{
    auto slot = m_listeners.insert(eventId, vector<IUpdateListener*>());
    // A copy: a listener may register or remove listeners while it is told.
    const vector<IUpdateListener*> list = slot.first->second;
    for (uint64 i = 0; i < list.size(); ++i)
        list[i]->OnUpdate(eventId, a, b);
    if (!m_callback.empty())
        m_callback();
}

void UpdateNotifier::NotifyObjectMoved(ISceneNode* object, int32 eventId, int32 value)
{
    auto slot = m_listeners.insert(eventId, vector<IUpdateListener*>());
    const vector<IUpdateListener*> list = slot.first->second;
    for (uint64 i = 0; i < list.size(); ++i)
        list[i]->OnObjectMoved(object, eventId, value);
    if (!m_callback.empty())
        m_callback();
}

} // namespace zp
