#pragma once

// Routing tests over a map writer fixture: a temporary folder made the platform's two roots,
// with the fixture's world map in "Data/Res/" and its region maps in "Data/Maps/", as an
// installation holds them.

#include "../DBReader/DBReaderTestSupport.h"

#include "Platform/Utils/System.h"

#include <filesystem>
#include <string>

namespace routetest {

using dbtest::FixtureDir;
using dbtest::Wide;

class MapRootTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-routing-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        ASSERT_TRUE(zp::System::SetPaths(Wide(m_root + "/").c_str(), true,
                                         Wide(m_root + "/").c_str(), true));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    // Copies a fixture's world map (under the name given) and its region maps into the root.
    void InstallFixture(const char* fixture, const char* world, const char* nameInRoot)
    {
        const std::string dir = FixtureDir(fixture);
        std::filesystem::create_directories(m_root + "/Data/Res");
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::copy_file(dir + "/" + world, m_root + "/Data/Res/" + nameInRoot,
                                   std::filesystem::copy_options::overwrite_existing);
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    std::string m_root;
};

} // namespace routetest
