#pragma once

// Log and assertion helpers of the data providers: messages carry "DataProvider" and the
// qualified function name as their first two texts.

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#define DP_LOG(level, function, format, ...)                                                       \
    ZP_LOG((level), "<%s><%s> " format, "DataProvider", (function), ##__VA_ARGS__)

// Reports the runtime assertion with the given expression text; execution goes on.
#define DP_ASSERT_TEXT(text, function)                                                             \
    ::zp::System::Assert(false, (text), (function), __FILE__, __LINE__)
