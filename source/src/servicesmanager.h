#pragma once

#include "threadsafeqobject.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace Tarvune {

class Coordinates;
class Icon;
class IconDatabase;
class ServicesSettings;
class TvManager;

// The module's singleton: the application's handle on what exists once per process. Its
// construction starts the engine (through TvManager). Lives on the GUI thread; properties and
// methods are used from QML there. The constructor and the property setters make their engine
// calls without the manager lock: they run on the GUI thread, where the engine's ticks run too.
//
// Members of later subsystems (map scene and details, the position data source and recorder,
// sound, landmarks, routes, markers, content updaters, GPX paths) join as those subsystems land.
class ServicesManager : public ThreadSafeQObject
{
    Q_OBJECT
    Q_PROPERTY(LogLevel logLevel READ logLevel WRITE setLogLevel NOTIFY logLevelChanged)
    Q_PROPERTY(Tarvune::ServicesSettings *settings READ settings CONSTANT)
    Q_PROPERTY(int timerInterval READ timerInterval WRITE setTimerInterval
                   NOTIFY timerIntervalChanged)
    Q_PROPERTY(Tarvune::IconDatabase *iconDatabase READ iconDatabase CONSTANT)
    Q_PROPERTY(bool useSound READ useSound WRITE setUseSound NOTIFY useSoundChanged)
    Q_PROPERTY(double soundVolume READ soundVolume WRITE setSoundVolume NOTIFY soundVolumeChanged)
    Q_PROPERTY(bool isVoiceInstructionPlaying READ isVoiceInstructionPlaying
                   NOTIFY voiceInstructionPlayingChanged)
    Q_PROPERTY(QString sdkVersion READ sdkVersion CONSTANT)

public:
    enum class LogLevel { Verbose = 0, Debug, Info, Warn, Error, Fatal, Silent };
    Q_ENUM(LogLevel)

    // The process's manager, made on the first call (GUI thread), which starts the engine.
    static ServicesManager *instance();

    ~ServicesManager() override;

    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);
    ServicesSettings *settings() const { return m_settings.get(); }
    IconDatabase *iconDatabase() const { return m_iconDatabase.get(); }
    // Voice output: on while a sound service and a player are held. The engine offers no sound
    // service yet, so it stays off, the volume reads 1.0 and nothing plays.
    bool useSound() const { return false; }
    void setUseSound(bool on);
    double soundVolume() const { return 1.0; }
    void setSoundVolume(double volume);
    bool isVoiceInstructionPlaying() const { return m_voiceInstructionPlaying; }
    // The engine timer's interval in milliseconds.
    int timerInterval() const;
    // max(5, value) milliseconds; restarts a running timer with it.
    void setTimerInterval(int milliseconds);

signals:
    void logLevelChanged();
    void deviceIdChanged();
    void timerIntervalChanged();
    void useSoundChanged();
    void soundVolumeChanged();
    void dataSourceTypeChanged();
    void voiceInstructionPlayingChanged();

public slots:
    Tarvune::Coordinates *createCoordinates(double latitude, double longitude,
                                            double altitude = 0);
    // The engine's icon of an image file; an invalid icon when the engine makes none.
    Tarvune::Icon createIconFromFile(const QUrl &filePath);
    // format: "jpg", "jpeg", "png", "tga" or "bmp" in any case; any other gives an invalid icon
    // without asking the engine.
    Tarvune::Icon createIconFromData(const QByteArray &data, const QString &format);
    // The engine's icon of that id (invalid when the database lacks it).
    Tarvune::Icon createIconFromId(int id);
    // "major.minor.build.revision.text", read once per process.
    QString sdkVersion() const;

private:
    ServicesManager();

    std::shared_ptr<TvManager> m_manager;
    std::unique_ptr<ServicesSettings> m_settings;
    std::unique_ptr<IconDatabase> m_iconDatabase; // also a child of this object
    bool m_voiceInstructionPlaying = false;
};

} // namespace Tarvune
