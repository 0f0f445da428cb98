// The SDK settings object as start-up makes it: reachable through the SDK while it is started,
// with the UI language as its map language.

#include "SdkTestSupport.h"

#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "tev/ISdkSettings.h"

using namespace sdktest;
using tevImpl::SDK;

TEST_F(SdkTest, SettingsObjectOfAStartedSdk)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;
    tev::ISdkSettings* settings = sdk.GetSdkSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SetOnlineStorageLimit(-1), tev::KInvalidInput);
    int32_t major = 0, minor = 0, build = 0;
    settings->GetApplicationVersion(major, minor, build);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 1);
    auto* impl = static_cast<tevImpl::CSdkSettings*>(settings);
    EXPECT_EQ(impl->GetMapLanguageCode().MatchCost(sdk.GetCurrentLanguage()),
              zp::TLanguageCode::EMatchPerfect);
    sdk.Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}
