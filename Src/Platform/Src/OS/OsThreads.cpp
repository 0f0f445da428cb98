#include "OS/OsThreads.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zp::os {

namespace {

timespec AddMs(int64 ms)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Split before adding so that a huge limit saturates instead of overflowing.
    const int64 maxSec = INT64_MAX / 4;
    int64 sec = ms / 1000;
    if (sec > maxSec)
        sec = maxSec;
    ts.tv_sec += static_cast<time_t>(sec);
    ts.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_nsec -= 1000000000;
        ++ts.tv_sec;
    }
    return ts;
}

} // namespace

int64 MonotonicCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64>(ts.tv_sec) * kMonotonicFrequency + ts.tv_nsec;
}

bool CreateThread(pthread_t& thread, uint32 stackSize, ThreadRoutine routine, void* arg,
                  int32& error)
{
    pthread_attr_t attr;
    error = pthread_attr_init(&attr);
    if (error != 0)
        return false;
    if (stackSize != 0) {
        size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
        pthread_attr_setstacksize(&attr, size);
    }
    error = pthread_create(&thread, &attr, routine, arg);
    pthread_attr_destroy(&attr);
    return error == 0;
}

bool JoinThread(pthread_t thread, int32 timeoutMs)
{
    if (pthread_equal(thread, pthread_self()))
        return false;
    if (timeoutMs < 0)
        return pthread_join(thread, nullptr) == 0;
    timespec until = AddMs(timeoutMs);
    return pthread_clockjoin_np(thread, nullptr, CLOCK_MONOTONIC, &until) == 0;
}

void DetachThread(pthread_t thread)
{
    pthread_detach(thread);
}

uint32 CurrentThreadId()
{
    static thread_local uint32 id = static_cast<uint32>(syscall(SYS_gettid));
    return id;
}

uint32 CurrentProcessId()
{
    return static_cast<uint32>(getpid());
}

bool SetThreadNice(uint32 threadId, int32 nice)
{
    // On Linux the nice value of a kernel thread id applies to that one thread.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

void SleepMs(uint32 ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void Yield()
{
    sched_yield();
}

bool EnumProcessThreads(bool (*visit)(uint32 threadId, void* context), void* context)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        unsigned long id = strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue; // "." and ".."
        if (!visit(static_cast<uint32>(id), context))
            break;
    }
    closedir(dir);
    return true;
}

int32 SemOpen(sem_t& sem, uint32 initialCount)
{
    if (initialCount > static_cast<uint32>(INT_MAX))
        return EINVAL;
    return sem_init(&sem, 0, initialCount) == 0 ? 0 : errno;
}

void SemClose(sem_t& sem)
{
    sem_destroy(&sem);
}

bool SemPost(sem_t& sem)
{
    return sem_post(&sem) == 0;
}

bool SemWait(sem_t& sem, int64 timeoutMs)
{
    if (timeoutMs == 0) {
        while (sem_trywait(&sem) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    if (timeoutMs < 0) {
        while (sem_wait(&sem) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    timespec until = AddMs(timeoutMs);
    while (sem_clockwait(&sem, CLOCK_MONOTONIC, &until) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace zp::os
