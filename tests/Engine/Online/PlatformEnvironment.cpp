// The core's heap and per-thread state, up for the whole test program.

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

namespace {

class PlatformEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(zp::Platform::Init(false)); }
    void TearDown() override { zp::Platform::Shutdown(false); }
};

const ::testing::Environment* const g_platform =
    ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

} // namespace
