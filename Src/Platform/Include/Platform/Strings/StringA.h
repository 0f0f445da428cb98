#pragma once

// Everything of the narrow string family (and, as they convert into each other, the wide one).
#include "Platform/Strings/DString.h"
#include "Platform/Strings/SString.h"
