#pragma once

// Result codes of the public interface, the process-wide last error and the optional mode in
// which a failure code becomes a typed exception. Every header call that gets a code from the
// engine passes it through HandleApiError.
//
// Threads: the last error, the exception mode and the suspension flag are process-wide atomics;
// the interface is used on the main thread or under the client's engine lock, so "last" means
// the last call made under that lock.

#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

namespace tev {

constexpr int32_t KNoError = 0;
constexpr int32_t KGeneral = -1;
constexpr int32_t KCancel = -3;
constexpr int32_t KNotSupported = -4;
constexpr int32_t KExist = -5;
constexpr int32_t KIo = -6;
constexpr int32_t KAccessDenied = -7;
constexpr int32_t KReadOnly = -8;
constexpr int32_t KNoDiskSpace = -9;
constexpr int32_t KInUse = -10;
constexpr int32_t KNotFound = -11;
constexpr int32_t KOutOfRange = -12;
constexpr int32_t KInvalidated = -13;
constexpr int32_t KNoMemory = -14;
constexpr int32_t KInvalidInput = -15;
constexpr int32_t KReducedResult = -16;
constexpr int32_t KRequired = -17;
constexpr int32_t KNoRoute = -18;
constexpr int32_t KWaypointAccess = -19;
constexpr int32_t KRouteTooLong = -20;
constexpr int32_t KInternalAbort = -21;
constexpr int32_t KConnection = -22;
constexpr int32_t KNetworkFailed = -23;
constexpr int32_t KNoConnection = -24;
constexpr int32_t KConnectionRequired = -25;
constexpr int32_t KSendFailed = -26;
constexpr int32_t KRecvFailed = -27;
constexpr int32_t KCouldNotStart = -28;
constexpr int32_t KNetworkTimeout = -29;
constexpr int32_t KNetworkCouldntResolveHost = -30;
constexpr int32_t KNetworkCouldntResolveProxy = -31;
constexpr int32_t KNetworkCouldntResume = -32;
constexpr int32_t KNotLoggedIn = -33;
constexpr int32_t KSuspended = -34;
constexpr int32_t KUpToDate = -35;
constexpr int32_t KResourceMissing = -36;
constexpr int32_t KOperationTimeout = -37;
constexpr int32_t KBusy = -38;
constexpr int32_t KExpired = -39;
constexpr int32_t KEngineNotInitialized = -40;
constexpr int32_t KScheduledLater = -41;

namespace detail {
inline std::atomic<int32_t> g_lastApiError{0};
inline std::atomic<bool> g_apiExceptions{false};
inline std::atomic<bool> g_apiExceptionsSuspended{false};
} // namespace detail

namespace error {

// A failure code as an exception. what() is the SDK's UTF-8 text of the code (empty without an
// SDK); it lives in one buffer of the SDK that the next call overwrites.
class Exception : public std::exception
{
public:
    explicit Exception(int32_t code) : m_code(code) {}
    Exception(const Exception& other) = default;
    const char* what() const noexcept override;
    int32_t GetCode() const { return m_code; }

private:
    int32_t m_code;
};

// One class per code from -1 to -41, so a client can catch one code or all of them.
template <int32_t N> class ApiException : public Exception
{
    static_assert(N >= -41 && N <= -1, "API exceptions exist for the codes -41 to -1");

public:
    ApiException() : Exception(N) {}
    ApiException(const ApiException& other) = default;
};

} // namespace error

inline int32_t GetLastApiError()
{
    return detail::g_lastApiError.load();
}

// Records code (0 for a non-negative one) as the last error, without throwing.
inline int32_t SetLastApiError(int32_t code)
{
    const int32_t recorded = code < 0 ? code : 0;
    detail::g_lastApiError.store(recorded);
    return recorded;
}

// Chosen when the SDK is produced; the QML layer produces it with exceptions off.
inline void SetApiExceptionMode(bool on)
{
    detail::g_apiExceptions.store(on);
}

inline void SuspendApiExceptions()
{
    detail::g_apiExceptionsSuspended.store(true);
    detail::g_lastApiError.store(0);
}

inline void ResumeApiExceptions()
{
    detail::g_apiExceptionsSuspended.store(false);
}

namespace detail {
template <int32_t N> [[noreturn]] void ThrowApiExceptionOf()
{
    throw error::ApiException<N>();
}

template <int32_t... I>
[[noreturn]] void ThrowApiExceptionFrom(int32_t code, std::integer_sequence<int32_t, I...>)
{
    using Thrower = void (*)();
    static constexpr Thrower kThrowers[] = {&ThrowApiExceptionOf<-1 - I>...};
    // Codes below -41 raise the general exception.
    kThrowers[(code < -41 || code > -1) ? 0 : -1 - code]();
    __builtin_unreachable();
}

[[noreturn]] inline void ThrowApiException(int32_t code)
{
    ThrowApiExceptionFrom(code, std::make_integer_sequence<int32_t, 41>());
}
} // namespace detail

// Records the code and, when the client asked for exceptions and mayThrow is set, throws the
// exception of a negative code. A positive code comes back as 0: data results must not be
// routed through here.
inline int32_t HandleApiError(int32_t code, bool mayThrow)
{
    const int32_t recorded = SetLastApiError(code);
    if (!detail::g_apiExceptions.load() || detail::g_apiExceptionsSuspended.load() || !mayThrow)
        return recorded;
    if (recorded == 0)
        return 0;
    detail::ThrowApiException(recorded);
}

} // namespace tev
