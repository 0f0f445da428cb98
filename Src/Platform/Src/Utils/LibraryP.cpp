// Library: shared handles of loaded dynamic libraries.
//
// The registry maps a name to a weak reference of the live Library of that name. It lives from
// the first load to the destruction of any Library (which drops it whole), so a later Produce
// loads again and makes a new object; the loader's own count keeps the module mapped while any
// Library of it lives. Registry and lock are process-wide and outlive the platform.

#include "Platform/Utils/System.h"

#include "OS/OsSystem.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zp {

namespace {

using Registry = std::map<std::u16string, weak_ptr<Library>>;

std::mutex& RegistryLock()
{
    static std::mutex* lock = new std::mutex(); // kept to the very end of the process
    return *lock;
}

std::unique_ptr<Registry>& RegistryHolder()
{
    static std::unique_ptr<Registry> holder;
    return holder;
}

} // namespace

Library::~Library()
{
    os::FreeLibrary(m_module);
    std::unique_ptr<Registry> dropped;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        dropped = std::move(RegistryHolder());
    }
    // The entries (weak references) go outside the lock.
}

shared_ptr<Library> Library::Produce(const wchar16* name)
{
    if (!name)
        return shared_ptr<Library>();
    const std::u16string key(name);
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::unique_ptr<Registry>& registry = RegistryHolder();
    if (registry) {
        auto it = registry->find(key);
        if (it != registry->end())
            return it->second.lock(); // empty while that library is being destroyed
    }
    const StringA narrow(name);
    void* module = os::LoadLibrary(narrow.GetPtr());
    if (!module) {
        // The loader's own message (a missing file, a missing symbol ...): Linux has no error
        // number for it.
        ZP_LOG(Log::Info, "<%s><%s> Failed, reason %s", "Platform", "zp::Library::Produce",
               os::LibraryError());
        return shared_ptr<Library>();
    }
    shared_ptr<Library> library = make_shared<Library>(module);
    if (!library) {
        os::FreeLibrary(module);
        return library;
    }
    if (!registry)
        registry.reset(new Registry());
    (*registry)[key] = library;
    return library;
}

} // namespace zp
