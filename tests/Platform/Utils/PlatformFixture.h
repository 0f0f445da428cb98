#pragma once

// Runs each test with the platform started (strings and logs need it) and a capture hook on the
// system log.

#include "LogCapture.h"

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

namespace zptest {

class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        InstallCapture();
    }
    void TearDown() override { zp::Platform::Shutdown(false); }
};

} // namespace zptest
