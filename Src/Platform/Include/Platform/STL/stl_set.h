#pragma once

// set lives with map over the same red-black tree.
#include "Platform/STL/stl_map.h"
