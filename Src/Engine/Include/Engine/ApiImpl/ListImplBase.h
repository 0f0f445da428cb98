#pragma once

// The engine's two implementations of tev::IList<T>:
//   CListImpl<T, U>      plain values and value records, stored by value (U is T);
//   CObjListImpl<I,C,W>  interface objects, stored as their client wrappers W (one reference per
//                        element for the shareable kind, a private object for the other kind).
// Both keep their elements in one std::vector that GetData hands out, so the client wrapper
// tev::List reads and appends without a virtual call per element (and without notification).
//
// Index rule: an index is widened with its sign and compared unsigned with the count, so a
// negative index is never in range. InsertNew/AppendNew append for any index outside the list;
// Insert accepts 0 to Size() and answers -12 otherwise. An element that cannot be made, or an
// array that cannot grow, answers -14 (null for InsertNew) and leaves the list unchanged.
//
// Threads: no lock; one thread at a time per list. Observers and listeners are called on that
// thread, synchronously, after the change is complete.

#include "tev/ApiObject.h"
#include "tev/IList.h"

#include "Platform/Alloc/MemMgr.h"

#include <new>
#include <type_traits>
#include <utility>

namespace tevImpl {

inline bool InRange(int32_t index, size_t count)
{
    return uint64_t(int64_t(index)) < uint64_t(count);
}

template <typename T, typename U = T> class CListImpl : public tev::IList<T>, public zp::zpAlloc
{
    static_assert(std::is_same<T, U>::value, "value lists store their element type");

public:
    using Storage = typename tev::IList<T>::Storage;

    // Told of every addition and removal; a null pointer stands for the whole list. The pointer
    // is valid during the call only.
    class IListImplObserver
    {
    public:
        virtual void OnAdded(const U* item) = 0;
        virtual void OnRemoved(const U* item) = 0;

    protected:
        ~IListImplObserver() = default;
    };

    CListImpl() = default;
    CListImpl(const CListImpl&) = delete;
    CListImpl& operator=(const CListImpl&) = delete;
    ~CListImpl() override { Clear(); }

    // Not owned; the owner keeps it alive while it is set.
    void SetObserver(IListImplObserver* observer) { m_observer = observer; }

    int32_t Assign(const tev::IList<T>& other) override
    {
        if (&other == this)
            return tev::KNoError;
        this->Clear();
        for (int32_t i = 0; i < other.Size(); ++i) {
            const T* item = other.At(i);
            if (!item)
                continue;
            const int32_t code = this->Append(*item);
            if (code != tev::KNoError)
                return code;
        }
        if (!m_items.empty() && m_observer)
            m_observer->OnAdded(nullptr);
        return tev::KNoError;
    }
    int32_t Size() const override { return int32_t(m_items.size()); }
    int32_t Get(T& out, int32_t index) const override
    {
        if (!InRange(index, m_items.size()))
            return tev::KOutOfRange;
        out = m_items[size_t(index)];
        return tev::KNoError;
    }
    const T* At(int32_t index) const override
    {
        return InRange(index, m_items.size()) ? &m_items[size_t(index)] : nullptr;
    }
    T* At(int32_t index) override
    {
        return InRange(index, m_items.size()) ? &m_items[size_t(index)] : nullptr;
    }
    void Clear() override
    {
        const bool had = !m_items.empty();
        m_items.clear();
        if (had && m_observer)
            m_observer->OnRemoved(nullptr);
    }
    int32_t RemoveAt(int32_t index) override
    {
        if (!InRange(index, m_items.size()))
            return tev::KOutOfRange;
        const U removed(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        if (m_observer)
            m_observer->OnRemoved(&removed);
        return tev::KNoError;
    }
    T* AppendNew() override { return this->InsertNew(-1); }
    int32_t Append(const T& value) override { return InsertStep(U(value), -1); }
    T* InsertNew(int32_t index) override
    {
        size_t at = InRange(index, m_items.size()) ? size_t(index) : m_items.size();
        if (InsertStep(U(), int32_t(at)) != tev::KNoError)
            return nullptr;
        return &m_items[at];
    }
    int32_t Insert(const T& value, int32_t index) override
    {
        if (uint64_t(int64_t(index)) > uint64_t(m_items.size()))
            return tev::KOutOfRange;
        return InsertStep(U(value), index);
    }
    const Storage& GetData() const override { return m_items; }
    Storage& GetData() override { return m_items; }

private:
    int32_t InsertStep(const U& holder, int32_t index)
    {
        try {
            if (InRange(index, m_items.size()))
                m_items.insert(m_items.begin() + index, holder);
            else
                m_items.push_back(holder);
        } catch (const std::bad_alloc&) {
            return tev::KNoMemory;
        }
        if (m_observer)
            m_observer->OnAdded(&holder);
        return tev::KNoError;
    }

    using tev::IList<T>::m_items;
    IListImplObserver* m_observer = nullptr;
};

template <typename I, typename C, typename W>
class CObjListImpl : public tev::IList<I>, public zp::zpAlloc
{
    using J = typename W::Interface;
    static constexpr bool kShared = std::is_base_of<tev::ApiObject<J, true>, W>::value;
    static_assert(std::is_same<typename tev::IList<I>::Stored, W>::value,
                  "an object list stores the element type's wrapper");

public:
    using Storage = typename tev::IList<I>::Storage;

    // Told of every addition and removal; null stands for several elements at once. The object
    // is borrowed for the duration of the call.
    class IListImplListener
    {
    public:
        virtual ~IListImplListener() = default;
        virtual void OnAdded(I* item) = 0;
        virtual void OnRemoved(I* item) = 0;
    };

    CObjListImpl() = default;
    // Copies of other's non-null elements, in order; no listener is told.
    explicit CObjListImpl(const tev::IList<I>& other) { Assign(other); }
    CObjListImpl(const CObjListImpl& other) : tev::IList<I>(), zp::zpAlloc() { Assign(other); }
    CObjListImpl& operator=(const CObjListImpl&) = delete;
    ~CObjListImpl() override { Clear(); }

    void SetListener(IListImplListener* listener) { m_listener = listener; }

    // Replaces the elements by copies of other's (old ones go without notification, null ones
    // of other are skipped); the first failing copy ends it with its code.
    int32_t Assign(const tev::IList<I>& other) override
    {
        if (&other == this)
            return tev::KNoError;
        m_items.clear();
        for (int32_t i = 0; i < other.Size(); ++i) {
            const I* item = other.At(i);
            if (!item)
                continue;
            const int32_t code = this->Append(*item);
            if (code != tev::KNoError)
                return code;
        }
        if (!m_items.empty() && m_listener)
            m_listener->OnAdded(nullptr);
        return tev::KNoError;
    }
    int32_t Size() const override { return int32_t(m_items.size()); }
    // An independent copy in out; -14 for an element that holds no object.
    int32_t Get(I& out, int32_t index) const override
    {
        if (!InRange(index, m_items.size()))
            return tev::KOutOfRange;
        const I* item = Item(size_t(index));
        if (!item)
            return tev::KNoMemory;
        tev::ApiTraits<I>::Assign(out, *item);
        return tev::KNoError;
    }
    const I* At(int32_t index) const override
    {
        return InRange(index, m_items.size()) ? Item(size_t(index)) : nullptr;
    }
    // The element made private first (shareable kind); null when that cannot be done.
    I* At(int32_t index) override
    {
        if (!InRange(index, m_items.size()))
            return nullptr;
        return static_cast<I*>(m_items[size_t(index)].Detach());
    }
    void Clear() override
    {
        const bool had = !m_items.empty();
        m_items.clear();
        if (had && m_listener)
            m_listener->OnRemoved(nullptr);
    }
    int32_t RemoveAt(int32_t index) override
    {
        if (!InRange(index, m_items.size()))
            return tev::KOutOfRange;
        if constexpr (kShared) {
            W removed(m_items[size_t(index)]);
            m_items.erase(m_items.begin() + index);
            if (m_listener) {
                // A private copy when anything else still holds the object; the object itself
                // when no copy can be made.
                J* seen = removed.Detach();
                m_listener->OnRemoved(static_cast<I*>(seen ? seen : removed.GetImpl()));
            }
        } else {
            W removed(std::move(m_items[size_t(index)]));
            m_items.erase(m_items.begin() + index);
            if (m_listener) {
                J* copy = removed.GetImpl() ? removed.CreateImpl(removed.GetImpl()) : nullptr;
                m_listener->OnRemoved(static_cast<I*>(copy ? copy : removed.GetImpl()));
                if (copy)
                    tev::ApiTraits<J>::Destroy(copy);
            }
        }
        return tev::KNoError;
    }
    I* AppendNew() override { return this->InsertNew(-1); }
    int32_t Append(const I& item) override { return InsertAt(item, -1); }
    // A new element with the SDK's default values; null when none can be made.
    I* InsertNew(int32_t index) override
    {
        I* object = tev::CreateNew<I>();
        if (!object)
            return nullptr;
        const size_t at = InRange(index, m_items.size()) ? size_t(index) : m_items.size();
        if (!Store(object, at))
            return nullptr;
        if (m_listener)
            m_listener->OnAdded(Item(at));
        return At(int32_t(at));
    }
    int32_t Insert(const I& item, int32_t index) override
    {
        if (uint64_t(int64_t(index)) > uint64_t(m_items.size()))
            return tev::KOutOfRange;
        return InsertAt(item, index);
    }
    // Insert without the range check: positions outside the list append. The list stores a new
    // object filled from item (item itself is only read); -14, or the factory's code, when it
    // cannot be made, and nothing is stored.
    int32_t InsertAt(const I& item, int32_t index)
    {
        I* object = tev::CreateCopy<I>(item);
        if (!object) {
            const int32_t code = tev::GetLastApiError();
            return code < 0 ? code : tev::KNoMemory;
        }
        const size_t at = InRange(index, m_items.size()) ? size_t(index) : m_items.size();
        if (!Store(object, at))
            return tev::KNoMemory;
        if (m_listener)
            m_listener->OnAdded(Item(at));
        return tev::KNoError;
    }
    const Storage& GetData() const override { return m_items; }
    Storage& GetData() override { return m_items; }

private:
    I* Item(size_t at) const { return static_cast<I*>(m_items[at].GetImpl()); }

    // Adopts object (its one reference) into the array at position at; false, with object
    // released, when the array cannot grow.
    bool Store(I* object, size_t at)
    {
        try {
            m_items.emplace(m_items.begin() + at, static_cast<J*>(object), typename W::AdoptTag());
        } catch (const std::bad_alloc&) {
            W dropped(static_cast<J*>(object), typename W::AdoptTag());
            return false;
        }
        return true;
    }

    using tev::IList<I>::m_items;
    IListImplListener* m_listener = nullptr;
};

} // namespace tevImpl
