#pragma once

// Shared by the host-service tests: a host timer service that records its calls, a progress
// listener that records what reaches it (and on which thread), and a fixture with the platform,
// a fake SDK and the SDK's host callbacks installed, whose main timer manager the test ticks by
// hand through the host's tick.

#include "../../Platform/Threads/ThreadsTestSupport.h"
#include "../FakeSdk.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/SafeProgressListener.h"

#include "Platform/Threads/EmulTimer.h"

#include "tev/IProgressListener.h"
#include "tev/ITimerService.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hosttest {

class FakeTimerService : public tev::ITimerService
{
public:
    zp::int32 SetListener(tev::ITimerListener* l) override
    {
        listener = l;
        return 0;
    }
    void RemoveListener() override
    {
        listener = nullptr;
        ++removed;
    }
    zp::int32 Start(zp::int32 intervalMs) override
    {
        starts.push_back(intervalMs);
        return startResult;
    }
    zp::int32 Stop() override
    {
        ++stops;
        return 0;
    }

    tev::ITimerListener* listener = nullptr;
    std::vector<zp::int32> starts;
    int stops = 0;
    int removed = 0;
    zp::int32 startResult = 0;
};

// Events as "start:1", "progress:40", "status:3", "complete:0:hint".
class RecordingListener : public tev::IProgressListener
{
public:
    void NotifyStart(bool hasProgress) override { Add("start:" + std::to_string(hasProgress)); }
    zp::int32 GetNotifyProgressInterval() override { return interval; }
    void NotifyProgress(zp::int32 p) override { Add("progress:" + std::to_string(p)); }
    void NotifyStatusChanged(zp::int32 s) override { Add("status:" + std::to_string(s)); }
    void NotifyComplete(zp::int32 code, const tev::String& hint) override
    {
        std::u16string h(hint.c_str(), size_t(hint.Length()));
        Add("complete:" + std::to_string(code) + ":" + std::string(h.begin(), h.end()));
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m);
        return events;
    }
    bool AllOnMainThread()
    {
        std::lock_guard<std::mutex> lock(m);
        return offMain == 0;
    }

    zp::int32 interval = 200;

private:
    void Add(std::string e)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!zp::Platform::IsMainThread())
            ++offMain;
        events.push_back(std::move(e));
    }
    std::mutex m;
    std::vector<std::string> events;
    int offMain = 0;
};

class HostTest : public enginetest::SdkTest
{
protected:
    void SetUp() override
    {
        enginetest::SdkTest::SetUp();
        service = std::make_shared<FakeTimerService>();
        host = new tevImpl::CExternalFunctions(tev::Listener<tev::ITimerService>(service, false));
        zp::Platform::SetExternalFunctions(host);
        timer = zp::Platform::GetTimerService(true);
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(timer->IsHostDriven());
        ASSERT_EQ(host->GetMainTimer(), timer);
        tevImpl::SetProgressClock(&clock);
    }
    void TearDown() override
    {
        Tick(); // nothing queued outlives the test's own objects
        tevImpl::SetProgressClock(nullptr);
        enginetest::SdkTest::TearDown();
    }
    // One main-loop step, as the host's timer gives it.
    void Tick() { service->listener->OnTimer(); }

    std::shared_ptr<FakeTimerService> service;
    tevImpl::CExternalFunctions* host = nullptr; // owned by the platform
    zp::MultiTimer* timer = nullptr;
    zptest::FakeClock clock;
};

} // namespace hosttest
