#pragma once

// tev::List<T>: the client's wrapper of an IList (shareable kind). T is the element type of a
// value list (int, float, a record) or the wrapper of an object list (tev::String,
// tev::Parameter). Reads go straight to the list's element array (no virtual call per element);
// writes are copy on write: a shared list, or the default empty list of the element type, is
// first replaced by a private copy, then the element is appended to the array directly (no
// listener hears of it).
//
// ListFactory<E> names the SDK's factory of lists of E; the headers of element types specialise
// it.

#include "tev/ApiObject.h"
#include "tev/IList.h"

#include <new>
#include <type_traits>

namespace tev {

template <typename E> struct ListFactory;

template <> struct ListFactory<int>
{
    static int32_t Create(ISdk& sdk, IList<int>*& out) { return sdk.CreateIntList(out); }
};
template <> struct ListFactory<float>
{
    static int32_t Create(ISdk& sdk, IList<float>*& out) { return sdk.CreateFloatList(out); }
};
template <> struct ListFactory<int64_t>
{
    static int32_t Create(ISdk& sdk, IList<int64_t>*& out) { return sdk.CreateInt64List(out); }
};

template <> struct ListFactory<IList<int>>
{
    static int32_t Create(ISdk& sdk, IList<IList<int>>*& out) { return sdk.CreateIntListList(out); }
};
template <> struct ListFactory<IList<float>>
{
    static int32_t Create(ISdk& sdk, IList<IList<float>>*& out)
    {
        return sdk.CreateFloatListList(out);
    }
};
template <> struct ListFactory<IList<int64_t>>
{
    static int32_t Create(ISdk& sdk, IList<IList<int64_t>>*& out)
    {
        return sdk.CreateInt64ListList(out);
    }
};

template <typename E> struct ApiTraits<IList<E>> : ApiTraitsBase<IList<E>>
{
    static int32_t Create(ISdk& sdk, IList<E>*& out) { return ListFactory<E>::Create(sdk, out); }
    static void Assign(IList<E>& target, const IList<E>& source) { target.Assign(source); }
};

// True for a value record that holds a list of its own type (a folder record holding its
// subfolders). The record is still incomplete where that list member is declared, so whether it
// is a wrapper cannot be asked there (std::is_base_of needs a complete type, and a trait answered
// once on an incomplete type would stay wrong for the whole program). The record's header
// declares the record, specialises this trait to true, then defines the record; the list then
// stores the record by value without asking.
template <typename T> struct ListHoldsSelf : std::false_type
{
};

namespace detail {
template <typename T, bool IsWrapper> struct ListInterfaceOfImpl
{
    using type = T;
};
template <typename T> struct ListInterfaceOfImpl<T, true>
{
    using type = typename T::Interface;
};
// std::conjunction stops at the first false member: for a record marked ListHoldsSelf,
// std::is_base_of is never instantiated.
template <typename T>
struct ListInterfaceOf
    : ListInterfaceOfImpl<T, std::conjunction<std::negation<ListHoldsSelf<T>>,
                                              std::is_base_of<ApiObjectBase, T>>::value>
{
};
} // namespace detail

template <typename T>
class List : public ApiObject<IList<typename detail::ListInterfaceOf<T>::type>, true>
{
public:
    using ElementInterface = typename detail::ListInterfaceOf<T>::type;
    using Interface = IList<ElementInterface>;
    using Base = ApiObject<Interface, true>;
    using Storage = typename Interface::Storage;
    static_assert(std::is_same<typename Interface::Stored, T>::value,
                  "a List is over the type its list stores");

    List() = default;

    // The private copy that copy on write makes: a new list from the SDK that takes the
    // source's element array as a whole. Elements copy by their own rule, so element objects of
    // an object list are shared and each is made private on its first change (the writable At).
    Interface* CreateImpl(const Interface* source) const override
    {
        if (!source)
            return nullptr;
        Interface* copy = CreateNew<Interface>();
        if (!copy)
            return nullptr;
        try {
            copy->Items() = source->Items();
        } catch (const std::bad_alloc&) {
            copy->Release();
            SetLastApiError(KNoMemory);
            return nullptr;
        }
        return copy;
    }

    int32_t Size() const { return this->m_impl ? int32_t(this->m_impl->Items().size()) : 0; }
    bool IsEmpty() const { return Size() == 0; }
    const T& operator[](int32_t index) const { return this->m_impl->Items()[size_t(index)]; }
    const T* begin() const { return Data() ? Data()->data() : nullptr; }
    const T* end() const { return Data() ? Data()->data() + Data()->size() : nullptr; }

    // Appends a copy of value on a private list; -14 when no private list can be had or the
    // array cannot grow (the list is then unchanged).
    int32_t Append(const T& value)
    {
        Interface* list = this->Detach();
        if (!list)
            return KNoMemory;
        try {
            list->Items().push_back(value);
        } catch (const std::bad_alloc&) {
            return KNoMemory;
        }
        return KNoError;
    }
    int32_t Add(const T& value) { return Append(value); }
    void Clear()
    {
        if (Interface* list = this->Detach())
            list->Clear();
    }
    Interface* operator->() const { return this->m_impl; }

    using Base::Base;

private:
    const Storage* Data() const { return this->m_impl ? &this->m_impl->Items() : nullptr; }
};

// The default empty list of 32-bit integers, with a new reference.
inline IList<int>* GetEmptyIntList()
{
    return GetDefault<IList<int>>();
}

} // namespace tev
