#pragma once

// Start-up and shut-down of the process's vector graphics state (the thick-line work area, then
// the vector image renderer), called by the platform object only, on the thread that starts and
// stops it. Start answers false when either cannot be initialised, leaving what it made in the
// two pointers; Stop releases whatever exists and clears them, so the memory report finds
// nothing of them.

#include "Platform/Types.h"

namespace zp {

struct TThickLineData;
class VectorImageRenderer;

bool StartVectorGraphics(TThickLineData*& workArea, VectorImageRenderer*& renderer);
void StopVectorGraphics(TThickLineData*& workArea, VectorImageRenderer*& renderer);

#ifdef TARVUNE_TEST_SWITCHES
// Test build only: the next start-ups see the work area's (1) or the renderer's (2)
// initialisation fail; 0 switches it off.
void SetVectorGraphicsStartFailure(int32 which);
#endif

} // namespace zp
