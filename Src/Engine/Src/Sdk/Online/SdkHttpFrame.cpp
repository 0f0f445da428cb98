#include "Engine/Sdk/Online/SdkHttpFrame.h"

#include "Engine/ApiImpl/PostToMain.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Strings/DString.h"

namespace http {

bool RegisterRequestGroups(zp::HTTPConnectionPool* pool)
{
    if (!pool)
        return false;
    for (uint32_t group : {KRoutingRequestGroup, KSearchRequestGroup})
        if (!pool->RegisterGroup(group))
            return false;
    return true;
}

int32_t MakeRequestUrl(tevImpl::CServiceRegistry& registry, tevImpl::TServicesIDs service,
                       const char* path, zp::StringA& url)
{
    const tevImpl::TUrlPtr base = registry.GetServiceURL(service, true);
    if (!base)
        return -24;
    url = *base;
    url += path;
    return 0;
}

int32_t MapHttpStatus(int32_t status)
{
    if (status == 400 || status == 500)
        return -15;
    return status == 404 ? -24 : 0;
}

int32_t RouteStatusFromCode(int32_t code)
{
    switch (code) {
    case 0:
        return 0;
    case -3:
        return 5;
    case -42:
    case -31:
    case -30:
    case -29:
    case -27:
    case -26:
    case -24:
    case -23:
        return 16;
    case -38:
        return 18;
    default:
        return 8;
    }
}

bool CBodyWriter::Text(uint32_t field, const char16_t* text)
{
    if (!text || !*text)
        return true;
    const zp::StringA utf8(text);
    return m_Encoder.WriteTextField(field, utf8.GetPtr(), utf8.GetLength());
}

bool CBodyWriter::Lang(uint32_t field, const zp::TLanguageCode& code)
{
    zp::StringA text;
    code.GetString(text);
    if (text.GetLength() == 0)
        return true;
    return m_Encoder.WriteTextField(field, text.GetPtr(), text.GetLength());
}

void TRequestCallbacks::Complete(int32_t code) const
{
    if (result)
        *result = code;
    const zp::procedure<void>& next = code == 0 ? onSuccess : onFailure;
    if (!next.empty())
        tevImpl::PostToMainThread(TEV_HERE, 0, next);
}

} // namespace http
