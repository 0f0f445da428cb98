#include "Engine/ApiImpl/Inert/InertServices.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include "tev/Result.h"

#include <cstring>

namespace tevImpl {

namespace {

// Few names ever fail or log at once; fixed tables keep this free of the core's allocator, so
// it holds across platform restarts in one process.
constexpr int kSlots = 64;

struct TFailure
{
    const char* name = nullptr;
    int32_t code = 0;
};
TFailure s_failures[kSlots];
const char* s_logged[kSlots] = {};

bool SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

void SetInertFailure(const char* name, int32_t code)
{
    if (!name || !*name) {
        for (TFailure& f : s_failures)
            f = TFailure();
        return;
    }
    TFailure* free = nullptr;
    for (TFailure& f : s_failures) {
        if (SameName(f.name, name)) {
            f.code = code;
            return;
        }
        if (!f.name && !free)
            free = &f;
    }
    if (free) {
        free->name = name;
        free->code = code;
    }
}

int32_t GetInjectedFailure(const char* name)
{
    for (const TFailure& f : s_failures)
        if (SameName(f.name, name))
            return f.code;
    return tev::KNoError;
}

int32_t CInertService::Init()
{
    for (const char*& logged : s_logged) {
        if (SameName(logged, m_name))
            break;
        if (!logged) {
            logged = m_name;
            ZP_LOG(zp::Log::Info, "<%s><%s> not built yet: does nothing", "Inert", m_name);
            break;
        }
    }
    for (const TFailure& f : s_failures)
        if (SameName(f.name, m_name))
            return f.code;
    return tev::KNoError;
}

int32_t CCamera::InitInstance(const void* /*settings*/)
{
    return tev::KNotFound;
}

} // namespace tevImpl
