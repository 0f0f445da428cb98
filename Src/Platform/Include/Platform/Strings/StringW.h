#pragma once

// Everything of the wide string family (and, as they convert into each other, the narrow one).
#include "Platform/Strings/DString.h"
#include "Platform/Strings/SString.h"
