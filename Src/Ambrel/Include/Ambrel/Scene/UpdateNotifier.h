#pragma once

// Listeners of a scene object's changes, by event id, plus one update callback. Notify calls, in
// registration order, every listener of the event id (an id not yet known gets an empty list),
// then the update callback when one is set. Listeners are not owned.
//
// Threads: the owner's thread (the scene's render thread for the camera); no locks.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

class ISceneNode;

class IUpdateListener
{
public:
    virtual ~IUpdateListener() = default;
    virtual void OnUpdate(int32 eventId, int32 a, int32 b) = 0;
    // A scene object moved (the scene's NotifyObjectMoved); the base ignores it: false.
    virtual bool OnObjectMoved(ISceneNode* object, int32 eventId, int32 value) { return false; }
};

class UpdateNotifier
{
public:
    bool AddListener(int32 eventId, IUpdateListener* listener);
    // Removes the first registration of the listener under the id; false when there is none.
    bool RemoveListener(int32 eventId, IUpdateListener* listener);
    void SetUpdateCallback(function<void> callback) { m_callback = callback; }
    void Notify(int32 eventId, int32 a, int32 b);
    // OnObjectMoved on every listener of the event id in the same way, then the callback.
    void NotifyObjectMoved(ISceneNode* object, int32 eventId, int32 value);

private:
    map<int32, vector<IUpdateListener*>> m_listeners;
    function<void> m_callback;
};

} // namespace zp
