// The SDK's loaders of the map scheme and the country data: installed at start-up, removed at
// release. Each resource is loaded lazily by its loader on the first request, and the SDK keeps
// the one long-lived strong reference in its private data.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

using mapcustomization::CMapSchemeResource;

namespace tevImpl {

namespace {

constexpr const char* kStartup = "tevImpl::SDK::Startup";

TSdkPrivateData* Data()
{
    SDK* sdk = SDK::GetInstance();
    return sdk ? sdk->GetPrivateData() : nullptr;
}

zp::StringA Narrow(const zp::StringW& path)
{
    zp::StringA text;
    text.Set(path.GetPtr());
    return text;
}

// The map scheme's creator: "Data\Res\MapScheme.proto" under the resources root, loaded once and
// translated into the SDK's current language.
zp::shared_ptr<CMapSchemeResource> CreateMapScheme()
{
    TSdkPrivateData* d = Data();
    if (!d)
        return zp::shared_ptr<CMapSchemeResource>();
    zp::ScopedLock hold(d->m_resourcesLock);
    if (!d->m_mapScheme) {
        zp::StringW path;
        if (!zp::System::FindFirstFile(u"Data\\Res\\MapScheme.proto", path)) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Cannot find map scheme resource !", "SDK", kStartup);
            return zp::shared_ptr<CMapSchemeResource>();
        }
        d->m_mapScheme = CMapSchemeResource::GetInstance(path.GetPtr());
        if (!d->m_mapScheme || !d->m_mapScheme->SelectLanguage(d->m_currentLanguage))
            ZP_LOG(zp::Log::Error, "<%s><%s> Cannot load map scheme resource from %s !", "SDK",
                   kStartup, Narrow(path).GetPtr());
    }
    return d->m_mapScheme;
}

// The country data's provider: "Data\Res\Countries.proto" under the resources root, in the
// language of the SDK's translated strings. A failed load keeps nothing, so the next request
// tries again.
zp::shared_ptr<CCountryDataResource> ProvideCountryData()
{
    TSdkPrivateData* d = Data();
    if (!d)
        return zp::shared_ptr<CCountryDataResource>();
    zp::ScopedLock hold(d->m_resourcesLock);
    if (!d->m_countryData) {
        zp::StringW path;
        if (!zp::System::FindFirstFile(u"Data\\Res\\Countries.proto", path)) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Cannot find country data resource !", "SDK",
                   kStartup);
            return zp::shared_ptr<CCountryDataResource>();
        }
        d->m_countryData = CCountryDataResource::Create(path.GetPtr(), d->m_currentLanguage, true);
        if (!d->m_countryData)
            ZP_LOG(zp::Log::Error, "<%s><%s> Country data resource loading failed from %s !",
                   "SDK", kStartup, Narrow(path).GetPtr());
    }
    return d->m_countryData;
}

} // namespace

void InstallMapResourceLoaders()
{
    CMapSchemeResource::SetCreator(CMapSchemeResource::Creator(&CreateMapScheme));
    CCountryDataResource::SetProvider(CCountryDataResource::Provider(&ProvideCountryData));
}

void RemoveMapResourceLoaders()
{
    CCountryDataResource::ResetProvider();
    CMapSchemeResource::ResetCreator();
}

zp::shared_ptr<CMapSchemeResource> SDK::GetMapScheme()
{
    return CMapSchemeResource::GetInstance();
}

zp::shared_ptr<CCountryDataResource> SDK::GetCountryDataResource()
{
    return CCountryDataResource::GetInstance();
}

CGenericCategoriesMapping* SDK::GetGenericCategoriesMapping()
{
    return m_data ? m_data->m_categories : nullptr;
}

} // namespace tevImpl
