// The namespace's meta-object is produced by moc from tarvune.h; this unit gives it a home.
#include "tarvune.h"

namespace Tarvune {

Result ToResult(int code)
{
    if (code >= 0)
        return static_cast<Result>(code);
    // -3 (cancel) ... -7 (access denied) sit right after General; -8 (read only) has no name;
    // -9 (no disk space) ... -40 (engine not initialised) follow on.
    if (code <= -3 && code >= -7)
        return static_cast<Result>(-1002 - code);
    if (code <= -9 && code >= -40)
        return static_cast<Result>(-1003 - code);
    return Result::General;
}

static_assert(static_cast<int>(Result::AccessDenied) == -1002 - (-7), "access denied is -7");
static_assert(static_cast<int>(Result::NoDiskSpace) == -1003 - (-9), "no disk space is -9");

} // namespace Tarvune
