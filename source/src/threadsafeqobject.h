#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace Tarvune {

// A function to run on an object's thread, carried by a posted event. Destroying the event
// destroys the function and whatever it captured, whether it ran or not.
class FunctionEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = QEvent::User; // 1000, reserved for this event

    explicit FunctionEvent(const std::function<void()> &function)
        : QEvent(kType), m_function(function)
    {
    }

    const std::function<void()> &function() const { return m_function; }

private:
    std::function<void()> m_function;
};

// Base of the QML objects that receive engine callbacks on threads of the engine's choosing:
// runInObjectThread moves such work to the object's own thread.
class ThreadSafeQObject : public QObject
{
    Q_OBJECT

public:
    explicit ThreadSafeQObject(QObject *parent = nullptr) : QObject(parent) {}

    // Any thread. On the object's thread f runs before the call returns; elsewhere it is posted
    // and runs later from the object's event loop, in post order. Functions still queued when the
    // object is destroyed never run. An empty f is skipped.
    void runInObjectThread(const std::function<void()> &f);

protected:
    bool event(QEvent *e) override;
};

} // namespace Tarvune
