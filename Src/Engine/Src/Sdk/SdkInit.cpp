// The engine's entry behind the client's InitializeSdk (tev/SdkInit.h): the public argument
// record becomes the production arguments, then the version check and production.

#include "tev/SdkInit.h"

#include "Engine/Sdk/Sdk.h"

namespace tev {

SdkCreation CreateSdkForClient(const IString* clientTag, const SdkArguments& arguments)
{
    tevImpl::TSdkArguments a;
    a.resourcesRoot = arguments.resourcesRoot;
    a.dataRoot = arguments.dataRoot;
    a.timerService = arguments.timerService;
    a.savePolicy = arguments.savePolicy;
    a.uiLanguage = arguments.uiLanguage;
    a.voiceLanguage = arguments.voiceLanguage;
    a.throwExceptions = arguments.throwExceptions;
    a.logSink = arguments.logSink;
    a.progress = arguments.progress;
    a.extension = arguments.extension;
    const tevImpl::TSdkResult r = tevImpl::CreateSdk(clientTag, a);
    return {r.sdk, r.code};
}

} // namespace tev
