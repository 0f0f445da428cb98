#pragma once

// Creation of the world map database at SDK start-up. The database stays the inert stand-in
// until the map-resource subsystem lands; publishing it as the process-wide map reader comes
// with the map reader.
//
// Threads: main thread (start-up).

#include "Engine/ApiImpl/Inert/InertServices.h"

#include <cstdint>

namespace tevImpl {

// Allocates the world map database into out and opens its map: InitMap's code, or -14 when the
// object could not be allocated (out stays null then). The caller owns out in every case.
int32_t CreateWorldMapDB(CWorldMapDB*& out);

} // namespace tevImpl
