#pragma once

// What the engine's helpers use of the map data provider controller before the data providers
// exist: the process-wide controller (held weakly: a helper takes a strong reference for one
// call and tolerates none) and the tile fetch of its map cache. The data providers implement
// these and publish their controller; until then nothing is published and tile fetches are not
// made.
//
// Threads: Set and Get from any thread (under the slot's lock); the map cache calls the
// completion from its own thread.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

#include <mutex>

namespace dp {

// Status of a map cache operation handed to its completion: 2 when it finished.
constexpr zp::int32 KMapCacheFinished = 2;

class IMapCache
{
public:
    virtual ~IMapCache() = default;
    // Fetches the tiles asynchronously; ids is sorted and made unique in place. done receives
    // (status, result code), with status KMapCacheFinished once at the end.
    virtual void FetchTiles(zp::vector<zp::uint64>& ids,
                            const zp::function<void, zp::int32, zp::int32>& done) = 0;
};

class IDataProviderController
{
public:
    virtual ~IDataProviderController() = default;
    // The controller's map cache; null when it has none.
    virtual IMapCache* GetMapCache() = 0;

    // The process-wide controller (weak), or nothing.
    static zp::shared_ptr<IDataProviderController> GetInstance()
    {
        std::lock_guard<std::mutex> lock(Slot().m_Lock);
        return Slot().m_Instance.Lock();
    }
    static void SetInstance(const zp::shared_ptr<IDataProviderController>& controller)
    {
        std::lock_guard<std::mutex> lock(Slot().m_Lock);
        Slot().m_Instance = controller;
    }

private:
    struct TSlot
    {
        std::mutex m_Lock;
        zp::weak_ptr<IDataProviderController> m_Instance;
    };
    static TSlot& Slot()
    {
        static TSlot slot;
        return slot;
    }
};

} // namespace dp
