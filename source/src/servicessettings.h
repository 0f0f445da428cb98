#pragma once

#include "tev/IOffboardListener.h"

#include <QObject>
#include <QUrl>

#include <atomic>

namespace tev {
class ISdkSettings;
}

namespace Tarvune {

// The QML face of the engine's settings: unit system, internet permission and map language
// (every read asks the engine), and the engine's online notifications turned into signals.
// Properties and setVoiceByPath: GUI thread, under the manager lock around each engine call.
// The listener operations come on the sender's thread and touch only the two stored flags.
class ServicesSettings : public QObject, public tev::IOffboardListener
{
    Q_OBJECT
    Q_PROPERTY(UnitSystem unitSystem READ unitSystem WRITE setUnitSystem NOTIFY unitSystemChanged)
    Q_PROPERTY(bool allowInternetConnection READ allowInternetConnection
                   WRITE setAllowInternetConnection NOTIFY allowInternetConnectionChanged)
    Q_PROPERTY(MapLanguage mapLanguage READ mapLanguage WRITE setMapLanguage
                   NOTIFY mapLanguageChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool allowResourcesUpdate READ allowResourcesUpdate WRITE setAllowResourcesUpdate
                   NOTIFY allowResourcesUpdateChanged)

public:
    enum UnitSystem { Metric = 0, ImperialUK = 1, ImperialUS = 2 };
    Q_ENUM(UnitSystem)
    enum MapLanguage { AutomaticLanguage = 0, NativeLanguage = 1 };
    Q_ENUM(MapLanguage)
    enum class Reason { NeedMoreDiskSpace = 0, ExpiredSDK = 1 };
    Q_ENUM(Reason)
    enum class MapSupportStatus { OldData = 0, ExpiredData = 1, UpToDate = 2 };
    Q_ENUM(MapSupportStatus)

    // settings: the engine's settings object, not owned (the engine keeps it).
    explicit ServicesSettings(tev::ISdkSettings *settings, QObject *parent = nullptr);
    // Takes this object back from the engine when it is still the engine's offboard listener.
    ~ServicesSettings() override;

    UnitSystem unitSystem() const;
    void setUnitSystem(UnitSystem system);
    bool allowInternetConnection() const;
    void setAllowInternetConnection(bool allow);
    MapLanguage mapLanguage() const;
    void setMapLanguage(MapLanguage language);
    bool connected() const { return m_connected.load(); }
    bool allowResourcesUpdate() const { return m_allowResourcesUpdate.load(); }
    void setAllowResourcesUpdate(bool allow);

    // tev::IOffboardListener; the sender's thread.
    void NotifyConnectionStatus(bool connected) override;
    void NotifyWorldwideRoadMapSupportDisabled(EReason reason) override;
    void NotifyWorldwideRoadMapSupportEnabled() override;
    void NotifyWorldwideRoadMapSupportStatus(EStatus status) override;
    void NotifyResourcesReadyToDeploy() override;
    bool IsResourcesUpdateAllowed() override { return m_allowResourcesUpdate.load(); }
    void NotifyOnlineCacheSizeChange(int size) override;
    void NotifyWorldwideRoadMapVersionUpdated() override;
    void NotifyWorldwideRoadMapUnsupportedCapabilities() override;

signals:
    void unitSystemChanged();
    void allowInternetConnectionChanged();
    void mapLanguageChanged();
    void connectedChanged(bool connected);
    void worldwideRoadMapSupportEnabled();
    void worldwideRoadMapSupportDisabled(Tarvune::ServicesSettings::Reason reason);
    void worldwideRoadMapSupportStatus(Tarvune::ServicesSettings::MapSupportStatus status);
    void resourcesReadyToDeploy();
    void allowResourcesUpdateChanged(bool allowResourcesUpdate);
    void onlineCacheSizeChange(int size);
    void worldwideRoadMapVersionUpdated();
    void worldwideRoadMapUnsupportedCapabilities();

public slots:
    // Selects the voice stored at the URL's file; false when the engine refuses it.
    bool setVoiceByPath(const QUrl &path);

private:
    tev::ISdkSettings *m_settings;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_allowResourcesUpdate{true};
};

} // namespace Tarvune
