#pragma once

// The application's network provider and the engine's listener of it. The provider connects
// (or finds the network connected) and reports the result, the network type and the proxies;
// the engine's online services controller listens. Without a provider the engine connects
// directly, as on WI-FI without proxies.
//
// Threads: the provider calls its listener on a thread of its own choice; the engine calls the
// provider on its main thread and, for ReportFailedURL, on HTTP worker threads.

#include <cstdint>
#include <string>

namespace tev {

struct TProxySettings
{
    int32_t m_Type = 0; // 0 none, 1 HTTP, 2 SOCKS, 3 HTTPS
    std::u16string m_Host;
    int32_t m_Port = 0;

    bool operator==(const TProxySettings& o) const
    {
        return m_Type == o.m_Type && m_Host == o.m_Host && m_Port == o.m_Port;
    }
    bool operator!=(const TProxySettings& o) const { return !(*this == o); }
};

class INetworkListener
{
public:
    virtual ~INetworkListener() = default;
    // result 0: connected; networkType 0 WI-FI, any other value mobile.
    virtual void onConnectFinished(int32_t result, int32_t networkType,
                                   const TProxySettings& httpsProxy,
                                   const TProxySettings& httpProxy) = 0;
    virtual void onNetworkFailed(int32_t reason) = 0;
};

class INetworkProvider
{
public:
    virtual ~INetworkProvider() = default;
    // null: stop reporting.
    virtual void SetListener(INetworkListener* listener) = 0;
    // 0: the connection attempt started (its result comes through onConnectFinished).
    virtual int32_t Connect() = 0;
    virtual void OnNetworkFailed() = 0;
    // The scheme and host of a server that could not be reached.
    virtual void ReportFailedURL(const std::u16string& url) = 0;
    virtual std::u16string GetInfo() = 0;
};

} // namespace tev
