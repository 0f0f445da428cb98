#include "servicesmanager.h"

#include "coordinates.h"
#include "icon.h"
#include "icondatabase.h"
#include "servicessettings.h"
#include "tvmanager.h"

#include "tev/Sdk.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace Tarvune {

namespace {
constexpr int kMinimumTimerInterval = 5; // milliseconds
}

ServicesManager *ServicesManager::instance()
{
    static ServicesManager manager;
    return &manager;
}

ServicesManager::ServicesManager() : ThreadSafeQObject(nullptr)
{
    m_manager = TvManager::instance();
    tev::ISdk *sdk = tev::GetSdk();
    m_settings.reset(new ServicesSettings(sdk ? sdk->GetSdkSettings() : nullptr));
    m_iconDatabase.reset(new IconDatabase(this));

    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);

    // One engine tick per frame of the primary screen, but never faster than every 5 ms.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const qreal rate = screen->refreshRate();
        if (rate > 0)
            setTimerInterval(static_cast<int>(std::floor(1000.0 / rate)));
    }
}

ServicesManager::~ServicesManager()
{
    m_manager.reset();
    m_iconDatabase.reset();
    m_settings.reset();
}

ServicesManager::LogLevel ServicesManager::logLevel() const
{
    return static_cast<LogLevel>(m_manager->logLevel());
}

void ServicesManager::setLogLevel(LogLevel level)
{
    if (logLevel() == level)
        return;
    m_manager->setLogLevel(static_cast<int>(level));
    emit logLevelChanged();
}

int ServicesManager::timerInterval() const
{
    return m_manager->interval();
}

void ServicesManager::setTimerInterval(int milliseconds)
{
    m_manager->setInterval(std::max(milliseconds, kMinimumTimerInterval));
    emit timerIntervalChanged();
}

Coordinates *ServicesManager::createCoordinates(double latitude, double longitude,
                                                double altitude)
{
    tev::Coordinates coordinates;
    if (tev::ICoordinates *c = coordinates.Detach())
        c->Set(latitude, longitude, altitude);
    return makeQmlCoordinates(coordinates);
}

Icon ServicesManager::createIconFromId(int id)
{
    return m_iconDatabase->get(iconUrl(id));
}

QString ServicesManager::sdkVersion() const
{
    static const QString text = [] {
        tev::TVersion version;
        if (tev::ISdk *sdk = tev::GetSdk())
            sdk->GetVersion(version);
        return QStringLiteral("%1.%2.%3.%4.%5")
            .arg(version.m_major)
            .arg(version.m_minor)
            .arg(version.m_build)
            .arg(version.m_revision)
            .arg(QString::fromUtf8(version.m_sourceRevision ? version.m_sourceRevision : ""));
    }();
    return text;
}

} // namespace Tarvune
