// Production of the SDK: the core's start (InitCore), the SDK object, then its services
// (Startup, in SdkStartup.cpp); and the core's shut-down that every failure path and the release
// share.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/HostFiles.h"
#include "Engine/ApiImpl/LogHook.h"
#include "Engine/ApiImpl/ResultTexts.h"
#include "Engine/ApiImpl/SafeProgressListener.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/SystemLogger.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/Result.h"
#include "tev/String.h"

#include <new>

namespace tevImpl {

namespace {

constexpr const char* kProduce = "tevImpl::SDK::Produce";
constexpr const char* kInitCore = "tevImpl::SDK::InitCore";
// The last-error category of the SDK's start.
constexpr zp::int32 kSdkErrorCategory = 33;
// The open-file limit start-up asks for.
constexpr zp::uint32 kOpenFiles = 1000;

// The required resource files, checked in this order (the eighth is a pattern).
constexpr const char16_t* kRequiredFiles[] = {
    u"Data\\Res\\Translations.proto",   u"Data\\Res\\Icon.db",
    u"Data\\Res\\Countries.proto",      u"Data\\Res\\MapScheme.proto",
    u"Data\\Res\\Traffic.proto",        u"Data\\Res\\Renderer\\Fonts2.chf",
    u"Data\\Res\\Renderer\\Font-2.sys", u"Data\\SceneRes\\Basic*.style",
    u"Data\\Res\\Weather.proto",
};

// The text of an interface string; empty for null.
const char16_t* TextOf(const tev::IString* s)
{
    return (s && s->c_str()) ? s->c_str() : u"";
}

bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

zp::StringA Utf8(const char16_t* text)
{
    zp::StringA out;
    out.Set(text);
    return out;
}

void CreateFolderSet(const zp::StringW& root)
{
    static constexpr const char16_t* kInData[] = {u"AudioRes", u"Maps",   u"Res",
                                                  u"Acq",      u"Update", u"Temporary"};
    static constexpr const char16_t* kInDataLater[] = {u"Landmarks", u"SceneRes", u"Tracks"};
    zp::StringW data(root);
    zp::Path::Append(data, u"Data");
    zp::Files::CreateFolder(data.GetPtr());
    for (const char16_t* name : kInData) {
        zp::StringW folder(data);
        zp::Path::Append(folder, name);
        zp::Files::CreateFolder(folder.GetPtr());
    }
    zp::StringW tiles(data);
    zp::Path::Append(tiles, u"Temporary");
    zp::Path::Append(tiles, u"Tiles");
    zp::Files::CreateFolder(tiles.GetPtr());
    for (const char16_t* name : kInDataLater) {
        zp::StringW folder(data);
        zp::Path::Append(folder, name);
        zp::Files::CreateFolder(folder.GetPtr());
    }
}

} // namespace

SDK* SDK::s_instance = nullptr;

SDK* SDK::GetInstance()
{
    return s_instance;
}

bool SDK::IsStarted()
{
    return s_instance && s_instance->m_data;
}

bool SDK::CheckResources()
{
    for (const char16_t* name : kRequiredFiles) {
        zp::StringW found;
        if (!zp::System::FindFirstFile(name, found)) {
            ZP_LOG(zp::Log::Fatal, "<%s><%s> Resource not found: %s", "SDK",
                   "sdk_resources::CheckResources", Utf8(name).GetPtr());
            return false;
        }
    }
    return true;
}

void SDK::CreateDataFolders()
{
    zp::StringW data;
    zp::System::GetAppResBasePathNS(data, 1, true);
    if (data.GetLength() != 0)
        CreateFolderSet(data);
    zp::StringW resources;
    zp::System::GetAppResBasePathNS(resources, 0, true);
    if (resources.GetLength() == 0 || SameText(resources.GetPtr(), data.GetPtr()))
        return;
    CreateFolderSet(resources);
}

int32_t SDK::InitCore(const tev::Listener<tev::IApiCallLogger>& logSink,
                      const tev::Listener<tev::ITimerService>& timerService,
                      const char16_t* resourcesRoot, bool resourcesWritable,
                      const char16_t* dataRoot, bool dataWritable)
{
    if (!zp::Platform::Init(false))
        return tev::KNoMemory;

    // One record for both tests: the same folder is not tested twice in a row.
    zp::StringW lastTested;
    for (auto root : {std::make_pair(resourcesRoot, resourcesWritable),
                      std::make_pair(dataRoot, dataWritable)}) {
        if (!root.first || !root.second)
            continue;
        if (!CheckWritableFolder(lastTested, zp::StringW(root.first))) {
            ShutdownCore();
            return tev::KReadOnly;
        }
    }

    CLogHook* hook = new CLogHook(logSink);
    zp::SystemLogger* logger = zp::Platform::GetInstance()->GetSystemLogger();
    if (!hook || !logger) {
        delete hook;
        ShutdownCore();
        return tev::KNoMemory;
    }
    logger->SetHook(hook);

    int32_t code = tev::KNoError;
    if (!zp::System::SetPaths(resourcesRoot, resourcesWritable, dataRoot, dataWritable)) {
        code = tev::KInvalidInput;
    } else if (!CheckResources()) {
        code = tev::KResourceMissing;
    } else {
        CExternalFunctions* host = new CExternalFunctions(timerService);
        if (!host)
            code = tev::KNoMemory;
        else
            zp::Platform::SetExternalFunctions(host);
    }
    if (code != tev::KNoError) {
        zp::System::SetLastError(kSdkErrorCategory, code, __LINE__, __FILE__, nullptr);
        ZP_LOG(zp::Log::Error, "<%s><%s> Failed (%d), phoneDataPath=%s, mmcDataPath=%s", "SDK",
               kInitCore, code, Utf8(resourcesRoot ? resourcesRoot : u"").GetPtr(),
               Utf8(dataRoot ? dataRoot : u"").GetPtr());
        ShutdownCore();
        return code;
    }

    CreateDataFolders();
    if (zp::Platform::GetTimerService(true) && !zp::System::SetMinOpenedFileCount(kOpenFiles))
        ZP_LOG(zp::Log::Error, "<%s><%s> System::SetMinOpenedFileCount failed for %u count", "SDK",
               kInitCore, kOpenFiles);
    return tev::KNoError;
}

void SDK::ShutdownCore()
{
    // The process-wide resources of later subsystems (data-provider customisation, map scheme
    // and country data, route execution controller) are dropped here once they exist.
    SetResultLocalizations(nullptr, nullptr);
    zp::Platform::Shutdown(false);
}

TSdkResult SDK::Produce(const TSdkArguments& a)
{
    if (s_instance)
        return {s_instance, tev::KExist};
    // A new SDK starts from a clean last error, also after an earlier SDK of this process.
    tev::SetApiExceptionMode(a.throwExceptions != 0);
    tev::SetLastApiError(tev::KNoError);

    const char16_t* resources = TextOf(a.resourcesRoot);
    const char16_t* data = TextOf(a.dataRoot);
    if (!*resources && !*data)
        return {nullptr, tev::KInvalidInput};
    const zp::int64 started = zp::System::GetCounter();

    // Which roots must be writable: policy 0 the resources root, 1 the data root, any other
    // both; a root equal to the one that must be writable must be writable too.
    const bool same = SameText(resources, data);
    bool resourcesWritable = true;
    bool dataWritable = true;
    if (a.savePolicy == 0)
        dataWritable = same;
    else if (a.savePolicy == 1)
        resourcesWritable = same;

    int32_t code = InitCore(a.logSink, a.timerService, *resources ? resources : nullptr,
                            resourcesWritable, *data ? data : nullptr, dataWritable);
    if (code != tev::KNoError)
        return {nullptr, code};

    const zp::StringA uiArgument = Utf8(TextOf(a.uiLanguage));
    const zp::StringA voiceArgument = Utf8(TextOf(a.voiceLanguage));
    ZP_LOG(zp::Log::Info,
           "<%s><%s> Device: %s, OS: %s %s, timer service: %p, phoneDataPath=%s, "
           "mmcDataPath=%s, save policy: %d, UI language: %s, TTS language: %s, logger: %p, "
           "platform support: %s",
           "SDK", kProduce, zp::System::GetDeviceName(),
           zp::System::GetOSName(zp::System::GetOSKind()), zp::System::GetOSVersion(),
           a.timerService.Address(), Utf8(resources).GetPtr(), Utf8(data).GetPtr(), a.savePolicy,
           uiArgument.GetPtr(), voiceArgument.GetPtr(), a.logSink.Address(), "qt");

    SDK* sdk = new SDK();
    if (!sdk) {
        ShutdownCore();
        return {nullptr, tev::KNoMemory};
    }
    s_instance = sdk;
    tev::SetSdk(sdk);

    ProgressListenerTemplate<tev::Listener<tev::IProgressListener>> listener(a.progress);
    listener.NotifyStart(false);

    const char* ui = uiArgument.GetLength() == 0 ? "eng" : uiArgument.GetPtr();
    const char* voice = voiceArgument.GetLength() != 0 ? voiceArgument.GetPtr() : ui;
    code = sdk->Startup(ui, voice, a.savePolicy, a.extension);

    listener.NotifyComplete(code, tev::String());
    if (code != tev::KNoError) {
        delete sdk;
        s_instance = nullptr;
        tev::SetSdk(nullptr);
        ShutdownCore();
        return {nullptr, code};
    }

    SetResultLocalizations(&sdk->m_data->m_localizations.Ui(),
                           &sdk->m_data->m_localizations.Voice());
    zp::MemMgr* mem = zp::MemMgr::GetInstance();
    ZP_LOG(zp::Log::Info,
           "<%s><%s> SDK alloc mem : %.2f MB, startup time: %.2f msec, free sys RAM %.2f MB", "SDK",
           kProduce, mem ? double(mem->GetAllocated()) / 1048576.0 : 0.0,
           double(zp::System::GetCounter() - started) / 1e6,
           double(zp::System::GetFreeVirtualMemory()) / 1048576.0);
    return {sdk, tev::KNoError};
}

} // namespace tevImpl
