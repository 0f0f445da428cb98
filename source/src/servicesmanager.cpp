#include "servicesmanager.h"

#include "coordinates.h"
#include "icon.h"
#include "icondatabase.h"
#include "sdktext.h"
#include "servicessettings.h"
#include "tvmanager.h"

#include "tev/IDataBuffer.h"
#include "tev/Sdk.h"

#include <QGuiApplication>
#include <QHash>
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

void ServicesManager::setUseSound(bool on)
{
    if (on == useSound())
        return;
    // Turning it on asks the engine for a sound service, which it does not offer yet: voice
    // output stays off, and the change is announced all the same.
    emit useSoundChanged();
}

void ServicesManager::setSoundVolume(double)
{
    // No player to pass the volume to.
    emit soundVolumeChanged();
}

Icon ServicesManager::createIconFromFile(const QUrl &filePath)
{
    tev::ISdk *sdk = tev::GetSdk();
    if (!sdk)
        return Icon();
    const tev::String path = toSdkString(urlToFilePath(filePath));
    tev::IIcon *raw = nullptr;
    const int32_t code = sdk->CreateIconFromFile(raw, *path.GetImpl());
    if (code != 0 || !raw)
        return Icon();
    return Icon(tev::Image(raw, tev::Image::AdoptTag()));
}

Icon ServicesManager::createIconFromData(const QByteArray &data, const QString &format)
{
    static const QHash<QString, int> codes = {{QStringLiteral("jpg"), 1},
                                              {QStringLiteral("jpeg"), 1},
                                              {QStringLiteral("png"), 3},
                                              {QStringLiteral("tga"), 4},
                                              {QStringLiteral("bmp"), 0}};
    const auto code = codes.constFind(format.toLower());
    if (code == codes.cend())
        return Icon();
    tev::ISdk *sdk = tev::GetSdk();
    if (!sdk)
        return Icon();
    tev::DataBuffer buffer;
    if (buffer.SetData(data.constData(), static_cast<uint32_t>(data.size())) != 0
        || !buffer.GetImpl())
        return Icon();
    tev::IIcon *raw = nullptr;
    if (sdk->CreateIconFromData(raw, *buffer.GetImpl(), *code) != 0 || !raw)
        return Icon();
    return Icon(tev::Image(raw, tev::Image::AdoptTag()));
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
