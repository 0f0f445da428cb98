#pragma once

// Told when the application's permissions change (positions, sensors). Implemented by the
// client and by the engine's sensors; called on the thread that reports the change.

namespace tev {

class IPermissionsListener
{
public:
    virtual ~IPermissionsListener() = default;
    virtual void OnPermissionsChanged() = 0;
};

} // namespace tev
