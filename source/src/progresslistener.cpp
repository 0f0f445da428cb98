#include "progresslistener.h"

#include <QMetaObject>

namespace Tarvune {

namespace {
QString hintText(const tev::String &hint)
{
    return QString::fromUtf16(hint.c_str(), hint.Length());
}
} // namespace

InternalProgressListener::InternalProgressListener(QObject *parent, bool deleteOnComplete,
                                                   bool queuedCompletion)
    : QObject(parent), m_deleteOnComplete(deleteOnComplete), m_queuedCompletion(queuedCompletion)
{
}

InternalProgressListener::InternalProgressListener(Callback callback, QObject *parent,
                                                   bool deleteOnComplete, bool queuedCompletion)
    : QObject(parent), m_callback(std::move(callback)), m_deleteOnComplete(deleteOnComplete),
      m_queuedCompletion(queuedCompletion)
{
}

void InternalProgressListener::NotifyStart(bool hasProgress)
{
    emit started(hasProgress);
}

void InternalProgressListener::NotifyProgress(int32_t value)
{
    emit progress(value);
}

void InternalProgressListener::NotifyStatusChanged(int32_t)
{
    emit statusChanged();
}

void InternalProgressListener::NotifyComplete(int32_t code, const tev::String &hint)
{
    const QString text = hintText(hint);
    if (!m_queuedCompletion) {
        onComplete(code, text);
        return;
    }
    QMetaObject::invokeMethod(this, "onComplete", Qt::QueuedConnection, Q_ARG(int, code),
                              Q_ARG(QString, text));
}

void InternalProgressListener::onComplete(int reason, const QString &hint)
{
    if (m_callback)
        m_callback(reason, hint);
    if (m_deleteOnComplete)
        deleteLater();
    emit finished(reason, hint);
}

ProgressListener::ProgressListener(QObject *parent) : ThreadSafeQObject(parent)
{
    // First receivers of their signals, so later ones see isRunning already switched.
    connect(this, &ProgressListener::started, this, [this] { setRunning(true); },
            Qt::DirectConnection);
    connect(this, &ProgressListener::finished, this, [this] { setRunning(false); },
            Qt::DirectConnection);
}

void ProgressListener::setResult(Result result)
{
    if (m_result == result)
        return;
    m_result = result;
    emit resultChanged(result);
}

void ProgressListener::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void ProgressListener::setNotifyProgressInterval(int ms)
{
    if (m_notifyProgressIntervalMs.load(std::memory_order_acquire) == ms)
        return;
    m_notifyProgressIntervalMs.store(ms, std::memory_order_release);
    emit notifyProgressIntervalChanged(ms);
}

void ProgressListener::NotifyStart(bool hasProgress)
{
    runInObjectThread([this, hasProgress] { emit started(hasProgress); });
}

void ProgressListener::NotifyProgress(int32_t value)
{
    runInObjectThread([this, value] { emit progress(value); });
}

void ProgressListener::NotifyStatusChanged(int32_t status)
{
    runInObjectThread([this, status] { emit statusChanged(status); });
}

void ProgressListener::NotifyComplete(int32_t code, const tev::String &hint)
{
    const QString text = hintText(hint);
    runInObjectThread([this, code, text] {
        setResult(ToResult(code));
        emit finished(m_result, text);
    });
}

} // namespace Tarvune
