#pragma once

// tev::String: the client's wrapper of an IString (shareable kind), and the string's default
// object and creation functions. Without an SDK strings are client-side StdString objects, so a
// String always holds text it can read.

#include "tev/ApiObject.h"
#include "tev/IList.h"
#include "tev/IString.h"
#include "tev/List.h"
#include "tev/StdString.h"

namespace tev {

template <> struct ApiTraits<IString> : ApiTraitsBase<IString>
{
    static int32_t Create(ISdk& sdk, IString*& out) { return sdk.CreateString(out); }
    static void Assign(IString& target, const IString& source) { target.Set(source); }
    static IString* CreateWithoutSdk() { return new (std::nothrow) StdString(); }
    static IString* CopyWithoutSdk(const IString& source)
    {
        return new (std::nothrow) StdString(source);
    }
};

template <> struct ListFactory<IString>
{
    static int32_t Create(ISdk& sdk, IList<IString>*& out) { return sdk.CreateStringList(out); }
};

// The empty string with a new reference (a StdString while no SDK exists).
inline IString* GetEmptyString()
{
    return GetDefault<IString>();
}

inline IString* CreateEmptyString()
{
    return CreateNew<IString>();
}

inline IString* CreateStringCopy(const IString& source)
{
    return CreateCopy<IString>(source);
}

// From UTF-16 text (-1: up to the terminator) through the SDK, or a StdString without one.
inline IString* CreateStringFromUtf16(const char16_t* text, int32_t length)
{
    ISdk* sdk = GetSdk();
    if (!sdk)
        return new (std::nothrow) StdString(text, length);
    IString* out = nullptr;
    const int32_t code = sdk->CreateStringFromText(out, text, length);
    SetLastApiError(code);
    return code < 0 ? nullptr : out;
}

class String;
template <> struct ListElement<IString>
{
    using Stored = String;
};

class String : public ApiObject<IString, true>
{
public:
    String() = default;
    // A new string with the text; the empty string when none can be made.
    String(const char16_t* text, int32_t length = -1)
        : ApiObject(CreateStringFromUtf16(text, length), AdoptTag())
    {
        if (!m_impl)
            m_impl = GetEmptyString();
    }

    const char16_t* c_str() const { return m_impl ? m_impl->c_str() : u""; }
    int32_t Length() const { return m_impl ? m_impl->Length() : 0; }
    bool operator==(const char16_t* text) const
    {
        return m_impl ? m_impl->Compare(text) == 0 : !text || !*text;
    }

    // Changing operations work on a private copy; they do nothing when none can be made.
    String& Set(const char16_t* text, int32_t length = -1)
    {
        if (IString* s = Detach())
            s->Set(text, length);
        return *this;
    }
    String& SetUtf8(const char* text, int32_t length = -1)
    {
        if (IString* s = Detach())
            s->SetUtf8(text, length);
        return *this;
    }
    String& Append(const char16_t* text, int32_t length = -1)
    {
        if (IString* s = Detach())
            s->Append(text, length);
        return *this;
    }
    IString* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<String>;
};

} // namespace tev
