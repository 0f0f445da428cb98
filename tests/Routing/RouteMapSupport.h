#pragma once

// Routing tests over a map writer fixture: a temporary folder made the platform's two roots,
// with the fixture's world map in "Data/Res/" and its region maps in "Data/Maps/", as an
// installation holds them.

#include "../DBReader/DBReaderTestSupport.h"

#include "DBTools/DBTools.h"

#include "Platform/Utils/System.h"

#include <filesystem>
#include <memory>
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
        CloseTools();
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    // Copies a fixture's world map (under the name given) and its region maps into the root.
    void InstallFixture(const char* fixture, const char* world, const char* nameInRoot)
    {
        InstallFixtureFrom(FixtureDir(fixture), world, nameInRoot);
    }
    void InstallFixtureFrom(const std::string& dir, const char* world, const char* nameInRoot)
    {
        std::filesystem::create_directories(m_root + "/Data/Res");
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::copy_file(dir + "/" + world, m_root + "/Data/Res/" + nameInRoot,
                                   std::filesystem::copy_options::overwrite_existing);
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // Opens the installed world map with a reader of the test's own (not the process's) and
    // makes map tools over it with mode 4.
    bool OpenTools(const char* fixture, const char* world)
    {
        return OpenToolsFrom(FixtureDir(fixture), world);
    }
    bool OpenToolsFrom(const std::string& dir, const char* world)
    {
        tools.reset();
        reader.reset();
        utils.reset(new dbtest::FakeLanguageUtils(dir));
        reader = zp::make_shared<DBReader::CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        if (!reader->Create(Wide(m_root + "/Data/Res/" + world).c_str(), nullptr) ||
            !reader->OpenMaps(Wide(m_root + "/cache/").c_str()))
            return false;
        tools = DBTools::CDBTools::Create(4, reader);
        return static_cast<bool>(tools);
    }
    void CloseTools()
    {
        tools.reset();
        reader.reset();
    }

    std::string m_root;
    std::unique_ptr<dbtest::FakeLanguageUtils> utils;
    zp::shared_ptr<DBReader::CDBReader> reader;
    zp::shared_ptr<DBTools::CDBTools> tools;
};

} // namespace routetest
