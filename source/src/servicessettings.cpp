#include "servicessettings.h"

#include "sdktext.h"
#include "tvmanager.h"

#include "tev/ISdkSettings.h"
#include "tev/Sdk.h"

namespace Tarvune {

ServicesSettings::ServicesSettings(tev::ISdkSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // Signal arguments that may cross threads (notifications come on the sender's thread).
    qRegisterMetaType<Reason>();
    qRegisterMetaType<MapSupportStatus>();
}

ServicesSettings::~ServicesSettings()
{
    // The engine keeps the listener as a plain pointer: it must not outlive us there. Touch the
    // settings only while the engine they belong to still runs.
    tev::ISdk *sdk = tev::GetSdk();
    if (!m_settings || !sdk || sdk->GetSdkSettings() != m_settings)
        return;
    ManagerLock lock;
    if (m_settings->GetOffboardListener().Address() == static_cast<tev::IOffboardListener *>(this))
        m_settings->SetOffboardListener(tev::Listener<tev::IOffboardListener>());
}

ServicesSettings::UnitSystem ServicesSettings::unitSystem() const
{
    ManagerLock lock;
    return m_settings ? static_cast<UnitSystem>(m_settings->GetUnitSystem()) : Metric;
}

void ServicesSettings::setUnitSystem(UnitSystem system)
{
    {
        ManagerLock lock;
        if (!m_settings || m_settings->GetUnitSystem() == system)
            return;
        m_settings->SetUnitSystem(system);
    }
    emit unitSystemChanged();
}

bool ServicesSettings::allowInternetConnection() const
{
    ManagerLock lock;
    return m_settings && m_settings->GetAllowInternetConnection();
}

void ServicesSettings::setAllowInternetConnection(bool allow)
{
    {
        ManagerLock lock;
        if (!m_settings || m_settings->GetAllowInternetConnection() == allow)
            return;
        // A plain pointer: this object outlives the engine's use of it (the services manager
        // keeps it until process exit).
        m_settings->SetAllowInternetConnection(
            allow, tev::Listener<tev::IOffboardListener>(static_cast<tev::IOffboardListener *>(this)));
    }
    emit allowInternetConnectionChanged();
}

ServicesSettings::MapLanguage ServicesSettings::mapLanguage() const
{
    ManagerLock lock;
    return m_settings ? static_cast<MapLanguage>(m_settings->GetMapLanguageMode())
                      : AutomaticLanguage;
}

void ServicesSettings::setMapLanguage(MapLanguage language)
{
    {
        ManagerLock lock;
        if (!m_settings || m_settings->GetMapLanguageMode() == language)
            return;
        m_settings->SetMapLanguageMode(language);
    }
    emit mapLanguageChanged();
}

void ServicesSettings::setAllowResourcesUpdate(bool allow)
{
    if (m_allowResourcesUpdate.exchange(allow) == allow)
        return;
    emit allowResourcesUpdateChanged(allow);
}

bool ServicesSettings::setVoiceByPath(const QUrl &path)
{
    ManagerLock lock;
    if (!m_settings)
        return false;
    const tev::String sdkPath = toSdkString(urlToFilePath(path));
    const int32_t code = m_settings->SetVoiceByPath(*sdkPath.GetImpl(), nullptr);
    tev::SetLastApiError(code);
    // A refused path is reported, not taken for success.
    return code >= 0;
}

void ServicesSettings::NotifyConnectionStatus(bool connected)
{
    if (m_connected.exchange(connected) == connected)
        return;
    emit connectedChanged(connected);
}

void ServicesSettings::NotifyWorldwideRoadMapSupportDisabled(EReason reason)
{
    emit worldwideRoadMapSupportDisabled(static_cast<Reason>(reason));
}

void ServicesSettings::NotifyWorldwideRoadMapSupportEnabled()
{
    emit worldwideRoadMapSupportEnabled();
}

void ServicesSettings::NotifyWorldwideRoadMapSupportStatus(EStatus status)
{
    emit worldwideRoadMapSupportStatus(static_cast<MapSupportStatus>(status));
}

void ServicesSettings::NotifyResourcesReadyToDeploy()
{
    emit resourcesReadyToDeploy();
}

void ServicesSettings::NotifyOnlineCacheSizeChange(int size)
{
    emit onlineCacheSizeChange(size);
}

void ServicesSettings::NotifyWorldwideRoadMapVersionUpdated()
{
    emit worldwideRoadMapVersionUpdated();
}

void ServicesSettings::NotifyWorldwideRoadMapUnsupportedCapabilities()
{
    emit worldwideRoadMapUnsupportedCapabilities();
}

} // namespace Tarvune
