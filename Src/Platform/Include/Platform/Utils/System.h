#pragma once

// System services: the core's window on the host. One System instance, owned by the platform
// object, keeps the two root folders under which all resource and data files live (the
// resources root and the data root, each ending with '/', with a writable flag), the device
// facts, the installation identifier and the disk-full flag. The operations are static and reach
// the instance through the platform.
//
// Threads: the roots are set once by the SDK's start-up (System::SetPaths) before other threads
// use them and are read without a lock afterwards. The disk-full flag is one byte that any
// file stream may raise; its reader clears it. Everything else may be called from any thread.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/DateTime/Time.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class StringA;
class StringW;
struct ErrorInfo;
struct TLanguageCode;

// A handle of a child process started by System::Execute: 0 none, -1 a process that was waited
// for, else the child's process id.
using ProcessHandle = int64;

// One loaded dynamic library; its destructor unloads it. Shared through Library::Produce, which
// hands out the live instance of a name while one exists.
class Library : public zpAlloc
{
public:
    explicit Library(void* module) : m_module(module) {}
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    static shared_ptr<Library> Produce(const wchar16* name);
    void* GetModule() const { return m_module; }

private:
    void* m_module;
};

enum OSKind : int32 {
    OSWindows = 11,
    OSLinux = 13,
    OSMac = 14,
    OSAndroid = 16,
};

class System : public zpAlloc
{
public:
    System() = default;
    ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Platform::Init runs Init once after creating the instance; Shutdown runs Cleanup.
    bool Init();
    void Cleanup();

    // The platform's System instance, or null.
    static System* GetInstance();

    // --- Assertions, last errors, abort and messages ---

    // Logs "<RUNTIME ASSERTION><function> expression ( file:line )" at level 4 when condition is
    // false; never stops the program; always 1. Any thread.
    static int32 Assert(bool condition, const char* expression, const char* function,
                        const char* file, uint32 line);

    // Stores the values into the calling thread's last-error record (file cut to 260 characters,
    // details to 128); nothing when the thread can have no context. Any thread.
    static void SetLastError(int32 category, int32 sysCode, int32 line, const char* file,
                             const char* details);

    // Shows "message ( error text )" (to the standard error stream: there is no message box
    // service in a QML module), logs it at the fatal level and exits the process with the
    // record's category (0 without a record). Static destructors run.
    [[noreturn]] static void Abort(const wchar16* message, const ErrorInfo* error);
    // Writes "caption: text" to the standard error stream; answers 1 (the "OK" button).
    static int32 MessageBox(const wchar16* caption, const wchar16* text, bool isError);
    // Not available on this platform: reports the assertion "false".
    static void SendMailWithAttach();

    // --- Roots ---

    // Sets the roots that are given (null or empty leaves a root and its flag alone): a copy,
    // canonicalised, with a trailing '/'. False when a copy cannot be made or when two different
    // roots lie inside one another (the roots stay set). Then SQLite's temporary folder.
    static bool SetPaths(const wchar16* first, bool firstWritable, const wchar16* second,
                         bool secondWritable);
    // Type 0 empty, 1 the resources root, 2 the data root; false (output empty) for others.
    static bool GetPath(int32 type, StringW& out);
    // The root for a resource type (0 prefers the resources root, 1 the data root); null when
    // none fits. Other types log "GetAppResBasePath: Invalid resource type".
    static const wchar16* GetAppResBasePath(int32 type, bool needWritable);
    // The same copied: 0 the first root, 1 the second, -1 none (output empty).
    static int32 GetAppResBasePathNS(StringW& out, int32 type, bool needWritable);
    static int32 GetPathRootIndex(const wchar16* path);
    static const wchar16* GetPathRoot(const wchar16* path);
    static const wchar16* GetPathRelativeToRoot(const wchar16* path);
    // 2 under the data root (and not under the resources root), else 1.
    static int32 GetPathStorage(const wchar16* path);
    static bool IsStorageWritable(int32 storage);
    // Moves a path from one root to the other: 0 data root to resources root, 1 the reverse,
    // -1 nothing done.
    static int32 SwitchPathRoot(StringW& path);
    // 0, 1 or -1: the root with room for needed bytes, the preferred one first.
    static int32 SelectRootWithSpace(uint64 needed, int32 preferred);
    // The first file matching mask in folder under both roots (newest copy of each name).
    static bool FindFirstFile(const wchar16* folder, const wchar16* mask, StringW& out);
    static bool FindFirstFile(const wchar16* pattern, StringW& out);

    // --- Device, identity, process ---
    static const char* GetOSName(int32 kind);
    static int32 GetOSKind();
    static int32 GetByteOrder() { return 0; }
    static const char* GetDeviceName();
    static const char* GetOSVersion();
    static const char* GetUniqueId();
    static void SetUniqueId(const wchar16* text);
    // The device's push token, kept as UTF-8 (main thread); false without the system object or
    // when the copy cannot be made. GetPushToken answers "" when none was set.
    static bool SetPushToken(const wchar16* token);
    static const char* GetPushToken();
    // "TEV_<os kind>_<app variant>_<uuid>" with prefixed, else the UUID text alone.
    static void GenerateUniqueId(StringA& out, bool prefixed);
    static uint32 GetCurrentThreadId();
    static void GetComputerName(StringW& out);
    static bool GetUserName(StringW& out);
    static bool GetModulePath(StringW& out, bool keepFileName);
    static void GetModuleTitle(StringW& out);
    static void GetCurrentFolder(StringW& out);
    static TLanguageCode GetDefaultLanguage();
    static const char* SetLocale(int32 category, const char* name);
    static bool SetMinOpenedFileCount(uint32 n);
    // Seeds the calling thread's 15-bit generator; 0 seeds from the current UTC time.
    static void SetRandomSeed(uint32 seed);
    // The process-wide decimal and thousands separators (one character and a terminator).
    static const wchar16* GetDecimalSeparator();
    static const wchar16* GetThousandsSeparator();
    static void SetDecimalSeparator(wchar16 ch);
    static void SetThousandsSeparator(wchar16 ch);

    // --- Processes ---
    // Starts application with the command line (split into arguments at blanks, double quotes
    // group; no command interpreter sees it) in workingFolder (null: the application's folder).
    // With wait: waits for its end and answers -1. Failure: last error (7, errno), answers 0.
    static ProcessHandle Execute(const wchar16* application, const wchar16* commandLine,
                                 const wchar16* workingFolder, bool wait, bool highPriority);
    static void TerminateProcess(ProcessHandle process);
    static void CloseProcessHandle(ProcessHandle process);

    // --- Memory, disk, time ---
    static uint32 GetPageSize();
    static uint32 GetAllocationGranularity();
    static uint64 GetTotalPhysicalMemory();
    static uint64 GetFreeVirtualMemory();
    static uint64 GetInitialFreeVirtualMemory();
    static int64 GetProcessPrivateBytes();
    // Gives free heap pages back to the system (the memory manager's low-memory retry); true
    // when memory was given back.
    static bool CompactHeap();
    static uint32 GetFileBlockSize() { return 512; }
    // Selector 0: free bytes for the caller, 1: total bytes; -1 for others or a failed query.
    static int64 GetDiskSpace(const wchar16* path, int32 selector);
    static int64 GetFreeDiskSpace(const wchar16* path) { return GetDiskSpace(path, 0); }
    static int64 GetTotalDiskSpace(const wchar16* path) { return GetDiskSpace(path, 1); }
    static int64 GetResFreeDiskSpace(int32 type);
    static int64 GetResTotalDiskSpace(int32 type);
    // There are no drive letters here: always 'Z', the answer for "no drive has free bytes".
    // Any other letter would make a caller's "<letter>:" path a folder relative to the working
    // directory.
    static wchar16 GetDriveWithMostSpace();
    // The monotonic counter (nanoseconds) and intervals of it.
    static int64 GetCounter();
    static int64 GetElapsedMs(int64 start);
    static int64 GetElapsedUs(int64 start);
    static int64 GetIntervalMs(int64 a, int64 b);
    static int64 GetIntervalUs(int64 a, int64 b);
    // Picture-string time and date formatting (h hh H HH m mm s ss t tt; d dd ddd dddd M MM MMM
    // MMMM y yy yyyy; 'quoted text'). locale is a locale identifier (0, 0x400 and 0x800 are the
    // defaults); a null pattern needs a default locale, other locales are refused and retried
    // with the pattern of their primary language. Answers the characters written with the
    // terminator (room 0: the room needed), 0 on failure.
    static int32 GetTimeFormat(uint32 locale, uint32 flags, const Time::TSystemTime* time,
                               const wchar16* pattern, wchar16* output, int32 room);
    static int32 GetDateFormat(uint32 locale, uint32 flags, const Time::TSystemTime* time,
                               const wchar16* pattern, wchar16* output, int32 room);
    // Fallback patterns by primary language identifier.
    static const wchar16* GetFallbackTimePattern(uint32 primaryLanguage);
    static const wchar16* GetFallbackDatePattern(uint32 primaryLanguage);

    // --- Dynamic libraries ---
    struct PLibraryProc : public zpAlloc
    {
        shared_ptr<Library> m_library;
        void* m_proc = nullptr;
    };
    static shared_ptr<PLibraryProc> GetLibraryProc(const wchar16* library, const char* proc);

    // --- Disk-full flag (raised by file writes that fail for want of room) ---
    static void SetDiskFull();
    static bool IsDiskFull();
    static void ClearDiskFull();

private:
    bool SetRoot(int32 which, const wchar16* path, bool writable);
    static int32 ChooseRoot(int32 type, bool needWritable);
    const StringW* Root(int32 which) const { return which == 0 ? m_firstRoot : m_secondRoot; }

    int32 m_reserved0 = 0;
    int32 m_reserved1 = -1;
    StringW* m_firstRoot = nullptr;
    bool m_firstWritable = false;
    StringW* m_secondRoot = nullptr;
    StringW* m_unnamed = nullptr;
    bool m_secondWritable = false;
    volatile bool m_diskFull = false;
    int32 m_byteOrder = 0;
    int32 m_osKind = OSLinux;
    uint64 m_initialFreeVirtual = 0;
    int64 m_startCounter = 0;
    StringA* m_uniqueId = nullptr;
    StringA* m_deviceName = nullptr;
    StringA* m_osVersion = nullptr;
    StringA* m_pushToken = nullptr;
};

} // namespace zp

// Call-site helper: passes the expression text, the qualified function name and our own file and
// line, e.g. ZP_ASSERT(p != nullptr, "zp::StringABase::Insert");
#define ZP_ASSERT(cond, function)                                                                  \
    ::zp::System::Assert(static_cast<bool>(cond), #cond, function, __FILE__, __LINE__)
