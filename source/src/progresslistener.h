#pragma once

#include "tarvune.h"
#include "threadsafeqobject.h"

#include "tev/IProgressListener.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// Casts by the interface's name (qobject_cast, qt_metacast) yield the listener side.
Q_DECLARE_INTERFACE(tev::IProgressListener, "tev::IProgressListener")

namespace Tarvune {

// A completion bridge for the module's own code: re-emits the engine's reports as signals on the
// calling thread, optionally runs a callback, deletes itself and defers completion to the event
// loop. Lives on the thread that created it.
class InternalProgressListener : public QObject, public tev::IProgressListener
{
    Q_OBJECT
    Q_INTERFACES(tev::IProgressListener)

public:
    using Callback = std::function<void(int reason, const QString &hint)>;

    InternalProgressListener(QObject *parent, bool deleteOnComplete, bool queuedCompletion);
    InternalProgressListener(Callback callback, QObject *parent, bool deleteOnComplete,
                             bool queuedCompletion);

    // Before the listener is handed to an engine operation only.
    void setCallback(Callback callback) { m_callback = std::move(callback); }
    void setProgressMultiple(int value) { m_progressMultiple = value; }
    void setStatusMultiple(int value) { m_statusMultiple = value; }

    void NotifyStart(bool hasProgress) override;
    int32_t GetProgressMultiple() override { return m_progressMultiple; }
    int32_t GetNotifyProgressInterval() override { return m_statusMultiple; }
    void NotifyProgress(int32_t value) override;
    void NotifyStatusChanged(int32_t status) override;
    void NotifyComplete(int32_t code, const tev::String &hint) override;

signals:
    void started(bool hasProgress);
    void progress(int progress);
    void statusChanged();
    void finished(int reason, QString hint);

protected:
    // Callback first, then the deletion request, then finished (the object still alive).
    Q_INVOKABLE virtual void onComplete(int reason, const QString &hint = QString());

private:
    Callback m_callback;
    bool m_deleteOnComplete;
    bool m_queuedCompletion;
    int m_progressMultiple = 100;
    int m_statusMultiple = 200;
};

// The QML-visible bridge: every report is delivered on the listener's own thread, and the
// completion code becomes a Result.
class ProgressListener : public ThreadSafeQObject, public tev::IProgressListener
{
    Q_OBJECT
    Q_INTERFACES(tev::IProgressListener)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(int notifyProgressIntervalMs READ notifyProgressIntervalMs
                   WRITE setNotifyProgressInterval NOTIFY notifyProgressIntervalChanged)
    Q_PROPERTY(Tarvune::Result result READ result WRITE setResult NOTIFY resultChanged)

public:
    explicit ProgressListener(QObject *parent = nullptr);

    bool isRunning() const { return m_isRunning; }
    int notifyProgressIntervalMs() const
    {
        return m_notifyProgressIntervalMs.load(std::memory_order_acquire);
    }
    Result result() const { return m_result; }
    void setResult(Result result);

    void NotifyStart(bool hasProgress) override;
    // Asked on whatever thread reports progress.
    int32_t GetNotifyProgressInterval() override { return notifyProgressIntervalMs(); }
    void NotifyProgress(int32_t value) override;
    void NotifyStatusChanged(int32_t status) override;
    void NotifyComplete(int32_t code, const tev::String &hint) override;

signals:
    void started(bool hasProgress);
    void progress(int percentage);
    void finished(Tarvune::Result result, QString hint = QString());
    void statusChanged(int status);
    void notifyProgressIntervalChanged(int notifyProgressIntervalMs);
    void resultChanged(Tarvune::Result result);
    void isRunningChanged();

public slots:
    void setNotifyProgressInterval(int notifyProgressIntervalMs);

private:
    void setRunning(bool running);

    std::atomic<int> m_notifyProgressIntervalMs{500};
    bool m_isRunning = false;
    Result m_result = Result::Ok;
};

} // namespace Tarvune
