#pragma once

// tevImpl::CParameter: the engine's IParameter. A key, a display name (empty: the key is shown)
// and one value in a core Variant: a 64-bit integer (kind 0), a double (1), a boolean (2), a
// UTF-8 text (3) or a shared parameter list (13). Kinds 4 (a plain list pointer) and 9 (the
// Variant's time, read as its 64-bit ticks) are tolerated by the value operations; any other
// kind is reported when the parameter is made and reads as V_Invalid.
//
// Threads: one thread at a time per parameter; the reference count is atomic.

#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/IParameter.h"

#include "Platform/Utils/Variant.h"

namespace tevImpl {

class CParameter;

using CParameterList = CObjListImpl<tev::IParameter, CParameter, tev::Parameter>;

// What a Variant of kind 13 shares for a parameter: one reference to a parameter list, released
// when the last Variant holding it goes.
class CParameterListRef : public zp::VariantObject
{
public:
    // Adopts one reference to list.
    explicit CParameterListRef(tev::IList<tev::IParameter>* list) : m_list(list) {}
    ~CParameterListRef() override
    {
        if (m_list)
            m_list->Release();
    }
    tev::IList<tev::IParameter>* GetList() const { return m_list; }

private:
    tev::IList<tev::IParameter>* m_list;
};

class CParameter : public tev::IParameter, public zp::zpAlloc
{
public:
    CParameter();
    CParameter(const char16_t* key, const char16_t* name, int64_t value);
    CParameter(const char16_t* key, const char16_t* name, double value);
    CParameter(const char16_t* key, const char16_t* name, bool value);
    CParameter(const char16_t* key, const char16_t* name, const tev::IString& value);
    CParameter(const char* key, const char* name, const zp::Variant& value);
    // A value that is a new list holding copies of source's elements; when the list cannot be
    // made the value stays the integer 0.
    CParameter(const tev::IString& key, const tev::IList<tev::IParameter>& source,
               const char16_t* name);
    CParameter(const CParameter&) = delete;
    CParameter& operator=(const CParameter&) = delete;

    tev::EValueType GetType() const override;
    const tev::IString& GetKey() const override { return m_key; }
    const tev::IString& GetName() const override;
    bool GetBool() const override;
    int64_t GetInt64() const override;
    double GetDouble() const override;
    void GetText(tev::IString& out) const override;
    int32_t GetList(tev::IList<tev::IParameter>*& out) const override;
    bool IsEqual(const tev::IParameter& other) const override;
    void Assign(const tev::IParameter& other) override;
    int32_t Find(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                 tev::IParameter*& out) const override;
    int32_t FindAll(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                    tev::IList<tev::IParameter>*& out) const override;

    // The same searches with the list as the object (engine code).
    static int32_t FindIn(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                          tev::IParameter*& out);
    static int32_t FindAllIn(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                             tev::IList<tev::IParameter>*& out);

    const zp::Variant& GetValue() const { return m_value; }

private:
    // The list a value of kind 4 or 13 refers to, or null.
    tev::IList<tev::IParameter>* ListValue() const;
    void CheckKind();

    // The value first: readers of a list of parameters touch it (kind and payload) on the
    // object's first cache lines, right after the interface pointer.
    zp::Variant m_value;
    CString m_key;
    CString m_name;
};

// The text form of a Variant (UTF-8): decimal unsigned integers ("%I64u"), "%f" doubles,
// "true"/"false", the text itself, "%p" pointers and shared objects, "%f,%f..." tuples; the empty
// text for arrays, maps, bytes and null.
zp::StringA VariantToString(const zp::Variant& value);

} // namespace tevImpl
