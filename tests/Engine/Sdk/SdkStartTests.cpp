// Production, start-up and release of the SDK on a resource tree in a temporary folder. Each
// test is a start/stop scenario of the process's one SDK; ctest runs each in its own process,
// and LeakSanitizer checks at its end that nothing made by a failed or released start is left.

#include "SdkTestSupport.h"

#include "Engine/ApiImpl/Inert/InertServices.h"
#include "Engine/ApiImpl/Localization.h"
#include "Engine/MapRes/WorldMapDB.h"

#include "DBTools/DBTools.h"

#include "Platform/Utils/Platform.h"

#include "tev/Sdk.h"

#include <QDateTime>
#include <QFileInfo>

using namespace sdktest;
using tevImpl::SDK;

namespace {

std::vector<std::string> s_shutdownOrder;
bool s_sdkSeenInCallback = false;
bool s_platformSeenInCallback = false;

void FirstCallback()
{
    s_shutdownOrder.push_back("first");
    s_sdkSeenInCallback = tev::GetSdk() != nullptr;
    s_platformSeenInCallback = zp::Platform::HasInstance() != nullptr;
}
void SecondCallback()
{
    s_shutdownOrder.push_back("second");
}

} // namespace

TEST_F(SdkTest, ProducesTicksReleasesAndProducesAgain)
{
    WriteResources(dir.path());
    for (int round = 0; round < 2; ++round) {
        progress->events.clear();
        tev::SetLastApiError(tev::KExist); // left by an earlier call of the client
        tevImpl::TSdkArguments a = Arguments();
        a.throwExceptions = round == 0;
        tevImpl::TSdkResult r = SDK::Produce(a);
        ASSERT_EQ(r.code, 0) << round;
        EXPECT_EQ(tev::GetLastApiError(), 0);
        ASSERT_NE(r.sdk, nullptr);
        EXPECT_EQ(tev::GetSdk(), r.sdk);
        EXPECT_TRUE(SDK::IsStarted());
        EXPECT_EQ(progress->events, (std::vector<std::string>{"start", "complete:0"}));
        EXPECT_EQ(sink->Count("SDK alloc mem : "), round + 1);
        // The folder set under the writable root.
        for (const char* folder : {"Data/AudioRes", "Data/Temporary/Tiles", "Data/Tracks"})
            EXPECT_TRUE(QDir(dir.path() + "/" + folder).exists()) << folder;

        tev::TVersion v;
        r.sdk->GetVersion(v);
        EXPECT_EQ((std::vector<int>{v.m_major, v.m_minor, v.m_build, v.m_revision}),
                  (std::vector<int>{7, 1, 23, 43}));
        EXPECT_STREQ(v.m_sourceRevision, "9C0907E7");
        EXPECT_EQ(r.sdk->GetSavePolicy(), 1);
        EXPECT_NE(r.sdk->GetExtendedInterface(20100222), nullptr);
        EXPECT_NE(r.sdk->GetExtendedInterface(20201202), nullptr);
        EXPECT_EQ(r.sdk->GetExtendedInterface(0), nullptr);
        EXPECT_EQ(r.sdk->GetProtoStrings()->GetCurrentLanguage().m_language,
                  zp::TLanguageCode::Pack("eng"));
        EXPECT_NE(r.sdk->GetWorldMapDB(), nullptr);

        // The host's timer drives the main loop; the posted crash-log task runs on it and, with
        // no data acquisition store yet (its stand-in said so at start), leaves the files alone.
        ASSERT_NE(timer->listener, nullptr);
        timer->Tick();
        r.sdk->TickNow();
        EXPECT_EQ(sink->Count("<Inert><acq::CDataAcquisition>"), 1);

        s_shutdownOrder.clear();
        r.sdk->RegisterShutdownCallback(&FirstCallback);
        r.sdk->RegisterShutdownCallback(nullptr); // an empty entry is skipped
        r.sdk->RegisterShutdownCallback(&SecondCallback);
        r.sdk->Release();
        EXPECT_EQ(s_shutdownOrder, (std::vector<std::string>{"first", "second"}));
        EXPECT_TRUE(s_sdkSeenInCallback);
        EXPECT_TRUE(s_platformSeenInCallback);
        EXPECT_EQ(tev::GetSdk(), nullptr);
        EXPECT_FALSE(SDK::IsStarted());
        EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
        EXPECT_EQ(timer->listener, nullptr);
        EXPECT_FALSE(tev::detail::g_apiExceptions.load());
    }
}

TEST_F(SdkTest, SecondProductionAnswersTheExistingSdk)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult first = SDK::Produce(Arguments());
    ASSERT_EQ(first.code, 0);
    progress->events.clear();
    tevImpl::TSdkResult second = SDK::Produce(Arguments());
    EXPECT_EQ(second.code, tev::KExist);
    EXPECT_EQ(second.sdk, first.sdk);
    EXPECT_TRUE(progress->events.empty());
    EXPECT_TRUE(SDK::IsStarted());
    // The client's initialisation path answers the same.
    tev::StdString tag(u"tevSDK/1.0", -1);
    EXPECT_EQ(tevImpl::CreateSdk(&tag, Arguments()).code, tev::KExist);
    first.sdk->Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

TEST_F(SdkTest, EmptyRootsAreRefusedWithoutStartingTheCore)
{
    tevImpl::TSdkArguments a = Arguments();
    tev::StdString empty;
    a.resourcesRoot = &empty;
    a.dataRoot = nullptr;
    EXPECT_EQ(SDK::Produce(a).code, tev::KInvalidInput);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    EXPECT_TRUE(progress->events.empty());
}

TEST_F(SdkTest, NonEmptyExtensionIsNotSupported)
{
    WriteResources(dir.path());
    tevImpl::TSdkArguments a = Arguments();
    a.extension = [] {};
    tevImpl::TSdkResult r = SDK::Produce(a);
    EXPECT_EQ(r.code, tev::KNotSupported);
    EXPECT_EQ(r.sdk, nullptr);
    EXPECT_EQ(progress->events, (std::vector<std::string>{"start", "complete:-4"}));
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
}

// Languages: valid three-letter tags, two-letter ones converted, and texts that are no tag.
struct LanguageCase
{
    const char16_t* ui;
    const char16_t* voice;
    int32_t code;
    zp::uint32 uiLanguage; // packed, when started
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << "ui " << std::string(c.ui, c.ui + std::char_traits<char16_t>::length(c.ui)) << ", voice "
        << std::string(c.voice, c.voice + std::char_traits<char16_t>::length(c.voice));
}

class SdkLanguageTest : public SdkTest, public ::testing::WithParamInterface<LanguageCase>
{
};

TEST_P(SdkLanguageTest, ChoosesOrRefusesLanguages)
{
    WriteResources(dir.path());
    tevImpl::TSdkArguments a = Arguments();
    tev::StdString ui(GetParam().ui, -1);
    tev::StdString voice(GetParam().voice, -1);
    a.uiLanguage = &ui;
    a.voiceLanguage = &voice;
    tevImpl::TSdkResult r = SDK::Produce(a);
    ASSERT_EQ(r.code, GetParam().code);
    if (r.code != 0) {
        EXPECT_EQ(r.sdk, nullptr);
        EXPECT_EQ(sink->Count("Invalid languages SDK: "), 1);
        EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
        EXPECT_EQ(progress->events.back(), "complete:-15");
        return;
    }
    EXPECT_EQ(r.sdk->GetCurrentLanguage().m_language, GetParam().uiLanguage);
    r.sdk->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdkLanguageTest,
    ::testing::Values(LanguageCase{u"", u"", 0, zp::TLanguageCode::Pack("eng")},
                      LanguageCase{u"deu", u"", 0, zp::TLanguageCode::Pack("deu")},
                      LanguageCase{u"en-US", u"de", 0, zp::TLanguageCode::Pack("eng")},
                      LanguageCase{u"deu", u"en", 0, zp::TLanguageCode::Pack("deu")},
                      LanguageCase{u"12", u"", tev::KInvalidInput, 0},
                      LanguageCase{u"eng", u"%%", tev::KInvalidInput, 0}),
    IndexName<::testing::TestParamInfo<LanguageCase>>);

// Each missing required file (and the world map) ends the start with -36 and a line naming it.
struct MissingCase
{
    const char* file;
    const char* logged;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.file;
}

class SdkMissingFileTest : public SdkTest, public ::testing::WithParamInterface<MissingCase>
{
};

TEST_P(SdkMissingFileTest, EndsTheStartNamingTheFile)
{
    WriteResources(dir.path(), GetParam().file);
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    EXPECT_EQ(r.code, tev::KResourceMissing);
    EXPECT_EQ(r.sdk, nullptr);
    EXPECT_EQ(tev::GetSdk(), nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    EXPECT_EQ(sink->Count(GetParam().logged), 1) << GetParam().logged;
    EXPECT_EQ(sink->Count("Resource not found: "),
              std::string(GetParam().file) == "Data/Res/WM_7_271.map" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdkMissingFileTest,
    ::testing::Values(
        MissingCase{"Data/Res/Translations.proto",
                    "Resource not found: Data\\Res\\Translations.proto"},
        MissingCase{"Data/Res/Icon.db", "Resource not found: Data\\Res\\Icon.db"},
        MissingCase{"Data/Res/Countries.proto", "Resource not found: Data\\Res\\Countries.proto"},
        MissingCase{"Data/Res/MapScheme.proto", "Resource not found: Data\\Res\\MapScheme.proto"},
        MissingCase{"Data/Res/Traffic.proto", "Resource not found: Data\\Res\\Traffic.proto"},
        MissingCase{"Data/Res/Renderer/Fonts2.chf",
                    "Resource not found: Data\\Res\\Renderer\\Fonts2.chf"},
        MissingCase{"Data/Res/Renderer/Font-2.sys",
                    "Resource not found: Data\\Res\\Renderer\\Font-2.sys"},
        MissingCase{"Data/SceneRes/Basic.style",
                    "Resource not found: Data\\SceneRes\\Basic*.style"},
        MissingCase{"Data/Res/Weather.proto", "Resource not found: Data\\Res\\Weather.proto"},
        MissingCase{"Data/Res/WM_7_271.map", "World map init failed!"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return NameOf(info.param.file); });

// Any file matching the style pattern satisfies it.
TEST_F(SdkTest, StylePatternMatchesAnyBasicStyle)
{
    WriteResources(dir.path(), "Data/SceneRes/Basic.style");
    QFile f(dir.path() + "/Data/SceneRes/BasicNight.style");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Data/SceneRes"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    r.sdk->Release();
}

// Which root must be writable under each save policy; "unwritable" lies below a regular file.
struct SavePolicyCase
{
    int32_t policy;
    bool resourcesUnwritable;
    bool dataUnwritable;
    int32_t code;
};

void PrintTo(const SavePolicyCase& c, std::ostream* os)
{
    *os << "policy " << c.policy << (c.resourcesUnwritable ? ", resources unwritable" : "")
        << (c.dataUnwritable ? ", data unwritable" : "");
}

class SdkSavePolicyTest : public SdkTest, public ::testing::WithParamInterface<SavePolicyCase>
{
};

TEST_P(SdkSavePolicyTest, TestsTheRootsThePolicyNames)
{
    WriteResources(dir.path());
    // Roots may not lie inside one another: the unwritable one is in a folder of its own.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QFile blocker(other.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray good = dir.path().toUtf8();
    const QByteArray bad = (other.path() + "/blocker/root").toUtf8();
    tevImpl::TSdkArguments a = Arguments();
    const QByteArray& res = GetParam().resourcesUnwritable ? bad : good;
    const QByteArray& data = GetParam().dataUnwritable ? bad : good;
    resourcesText.SetUtf8(res.constData(), int32_t(res.size()));
    dataText.SetUtf8(data.constData(), int32_t(data.size()));
    a.savePolicy = GetParam().policy;
    tevImpl::TSdkResult r = SDK::Produce(a);
    EXPECT_EQ(r.code, GetParam().code);
    if (r.sdk) {
        EXPECT_EQ(r.sdk->GetSavePolicy(), GetParam().policy);
        r.sdk->Release();
    }
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    EXPECT_FALSE(QFile::exists(dir.path() + "/__tvtestRW__"));
}

INSTANTIATE_TEST_SUITE_P(Table, SdkSavePolicyTest,
                         ::testing::Values(SavePolicyCase{1, true, false, 0},
                                           SavePolicyCase{0, true, false, tev::KReadOnly},
                                           SavePolicyCase{1, false, true, tev::KReadOnly},
                                           SavePolicyCase{2, true, false, tev::KReadOnly},
                                           SavePolicyCase{2, false, false, 0},
                                           SavePolicyCase{0, false, false, 0}),
                         IndexName<::testing::TestParamInfo<SavePolicyCase>>);

// A service made to fail: its step's code ends the start, the listener completes with it, and
// everything made before goes again.
struct FailureCase
{
    const char* service;
    int32_t injected;
    int32_t code;
    const char* logged; // null: the step logs nothing of its own
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.service << " answers " << c.injected;
}

class SdkServiceFailureTest : public SdkTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
    void TearDown() override { tevImpl::SetInertFailure("", 0); }
};

TEST_P(SdkServiceFailureTest, EndsTheStartWithItsCode)
{
    WriteResources(dir.path());
    tevImpl::SetInertFailure(GetParam().service, GetParam().injected);
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.sdk, nullptr);
    EXPECT_EQ(tev::GetSdk(), nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    EXPECT_EQ(progress->events,
              (std::vector<std::string>{"start", "complete:" + std::to_string(GetParam().code)}));
    if (GetParam().logged) {
        EXPECT_EQ(sink->Count(GetParam().logged), 1);
    }

    // The same process starts again once the service works.
    tevImpl::SetInertFailure("", 0);
    r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    r.sdk->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdkServiceFailureTest,
    ::testing::Values(
        FailureCase{"CResourceUpdater", -1, tev::KNoMemory, nullptr},
        FailureCase{"icon::Service", -1, tev::KResourceMissing, "RO icon resource init failed"},
        FailureCase{"COnlineDataStorage", -1, tev::KIo, "Online storage init failed"},
        FailureCase{"CWorldMapDB", tev::KNotFound, tev::KNotFound, "World map init failed!"},
        FailureCase{"CContentStore", -1, tev::KNoMemory, "Content manager init failed!"},
        FailureCase{"CLandmarkStoreMgr", -1, tev::KIo, "Landmark service init failed"},
        FailureCase{"CNavigationService", -1, tev::KNoMemory, "Navigation service init failed"},
        FailureCase{"CTraffic", tev::KConnection, tev::KConnection, "Traffic init failed"},
        FailureCase{"TOffboardDataTransferStatistics38", -1, tev::KNoMemory, nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return NameOf(info.param.service); });

// The icon database: a damaged built-in file ends the start with its message; a start that
// works creates the read-write file in the data root, which the next start opens again.
TEST_F(SdkTest, IconDatabaseFilesAtStart)
{
    WriteResources(dir.path());
    const QString ro = dir.path() + "/Data/Res/Icon.db";
    const QString rw = dir.path() + "/Data/Res/RWIcon.db";
    QFile::remove(ro);
    QFile junk(ro);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("placeholder, not an icon database");
    junk.close();
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    EXPECT_EQ(r.code, tev::KResourceMissing);
    EXPECT_EQ(r.sdk, nullptr);
    EXPECT_EQ(sink->Count("RO icon resource init failed"), 1);

    QFile::remove(ro);
    WriteResources(dir.path());
    EXPECT_FALSE(QFile::exists(rw));
    r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(QFile::exists(rw));
    r.sdk->Release();
    r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    r.sdk->Release();
}

namespace {

std::string FileNameOf(const zp::StringW& path)
{
    return QFileInfo(QString::fromUtf16(path.GetPtr())).fileName().toStdString();
}

void CopyWorldMap(const QString& to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(QString(TARVUNE_RESOURCE_WORLDMAP), to));
}

} // namespace

// The world map opens as the process-wide reader and answers the reader's language questions.
TEST_F(SdkTest, WorldMapIsTheProcessWideReader)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(DBReader::CDBReader::GetInstance().get(), world);
    EXPECT_EQ(FileNameOf(world->GetPath()), "WM_7_271.map");
    EXPECT_EQ(sink->Count("World map loaded : "), 1);
    DBReader::ILanguageUtils& utils = *world;
    zp::StringA iso;
    EXPECT_TRUE(utils.GetCountryIso(iso, 0));
    EXPECT_STREQ(iso.GetPtr(), "ZZZ");
    zp::StringW name;
    name.Set(u"x");
    EXPECT_TRUE(utils.GetCountryName(name, 0));
    EXPECT_EQ(name.GetLength(), 0u);
    zp::int32 id = 0;
    EXPECT_TRUE(utils.GetCountryId(&id, "DEU"));
    EXPECT_EQ(id, 0x554544);
    // The reader's admin countries answer their own codes.
    ASSERT_GT(world->GetAdminCountryCount(), 0u);
    EXPECT_TRUE(utils.GetCountryIso(iso, 1));
    EXPECT_STREQ(iso.GetPtr(), world->GetAdminCountryIso(1));
    zp::StringW text;
    EXPECT_TRUE(utils.GetTranslatedText(text, 0x0B7F20C0));
    EXPECT_EQ(std::u16string(text.GetPtr()), u"Connection failed");
    r.sdk->Release();
    EXPECT_FALSE(DBReader::CDBReader::GetInstance());
}

// At start-up the name that sorts last is tried first; a candidate that does not open is
// skipped; no candidate at all ends the start with -36.
TEST_F(SdkTest, WorldMapCandidatesAtStart)
{
    WriteResources(dir.path());
    const QString res = dir.path() + "/Data/Res/";
    QFile::remove(res + "WM_7_271.map");
    CopyWorldMap(res + "WM_1_2.map");
    CopyWorldMap(res + "WM_9_1.map");
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(FileNameOf(r.sdk->GetWorldMapDB()->GetPath()), "WM_9_1.map");
    r.sdk->Release();

    QFile junk(res + "WM_9_1.map");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a world map");
    junk.close();
    r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(FileNameOf(r.sdk->GetWorldMapDB()->GetPath()), "WM_1_2.map");
    r.sdk->Release();
}

TEST_F(SdkTest, NoWorldMapEndsTheStart)
{
    WriteResources(dir.path(), "Data/Res/WM_7_271.map");
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.sdk, nullptr);
}

// After an update the newest file wins; the previous one is deleted only when it is a regular
// file in the data root, never under the resources root.
TEST_F(SdkTest, WorldMapUpdateTakesTheNewestAndDeletesOnlyInTheDataRoot)
{
    WriteResources(dir.path());
    const QString res = dir.path() + "/Data/Res/";
    QFile::remove(res + "WM_7_271.map");
    CopyWorldMap(res + "WM_9_1.map"); // under the resources root (also the data root here)
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    EXPECT_EQ(FileNameOf(world->GetPath()), "WM_9_1.map");
    CopyWorldMap(res + "WM_1_2.map");
    {
        QFile older(res + "WM_9_1.map");
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                      QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(world->PrepareWorldMapUpdate());
    ASSERT_TRUE(world->CompleteWorldMapUpdate());
    EXPECT_EQ(FileNameOf(world->GetPath()), "WM_1_2.map");
    EXPECT_TRUE(QFile::exists(res + "WM_9_1.map")); // the resources root keeps its files
    EXPECT_EQ(DBReader::CDBReader::GetInstance().get(), world);
    r.sdk->Release();
}

TEST_F(SdkTest, WorldMapUpdateDeletesThePreviousFileOfTheDataRoot)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    WriteResources(dir.path());
    QFile::remove(dir.path() + "/Data/Res/WM_7_271.map");
    const QString res = data.path() + "/Data/Res/";
    ASSERT_TRUE(QDir().mkpath(res));
    CopyWorldMap(res + "WM_9_1.map");
    tevImpl::TSdkArguments a = Arguments();
    const QByteArray root = data.path().toUtf8();
    dataText.SetUtf8(root.constData(), int32_t(root.size()));
    tevImpl::TSdkResult r = SDK::Produce(a);
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    EXPECT_EQ(FileNameOf(world->GetPath()), "WM_9_1.map");
    // A link in the data root is never followed or deleted.
    ASSERT_TRUE(QFile::link(res + "WM_9_1.map", res + "WM_0_0.map"));
    EXPECT_FALSE(tevImpl::CWorldMapDB::DeleteInsideDataRoot(
        reinterpret_cast<const zp::wchar16*>((res + "WM_0_0.map").utf16())));
    QFile::remove(res + "WM_0_0.map");
    CopyWorldMap(res + "WM_1_2.map");
    {
        QFile older(res + "WM_9_1.map");
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                      QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(world->PrepareWorldMapUpdate());
    ASSERT_TRUE(world->CompleteWorldMapUpdate());
    EXPECT_EQ(FileNameOf(world->GetPath()), "WM_1_2.map");
    EXPECT_FALSE(QFile::exists(res + "WM_9_1.map"));
    r.sdk->Release();
}

namespace {

struct CountingListener : public DBReader::IUpdateListener
{
    CountingListener() : DBReader::IUpdateListener(true, false) {}
    void OnUpdate(TUpdType type) override { types.push_back(int(type)); }
    std::vector<int> types;
};

} // namespace

// A region map copied into the maps folder and announced to the world map: the listeners get
// their update types, the storage reloads and the region's tiles are found; deleting it removes
// them again. The world map is the fixture's own (its regions are written for it).
TEST_F(SdkTest, InstalledMapsFollowTheStorage)
{
    WriteResources(dir.path());
    const QString fixture = QString(TARVUNE_MAP_FIXTURES) + "/roadgrid-byte/";
    QFile::remove(dir.path() + "/Data/Res/WM_7_271.map");
    ASSERT_TRUE(QFile::copy(fixture + "WM_7_271.map", dir.path() + "/Data/Res/WM_7_271.map"));
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    const zp::uint32 regionTile = 2545954759u; // a tile of region "a" only
    const DBReader::TReaderCustomization plain;
    auto hasTile = [&] {
        bool tileFound = false;
        DBReader::TTileHeader header;
        world->GetTileHeader(regionTile, &header, &tileFound, plain);
        return tileFound;
    };
    EXPECT_FALSE(hasTile());
    const QString regions = fixture + "Data/Maps/";
    const QString maps = dir.path() + "/Data/Maps/";
    ASSERT_TRUE(QDir().mkpath(maps));
    for (const QString& name : QDir(regions).entryList({"*.cmap"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(regions + name, maps + name));
    CountingListener listener;
    world->NewMapStorage(1, false);
    EXPECT_EQ(listener.types, (std::vector<int>{5, 1}));
    ASSERT_NE(world->GetStorage(), nullptr);
    ASSERT_NE(world->GetStorage()->GetInstalledMaps(), nullptr);
    const zp::uint32 installed = world->GetStorage()->GetInstalledMaps()->GetCount();
    EXPECT_GE(installed, 1u);
    EXPECT_TRUE(hasTile());

    listener.types.clear();
    const zp::int32 id = world->GetStorage()->GetInstalledMaps()->GetRegion(0)->m_RegionId;
    EXPECT_TRUE(world->DeleteFromDBStorage(zp::uint32(id)));
    EXPECT_EQ(listener.types, (std::vector<int>{6, 1}));
    EXPECT_EQ(world->GetStorage()->GetInstalledMaps()->GetCount(), installed - 1);
    if (installed == 1) {
        EXPECT_FALSE(hasTile());
    }
    listener.types.clear();
    EXPECT_FALSE(world->DeleteFromDBStorage(987654));
    EXPECT_EQ(listener.types, (std::vector<int>{6, 1}));
    r.sdk->Release();
}

// A region written for another world map version (the bit profile) is flagged unsupported and
// reported by a version-checked refresh, and taken out of the maps folder.
TEST_F(SdkTest, UnsupportedRegionsAreReported)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    const QString regions = QString(TARVUNE_MAP_FIXTURES) + "/roadgrid-bit/Data/Maps/";
    const QString maps = dir.path() + "/Data/Maps/";
    ASSERT_TRUE(QDir().mkpath(maps));
    ASSERT_TRUE(QFile::copy(regions + "a.cmap", maps + "a.cmap"));
    CountingListener listener;
    ASSERT_TRUE(world->RefreshStorage(nullptr, true));
    EXPECT_EQ(listener.types, std::vector<int>{4});
    ASSERT_EQ(world->GetExpiredMaps().size(), 1u);
    EXPECT_EQ(FileNameOf(world->GetExpiredMaps()[0].m_Path), "a.cmap");
    EXPECT_NE(world->GetExpiredMaps()[0].m_Version, 0u);
    EXPECT_EQ(world->GetStorage()->GetInstalledMaps()->GetCount(), 0u);
    EXPECT_EQ(sink->Count("Map of unsupported version"), 1);
    r.sdk->Release();
}
