#include "Platform/Utils/System.h"

#include "OS/OsSystem.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Math/Random.h"
#include "Platform/SQL/SQLBase.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <QUuid>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <malloc.h>

namespace zp {

namespace {

// Copies at most max characters and terminates; null gives the empty text.
void CopyCut(char* dst, const char* src, int32 max)
{
    if (!src) {
        dst[0] = 0;
        return;
    }
    size_t n = ::strnlen(src, static_cast<size_t>(max));
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// The process-wide separators: one character and the terminator each.
wchar16 g_decimalSeparator[2] = {u'.', 0};
wchar16 g_thousandsSeparator[2] = {u',', 0};

bool StartsWithRoot(const wchar16* path, const StringW* root)
{
    if (!path || !root)
        return false;
    const uint32 n = root->GetLength();
    if (!n)
        return false;
    const wchar16* r = root->GetPtr();
    for (uint32 i = 0; i < n; ++i)
        if (path[i] != r[i])
            return false;
    return true;
}

void LogInvalidType(const char* function)
{
    ZP_LOG(Log::Error, "<%s><%s> GetAppResBasePath: Invalid resource type", "Platform", function);
}

} // namespace

bool System::Init()
{
    m_startCounter = os::Counter();
    m_byteOrder = 0;
    m_deviceName = new StringA("Unknown");
    m_osVersion = new StringA("Unknown");
    if (!m_deviceName || !m_osVersion)
        return false;
    // This platform's identity: GNU/Linux, device and version from uname.
    m_osKind = OSLinux;
    char device[128];
    char release[128];
    if (os::MachineNames(device, sizeof(device), release, sizeof(release))) {
        m_deviceName->Set(device);
        m_osVersion->Set(release);
    }
    CompactHeap();
    m_initialFreeVirtual = os::FreeVirtualMemory();
    SetRandomSeed(0);
    // (Sockets need no process-wide start here.)
    m_uniqueId = new StringA();
    if (!m_uniqueId)
        return false;
    GenerateUniqueId(*m_uniqueId, true);
    // The user's locale for everything but numbers: numeric text stays in the C locale whatever
    // the host sets, so that "%.6f" always writes a dot. Its punctuation is only read here.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    if (locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
        const char* point = ::nl_langinfo_l(RADIXCHAR, user);
        const char* group = ::nl_langinfo_l(THOUSEP, user);
        g_decimalSeparator[0] = static_cast<uint8>(point && point[0] ? point[0] : '.');
        g_thousandsSeparator[0] = static_cast<uint8>(group ? group[0] : 0);
        ::freelocale(user);
    }
    return true;
}

void System::Cleanup()
{
    delete m_firstRoot;
    m_firstRoot = nullptr;
    delete m_secondRoot;
    m_secondRoot = nullptr;
    delete m_unnamed;
    m_unnamed = nullptr;
    delete m_uniqueId;
    m_uniqueId = nullptr;
    delete m_pushToken;
    m_pushToken = nullptr;
    delete m_deviceName;
    m_deviceName = nullptr;
    delete m_osVersion;
    m_osVersion = nullptr;
}

System* System::GetInstance()
{
    Platform* platform = Platform::GetInstance();
    return platform ? platform->GetSystem() : nullptr;
}

int32 System::Assert(bool condition, const char* expression, const char* function, const char* file,
                     uint32 line)
{
    if (condition)
        return 1;
    ZP_LOG(Log::Error, "<RUNTIME ASSERTION><%s> %s ( %s:%u )", function ? function : "",
           expression ? expression : "", file ? file : "", line);
    return 1;
}

void System::SetLastError(int32 category, int32 sysCode, int32 line, const char* file,
                          const char* details)
{
    ErrorInfo* record = Platform::GetThreadErrorInfo();
    if (!record)
        return;
    record->m_category = category;
    record->m_sysCode = sysCode;
    record->m_line = line;
    CopyCut(record->m_file, file, ErrorInfo::kFileMax);
    CopyCut(record->m_details, details, ErrorInfo::kDetailsMax);
}

bool System::CompactHeap()
{
    return ::malloc_trim(0) == 1;
}

// --- Abort and messages ---

void System::Abort(const wchar16* message, const ErrorInfo* error)
{
    char errorText[512];
    if (error)
        FormatErrorRecordText(*error, errorText, sizeof(errorText));
    else
        std::snprintf(errorText, sizeof(errorText), "%s", "Unknown error");
    StringW text;
    text.Format(u"%s ( %S )", message ? message : u"", errorText);
    MessageBox(u"Error", text.GetPtr(), true);
    char* narrow = Log::WideArg(text.GetPtr());
    ZP_LOG(Log::Fatal, "<%s><%s> %s", "Platform", "zp::System::Abort", narrow ? narrow : "");
    CoreFree(narrow);
    std::exit(error ? error->m_category : 0);
}

int32 System::MessageBox(const wchar16* caption, const wchar16* text, bool isError)
{
    const StringA c(caption ? caption : u"");
    const StringA t(text ? text : u"");
    std::fprintf(stderr, "%s%s: %s\n", isError ? "[error] " : "", c.GetPtr(), t.GetPtr());
    std::fflush(stderr);
    return 1;
}

void System::SendMailWithAttach()
{
    System::Assert(false, "false", "zp::System::SendMailWithAttach", __FILE__, __LINE__);
}

// --- Roots ---

bool System::SetRoot(int32 which, const wchar16* path, bool writable)
{
    StringW*& root = which == 0 ? m_firstRoot : m_secondRoot;
    delete root;
    root = new StringW(path);
    if (!root || root->GetLength() != str_detail::Length(path)) {
        delete root;
        root = nullptr;
        return false;
    }
    Path::Canonicalize(*root);
    Path::AddTrailingSlash(*root);
    (which == 0 ? m_firstWritable : m_secondWritable) = writable;
    return true;
}

bool System::SetPaths(const wchar16* first, bool firstWritable, const wchar16* second,
                      bool secondWritable)
{
    System* s = GetInstance();
    if (!s)
        return false;
    if (first && first[0] && !s->SetRoot(0, first, firstWritable))
        return false;
    if (second && second[0] && !s->SetRoot(1, second, secondWritable))
        return false;
    if (s->m_firstRoot && s->m_secondRoot &&
        Path::CompareNoCase(s->m_firstRoot->GetPtr(), s->m_secondRoot->GetPtr()) != 0) {
        if (s->m_firstRoot->Find(s->m_secondRoot->GetPtr()) >= 0 ||
            s->m_secondRoot->Find(s->m_firstRoot->GetPtr()) >= 0)
            return false;
    }
    // SQLite's temporary files go under the data root, else the resources root.
    const StringW* temp = s->m_secondRoot ? s->m_secondRoot : s->m_firstRoot;
    SQLSetTempDirectory(temp ? temp->GetPtr() : u"");
    return true;
}

bool System::GetPath(int32 type, StringW& out)
{
    System* s = GetInstance();
    out.Set(u"");
    switch (type) {
    case 0:
        return true;
    case 1:
        if (s && s->m_firstRoot)
            out.Set(s->m_firstRoot->GetPtr());
        return true;
    case 2:
        if (s && s->m_secondRoot)
            out.Set(s->m_secondRoot->GetPtr());
        return true;
    default:
        return false;
    }
}

int32 System::ChooseRoot(int32 type, bool needWritable)
{
    System* s = GetInstance();
    if (!s)
        return -1;
    const int32 preferred = type;
    const int32 other = 1 - type;
    const StringW* roots[2] = {s->m_firstRoot, s->m_secondRoot};
    const bool writable[2] = {s->m_firstWritable, s->m_secondWritable};
    if (!needWritable || writable[preferred])
        return roots[preferred] ? preferred : (roots[other] ? other : -1);
    if (writable[other])
        return roots[other] ? other : (roots[preferred] ? preferred : -1);
    return -1;
}

const wchar16* System::GetAppResBasePath(int32 type, bool needWritable)
{
    if (type != 0 && type != 1) {
        LogInvalidType("zp::System::GetAppResBasePath");
        return nullptr;
    }
    const int32 which = ChooseRoot(type, needWritable);
    return which < 0 ? nullptr : GetInstance()->Root(which)->GetPtr();
}

int32 System::GetAppResBasePathNS(StringW& out, int32 type, bool needWritable)
{
    out.Set(u"");
    if (type != 0 && type != 1) {
        LogInvalidType("zp::System::GetAppResBasePathNS");
        return -1;
    }
    const int32 which = ChooseRoot(type, needWritable);
    if (which >= 0)
        out.Set(GetInstance()->Root(which)->GetPtr());
    return which;
}

int32 System::GetPathRootIndex(const wchar16* path)
{
    System* s = GetInstance();
    if (!s)
        return -1;
    if (StartsWithRoot(path, s->m_firstRoot))
        return 0;
    if (StartsWithRoot(path, s->m_secondRoot))
        return 1;
    return -1;
}

const wchar16* System::GetPathRoot(const wchar16* path)
{
    const int32 i = GetPathRootIndex(path);
    return i < 0 ? nullptr : GetInstance()->Root(i)->GetPtr();
}

const wchar16* System::GetPathRelativeToRoot(const wchar16* path)
{
    const int32 i = GetPathRootIndex(path);
    return i < 0 ? nullptr : path + GetInstance()->Root(i)->GetLength();
}

int32 System::GetPathStorage(const wchar16* path)
{
    return GetPathRootIndex(path) == 1 ? 2 : 1;
}

bool System::IsStorageWritable(int32 storage)
{
    System* s = GetInstance();
    if (!s)
        return false;
    if (storage == 1)
        return s->m_firstWritable;
    if (storage == 2)
        return s->m_secondWritable;
    return false;
}

int32 System::SwitchPathRoot(StringW& path)
{
    System* s = GetInstance();
    if (!s)
        return -1;
    const StringW* a = s->m_secondRoot ? s->m_secondRoot : s->m_firstRoot;
    const StringW* b = s->m_firstRoot ? s->m_firstRoot : s->m_secondRoot;
    if (!a || a == b)
        return -1;
    const StringW* from;
    const StringW* to;
    int32 result;
    if (StartsWithRoot(path.GetPtr(), a)) {
        from = a;
        to = b;
        result = 0;
    } else if (StartsWithRoot(path.GetPtr(), b)) {
        from = b;
        to = a;
        result = 1;
    } else {
        return -1;
    }
    path.Delete(0, from->GetLength());
    path.Insert(to->GetPtr(), 0u);
    return result;
}

int32 System::SelectRootWithSpace(uint64 needed, int32 preferred)
{
    System* s = GetInstance();
    if (!s)
        return -1;
    const StringW* first = s->m_firstRoot ? s->m_firstRoot : s->m_secondRoot;
    const StringW* second = s->m_secondRoot ? s->m_secondRoot : s->m_firstRoot;
    if (!first)
        return -1;
    // A failed query (-1) compares as the largest count.
    const uint64 f1 = static_cast<uint64>(GetDiskSpace(first->GetPtr(), 0));
    const uint64 f2 = first == second ? f1 : static_cast<uint64>(GetDiskSpace(second->GetPtr(), 0));
    if (f1 < needed && f2 < needed)
        return -1;
    if (preferred == 0 && f1 >= needed)
        return 0;
    if (preferred == 1 && f2 >= needed)
        return 1;
    return f1 >= needed ? 0 : 1;
}

bool System::FindFirstFile(const wchar16* folder, const wchar16* mask, StringW& out)
{
    shared_ptr<FolderData> list;
    if (!FolderData::ScanStandardFolders(list, folder, mask, true, false))
        return false;
    const wchar16* first = list->GetPathAt(0);
    if (!first)
        return false;
    out.Set(first);
    return true;
}

bool System::FindFirstFile(const wchar16* pattern, StringW& out)
{
    if (!pattern)
        return false;
    StringW p(pattern);
    int32 cut = p.ReverseFindChar(u'\\');
    if (cut < 0)
        cut = p.ReverseFindChar(u'/');
    if (cut < 0)
        return false;
    StringW folder = p.Left(static_cast<uint32>(cut + 1));
    StringW mask = p.Mid(static_cast<uint32>(cut + 1));
    return FindFirstFile(folder.GetPtr(), mask.GetPtr(), out);
}

// --- Device, identity, process ---

const char* System::GetOSName(int32 kind)
{
    switch (kind) {
    case OSWindows:
        return "Windows";
    case OSLinux:
        return "GNU/Linux";
    case OSMac:
        return "MacOS";
    case OSAndroid:
        return "Android";
    default:
        return "Generic";
    }
}

int32 System::GetOSKind()
{
    System* s = GetInstance();
    return s ? s->m_osKind : OSLinux;
}

const char* System::GetDeviceName()
{
    System* s = GetInstance();
    return s && s->m_deviceName ? s->m_deviceName->GetPtr() : nullptr;
}

const char* System::GetOSVersion()
{
    System* s = GetInstance();
    return s && s->m_osVersion ? s->m_osVersion->GetPtr() : nullptr;
}

const char* System::GetUniqueId()
{
    System* s = GetInstance();
    return s && s->m_uniqueId ? s->m_uniqueId->GetPtr() : nullptr;
}

void System::SetUniqueId(const wchar16* text)
{
    System* s = GetInstance();
    if (s && s->m_uniqueId)
        *s->m_uniqueId = StringA(text ? text : u"");
}

bool System::SetPushToken(const wchar16* token)
{
    System* s = GetInstance();
    if (!s)
        return false;
    if (!s->m_pushToken)
        s->m_pushToken = new StringA();
    if (!s->m_pushToken)
        return false;
    *s->m_pushToken = StringA(token ? token : u"");
    return true;
}

const char* System::GetPushToken()
{
    System* s = GetInstance();
    return s && s->m_pushToken ? s->m_pushToken->GetPtr() : "";
}

void System::GenerateUniqueId(StringA& out, bool prefixed)
{
    const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    if (prefixed)
        out.Format("TEV_%u_%u_%s", static_cast<uint32>(GetOSKind()), Platform::GetAppVariant(),
                   uuid.constData());
    else
        out.Set(uuid.constData());
}

uint32 System::GetCurrentThreadId()
{
    return Platform::GetCurrentThreadId();
}

void System::GetComputerName(StringW& out)
{
    char name[256];
    if (!os::HostName(name, sizeof(name)))
        name[0] = 0;
    name[15] = 0; // at most 15 characters
    out = StringW(name);
}

bool System::GetUserName(StringW& out)
{
    char name[256];
    if (!os::UserName(name, sizeof(name)))
        return false;
    out = StringW(name);
    return true;
}

bool System::GetModulePath(StringW& out, bool keepFileName)
{
    char path[4096];
    if (!os::ExecutablePath(path, sizeof(path)))
        return false;
    out = StringW(path);
    if (!keepFileName)
        Path::RemoveFileName(out);
    return true;
}

void System::GetModuleTitle(StringW& out)
{
    if (GetModulePath(out, true))
        Path::KeepFileTitle(out);
}

void System::GetCurrentFolder(StringW& out)
{
    Files::GetCurrentFolder(out);
}

TLanguageCode System::GetDefaultLanguage()
{
    // The host's language; "eng" while no host is attached.
    if (ExternalFunctions* host = Platform::GetExternalFunctions())
        return host->GetLanguage();
    return TLanguageCode("eng", 0);
}

const char* System::SetLocale(int32 category, const char* name)
{
    return std::setlocale(category, name);
}

bool System::SetMinOpenedFileCount(uint32 n)
{
    return os::RaiseOpenFileLimit(n);
}

void System::SetRandomSeed(uint32 seed)
{
    if (seed == 0) {
        Time now;
        now.SetNowUTC();
        seed = static_cast<uint32>(static_cast<uint64>(now.GetTicks()));
    }
    SeedRand15(seed);
}

const wchar16* System::GetDecimalSeparator()
{
    return g_decimalSeparator;
}

const wchar16* System::GetThousandsSeparator()
{
    return g_thousandsSeparator;
}

void System::SetDecimalSeparator(wchar16 ch)
{
    g_decimalSeparator[0] = ch;
}

void System::SetThousandsSeparator(wchar16 ch)
{
    g_thousandsSeparator[0] = ch;
}

// --- Memory, disk, time ---

uint32 System::GetPageSize()
{
    return os::PageSize();
}

uint32 System::GetAllocationGranularity()
{
    return os::PageSize(); // mappings start at any page here
}

uint64 System::GetTotalPhysicalMemory()
{
    return os::TotalPhysicalMemory();
}

uint64 System::GetFreeVirtualMemory()
{
    CompactHeap();
    return os::FreeVirtualMemory();
}

uint64 System::GetInitialFreeVirtualMemory()
{
    System* s = GetInstance();
    return s ? s->m_initialFreeVirtual : 0;
}

int64 System::GetProcessPrivateBytes()
{
    return os::PrivateBytes();
}

int64 System::GetDiskSpace(const wchar16* path, int32 selector)
{
    if (selector != 0 && selector != 1)
        return -1;
    if (Path::IsResourcePath(path))
        return -1; // the embedded resources are no volume
    const StringA p(path ? path : u"");
    return os::DiskSpace(p.GetPtr(), selector);
}

int64 System::GetResFreeDiskSpace(int32 type)
{
    if (type != 0 && type != 1) {
        LogInvalidType("zp::System::GetResFreeDiskSpace");
        return GetDiskSpace(u"", 0);
    }
    const wchar16* root = GetAppResBasePath(type, false);
    return GetDiskSpace(root ? root : u"", 0);
}

int64 System::GetResTotalDiskSpace(int32 type)
{
    if (type != 0 && type != 1) {
        LogInvalidType("zp::System::GetResTotalDiskSpace");
        return GetDiskSpace(u"", 1);
    }
    const wchar16* root = GetAppResBasePath(type, false);
    return GetDiskSpace(root ? root : u"", 1);
}

wchar16 System::GetDriveWithMostSpace()
{
    return u'Z';
}

int64 System::GetCounter()
{
    return os::Counter();
}

int64 System::GetElapsedMs(int64 start)
{
    return (os::Counter() - start) / (os::kCounterFrequency / 1000);
}

int64 System::GetElapsedUs(int64 start)
{
    return (os::Counter() - start) / (os::kCounterFrequency / 1000000);
}

int64 System::GetIntervalMs(int64 a, int64 b)
{
    return (b - a) / (os::kCounterFrequency / 1000);
}

int64 System::GetIntervalUs(int64 a, int64 b)
{
    return (b - a) / (os::kCounterFrequency / 1000000);
}

// --- Dynamic libraries ---

shared_ptr<System::PLibraryProc> System::GetLibraryProc(const wchar16* library, const char* proc)
{
    shared_ptr<Library> lib = Library::Produce(library);
    if (!lib)
        return shared_ptr<PLibraryProc>();
    shared_ptr<PLibraryProc> result = make_shared<PLibraryProc>();
    if (!result)
        return result;
    result->m_proc = os::LibrarySymbol(lib->GetModule(), proc);
    result->m_library = lib;
    return result;
}

// --- Disk-full flag ---

void System::SetDiskFull()
{
    if (System* s = GetInstance())
        s->m_diskFull = true;
}

bool System::IsDiskFull()
{
    System* s = GetInstance();
    return s && s->m_diskFull;
}

void System::ClearDiskFull()
{
    if (System* s = GetInstance())
        s->m_diskFull = false;
}

} // namespace zp
