#pragma once

// tev::IContactInfo: the contact entries of a place (telephone numbers, web and mail addresses
// and the like), an ordered list of fields each with a type, a name and a value (shareable
// kind). An index outside the list is reported through the core's assertion log; getters then
// answer 0 or an empty text and setters change nothing.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/IString.h"

#include <cstdint>

namespace tev {

class IContactInfo : public IShared
{
public:
    virtual int32_t Assign(const IContactInfo& other) = 0;
    // Same fields (type, name and value) in any order.
    virtual bool IsEqual(const IContactInfo& other) const = 0;
    virtual int32_t GetFieldsCount() const = 0;
    virtual int32_t GetFieldType(int32_t index) const = 0;
    virtual const IString& GetFieldName(int32_t index) const = 0;
    virtual const IString& GetFieldValue(int32_t index) const = 0;
    virtual int32_t SetField(int32_t index, int32_t type, const IString& value,
                             const IString& name) = 0;
    virtual int32_t AddField(int32_t type, const IString& value, const IString& name) = 0;
    // -12 for an index at or beyond the count; a negative index changes nothing and answers 0.
    virtual int32_t RemoveField(int32_t index) = 0;
};

template <> struct ApiTraits<IContactInfo> : ApiTraitsBase<IContactInfo>
{
    static int32_t Create(ISdk& sdk, IContactInfo*& out) { return sdk.CreateContactInfo(out); }
    static void Assign(IContactInfo& target, const IContactInfo& source) { target.Assign(source); }
};

} // namespace tev
