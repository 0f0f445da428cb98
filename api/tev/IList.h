#pragma once

// tev::IList<T>: every sequence that crosses the public interface, with one order of operations
// for every element type. Value lists store T itself; lists of interface objects (T an interface)
// store one wrapper per element (ListElement<T>::Stored, e.g. tev::String for IString). An index
// is in range when 0 <= index < Size(); a negative index never is. Pointers handed out are
// borrowed (no reference is added) and stay valid until the next insertion or removal.
//
// Threads: no lock; callers serialise their use of one list. Only the reference count is atomic.

#include "tev/Shared.h"

#include <cstdint>
#include <vector>

namespace tev {

// What a list of T stores: T for values, the wrapper for interface types (specialised by the
// interface headers).
template <typename T> struct ListElement
{
    using Stored = T;
};

template <typename T> class IList;
template <typename T> class List;

// A list of lists stores List wrappers.
template <typename T> struct ListElement<IList<T>>
{
    using Stored = List<T>;
};

template <typename T> class IList : public IShared
{
public:
    using Element = T;
    using Stored = typename ListElement<T>::Stored;
    using Storage = std::vector<Stored>;

    // 2. Clear, then a copy of every element of other, in order. 0 or the first failure.
    virtual int32_t Assign(const IList& other) = 0;
    // 3.
    virtual int32_t Size() const = 0;
    // 4. Copies element index into out; -12 (out untouched) when index is out of range.
    virtual int32_t Get(T& out, int32_t index) const = 0;
    // 5.-6. The element in place, or null; the writable form makes a shared element private first.
    virtual const T* At(int32_t index) const = 0;
    virtual T* At(int32_t index) = 0;
    // 7.-8.
    virtual void Clear() = 0;
    virtual int32_t RemoveAt(int32_t index) = 0;
    // 9.-12. Positions outside the list append for AppendNew/InsertNew; Insert accepts 0 to
    // Size() and answers -12 otherwise. -14 when the element cannot be made.
    virtual T* AppendNew() = 0;
    virtual int32_t Append(const T& value) = 0;
    virtual T* InsertNew(int32_t index) = 0;
    virtual int32_t Insert(const T& value, int32_t index) = 0;
    // 13.-14. The list's own element array; changes through it are not notified.
    virtual const Storage& GetData() const = 0;
    virtual Storage& GetData() = 0;

    // The other spellings of the same operations.
    int32_t CopyFrom(const IList& other) { return Assign(other); }
    int32_t Add(const T& value) { return Append(value); }
    T* AddNew() { return AppendNew(); }

    // The element array itself, what GetData answers, without a virtual call: the client
    // wrapper's reads and appends go here.
    const Storage& Items() const { return m_items; }
    Storage& Items() { return m_items; }

protected:
    // Kept here, not in the implementations, so that engine and client share one layout and a
    // reader reaches it directly.
    Storage m_items;
};

} // namespace tev
