#include "Engine/Sdk/Online/ServicesListEndpoints.h"

#include "Engine/ApiImpl/SettingsServiceImpl.h"
#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/Sdk/Online/ServicesList.h"

#include "Platform/Utils/Log.h"

#include <cstring>

namespace tevImpl {

namespace {

zp::StringA ReadKey(CSettingsService& store, const char* key, bool trailingSlash)
{
    CString name;
    name.SetUtf8(key, -1);
    CString none;
    CString value;
    store.GetString(name, none, value);
    const zp::StringA text(value.c_str());
    if (text.GetLength() == 0 || IsAcceptableEndpoint(text.GetPtr(), trailingSlash))
        return text;
    // The value itself may carry credentials in its query: only the key is logged.
    ZP_LOG(zp::Log::Warning, "<%s><%s> Ignored [ONLINE] %s: not an https endpoint", "SDK",
           "tevImpl::ReadServicesListEndpoints", key);
    return zp::StringA();
}

} // namespace

bool IsAcceptableEndpoint(const char* value, bool trailingSlash)
{
    if (!IsAcceptableServiceUrl(value) || std::strpbrk(value, "?# \t\r\n"))
        return false;
    const size_t n = std::strlen(value);
    return (value[n - 1] == '/') == trailingSlash;
}

TServicesListEndpoints ReadServicesListEndpoints()
{
    TServicesListEndpoints out;
    CString file; // empty: "default.ini" under the roots
    CSettingsService store(file);
    CString section;
    section.SetUtf8("ONLINE", -1);
    store.SetSection(section);
    out.m_Production = ReadKey(store, "SERVICESLISTPRODUCTION", false);
    out.m_Alternate = ReadKey(store, "SERVICESLISTALTERNATE", false);
    out.m_Evaluation = ReadKey(store, "SERVICESLISTEVALUATION", false);
    out.m_Fallback = ReadKey(store, "SERVICESLISTFALLBACK", true);
    out.m_RouteOptimisation = ReadKey(store, "SERVICE21OVERRIDE", false);
    return out;
}

} // namespace tevImpl
