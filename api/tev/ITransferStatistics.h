#pragma once

// tev::ITransferStatistics: how many HTTP requests the engine made for one online service (or a
// group of services) and how many bytes they sent and received, kept across runs. Counts are
// unsigned 64-bit; a network argument is 0 or 1 (the network kind at the moment of the request)
// or 2 (all networks). Any other network index answers 0.
//
// tev::ISdkOwner marks objects that the SDK owns: the client never deletes them.
//
// Threads: main thread.

#include <cstdint>

namespace tev {

class ISdkOwner
{
public:
    virtual ~ISdkOwner() = default;
};

class ITransferStatistics : public ISdkOwner
{
public:
    ~ITransferStatistics() override = default;
    virtual uint64_t GetUploadedBytes(int32_t network) = 0;
    virtual uint64_t GetTotalUploadedBytes() = 0;
    virtual uint64_t GetDownloadedBytes(int32_t network) = 0;
    virtual uint64_t GetTotalDownloadedBytes() = 0;
    virtual uint64_t GetRequestCount(int32_t network) = 0;
    virtual uint64_t GetTotalRequestCount() = 0;
    // Zeroes the stored totals and the counts not yet stored.
    virtual void Reset() = 0;
};

} // namespace tev
