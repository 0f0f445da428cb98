#pragma once

// The client's initialisation of the SDK: the production arguments as a public record, the
// engine's entry that checks the client's interface version tag and produces the SDK, and
// InitializeSdk, compiled into the client, which hands the engine the client's own copy of the
// tag.
//
// The process-wide SDK pointer (GetSdk) has one owner, the engine: production stores the SDK
// there as soon as the object exists (its start-up already reaches it through GetSdk), clears it
// again when start-up fails, and release clears it. So when the engine's entry returns, GetSdk
// already holds the pointer it returned (null on failure), and InitializeSdk only reads it; after
// a failure a later InitializeSdk may try again.
//
// Threads: the main thread (the GUI thread), one initialisation at a time.

#include "tev/IApiCallLogger.h"
#include "tev/IProgressListener.h"
#include "tev/IString.h"
#include "tev/ITimerService.h"
#include "tev/Listener.h"
#include "tev/Result.h"
#include "tev/Sdk.h"
#include "tev/String.h"

#include <cstdint>
#include <functional>

namespace tev {

// The version of the interface this header belongs to: family "/" major "." minor. The engine
// refuses a client whose major number differs from its own.
constexpr char16_t kSdkVersionTag[] = u"tevSDK/1.0";

// The arguments of the SDK's production, in the interface's order. Texts may be null (empty);
// the engine reads them during the call only.
struct SdkArguments
{
    const IString* resourcesRoot = nullptr; // read-only resources
    const IString* dataRoot = nullptr;      // the client's data
    Listener<ITimerService> timerService;   // drives the engine's main timer
    // Which root must be writable: 0 the resources root, 1 the data root, any other both.
    int32_t savePolicy = 1;
    const IString* uiLanguage = nullptr;    // empty: "eng"
    const IString* voiceLanguage = nullptr; // empty: the UI language
    int32_t throwExceptions = 0;            // non-zero: failures of later calls throw
    Listener<IApiCallLogger> logSink;
    Listener<IProgressListener> progress; // hears the start and the completion of production
    // No extension is supported: a non-empty one fails the production with -4.
    std::function<void()> extension;
};

// The result of the engine's entry: the SDK (null on failure) and its code.
struct SdkCreation
{
    ISdk* sdk = nullptr;
    int32_t code = 0;
};

// Defined in the engine: checks clientTag against the engine's own tag (-15 when either has no
// '/', -39 when the major numbers differ; nothing is produced then) and produces the SDK from
// the arguments unchanged: (SDK, 0), (existing SDK, -5) or (null, code).
SdkCreation CreateSdkForClient(const IString* clientTag, const SdkArguments& arguments);

namespace detail {
// InitializeSdk with the tag given; the tag is wrapped in a String, as the client's copy.
inline int32_t InitializeSdkWithTag(const char16_t* tag, const SdkArguments& arguments)
{
    if (GetSdk())
        return HandleApiError(KExist, false);
    SdkCreation created;
    {
        const String clientTag(tag);
        created = CreateSdkForClient(clientTag.GetImpl(), arguments);
    }
    return HandleApiError(created.code, false);
}
} // namespace detail

// Produces the process's SDK: 0 when GetSdk answers it afterwards; -5 (and nothing produced)
// while an SDK exists; otherwise the failure code with no SDK left. The code is also the last
// error; this call never throws, whatever the exception mode.
inline int32_t InitializeSdk(const SdkArguments& arguments)
{
    return detail::InitializeSdkWithTag(kSdkVersionTag, arguments);
}

} // namespace tev
