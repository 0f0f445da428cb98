#pragma once

// The texts the SDK answers for result codes, and the tables that turn other subsystems' status
// values into result codes and hint texts. Translated texts come from the SDK's user-interface or
// voice localization, looked up on every call (the SDK registers them at start-up and clears them
// at release, so no caller keeps a pointer across a restart).
//
// Threads: main thread (the localizations are main-thread objects).

#include "Platform/Types.h"

namespace tevImpl {

class CLocalization;

// The SDK's localizations; none clears them.
void SetResultLocalizations(CLocalization* ui, CLocalization* voice);

// The fixed text of code, else its translated text from the voice (voice) or user-interface
// localization; "" without that localization. The pointer belongs to the literal or to the
// localization.
const char16_t* ErrorText(zp::int32 code, bool voice);
// The string id of code's translated text; 0 for the codes with a fixed text.
zp::uint32 ErrorTextId(zp::int32 code);

// The core route object's calculation status (0..39) as a result code.
zp::int32 RouteStatusToResult(zp::int32 status);
// Its hint text: translated through the user-interface localization when the status has an id
// (the built-in English text without one), else the built-in text; "" for the others.
const char16_t* RouteStatusText(zp::int32 status);
// The renderer's result as a result code.
zp::int32 MapRenderResult(zp::int32 result);
// -9 when the platform's disk-full flag is set, else -6; the flag is cleared.
zp::int32 GetIoErrorCode();

} // namespace tevImpl
