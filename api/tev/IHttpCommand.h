#pragma once

// tev::IHttpCommand: one record of the engine's HTTP traffic for the offboard listener: made when
// a pooled request starts (or restarts) and when it completes. The start and the completion of
// one request carry the same id. The object is valid for the duration of the listener call only:
// copy what you keep.
//
// Threads: the engine's main thread (where the listener hears it).

#include "tev/IString.h"
#include "tev/ITime.h"
#include "tev/ITransferStatistics.h"

#include <cstdint>

namespace tev {

class IHttpCommand : public ISdkOwner
{
public:
    ~IHttpCommand() override = default;
    virtual uint64_t GetId() const = 0;
    // The online service type (the services list's numbers).
    virtual int32_t GetServiceType() const = 0;
    // False for the start command, true for the completion.
    virtual bool IsResponse() const = 0;
    // Local time of the event.
    virtual const ITime& GetTime() const = 0;
    // Start: bytes the request sends (the body, or the URL text without body). Completion: body
    // bytes delivered to the request's observer.
    virtual uint64_t GetDataSize() const = 0;
    // Completion: bytes of the TLS layer, sent plus received; start: 0.
    virtual uint64_t GetTlsBytes() const = 0;
    // Start: the data size. Completion: bytes received (body, headers and TLS).
    virtual uint64_t GetTransferSize() const = 0;
    // "scheme://host[:port]" of the request.
    virtual const IString& GetHost() const = 0;
    // The request's name (empty when its observer gives none).
    virtual const IString& GetName() const = 0;
    // Start: 200. Completion: the HTTP status, or the pool's result code without a status.
    virtual int32_t GetStatus() const = 0;
};

} // namespace tev
