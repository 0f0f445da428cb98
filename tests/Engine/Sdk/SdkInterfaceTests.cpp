// The version check in front of production, and the SDK's interface slots and service access on
// a started SDK (each test its own process).

#include "SdkTestSupport.h"

#include "Engine/ApiImpl/Inert/InertServices.h"
#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"
#include "Engine/ApiImpl/PushNotificationsImpl.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/DataProviderCustomization.h"

#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/IExternalInfo.h"
#include "tev/ILogUploader.h"
#include "tev/Listener.h"

#include "tev/Sdk.h"

using namespace sdktest;
using tevImpl::SDK;

namespace {

struct Text : tevImpl::CString
{
    explicit Text(const char16_t* text) { Set(text, -1); }
};

} // namespace

TEST(SdkVersionTag, AcceptsTheSameMajorNumberOnly)
{
    struct Case
    {
        const char16_t* tag;
        int32_t code;
    } cases[] = {
        {u"tevSDK/1.0", 0},             // the engine's own tag
        {u"tevSDK/1.7", 0},             // another minor number
        {u"otherSDK/1.3", 0},           // the family is not compared
        {u"tevSDK/ 1", 0},              // blanks before the number, no point
        {u"tevSDK/+1.0", 0},            // a sign
        {u"a/b/1.0", 0},                // the last slash counts
        {u"tevSDK/2.0", tev::KExpired}, // another major number
        {u"tevSDK/0.9", tev::KExpired},
        {u"tevSDK/-1.0", tev::KExpired},
        {u"tevSDK/x", tev::KExpired}, // no digits read as 0
        {u"tevSDK/", tev::KExpired},
        {u"tevSDK/99999999999999999999999.0", tev::KExpired},
        {u"tevSDK 1.0", tev::KInvalidInput}, // no slash
        {u"", tev::KInvalidInput},
        {nullptr, tev::KInvalidInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag ? std::string(c.tag, c.tag + std::char_traits<char16_t>::length(c.tag))
                           : std::string("null"));
        EXPECT_EQ(tevImpl::CheckVersionTag(c.tag), c.code);
    }
}

TEST_F(SdkTest, RefusedTagProducesNothing)
{
    WriteResources(dir.path());
    tev::StdString tag(u"tevSDK/2.0", -1);
    tevImpl::TSdkResult r = tevImpl::CreateSdk(&tag, Arguments());
    EXPECT_EQ(r.code, tev::KExpired);
    EXPECT_EQ(r.sdk, nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    EXPECT_TRUE(progress->events.empty());
    // A later initialisation may try again.
    tev::StdString good(u"tevSDK/1.4", -1);
    r = tevImpl::CreateSdk(&good, Arguments());
    ASSERT_EQ(r.code, 0);
    r.sdk->Release();
}

namespace {

class ViewListener : public tevImpl::ICurrentMapViewChangeListener
{
public:
    ViewListener(tevImpl::CCurrentMapViewListeners& registry, std::vector<std::string>& log,
                 std::string name)
        : ICurrentMapViewChangeListener(registry), m_log(log), m_name(std::move(name))
    {
    }
    void OnCurrentMapViewChanged(const void* now, const void* before) override
    {
        m_log.push_back(m_name + (now ? ":view" : ":none") + (before ? "<view" : "<none"));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST_F(SdkTest, ServiceAccessOnAStartedSdk)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;

    // Current map view listeners: registration order, duplicates, removal of every entry.
    {
        std::vector<std::string> log;
        ViewListener a(*sdk.GetCurrentMapViewListeners(), log, "a");
        {
            ViewListener b(*sdk.GetCurrentMapViewListeners(), log, "b");
            sdk.AddCurrentMapViewListener(&a);
            int view = 0;
            sdk.SetCurrentMapView(&view, true);
            EXPECT_EQ(log, (std::vector<std::string>{"a:view<none", "b:view<none", "a:view<none"}));
            EXPECT_EQ(sdk.GetCurrentMapView(), &view);
        }
        log.clear();
        sdk.SetCurrentMapView(nullptr, true);
        EXPECT_EQ(log, (std::vector<std::string>{"a:none<view", "a:none<view"}));
        sdk.RemoveCurrentMapViewListener(&a);
        log.clear();
        sdk.SetCurrentMapView(&log, true);
        EXPECT_TRUE(log.empty());
        sdk.SetCurrentMapView(nullptr, false);
        EXPECT_EQ(sdk.GetCurrentMapView(), nullptr);
    }

    // Alarm services: the SDK deletes only what its list holds.
    auto* listed = new tevImpl::CInertService("CAlarmService");
    auto* stranger = new tevImpl::CInertService("CAlarmService");
    ASSERT_TRUE(sdk.AddAlarmService(listed));
    sdk.RemoveAlarmService(stranger);
    EXPECT_EQ(sdk.GetAlarmServiceCount(), 1u);
    delete stranger; // still ours: the SDK left it alone
    sdk.RemoveAlarmService(listed);
    EXPECT_EQ(sdk.GetAlarmServiceCount(), 0u);
    ASSERT_TRUE(sdk.AddAlarmService(new tevImpl::CInertService("CAlarmService")));

    // Transfer statistics by index: types 1, 2, 11, 38; any other index none.
    const int32_t expected[] = {1, 2, 11, 38};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(sdk.GetDataTransferStatistics(i), nullptr) << i;
        EXPECT_EQ(sdk.GetDataTransferStatistics(i)->GetServiceType(), expected[i]);
    }
    // The services list's statistics (type 31) through the interface.
    EXPECT_NE(sdk.GetServicesListStatistics(), nullptr);
    // The data providers reach the same objects by provider type.
    auto custom = sdk_internal::CDataProviderCustomization::GetInstance();
    EXPECT_EQ(custom, sdk_internal::CDataProviderCustomization::GetInstance());
    EXPECT_EQ(custom->GetServiceTransferStatistics(15), sdk.GetDataTransferStatistics(2));
    EXPECT_EQ(custom->GetServiceTransferStatistics(11), sdk.GetDataTransferStatistics(2));
    EXPECT_EQ(custom->GetServiceTransferStatistics(40), sdk.GetDataTransferStatistics(3));
    EXPECT_EQ(custom->GetServiceTransferStatistics(3), nullptr);
    EXPECT_EQ(custom->IsServiceAvailable(38), custom->IsServiceAvailable(2));
    std::pair<double, uint64_t> scale;
    EXPECT_EQ(custom->GetViewScale(scale, 1, 2), std::make_pair(1.0, uint64_t(0)));
    EXPECT_EQ(custom->GetViewScaleFactor(1, 2), 1.0);
    custom.reset();
    sdk_internal::CDataProviderCustomization::ReleaseInstance();
    EXPECT_EQ(sdk.GetDataTransferStatistics(4), nullptr);
    EXPECT_EQ(sdk.GetDataTransferStatistics(-1), nullptr);
    EXPECT_EQ(sink->Count("<RUNTIME ASSERTION><tevImpl::SDK::GetDataTransferStatistics> false"), 2);

    // Flags, the save policy, error texts.
    EXPECT_TRUE(sdk.IsTickEnabled());
    sdk.SetTickEnabled(false);
    EXPECT_FALSE(sdk.IsTickEnabled());
    EXPECT_FALSE(sdk.IsInactive());
    sdk.SetActive(0);
    EXPECT_TRUE(sdk.IsInactive());
    sdk.SetActive(1);
    EXPECT_FALSE(sdk.IsInactive());
    sdk.SetApplicationState(1);
    sdk.SetApplicationState(1);
    sdk.SetSavePolicy(0);
    EXPECT_EQ(sdk.GetSavePolicy(), 0);
    const char16_t* copy = sdk.GetErrorTextCopy(-14, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), std::u16string(sdk.ErrorText(-14, false)));
    const std::u16string wide(sdk.ErrorText(-39, false));
    EXPECT_EQ(wide, u"Expired");
    EXPECT_EQ(std::string(sdk.ErrorTextUtf8(-39)), std::string(wide.begin(), wide.end()));

    // Factories: a camera never attaches while no scene exists; unbuilt subsystems answer -45.
    tev::ICamera* camera = reinterpret_cast<tev::ICamera*>(&sdk);
    const tev::ICameraSettings* settings = nullptr;
    EXPECT_EQ(sdk.CreateCamera(camera, *reinterpret_cast<const tev::ICameraSettings*>(&settings)),
              tev::KNotFound);
    EXPECT_EQ(camera, nullptr);
    tev::IMarker* marker = reinterpret_cast<tev::IMarker*>(&sdk);
    EXPECT_EQ(sdk.CreateMarker(marker), -45);
    EXPECT_EQ(marker, nullptr);
    tev::IString* text = nullptr;
    ASSERT_EQ(sdk.CreateString(text), 0);
    ASSERT_NE(text, nullptr);
    text->Release();

    sdk.Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST_F(SdkTest, OnlineServiceSlotsOnAStartedSdk)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;

    // The push notification service: made on the first request, then the same object, under
    // both of its identifiers.
    auto* push = static_cast<tev::IPushNotificationService*>(sdk.GetExtendedInterface(20100721));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push, static_cast<tev::IPushNotificationService*>(sdk.GetPushNotificationService()));
    EXPECT_EQ(sdk.GetExtendedInterface(20100721), push);
    auto* topics = static_cast<tev::ITopicNotificationService*>(sdk.GetExtendedInterface(20210205));
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics, static_cast<tev::ITopicNotificationService*>(sdk.GetPushNotificationService()));
    EXPECT_EQ(sdk.GetExtendedInterface(20091130), nullptr);
    // Without a services list nothing is sent, yet the token is kept, here and by the platform.
    EXPECT_EQ(push->AsyncSetPushNotificationToken(Text(u"t\u00f6ken"), Text(u""),
                                                  tev::Listener<tev::IProgressListener>()),
              tev::KNoConnection);
    EXPECT_EQ(std::u16string(push->GetPushNotificationToken().c_str()), u"t\u00f6ken");
    EXPECT_EQ(std::string(zp::System::GetPushToken()), "t\xc3\xb6ken");

    // The client identifier is the installation's.
    tevImpl::COnlineServicesController* controller =
        static_cast<tevImpl::CSdkSettings*>(sdk.GetSdkSettings())->GetOnlineServicesController();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(zp::System::GetUniqueId(), nullptr);
    EXPECT_EQ(std::string(controller->GetClientId().GetPtr()), zp::System::GetUniqueId());

    // The log uploader: made for the client's listener; no upload engine in this build yet.
    struct Listener : tev::ILogUploaderListener
    {
        void OnProgress(const tev::IString&, int32_t, int32_t, const tev::ITime&) override {}
    } listener;
    tev::ILogUploader* uploader = nullptr;
    ASSERT_EQ(sdk.CreateLogUploader(uploader, tev::Listener<tev::ILogUploaderListener>(&listener)),
              0);
    ASSERT_NE(uploader, nullptr);
    EXPECT_EQ(uploader->Upload(Text(u"/logs/"), Text(u"n"), Text(u""),
                               Text(u"d"), nullptr),
              tev::KRequired);
    EXPECT_EQ(uploader->Upload(Text(u"/logs/"), Text(u"n"), Text(u"a@b.c"),
                               Text(u"d"), nullptr),
              tev::KInternalAbort);
    uploader->Release();

    // The external information object over the clients this build has.
    tev::IExternalInfo* info = nullptr;
    ASSERT_EQ(sdk.CreateExternalInfo(info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetWikiImageCount(), -1);
    info->Release();

    // A run exception is recorded in the exception log with its code and UTF-8 message.
    sdk.RecordRunException(-21, Text(u"lost \u00e5"));
    const zp::wchar16* base = zp::System::GetAppResBasePath(0, true);
    ASSERT_NE(base, nullptr);
    QFile log(QString::fromUtf16(base) + "/TVcrashlogs/os_exceptions.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().endsWith(
        "##################### Generic:RecordRunException exception #####################\r\n"
        "-21 lost \xc3\xa5\r\n"));

    sdk.Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST(SdkLookups, BuiltInContentItemsAndRectangles)
{
    struct Case
    {
        uint32_t id;
        int32_t type;
        bool builtIn;
    } cases[] = {{333, 2, true}, {275, 6, true}, {333, 6, false}, {275, 2, false}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(tevImpl::IsBuiltInContentItem(c.id, c.type), c.builtIn) << c.id << "/" << c.type;
    const tevImpl::TRect r = tevImpl::RectFromOriginSize(10, -20, 30, 40);
    EXPECT_EQ((std::vector<int32_t>{r.x0, r.y0, r.x1, r.y1}),
              (std::vector<int32_t>{10, -20, 40, 20}));
}
