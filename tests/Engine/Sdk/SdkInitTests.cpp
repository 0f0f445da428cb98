// The client's initialisation of the SDK (tev/SdkInit.h): the process-wide SDK pointer, the
// second initialisation, refused version tags and failure codes as the last error. Each test is
// a start/stop scenario of the process's one SDK and runs in its own process.

#include "SdkTestSupport.h"

#include "Platform/Utils/Platform.h"

#include "tev/SdkInit.h"

using namespace sdktest;
using tevImpl::SDK;

namespace {

class InitializeSdkTest : public SdkTest
{
protected:
    // The fixture's production arguments as the client passes them.
    tev::SdkArguments PublicArguments()
    {
        const tevImpl::TSdkArguments a = Arguments();
        tev::SdkArguments p;
        p.resourcesRoot = a.resourcesRoot;
        p.dataRoot = a.dataRoot;
        p.timerService = a.timerService;
        p.savePolicy = a.savePolicy;
        p.logSink = a.logSink;
        p.progress = a.progress;
        return p;
    }
};

} // namespace

TEST(SdkInitTag, TheClientsCopyIsTheEnginesTag)
{
    EXPECT_EQ(std::u16string(tev::kSdkVersionTag), std::u16string(SDK::GetVersionTag()));
}

TEST_F(InitializeSdkTest, SetsTheProcessWideSdk)
{
    WriteResources(dir.path());
    tev::SetLastApiError(tev::KExist); // left by an earlier call of the client
    ASSERT_EQ(tev::InitializeSdk(PublicArguments()), 0);
    EXPECT_EQ(tev::GetLastApiError(), 0);
    ASSERT_NE(tev::GetSdk(), nullptr);
    EXPECT_EQ(tev::GetSdk(), static_cast<tev::ISdk*>(SDK::GetInstance()));
    EXPECT_TRUE(SDK::IsStarted());
    EXPECT_EQ(progress->events, (std::vector<std::string>{"start", "complete:0"}));
    tev::GetSdk()->Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST_F(InitializeSdkTest, SecondCallGivesExistAndChangesNothing)
{
    WriteResources(dir.path());
    tev::SdkArguments first = PublicArguments();
    first.throwExceptions = 1; // -5 must still come back as a code
    ASSERT_EQ(tev::InitializeSdk(first), 0);
    tev::ISdk* sdk = tev::GetSdk();
    ASSERT_NE(sdk, nullptr);
    const size_t linesBefore = sink->lines.size();

    auto otherProgress = std::make_shared<Progress>();
    auto otherSink = std::make_shared<LogSink>();
    tev::SdkArguments second = PublicArguments();
    second.progress = tev::Listener<tev::IProgressListener>(otherProgress, false);
    second.logSink = tev::Listener<tev::IApiCallLogger>(otherSink, false);
    int32_t code = 0;
    EXPECT_NO_THROW(code = tev::InitializeSdk(second));
    EXPECT_EQ(code, tev::KExist);
    EXPECT_EQ(tev::GetLastApiError(), tev::KExist);
    EXPECT_EQ(tev::GetSdk(), sdk);
    EXPECT_TRUE(SDK::IsStarted());
    EXPECT_TRUE(otherProgress->events.empty());
    EXPECT_TRUE(otherSink->lines.empty());
    EXPECT_EQ(sink->lines.size(), linesBefore);
    EXPECT_EQ(progress->events, (std::vector<std::string>{"start", "complete:0"}));
    sdk->Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST_F(InitializeSdkTest, RefusedTagLeavesNoSdkAndALaterCallSucceeds)
{
    WriteResources(dir.path());
    const struct
    {
        const char16_t* tag;
        int32_t code;
    } cases[] = {
        {u"tevSDK/2.0", tev::KExpired},
        {u"tevSDK 1.0", tev::KInvalidInput},
        {u"", tev::KInvalidInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(tev::detail::InitializeSdkWithTag(c.tag, PublicArguments()), c.code);
        EXPECT_EQ(tev::GetLastApiError(), c.code);
        EXPECT_EQ(tev::GetSdk(), nullptr);
        EXPECT_EQ(SDK::GetInstance(), nullptr);
        EXPECT_EQ(zp::Platform::HasInstance(), nullptr); // no engine work at all
        EXPECT_TRUE(progress->events.empty());
    }
    ASSERT_EQ(tev::InitializeSdk(PublicArguments()), 0);
    EXPECT_EQ(tev::GetLastApiError(), 0);
    ASSERT_NE(tev::GetSdk(), nullptr);
    tev::GetSdk()->Release();
}

TEST_F(InitializeSdkTest, FailureCodeIsTheLastErrorWithoutThrowing)
{
    WriteResources(dir.path(), "Data/Res/Icon.db");
    tev::SdkArguments a = PublicArguments();
    a.throwExceptions = 1;
    int32_t code = 0;
    EXPECT_NO_THROW(code = tev::InitializeSdk(a));
    EXPECT_EQ(code, tev::KResourceMissing);
    EXPECT_EQ(tev::GetLastApiError(), tev::KResourceMissing);
    EXPECT_EQ(tev::GetSdk(), nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);

    // With the file in place a later call succeeds.
    WriteResources(dir.path());
    ASSERT_EQ(tev::InitializeSdk(PublicArguments()), 0);
    ASSERT_NE(tev::GetSdk(), nullptr);
    tev::GetSdk()->Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST_F(InitializeSdkTest, StartUpFailureClearsThePointer)
{
    // Start-up fails after the SDK object was registered: the pointer is cleared again.
    WriteResources(dir.path());
    tev::SdkArguments a = PublicArguments();
    a.extension = [] {};
    EXPECT_EQ(tev::InitializeSdk(a), tev::KNotSupported);
    EXPECT_EQ(tev::GetLastApiError(), tev::KNotSupported);
    EXPECT_EQ(tev::GetSdk(), nullptr);
    EXPECT_EQ(progress->events, (std::vector<std::string>{"start", "complete:-4"}));
}
