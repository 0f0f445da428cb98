#pragma once

// The online data storage's view of the data providers: each call goes to the data provider
// controller alive at that moment (its broadcasts); without one the storage sees no provider
// extensions, claims or busy caches, and every listed file is simply deleted.
//
// Threads: as the storage calls it (its scan on a pool thread, the rest on the main thread); the
// controller's broadcasts lock as they need.

#include "Engine/Sdk/Online/OnlineDataStorage.h"

namespace tevImpl {

// The process-wide adapter (never null; lives as long as the process).
IStorageProviders* GetDataProvidersStorage();

} // namespace tevImpl
