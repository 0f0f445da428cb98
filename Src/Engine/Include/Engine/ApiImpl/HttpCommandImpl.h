#pragma once

// HTTP command objects: every pooled request that carries a transfer-statistics hook yields a
// start command each time the pool starts (or restarts) it and a completion command when it ends.
// A command is built on the pool's thread only while an offboard listener is registered with the
// transfer context's controller, carried to the main thread by value, and handed to the
// listener's OnHttpCommand there (valid for that call only).
//
// Threads: the publishers and GetTransferNetworkKind on any thread (the pool's workers);
// delivery on the main thread.

#include "tev/IHttpCommand.h"

#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"

#include <cstdint>

namespace tevImpl {

class CHttpCommand : public tev::IHttpCommand
{
public:
    struct TValues
    {
        uint64_t id = 0;
        int32_t serviceType = 0;
        bool isRequest = true;
        uint64_t dataSize = 0;
        uint64_t transferSize = 0;
        uint64_t tlsBytes = 0;
        const char* host = nullptr; // UTF-8, null: empty
        const char* name = nullptr; // UTF-8, null: empty
        int32_t status = 0;
    };
    // The time is now, local.
    explicit CHttpCommand(const TValues& values);
    CHttpCommand(const CHttpCommand& other);
    CHttpCommand& operator=(const CHttpCommand&) = delete;

    uint64_t GetId() const override { return m_id; }
    int32_t GetServiceType() const override { return m_serviceType; }
    bool IsResponse() const override { return m_isRequest == 0; }
    const tev::ITime& GetTime() const override { return m_time; }
    uint64_t GetDataSize() const override { return m_dataSize; }
    uint64_t GetTlsBytes() const override { return m_tlsBytes; }
    uint64_t GetTransferSize() const override { return m_transferSize; }
    const tev::IString& GetHost() const override { return m_host; }
    const tev::IString& GetName() const override { return m_name; }
    int32_t GetStatus() const override { return m_status; }

private:
    uint64_t m_id;
    int32_t m_serviceType;
    int32_t m_isRequest;
    CTime m_time;
    uint64_t m_dataSize;
    uint64_t m_transferSize;
    uint64_t m_tlsBytes;
    CString m_host;
    CString m_name;
    int32_t m_status;
};

// The network kind of the transfer context's controller now: 0 for Wi-Fi (network type 0), 1
// for any other type; 0 without a controller.
int32_t GetTransferNetworkKind();

// kind: the request's kind word (service type in bits 24-31). Return at once.
void PublishRequestStarted(uint64_t id, uint32_t kind, uint64_t size, const char* host,
                           const char* name);
void PublishRequestCompleted(uint64_t id, uint32_t kind, uint64_t dataSize, uint64_t tlsBytes,
                             uint64_t transferSize, const char* host, int32_t status,
                             const char* name);

} // namespace tevImpl
