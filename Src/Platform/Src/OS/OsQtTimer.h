#pragma once

// The event-loop timer service behind SysTimer: a Qt timer of the calling thread, which needs a
// Qt event dispatcher on that thread (the GUI thread of a Qt application, or a QThread).

#include "Platform/Threads/Timers.h"

namespace zp::os {

// The process-wide Qt backend.
ISysTimerBackend* QtSysTimerBackend();

} // namespace zp::os
