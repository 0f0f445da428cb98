#pragma once

#include <QObject>

// The module's namespace as QML sees it: QML writes Tarvune.Result.NotFound.
namespace Tarvune {
Q_NAMESPACE

// Engine result codes as QML names them. 0 is success; the engine's negative codes map onto
// -1000 (General) and -999 ... -963 in the order below; positive codes pass unchanged.
enum class Result {
    Ok = 0,
    General = -1000,
    Cancel,
    NotSupported,
    Exist,
    Io,
    AccessDenied,
    NoDiskSpace,
    InUse,
    NotFound,
    OutOfRange,
    Invalidated,
    NoMemory,
    InvalidInput,
    ReducedResult,
    Required,
    NoRoute,
    WaypointAccess,
    RouteTooLong,
    InternalAbort,
    Connection,
    NetworkFailed,
    NoConnection,
    ConnectionRequired,
    SendFailed,
    RecvFailed,
    CouldNotStart,
    NetworkTimeout,
    NetworkCouldntResolveHost,
    NetworkCouldntResolveProxy,
    NetworkCouldntResume,
    NotLoggedIn,
    Suspended,
    UpToDate,
    ResourceMissing,
    OperationTimeout,
    Busy,
    Expired,
    EngineNotInitialized,
};
Q_ENUM_NS(Result)

static_assert(static_cast<int>(Result::Cancel) == -999, "Cancel opens the named range");
static_assert(static_cast<int>(Result::EngineNotInitialized) == -963,
              "the named range ends at -963");

} // namespace Tarvune

namespace Tarvune {

// The engine's 32-bit result code as a Result: 0 is Ok and positive codes pass unchanged; the
// engine's named negative codes map to their Result values; every other code is General.
Result ToResult(int code);

} // namespace Tarvune
