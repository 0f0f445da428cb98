#pragma once

// The process-wide list of permission listeners. Objects that must learn when the application's
// permissions change register a listener; when the application reports a change, every listener
// registered at that moment is called once, in registration order.
//
// Threads: every operation from any thread. A notification runs on the notifying thread over a
// snapshot of the list, under the list's re-entrant lock: a listener may add or remove listeners
// (also itself) from its call; one removed during the notification is not called after its
// removal, one added is called from the next notification on.

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"
#include "tev/IPermissionsListener.h"

#include <memory>

namespace tevImpl {

class PermissionsHelperImpl
{
public:
    using ListenerPtr = zp::shared_ptr<tev::IPermissionsListener>;

    // Result codes.
    static constexpr zp::int32 kNoError = 0;
    static constexpr zp::int32 kExist = -5;
    static constexpr zp::int32 kNotFound = -11;
    static constexpr zp::int32 kNoMemory = -14;

    PermissionsHelperImpl() = default;
    PermissionsHelperImpl(const PermissionsHelperImpl&) = delete;
    PermissionsHelperImpl& operator=(const PermissionsHelperImpl&) = delete;

    // The process-wide instance, created once when there is none (also under concurrent calls).
    static std::shared_ptr<PermissionsHelperImpl> GetInstance();
    // Drops the process-wide reference (the SDK's release); the next GetInstance makes a new,
    // empty list.
    static void ReleaseInstance();

    // 0 added; -5 the same listener object is listed already; -14 the list could not grow.
    // The argument's reference is released before the call returns, whatever the result.
    zp::int32 AddListener(ListenerPtr listener);
    // 0 removed; -11 not listed.
    zp::int32 RemoveListener(tev::IPermissionsListener* listener);
    void NotifyListeners();

    zp::uint64 GetCount();

private:
    zp::int64 Find(const tev::IPermissionsListener* listener) const; // under m_lock

    zp::vector<ListenerPtr> m_listeners;
    zp::ThreadSync m_lock;
};

} // namespace tevImpl
