#pragma once

// tev::IParameter: a named, typed value (boolean, 64-bit integer, double, text or a nested list of
// parameters) with an optional display name. Lists of parameters carry free-form properties
// across the interface; Find and FindAll search them depth first.

#include "tev/ApiObject.h"
#include "tev/IList.h"
#include "tev/IString.h"
#include "tev/List.h"

namespace tev {

enum class EValueType : int32_t {
    V_Invalid = 0,
    V_Bool = 1,
    V_Int = 2,
    V_Double = 3,
    V_String = 4,
    V_ParameterList = 5,
};

class IParameter;
class Parameter;
template <> struct ListElement<IParameter>
{
    using Stored = Parameter;
};

class IParameter : public IShared
{
public:
    virtual EValueType GetType() const = 0;
    virtual const IString& GetKey() const = 0;
    // The name, or the key when the name is empty.
    virtual const IString& GetName() const = 0;
    virtual bool GetBool() const = 0;
    virtual int64_t GetInt64() const = 0;
    virtual double GetDouble() const = 0;
    virtual void GetText(IString& out) const = 0;
    // The list value with a new reference that the caller owns; -15 and null otherwise.
    virtual int32_t GetList(IList<IParameter>*& out) const = 0;
    virtual bool IsEqual(const IParameter& other) const = 0;
    virtual void Assign(const IParameter& other) = 0;
    // First match by key, depth first (a matching parameter's own list is not searched); out
    // gets a new reference. -11 and null when nothing matches.
    virtual int32_t Find(const IList<IParameter>& list, const IString& key,
                         IParameter*& out) const = 0;
    // Every match appended to out (a new list with its reference when out is null).
    virtual int32_t FindAll(const IList<IParameter>& list, const IString& key,
                            IList<IParameter>*& out) const = 0;
};

template <> struct ApiTraits<IParameter> : ApiTraitsBase<IParameter>
{
    static int32_t Create(ISdk& sdk, IParameter*& out) { return sdk.CreateParameter(out); }
    static void Assign(IParameter& target, const IParameter& source) { target.Assign(source); }
};

template <> struct ListFactory<IParameter>
{
    static int32_t Create(ISdk& sdk, IList<IParameter>*& out)
    {
        return sdk.CreateParameterList(out);
    }
};

inline IParameter* GetEmptyParameter()
{
    return GetDefault<IParameter>();
}

class Parameter : public ApiObject<IParameter, true>
{
public:
    Parameter() = default;
    IParameter* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Parameter>;
};

} // namespace tev
