#pragma once

// tev::IAddressInfo: a postal address of nineteen text fields (shareable kind). An index outside
// 0..18 reads an always-empty text and is ignored by writes.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/IList.h"
#include "tev/IString.h"

#include <cstdint>

namespace tev {

enum EAddressField : int32_t {
    Extension = 0,
    BuildingFloor = 1,
    BuildingName = 2,
    BuildingRoom = 3,
    BuildingZone = 4,
    StreetName = 5,
    StreetNumber = 6,
    PostalCode = 7,
    Settlement = 8,
    City = 9,
    County = 10,
    State = 11,
    StateCode = 12,
    Country = 13,
    CountryCode = 14,
    District = 15,
    Crossing1 = 16,
    Crossing2 = 17,
    SegmentName = 18,
    AddressFieldCount = 19,
};

class IAddressInfo : public IShared
{
public:
    virtual void Assign(const IAddressInfo& other) = 0;
    // Fields 0..17 compared exactly; the segment name takes no part.
    virtual bool IsEqual(const IAddressInfo& other) const = 0;
    virtual IString& GetField(int32_t index) = 0;
    virtual const IString& GetField(int32_t index) const = 0;
    virtual void SetField(const IString& text, int32_t index) = 0;
    // The address as one text through its country's address template.
    virtual void GetFormattedAddress(IString& out, const IList<int>* excluded,
                                     const IList<int>* included) const = 0;
};

template <> struct ApiTraits<IAddressInfo> : ApiTraitsBase<IAddressInfo>
{
    static int32_t Create(ISdk& sdk, IAddressInfo*& out) { return sdk.CreateAddressInfo(out); }
    static void Assign(IAddressInfo& target, const IAddressInfo& source) { target.Assign(source); }
};

} // namespace tev
