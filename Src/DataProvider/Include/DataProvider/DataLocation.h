#pragma once

// dp::CDataLocation: the default data location. It tells the providers and their caches which
// online service serves each provider type, which server address to use, where layer data is
// cached, the parameters of sources registered at run time (foreign raster layers, external
// imagery) and whether online access is allowed. Most answers come from the SDK's online
// services locator, looked up anew for every call; registered sources live here.
//
// Threads: no lock; registrations come from the scene on the main thread.

#include "DataProvider/DataProviderController.h"

#include "Platform/STL/stl_map.h"
#include "Platform/Strings/StringA.h"

namespace dp {

class CDataLocation : public CDataProviderController::IDataLocation
{
public:
    // The built-in server of the foreign-database service (service 26) when the services list
    // names none.
    static const char* const KDefaultForeignDatabaseServer;

    zp::int32 GetServiceType(zp::uint8 type) override;
    void GetServerURL(zp::StringA& url, zp::uint8 type, zp::uint32 param, bool primary) override;
    zp::int32 GetLocationScheme(zp::uint8 type, zp::uint32 param) override;
    zp::int32 GetLocationLevelFlag(zp::uint8 type, zp::uint32 param) override;
    bool IsServiceAllowed(zp::uint8 type) override;
    zp::int32 GetMaxTilesPerRequest() override { return 2147483647; }
    void GetLayersDataPath(zp::StringW& path) override;
    void GetRequestGroup(zp::shared_ptr<IRequestGroup>& group, zp::uint8 type) override;
    void SetUpdateParam(zp::int32 value) override { m_updateParam = value; }
    void RegisterLocation(zp::uint8 type, zp::uint32 param, const zp::StringW& first,
                          const zp::StringW& second, zp::int32 scheme,
                          zp::int32 levelFlag) override;

    zp::int32 GetUpdateParam() const { return m_updateParam; }

private:
    struct TLocation
    {
        zp::StringA m_first;  // UTF-8
        zp::StringA m_second; // UTF-8
        zp::int32 m_scheme = 0;
        zp::int32 m_levelFlag = 1;
    };

    static zp::uint64 Key(zp::uint8 type, zp::uint32 param)
    {
        return zp::uint64(type) << 32 | param;
    }
    const TLocation* Find(zp::uint8 type, zp::uint32 param) const;

    zp::map<zp::uint64, TLocation> m_locations;
    zp::int32 m_updateParam = 0;
};

} // namespace dp
