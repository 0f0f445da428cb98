#include "tvmanager.h"

#include "tev/SdkInit.h"
#include "tev/String.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>
#include <QTimerEvent>

#include <cstdlib>

namespace Tarvune {

const QLoggingCategory &tevLog()
{
    static const QLoggingCategory category("TEV");
    return category;
}

namespace {

// The engine's roots from the environment: an unset TARVUNE_RESOURCES_PATH means the embedded
// default set; an unset or empty TARVUNE_DATA_PATH the user's cache folder.
QString resourcesPath()
{
    if (!qEnvironmentVariableIsSet("TARVUNE_RESOURCES_PATH"))
        return QStringLiteral(":/__TARVUNE_DATA__");
    return qEnvironmentVariable("TARVUNE_RESOURCES_PATH");
}

QString dataPath()
{
    const QString path = QString::fromUtf8(qgetenv("TARVUNE_DATA_PATH"));
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
           + QStringLiteral("/Tarvune");
}

tev::String toSdk(const QString &text)
{
    return tev::String(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

} // namespace

std::shared_ptr<TvManager> TvManager::instance()
{
    static const std::shared_ptr<TvManager> manager(new TvManager);
    return manager;
}

TvManager::TvManager()
{
    const tev::String resources = toSdk(resourcesPath());
    const tev::String data = toSdk(dataPath());

    tev::SdkArguments arguments;
    // Empty UI and voice languages: the engine takes "eng" for both.
    arguments.resourcesRoot = resources.GetImpl();
    arguments.dataRoot = data.GetImpl();
    arguments.timerService = tev::Listener<tev::ITimerService>(this);
    arguments.savePolicy = 1;
    arguments.logSink = tev::Listener<tev::IApiCallLogger>(this);
    arguments.throwExceptions = 0;
    const int32_t code = tev::InitializeSdk(arguments);
    if (code != 0) {
        if (tevLog().isCriticalEnabled())
            qCCritical(tevLog, "%s",
                       qPrintable(QObject::tr("Can't create services manager\n"
                                              "Tarvune maps & navigation can't be used")));
        std::abort();
    }
    // The engine goes while the application object is destroyed, whoever still holds us.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, app, [] { releaseSdk(); },
                         Qt::DirectConnection);
}

TvManager::~TvManager()
{
    releaseSdk();
}

void TvManager::releaseSdk()
{
    if (tev::ISdk *sdk = tev::GetSdk())
        sdk->Release();
}

void TvManager::onLog(int32_t level, const char *text, uint32_t length)
{
    // Only the line itself: request headers and bodies never pass through this layer.
    const QByteArray line(text, static_cast<int>(length));
    if (level < 2) {
        if (tevLog().isDebugEnabled())
            QMessageLogger(__FILE__, __LINE__, "onLog", tevLog().categoryName())
                .debug("%s", line.constData());
    } else if (level == 2) {
        if (tevLog().isInfoEnabled())
            QMessageLogger(__FILE__, __LINE__, "onLog", tevLog().categoryName())
                .info("%s", line.constData());
    } else if (level == 3) {
        if (tevLog().isWarningEnabled())
            QMessageLogger(__FILE__, __LINE__, "onLog", tevLog().categoryName())
                .warning("%s", line.constData());
    } else if (tevLog().isCriticalEnabled()) {
        QMessageLogger(__FILE__, __LINE__, "onLog", tevLog().categoryName())
            .critical("%s", line.constData());
    }
}

int32_t TvManager::SetListener(tev::ITimerListener *listener)
{
    QMutexLocker lock(&m_mutex);
    m_listener = listener;
    return 0;
}

void TvManager::RemoveListener()
{
    QMutexLocker lock(&m_mutex);
    m_listener = nullptr;
}

int32_t TvManager::Start(int32_t intervalMs)
{
    if (thread() == QThread::currentThread())
        QTimer::start(intervalMs);
    else
        QMetaObject::invokeMethod(this, [this, intervalMs] { QTimer::start(intervalMs); },
                                  Qt::QueuedConnection);
    return 0;
}

int32_t TvManager::Stop()
{
    if (thread() == QThread::currentThread())
        QTimer::stop();
    else
        QMetaObject::invokeMethod(this, [this] { QTimer::stop(); }, Qt::QueuedConnection);
    return 0;
}

// GUI thread: one engine tick per expiry, under the manager lock.
void TvManager::timerEvent(QTimerEvent *)
{
    QMutexLocker lock(&m_mutex);
    if (m_listener)
        m_listener->OnTimer();
}

} // namespace Tarvune
