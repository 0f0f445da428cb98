#include "Engine/Sdk/Online/CrashLogs.h"

#include "../SdkPrivateData.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/LogHook.h"
#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"
#include "Engine/Sdk/Sdk.h"

#include "Platform/IO/SystemLogger.h"

#include "Platform/DateTime/Time.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/MD5.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace sdk_internal {

namespace {

namespace fs = std::filesystem;

constexpr zp::uint8 kGroupStart = 0x03;
constexpr zp::uint8 kGroupEnd = 0x04;
constexpr uint64_t kCopyChunk = 65536;

bool Varint(zp::BinMem& out, uint64_t value)
{
    do {
        const zp::uint8 low = zp::uint8(value & 0x7F);
        value >>= 7;
        if (!out.Write(zp::uint8(value != 0 ? low | 0x80 : low)))
            return false;
    } while (value != 0);
    return true;
}

bool VarintField(zp::BinMem& out, uint32_t field, uint64_t value)
{
    return Varint(out, uint64_t(field) << 3) && Varint(out, value);
}

bool BytesField(zp::BinMem& out, uint32_t field, const void* data, uint64_t size)
{
    return Varint(out, (uint64_t(field) << 3) | 2) && Varint(out, size) &&
           (size == 0 || out.Write(data, size) == size);
}

bool TextField(zp::BinMem& out, uint32_t field, const char* text)
{
    if (!text || !*text)
        return true;
    return BytesField(out, field, text, std::char_traits<char>::length(text));
}

// count bytes of the stream from its position as one length-delimited field.
bool StreamField(zp::BinMem& out, uint32_t field, zp::Stream& in, uint64_t count)
{
    if (!Varint(out, (uint64_t(field) << 3) | 2) || !Varint(out, count))
        return false;
    zp::uint8 buffer[4096];
    while (count > 0) {
        const uint64_t want = std::min<uint64_t>(count, sizeof(buffer));
        const uint64_t got = in.Read(buffer, want);
        if (got == 0 || out.Write(buffer, got) != got)
            return false;
        count -= got;
    }
    return true;
}

zp::StringW Wide(const fs::path& path)
{
    zp::StringW out;
    zp::StringA utf8(path.string().c_str());
    out.Set(utf8.GetPtr());
    return out;
}

// Seconds since 1970 of a file time, truncated to 32 bits and zigzag-encoded.
uint32_t ZigzagSeconds(const zp::Time& time)
{
    const int32_t n = int32_t(uint32_t(uint64_t(time.ToUnixSeconds())));
    return (uint32_t(n) << 1) ^ uint32_t(n >> 31);
}

// Fields 1 to 9 of a record of kind over the open file.
bool WriteHead(zp::BinMem& record, zp::BinFile& file, const zp::Time& time, int32_t kind)
{
    record.SetSize(0);
    record.SeekStart();
    const int64_t size = file.GetSize();
    if (!record.Write(kGroupStart) || !file.SeekStart() ||
        !StreamField(record, 1, file, uint64_t(size)) ||
        !TextField(record, 2, zp::System::GetDeviceName()) ||
        !VarintField(record, 3, ZigzagSeconds(time)) ||
        !TextField(record, 4, zp::System::GetOSVersion()))
        return false;
    for (int32_t type = 0; type < 2; ++type) {
        zp::StringW root;
        zp::System::GetAppResBasePathNS(root, type, false);
        zp::StringA text;
        text.Set(root.GetPtr());
        if (!TextField(record, 5 + type, text.GetPtr()))
            return false;
    }
    if (!VarintField(record, 7, uint32_t(zp::System::GetOSKind())) ||
        !VarintField(record, 8, uint32_t(kind)))
        return false;
    const char* id = zp::System::GetUniqueId();
    if (id && *id) {
        zp::MD5 md5;
        md5.Update(id, uint32_t(std::char_traits<char>::length(id)));
        md5.Final();
        char hex[33];
        md5.GetHexDigest(hex);
        for (char& c : hex)
            c = char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        if (!TextField(record, 9, hex))
            return false;
    }
    return true;
}

struct TDump
{
    fs::path path;
    fs::file_time_type time;
};

// The minidumps of folder, newest first.
std::vector<TDump> ListDumps(const fs::path& folder)
{
    std::vector<TDump> dumps;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".dmp")
            continue;
        dumps.push_back({it->path(), it->last_write_time(ec)});
    }
    std::stable_sort(dumps.begin(), dumps.end(),
                     [](const TDump& a, const TDump& b) { return a.time > b.time; });
    return dumps;
}

bool AppendLogFrom(zp::BinMem& record, IAppLogSource& source)
{
    const zp::StringW path = source.GetLogFilePath();
    if (path.GetLength() != 0) {
        zp::BinFile log;
        if (!log.Open(path.GetPtr(), zp::FileRead)) {
            zp::StringA text;
            text.Set(path.GetPtr());
            ZP_LOG(zp::Log::Error, "<%s><%s> Fail to open app log at %s", "SDK",
                   "sdk_internal::CRunExceptionLogger::Serialize", text.GetPtr());
            return true;
        }
        const bool ok = CRunExceptionLogger::AppendAppLog(record, log);
        log.Close();
        return ok;
    }
    zp::BinMem data;
    if (!source.GetLogData(data) || data.GetSize() == 0)
        return true;
    data.SeekStart();
    return CRunExceptionLogger::AppendAppLog(record, data);
}

} // namespace

zp::StringW CRunExceptionLogger::GetFolder()
{
    zp::StringW folder;
    if (zp::System::GetAppResBasePathNS(folder, 0, true) < 0)
        return zp::StringW();
    if (folder.GetLength() == 0 || folder.GetPtr()[folder.GetLength() - 1] != u'/')
        folder.Append(u"/");
    folder.Append(u"TVcrashlogs/");
    return folder;
}

bool CRunExceptionLogger::AppendAppLog(zp::BinMem& record, zp::Stream& log)
{
    const int64_t size = log.GetSize();
    if (size <= 0)
        return true;
    if (uint64_t(size) <= KMaxAppLog) {
        log.SeekStart();
        return StreamField(record, 11, log, uint64_t(size));
    }
    // Start at the first whole line of the last KMaxAppLog bytes: skip through the next line
    // feed and any line feeds after it.
    if (!log.Seek(size - int64_t(KMaxAppLog), 0))
        return false;
    int64_t at = log.Tell();
    zp::uint8 c = 0;
    while (at < size && log.Read(&c, 1) == 1) {
        ++at;
        if (c == '\n')
            break;
    }
    while (at < size && log.Read(&c, 1) == 1) {
        if (c != '\n')
            break;
        ++at;
    }
    if (!log.Seek(at, 0))
        return false;
    return StreamField(record, 11, log, uint64_t(size - at));
}

void CRunExceptionLogger::Serialize(const TContext& context)
{
    ICrashStore* store = context.store;
    if (!store || !store->AddStore())
        return;
    const zp::StringW folderW = context.folder ? zp::StringW(context.folder) : GetFolder();
    if (folderW.GetLength() == 0)
        return;
    const fs::path folder(zp::StringA(folderW.GetPtr()).GetPtr());
    // Records reach several MiB (minidumps, the application log): grow in large steps.
    zp::BinMem record(kCopyChunk, 1 << 20);

    const std::vector<TDump> dumps = ListDumps(folder);
    for (size_t i = 0; i < dumps.size(); ++i) {
        const bool newest = i == 0;
        const TDump& dump = dumps[i];
        const zp::StringW dumpW = Wide(dump.path);
        bool stored = true; // an unreadable or empty minidump has nothing to keep
        zp::BinFile file;
        if (file.Open(dumpW.GetPtr(), zp::FileRead) && file.GetSize() > 0) {
            const zp::Time time = zp::Files::GetModifiedTime(dumpW.GetPtr(), false);
            bool ok = WriteHead(record, file, time, 0);
            fs::path companion = dump.path;
            companion.replace_extension(".txt");
            const zp::StringW companionW = Wide(companion);
            bool hasCompanion = false;
            {
                zp::BinFile text;
                if (ok && text.Open(companionW.GetPtr(), zp::FileRead)) {
                    hasCompanion = true;
                    const int64_t size = text.GetSize();
                    if (size > 0)
                        ok = StreamField(record, 10, text, uint64_t(size));
                    text.Close();
                }
            }
            if (ok && newest && context.appLog && context.appLog->IsLive())
                ok = AppendLogFrom(record, *context.appLog);
            // A record cut short by a failed write is still handed over: the store decides.
            (void)ok;
            record.Write(kGroupEnd);
            stored = store->Serialize(record);
            if (stored && hasCompanion)
                zp::Files::DeleteFile(companionW.GetPtr());
        }
        file.Close();
        if (!stored)
            continue; // kept for the next run
        if (newest) {
            const fs::path last = dump.path.parent_path() / "last";
            const zp::StringW lastW = Wide(last);
            zp::Files::CreateFolder(lastW.GetPtr());
            zp::Files::DeleteFiles(lastW.GetPtr(), u"*");
            zp::Files::RenameFile(dumpW.GetPtr(), Wide(last / dump.path.filename()).GetPtr(), true);
        } else {
            zp::Files::DeleteFile(dumpW.GetPtr());
        }
    }

    {
        zp::ScopedLock lock(tevImpl::ExceptionReportLock());
        const zp::StringW logW = Wide(folder / "os_exceptions.txt");
        zp::BinFile file;
        if (file.Open(logW.GetPtr(), zp::FileRead) && file.GetSize() > 0) {
            const zp::Time time = zp::Files::GetModifiedTime(logW.GetPtr(), false);
            WriteHead(record, file, time, 1);
            record.Write(kGroupEnd);
            const bool stored = store->Serialize(record);
            file.Close();
            if (stored)
                zp::Files::DeleteFile(logW.GetPtr());
        }
        // Records leave the device only with the user's permission to go online.
        if (context.uploadAllowed && store->PrepareUpload() == 0 && store->GetPendingCount() == 0)
            store->RemoveStore();
    }
}

} // namespace sdk_internal

// --- The SDK's run ---

namespace sdk_internal {

namespace {

// The client's log sink behind the SDK's log hook.
class CHookLogSource : public IAppLogSource
{
public:
    explicit CHookLogSource(const tev::Listener<tev::IApiCallLogger>& sink) : m_sink(sink) {}
    bool IsLive() override { return m_sink.IsLive(); }
    zp::StringW GetLogFilePath() override
    {
        zp::StringW out;
        tevImpl::CString path;
        if (auto sink = m_sink.Resolve())
            if (sink->GetApplicationLogPath(path))
                out.Set(path.c_str());
        return out;
    }
    // The data form needs the public data buffer, which is not built yet.
    bool GetLogData(zp::BinMem&) override { return false; }

private:
    tev::Listener<tev::IApiCallLogger> m_sink;
};

} // namespace

void CRunExceptionLogger::SerializeForSdk()
{
    tevImpl::SDK* sdk = tevImpl::SDK::GetInstance();
    tevImpl::TSdkPrivateData* data = sdk ? sdk->GetPrivateData() : nullptr;
    TContext context;
    context.store = data && data->m_dataAcq ? data->m_dataAcq->GetCrashStore() : nullptr;
    if (!context.store)
        return; // no data acquisition: every file stays for a later run
    tev::Listener<tev::IApiCallLogger> sink;
    if (zp::Platform* platform = zp::Platform::GetInstance())
        if (zp::SystemLogger* logger = platform->GetSystemLogger())
            if (auto* hook = dynamic_cast<tevImpl::CLogHook*>(logger->GetHook()))
                sink = hook->GetSink();
    CHookLogSource source(sink);
    context.appLog = &source;
    tevImpl::COnlineServicesController* controller = tevImpl::GetSdkOnlineServicesController();
    context.uploadAllowed = controller && controller->IsConnectionAllowed();
    Serialize(context);
}

zp::ThreadsPool::TSessionPtr CRunExceptionLogger::Post()
{
    zp::ThreadsPool* pool = zp::Platform::GetThreadsPool();
    if (!pool)
        return zp::ThreadsPool::TSessionPtr();
    return pool->Execute(zp::procedure<void>(&CRunExceptionLogger::SerializeForSdk));
}

} // namespace sdk_internal

namespace tevImpl {

void CSdkFactories::RecordRunException(int32_t code, const IString& message)
{
    zp::StringA text;
    text.Format("%d %s", code, zp::StringA(message.c_str()).GetPtr());
    CExternalFunctions::RecordException("RecordRunException", text.GetPtr());
}

} // namespace tevImpl
