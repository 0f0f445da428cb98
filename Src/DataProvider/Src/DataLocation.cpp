#include "DataProvider/DataLocation.h"

#include "DataProvider/OnlineServicesLocator.h"

#include "Platform/IO/File/Files.h"
#include "Platform/Utils/System.h"

namespace dp {

const char* const CDataLocation::KDefaultForeignDatabaseServer = "https://fdb.tarvune.net";

zp::int32 CDataLocation::GetServiceType(zp::uint8 type)
{
    switch (type) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 11:
        return 38;
    case 12:
    case 13:
        return 26;
    default:
        return 11;
    }
}

void CDataLocation::GetServerURL(zp::StringA& url, zp::uint8 type, zp::uint32 param, bool primary)
{
    url.Set("");
    if (zp::shared_ptr<IExternalOnlineServicesLocator> locator = GetOnlineServicesLocator()) {
        zp::int32 service = 0;
        switch (type) {
        case 1:
            service = 1;
            break;
        case 2:
        case 4:
        case 5:
        case 6:
            service = 11;
            break;
        case 3:
            service = 2;
            break;
        case 12:
        case 13:
            // The foreign-database service never falls back to a registered source.
            locator->GetServiceURL(url, 26, true);
            if (url.GetLength() == 0)
                url.Set(KDefaultForeignDatabaseServer);
            return;
        default:
            break;
        }
        if (service != 0) {
            locator->GetServiceURL(url, zp::uint32(service), true);
            if (url.GetLength() != 0)
                return;
            url.Set("");
        }
    }
    if (const TLocation* location = Find(type, param))
        url.Set(primary ? location->m_first.GetPtr() : location->m_second.GetPtr());
}

zp::int32 CDataLocation::GetLocationScheme(zp::uint8 type, zp::uint32 param)
{
    const TLocation* location = Find(type, param);
    return location ? location->m_scheme : 0;
}

zp::int32 CDataLocation::GetLocationLevelFlag(zp::uint8 type, zp::uint32 param)
{
    const TLocation* location = Find(type, param);
    return location ? location->m_levelFlag : 1;
}

bool CDataLocation::IsServiceAllowed(zp::uint8 type)
{
    zp::shared_ptr<IExternalOnlineServicesLocator> locator = GetOnlineServicesLocator();
    return !locator || locator->IsServiceAvailable(GetServiceType(type)) != 0;
}

void CDataLocation::GetLayersDataPath(zp::StringW& path)
{
    if (zp::shared_ptr<IExternalOnlineServicesLocator> locator = GetOnlineServicesLocator()) {
        const zp::StringA folder = locator->GetStorageFolder();
        path.Set(folder.GetPtr());
        return;
    }
    path.Set(u"");
    if (!zp::System::GetPath(2, path))
        return;
    path.Append(u"Data/Temporary/LayersData/");
    if (zp::Files::GetFileSize(path.GetPtr()) < 0)
        zp::Files::CreateFolder(path.GetPtr());
}

void CDataLocation::GetRequestGroup(zp::shared_ptr<IRequestGroup>& group, zp::uint8)
{
    // The SDK's locator hands out no request groups: every provider type gets none.
    group.reset();
}

void CDataLocation::RegisterLocation(zp::uint8 type, zp::uint32 param, const zp::StringW& first,
                                     const zp::StringW& second, zp::int32 scheme,
                                     zp::int32 levelFlag)
{
    TLocation& location = m_locations.insert(Key(type, param), TLocation()).first->second;
    location.m_first.Set(first.GetPtr());
    location.m_second.Set(second.GetPtr());
    location.m_scheme = scheme;
    location.m_levelFlag = levelFlag;
}

const CDataLocation::TLocation* CDataLocation::Find(zp::uint8 type, zp::uint32 param) const
{
    auto it = m_locations.find(Key(type, param));
    return it != m_locations.end() ? &it->second : nullptr;
}

} // namespace dp
