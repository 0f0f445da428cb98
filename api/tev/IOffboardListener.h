#pragma once

// tev::IOffboardListener: the client's listener of the engine's online notifications: the
// connection state, the support of the worldwide road map, resources ready to deploy and the
// size of the online cache, and the HTTP commands of the engine's traffic. The engine holds it
// through tev::Listener.
//
// Threads: each notification arrives on the thread of its sender: the connection state and the
// tile storage's report directly from the sender's work, the others on the engine's main thread.

namespace tev {

class IHttpCommand;

class IOffboardListener
{
public:
    enum EReason : int {
        NeedMoreDiskSpace = 0,
        ExpiredSDK = 1,
    };
    enum EStatus : int {
        OldData = 0,
        ExpiredData = 1,
        UpToDate = 2,
    };

    virtual ~IOffboardListener() = default;
    // One HTTP command of the engine's pooled traffic, on the main thread; valid for the call.
    virtual void OnHttpCommand(const IHttpCommand& command) {}
    virtual void NotifyConnectionStatus(bool connected) = 0;
    virtual void NotifyWorldwideRoadMapSupportDisabled(EReason reason) = 0;
    virtual void NotifyWorldwideRoadMapSupportEnabled() {}
    virtual void NotifyWorldwideRoadMapSupportStatus(EStatus status) = 0;
    virtual void NotifyResourcesReadyToDeploy() {}
    // Whether the engine may fetch resource updates now.
    virtual bool IsResourcesUpdateAllowed() { return true; }
    // KiB.
    virtual void NotifyOnlineCacheSizeChange(int size) {}
    virtual void NotifyWorldwideRoadMapVersionUpdated() {}
    virtual void NotifyWorldwideRoadMapUnsupportedCapabilities() {}
    // An online service became usable (true) or unusable (false); kind is the service group of
    // the settings' group operations: 0 map data, 1 traffic, 2 online data, 3 content.
    virtual void NotifyServiceStateChanged(int kind, bool usable) {}
};

} // namespace tev
