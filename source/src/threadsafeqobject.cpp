#include "threadsafeqobject.h"

#include <QCoreApplication>
#include <QThread>

namespace Tarvune {

void ThreadSafeQObject::runInObjectThread(const std::function<void()> &f)
{
    if (!f)
        return;
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    // Qt's queue owns the event; it discards it unrun when this object is destroyed first.
    QCoreApplication::postEvent(this, new FunctionEvent(f), Qt::NormalEventPriority);
}

bool ThreadSafeQObject::event(QEvent *e)
{
    if (e->type() == FunctionEvent::kType) {
        if (const auto &f = static_cast<FunctionEvent *>(e)->function())
            f();
        return true;
    }
    return QObject::event(e);
}

} // namespace Tarvune
