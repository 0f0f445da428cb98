#include "OS/OsSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zp::os {

namespace {

void CopyOut(char* out, uint32 room, const char* text)
{
    if (!room)
        return;
    size_t n = std::strlen(text);
    if (n >= room)
        n = room - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// A value in kB of a "Name:   123 kB" line of a /proc status file; -1 when missing.
int64 StatusValueKb(const char* name)
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return -1;
    char line[256];
    size_t len = std::strlen(name);
    int64 result = -1;
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            result = std::strtoll(line + len + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return result;
}

} // namespace

int64 DiskSpace(const char* path, int32 selector)
{
    if (selector != 0 && selector != 1)
        return -1;
    std::string p = (path && *path) ? path : ".";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    struct statvfs st;
    // A file that is still to be made is measured on the volume of its nearest existing folder.
    for (;;) {
        if (::statvfs(p.c_str(), &st) == 0)
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return -1;
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        size_t slash = p.rfind('/');
        if (slash == std::string::npos)
            p = ".";
        else if (slash == 0)
            p = "/";
        else
            p.resize(slash);
        if (p == "." || p == "/") {
            if (::statvfs(p.c_str(), &st) != 0)
                return -1;
            break;
        }
    }
    const uint64 blocks = selector == 0 ? st.f_bavail : st.f_blocks;
    return static_cast<int64>(blocks * st.f_frsize);
}

uint32 PageSize()
{
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<uint32>(n) : 4096u;
}

uint64 TotalPhysicalMemory()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? static_cast<uint64>(pages) * PageSize() : 0;
}

uint64 FreeVirtualMemory()
{
    uint64 limit = 1ull << 47;
    struct rlimit rl;
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limit = rl.rlim_cur;
    int64 usedKb = StatusValueKb("VmSize");
    uint64 used = usedKb > 0 ? static_cast<uint64>(usedKb) * 1024 : 0;
    return used < limit ? limit - used : 0;
}

int64 PrivateBytes()
{
    int64 anon = StatusValueKb("RssAnon");
    if (anon < 0)
        return -1;
    int64 swap = StatusValueKb("VmSwap");
    return (anon + (swap > 0 ? swap : 0)) * 1024;
}

bool MachineNames(char* device, uint32 deviceRoom, char* release, uint32 releaseRoom)
{
    struct utsname u;
    if (::uname(&u) != 0)
        return false;
    std::string d = std::string(u.sysname) + "/" + u.machine;
    CopyOut(device, deviceRoom, d.c_str());
    CopyOut(release, releaseRoom, u.release);
    return true;
}

bool HostName(char* out, uint32 room)
{
    char name[256];
    if (::gethostname(name, sizeof(name)) != 0)
        return false;
    name[sizeof(name) - 1] = 0;
    CopyOut(out, room, name);
    return true;
}

bool UserName(char* out, uint32 room)
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found) {
        CopyOut(out, room, found->pw_name);
        return true;
    }
    if (const char* env = std::getenv("USER")) {
        CopyOut(out, room, env);
        return true;
    }
    return false;
}

bool ExecutablePath(char* out, uint32 room)
{
    if (room < 2)
        return false;
    ssize_t n = ::readlink("/proc/self/exe", out, room - 1);
    if (n <= 0)
        return false;
    out[n] = 0;
    return true;
}

int64 Counter()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool RaiseOpenFileLimit(uint32 n)
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return false;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur >= n)
        return true;
    if (rl.rlim_cur == RLIM_INFINITY)
        return true;
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < n)
        return false;
    rl.rlim_cur = n;
    return ::setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

pid_t Spawn(const char* const* argv, const SpawnOptions& options)
{
    if (!argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    // The child reports a failed exec through a close-on-exec pipe: an empty read means exec ran.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (options.newProcessGroup)
            ::setpgid(0, 0);
        if (options.highPriority)
            ::setpriority(PRIO_PROCESS, 0, -5); // may be refused; the child still runs
        int err = 0;
        // The tools never read from us: a closed input instead of waiting on ours.
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0 && devNull != 0) {
            ::dup2(devNull, 0);
            ::close(devNull);
        }
        if (options.workingFolder && ::chdir(options.workingFolder) != 0)
            err = errno;
        if (!err && options.outputFd >= 0 && ::dup2(options.outputFd, 1) < 0)
            err = errno;
        if (!err) {
            // Nothing but the three standard descriptors (and the report pipe, closed by exec).
            int keep = report[1];
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keep)
                    ::close(fd);
            ::syscall(SYS_close_range, 1024u, ~0u, 0u);
            ::execvp(argv[0], const_cast<char* const*>(argv));
            err = errno;
        }
        ssize_t ignored = ::write(report[1], &err, sizeof(err));
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &err, sizeof(err));
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof(err)) {
        ::waitpid(pid, nullptr, 0);
        errno = err;
        return -1;
    }
    return pid;
}

int32 WaitChild(pid_t pid, int64 timeoutMs, int32* status)
{
    int raw = 0;
    if (timeoutMs < 0) {
        pid_t r;
        do {
            r = ::waitpid(pid, &raw, 0);
        } while (r < 0 && errno == EINTR);
        if (r != pid)
            return -1;
    } else {
        // A process descriptor turns the wait into a poll with a time-out.
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            int r;
            do {
                r = ::poll(&p, 1,
                           static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
            } while (r < 0 && errno == EINTR);
            ::close(pidfd);
            if (r == 0)
                return 0;
        }
        pid_t r;
        do {
            r = ::waitpid(pid, &raw, pidfd >= 0 ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return 0;
        if (r != pid)
            return -1;
    }
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    return 1;
}

void KillChild(pid_t pid)
{
    if (pid <= 0)
        return;
    if (::getpgid(pid) == pid)
        ::kill(-pid, SIGKILL);
    else
        ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void* LoadLibrary(const char* name)
{
    return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* module, const char* name)
{
    return module && name ? ::dlsym(module, name) : nullptr;
}

void FreeLibrary(void* module)
{
    if (module)
        ::dlclose(module);
}

const char* LibraryError()
{
    const char* e = ::dlerror();
    return e ? e : "";
}

bool LockRange(int fd, uint64 offset, uint64 length, bool exclusive)
{
    struct flock fl = {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool UnlockRange(int fd, uint64 offset, uint64 length)
{
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace zp::os
