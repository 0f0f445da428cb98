#pragma once

// What the world-map helpers of the info tool use of the landmarks before the landmark objects
// exist: the landmark being filled (its setters, and the details of a search result through
// IPoiDetailsTarget), the built-in store ids, and the landmark store manager's store id for
// simple world-map points. The landmarks implement these; until then the info tool's landmark
// is the only implementation and no store manager is registered.
//
// Threads: a landmark is filled on one thread at a time (the info tool's main thread; the
// details of an online reply on the pool engine's thread). The manager slot: any thread.

#include "Engine/ApiImpl/AddressInfoImpl.h"
#include "Engine/ApiImpl/ContactInfoImpl.h"
#include "Engine/Searching/SearchRecords.h"

#include <atomic>
#include <cstdint>

namespace tevImpl {

// The store id of built-in store kind (kind << 27): 3 map points of interest by category, 4
// world-map points by type.
constexpr uint32_t BuiltInStoreId(uint32_t kind) { return kind << 27; }
// The category id that stands for none.
constexpr uint32_t KNoLandmarkCategory = 2147483647u;

class ILandmarkFill : public IPoiDetailsTarget
{
public:
    virtual bool HasName() const = 0;
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetDescription(const char16_t* text) = 0;
    // An icon uid (icon::IconUidUtils).
    virtual void SetIcon(int32_t uid) = 0;
    // Integer WGS.
    virtual void SetCoordinates(int32_t longitude, int32_t latitude) = 0;
    virtual void SetAddress(const CAddressInfo& address) = 0;
    virtual void SetContact(const CContactInfo& contact) = 0;
    virtual void AddExtraInfo(const char16_t* line) = 0;
    virtual void SetStoreId(uint32_t store) = 0;
    virtual void SetCategoryId(uint32_t category) = 0;
    // The 32-bit attribute kept next to the store id.
    virtual void SetStoreAttribute(uint32_t value) = 0;
};

class ILandmarkStoreMgr
{
public:
    virtual ~ILandmarkStoreMgr() = default;
    // The store id a simple world-map point's landmark gets.
    virtual uint32_t GetWorldMapPointStoreId() = 0;

    // The process-wide manager (not owned), or null.
    static ILandmarkStoreMgr* GetInstance() { return Slot().load(); }
    static void SetInstance(ILandmarkStoreMgr* manager) { Slot().store(manager); }

private:
    static std::atomic<ILandmarkStoreMgr*>& Slot()
    {
        static std::atomic<ILandmarkStoreMgr*> slot{nullptr};
        return slot;
    }
};

} // namespace tevImpl
