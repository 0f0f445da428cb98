#pragma once

// The world map database is created at SDK start-up (step 14); it lives with the map resources.

#include "Engine/MapRes/WorldMapDB.h"
