#pragma once

// PostToMainThread: the engine-wide way to run a procedure later on the main thread. The
// procedure becomes a single shot of the platform's main timer manager, so it runs at a tick of
// the main thread once delayMs have passed, never inside the posting call; procedures due at the
// same tick run in posting order. CancelTimersOf(owner) drops the pending ones of an owner.
//
// Threads: any thread may post.

#include "Platform/STL/stl_function.h"
#include "Platform/Types.h"

namespace tevImpl {

// The posting statement: file name and line.
struct SourceLocation
{
    const char* m_file = nullptr;
    zp::int32 m_line = 0;
};

#define TEV_HERE (::tevImpl::SourceLocation{__FILE__, __LINE__})

// owner: what CancelTimersOf matches; none takes the procedure's bound object. A negative delay
// counts as 0. False when nothing was queued (no main timer manager, or it refused); the
// procedure is then dropped.
bool PostToMainThread(const SourceLocation& where, zp::int32 delayMs,
                      const zp::procedure<void>& proc, const void* owner = nullptr);

} // namespace tevImpl
