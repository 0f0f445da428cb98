// The SDK's shared scratch strings: each accessor takes the string's lock, fills the string and
// hands it out with the lock still held (see Engine/Sdk/SdkScratch.h). A failed conversion leaves
// the string empty, never holding an earlier caller's text.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

namespace tevImpl {

CScratchHold<tev::IString> SDK::GetScratchApiString(const char* utf8)
{
    if (!m_data)
        return {};
    TScratchStrings& s = m_data->m_scratch;
    s.m_apiLock.Lock(true);
    if (s.m_apiString.SetUtf8(utf8 ? utf8 : "", -1) < 0)
        s.m_apiString.Set(u"", 0);
    return {s.m_apiString, s.m_apiLock};
}

CScratchHold<tev::IString> SDK::GetScratchApiString(const char16_t* text)
{
    if (!m_data)
        return {};
    TScratchStrings& s = m_data->m_scratch;
    s.m_apiLock.Lock(true);
    if (s.m_apiString.Set(text ? text : u"", -1) < 0)
        s.m_apiString.Set(u"", 0);
    return {s.m_apiString, s.m_apiLock};
}

CScratchHold<zp::StringW> SDK::GetScratchCoreString(const tev::IString& text)
{
    return GetScratchCoreString(text.c_str());
}

CScratchHold<zp::StringW> SDK::GetScratchCoreString(const char16_t* text)
{
    if (!m_data)
        return {};
    TScratchStrings& s = m_data->m_scratch;
    s.m_coreLock.Lock(true);
    if (!s.m_coreString.Set(text))
        s.m_coreString.Set(u"");
    return {s.m_coreString, s.m_coreLock};
}

} // namespace tevImpl
