#include "Engine/ApiImpl/ParametersImpl.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <vector>

namespace tevImpl {

namespace {

using ParameterList = tev::IList<tev::IParameter>;

zp::Variant& Mutable(const zp::Variant& v)
{
    return const_cast<zp::Variant&>(v);
}

bool SameText(const tev::IString& a, const tev::IString& b)
{
    return a.Length() == b.Length() && a.Compare(b) == 0;
}

// Lists already searched: a parameter list that (through its values) contains itself is
// searched once, so the searches end.
using Visited = std::vector<const ParameterList*>;

bool Enter(Visited& visited, const ParameterList* list)
{
    if (std::find(visited.begin(), visited.end(), list) != visited.end())
        return false;
    visited.push_back(list);
    return true;
}

const CParameter* AsEngine(const tev::IParameter* p)
{
    return dynamic_cast<const CParameter*>(p);
}

int32_t FindRec(const ParameterList& list, const tev::IString& key, tev::IParameter*& out,
                Visited& visited)
{
    if (!Enter(visited, &list))
        return tev::KNotFound;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const tev::IParameter* p = list.At(i);
        if (!p)
            continue;
        if (SameText(p->GetKey(), key)) {
            p->AddRef();
            out = const_cast<tev::IParameter*>(p);
            return tev::KNoError;
        }
        tev::IList<tev::IParameter>* nested = nullptr;
        if (p->GetList(nested) == tev::KNoError) {
            const int32_t code = FindRec(*nested, key, out, visited);
            nested->Release();
            if (code != tev::KNotFound)
                return code;
        }
    }
    return tev::KNotFound;
}

int32_t FindAllRec(const ParameterList& list, const tev::IString& key, ParameterList& out,
                   Visited& visited)
{
    if (!Enter(visited, &list))
        return tev::KNoError;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const tev::IParameter* p = list.At(i);
        if (!p)
            continue;
        int32_t code = tev::KNoError;
        tev::IList<tev::IParameter>* nested = nullptr;
        if (SameText(p->GetKey(), key)) {
            code = out.Append(*p);
        } else if (p->GetList(nested) == tev::KNoError) {
            code = FindAllRec(*nested, key, out, visited);
            nested->Release();
        }
        if (code != tev::KNoError)
            return code;
    }
    return tev::KNoError;
}

} // namespace

zp::StringA VariantToString(const zp::Variant& value)
{
    zp::Variant& v = Mutable(value);
    zp::StringA text;
    switch (v.GetKind()) {
    case zp::Variant::KInteger:
        text.Format("%I64u", static_cast<zp::uint64>(*v.GetInteger()));
        break;
    case zp::Variant::KTime:
        text.Format("%I64u", static_cast<zp::uint64>(v.GetTime()->GetTicks()));
        break;
    case zp::Variant::KDouble:
        text.Format("%f", *v.GetDouble());
        break;
    case zp::Variant::KBoolean:
        text = *v.GetBoolean() ? "true" : "false";
        break;
    case zp::Variant::KText:
        text = v.GetText()->GetPtr();
        break;
    case zp::Variant::KPointer:
        text.Format("%p", *v.GetPointer());
        break;
    case zp::Variant::KPair:
    case zp::Variant::KSecondPair:
        text.Format("%f,%f", v.GetTuple()[0], v.GetTuple()[1]);
        break;
    case zp::Variant::KTriple:
        text.Format("%f,%f,%f", v.GetTuple()[0], v.GetTuple()[1], v.GetTuple()[2]);
        break;
    case zp::Variant::KQuadruple:
        text.Format("%f,%f,%f,%f", v.GetTuple()[0], v.GetTuple()[1], v.GetTuple()[2],
                    v.GetTuple()[3]);
        break;
    case zp::Variant::KShared:
        text.Format("%p", static_cast<void*>(v.GetShared()->get()));
        break;
    default:
        break;
    }
    return text;
}

CParameter::CParameter() : m_value(zp::Variant::KInteger) {}

CParameter::CParameter(const char16_t* key, const char16_t* name, int64_t value)
    : m_value(zp::Variant::KInteger)
{
    m_key.Set(key, -1);
    m_name.Set(name, -1);
    *m_value.GetInteger() = value;
}

CParameter::CParameter(const char16_t* key, const char16_t* name, double value)
    : m_value(zp::Variant::KDouble)
{
    m_key.Set(key, -1);
    m_name.Set(name, -1);
    *m_value.GetDouble() = value;
}

CParameter::CParameter(const char16_t* key, const char16_t* name, bool value)
    : m_value(zp::Variant::KBoolean)
{
    m_key.Set(key, -1);
    m_name.Set(name, -1);
    *m_value.GetBoolean() = value ? 1 : 0;
}

CParameter::CParameter(const char16_t* key, const char16_t* name, const tev::IString& value)
    : m_value(zp::Variant::KText)
{
    m_key.Set(key, -1);
    m_name.Set(name, -1);
    m_value.GetText()->Set(value.c_str());
}

CParameter::CParameter(const char* key, const char* name, const zp::Variant& value) : m_value(value)
{
    m_key.SetUtf8(key, -1);
    m_name.SetUtf8(name, -1);
    CheckKind();
}

CParameter::CParameter(const tev::IString& key, const tev::IList<tev::IParameter>& source,
                       const char16_t* name)
    : m_value(zp::Variant::KInteger)
{
    m_key.Set(key);
    m_name.Set(name, -1);
    CParameterList* list = new CParameterList(source);
    if (!list)
        return;
    zp::Variant::Shared holder = zp::make_shared<CParameterListRef>(list);
    m_value = zp::Variant(zp::Variant::KShared);
    if (holder)
        *m_value.GetShared() = holder;
    else
        list->Release();
}

void CParameter::CheckKind()
{
    if (GetType() == tev::EValueType::V_Invalid)
        zp::System::Assert(false, "GetType() != tev::EValueType::V_Invalid",
                           "tevImpl::CParameter::CParameter", __FILE__, __LINE__);
}

tev::EValueType CParameter::GetType() const
{
    switch (m_value.GetKind()) {
    case zp::Variant::KInteger:
        return tev::EValueType::V_Int;
    case zp::Variant::KDouble:
        return tev::EValueType::V_Double;
    case zp::Variant::KBoolean:
        return tev::EValueType::V_Bool;
    case zp::Variant::KText:
        return tev::EValueType::V_String;
    case zp::Variant::KShared:
        return tev::EValueType::V_ParameterList;
    default:
        return tev::EValueType::V_Invalid;
    }
}

const tev::IString& CParameter::GetName() const
{
    return m_name.c_str()[0] != 0 ? static_cast<const tev::IString&>(m_name) : m_key;
}

tev::IList<tev::IParameter>* CParameter::ListValue() const
{
    zp::Variant& v = Mutable(m_value);
    if (void** pointer = v.GetPointer())
        return static_cast<tev::IList<tev::IParameter>*>(*pointer);
    if (zp::Variant::Shared* shared = v.GetShared())
        if (auto* ref = dynamic_cast<CParameterListRef*>(shared->get()))
            return ref->GetList();
    return nullptr;
}

bool CParameter::GetBool() const
{
    zp::Variant& v = Mutable(m_value);
    switch (v.GetKind()) {
    case zp::Variant::KInteger:
    case zp::Variant::KTime:
    case zp::Variant::KPointer:
        return GetInt64() != 0;
    case zp::Variant::KDouble:
        return *v.GetDouble() != 0.0; // NaN is true
    case zp::Variant::KBoolean:
        return *v.GetBoolean() != 0;
    case zp::Variant::KText:
        return v.GetText()->ToInt64() != 0;
    case zp::Variant::KShared:
        return ListValue() != nullptr;
    default:
        return false;
    }
}

int64_t CParameter::GetInt64() const
{
    zp::Variant& v = Mutable(m_value);
    if (int64_t* integer = v.GetInteger()) // the common kind first
        return *integer;
    switch (v.GetKind()) {
    case zp::Variant::KInteger:
        return *v.GetInteger();
    case zp::Variant::KTime:
        return v.GetTime()->GetTicks();
    case zp::Variant::KPointer:
    case zp::Variant::KShared:
        // An identity of the list: non-zero exactly when one is held.
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(ListValue()));
    case zp::Variant::KDouble:
        return zp::DoubleToInt<int64_t>(*v.GetDouble());
    case zp::Variant::KBoolean:
        return *v.GetBoolean() ? 1 : 0;
    case zp::Variant::KText:
        return v.GetText()->ToInt64();
    default:
        return 0;
    }
}

double CParameter::GetDouble() const
{
    zp::Variant& v = Mutable(m_value);
    switch (v.GetKind()) {
    case zp::Variant::KDouble:
        return *v.GetDouble();
    case zp::Variant::KBoolean:
        return *v.GetBoolean() ? 1.0 : 0.0;
    case zp::Variant::KText:
        return v.GetText()->ToDouble();
    case zp::Variant::KInteger:
    case zp::Variant::KTime:
    case zp::Variant::KPointer:
    case zp::Variant::KShared:
        return static_cast<double>(GetInt64());
    default:
        return 0.0;
    }
}

void CParameter::GetText(tev::IString& out) const
{
    zp::StringA text;
    zp::Variant& v = Mutable(m_value);
    if (v.GetKind() == zp::Variant::KShared)
        text.Format("%p", static_cast<void*>(ListValue()));
    else
        text = VariantToString(m_value);
    out.SetUtf8(text.GetPtr(), -1);
}

int32_t CParameter::GetList(tev::IList<tev::IParameter>*& out) const
{
    out = ListValue();
    if (!out)
        return tev::KInvalidInput;
    out->AddRef();
    return tev::KNoError;
}

bool CParameter::IsEqual(const tev::IParameter& other) const
{
    if (!SameText(m_key, other.GetKey()))
        return false;
    const CParameter* o = AsEngine(&other);
    if (!o)
        return false;
    const int32_t kind = m_value.GetKind();
    if (kind == zp::Variant::KShared || kind == zp::Variant::KPointer) {
        if (o->m_value.GetKind() != kind || ListValue() != o->ListValue())
            return false;
    } else if (!(m_value == o->m_value)) {
        return false;
    }
    // Both sides by GetName (the key when the name is empty), so the test is symmetric.
    return SameText(GetName(), other.GetName());
}

void CParameter::Assign(const tev::IParameter& other)
{
    if (&other == this)
        return;
    m_key.Set(other.GetKey());
    m_name.Set(other.GetName());
    if (const CParameter* o = AsEngine(&other))
        m_value = o->m_value;
}

int32_t CParameter::Find(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                         tev::IParameter*& out) const
{
    return FindIn(list, key, out);
}

int32_t CParameter::FindAll(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                            tev::IList<tev::IParameter>*& out) const
{
    return FindAllIn(list, key, out);
}

int32_t CParameter::FindIn(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                           tev::IParameter*& out)
{
    out = nullptr;
    if (list.Size() <= 0)
        return tev::KNotFound;
    Visited visited;
    return FindRec(list, key, out, visited);
}

int32_t CParameter::FindAllIn(const tev::IList<tev::IParameter>& list, const tev::IString& key,
                              tev::IList<tev::IParameter>*& out)
{
    if (!out) {
        out = new CParameterList();
        if (!out)
            return tev::KNoMemory;
    }
    if (list.Size() <= 0)
        return tev::KNoError;
    Visited visited;
    return FindAllRec(list, key, *out, visited);
}

} // namespace tevImpl
