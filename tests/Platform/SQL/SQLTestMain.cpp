// One platform per test process, with SQLite set up the way Platform::Init sets it up.

#include "Platform/SQL/SQLBase.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

namespace {

class SQLEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        // Platform::Init does this itself once it is wired; a second call changes nothing.
        ASSERT_TRUE(zp::SQLInitLib(true));
    }
    void TearDown() override
    {
        zp::SQLDestroyLib();
        zp::Platform::Shutdown(false);
    }
};

const ::testing::Environment* const s_env =
    ::testing::AddGlobalTestEnvironment(new SQLEnvironment());

} // namespace
