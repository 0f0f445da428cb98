#pragma once

#include "tev/IApiCallLogger.h"
#include "tev/ITimerService.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Tarvune {

// The category every engine log line reaches Qt through.
const QLoggingCategory &tevLog();

// The engine's host: the one object that creates the engine, the Qt timer whose ticks are the
// engine's main-loop steps (so the thread that creates it, the GUI thread, is the engine's main
// thread), the engine's log sink, and the recursive mutex the QML layer holds around its engine
// calls (ManagerLock). Created on first use; lives until process exit.
class TvManager : public QTimer, public tev::IApiCallLogger, public tev::ITimerService
{
public:
    // The process's manager, created on the first call; that call starts the engine and returns
    // once it runs. When the engine cannot start, the process ends here (abort).
    static std::shared_ptr<TvManager> instance();

    ~TvManager() override;

    QMutex &mutex() { return m_mutex; }

    // Engine log levels: 0 verbose ... 5 fatal, 6 silent. Any thread.
    int logLevel() const { return m_logLevel.load(); }
    void setLogLevel(int level) { m_logLevel.store(level); }

    // Releases the engine when one exists; nothing otherwise. GUI thread.
    static void releaseSdk();

    // tev::IApiCallLogger; any thread, no lock.
    void onLog(int32_t level, const char *text, uint32_t length) override;
    int32_t GetLogLevel() override { return m_logLevel.load(); }
    bool IsSystemLogEnabled() override { return false; }

    // tev::ITimerService. Start and Stop act on the timer's own thread: from another thread
    // they are queued to it.
    int32_t SetListener(tev::ITimerListener *listener) override;
    void RemoveListener() override;
    int32_t Start(int32_t intervalMs) override;
    int32_t Stop() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    TvManager();

    QMutex m_mutex{QMutex::Recursive};
    std::atomic<int> m_logLevel{2};
    tev::ITimerListener *m_listener = nullptr;
};

// Scoped engine lock of the QML layer: keeps the manager alive (creating it, and so starting
// the engine, on first use) and holds its recursive mutex. Any thread.
class ManagerLock
{
public:
    ManagerLock() : m_manager(TvManager::instance()) { m_manager->mutex().lock(); }
    ~ManagerLock()
    {
        m_manager->mutex().unlock();
        m_manager.reset();
    }
    ManagerLock(const ManagerLock &) = delete;
    ManagerLock &operator=(const ManagerLock &) = delete;

private:
    std::shared_ptr<TvManager> m_manager;
};

} // namespace Tarvune
