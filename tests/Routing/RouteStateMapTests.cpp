// The route state factory's map: the caller's map tools, else the process-wide reader, else a
// world map of its own found under the roots; a writer-made map in a temporary root.

#include "RouteMapSupport.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Module/RouteModulesImpl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace zp;
using DBTools::CDBTools;

namespace {

constexpr uint64 kGridLink = (uint64(2550083582u) << 32) | 0; // roadgrid: 0_0 to 1_0, 111 m

class RouteStateMapTest : public routetest::MapRootTest
{
protected:
    shared_ptr<TRouteStateVector> Create(const shared_ptr<CDBTools>& tools = {})
    {
        return TRouteStateVector::CreateRouteStateVector(tools,
                                                         CDefRoutingParams::GetInstance().get());
    }
    // The bundle's map tools read the grid's first link.
    static void ExpectGridLink(TRouteStateVector& state)
    {
        ASSERT_TRUE(state.GetDBTools());
        DBReader::TLinkRoutingDataEx route(state.GetDBTools()->GetReader());
        ASSERT_TRUE(route.IsBound());
        ASSERT_TRUE(state.GetDBTools()->ReadLinkRouteData(route, kGridLink));
        EXPECT_EQ(route.dwLength, 111u);
    }
};

TEST_F(RouteStateMapTest, NoMapAnywhereGivesNoBundle)
{
    ASSERT_FALSE(DBReader::CDBReader::GetInstance());
    EXPECT_FALSE(Create());
    std::filesystem::create_directories(m_root + "/Data/Res");
    std::ofstream(m_root + "/Data/Res/Other.map") << "not a world map";
    EXPECT_FALSE(Create());
}

TEST_F(RouteStateMapTest, OpensTheFirstWorldMapByNameAndKeepsItsReader)
{
    struct Case
    {
        const char* corruptName; // a second file that is not a world map
        bool opens;
    } cases[] = {
        {nullptr, true},
        {"WM_9_999.map", true},  // sorts after the real map
        {"WM_0_000.map", false}, // sorts first: only the first map is tried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corruptName ? c.corruptName : "alone");
        std::filesystem::remove_all(m_root + "/Data");
        InstallFixture("roadgrid-byte", "WM_7_271.map", "WM_7_271.map");
        if (c.corruptName)
            std::ofstream(m_root + "/Data/Res/" + c.corruptName) << "not a world map";
        shared_ptr<TRouteStateVector> state = Create();
        ASSERT_EQ(static_cast<bool>(state), c.opens);
        if (!state)
            continue;
        EXPECT_TRUE(state->IsComplete());
        EXPECT_TRUE(state->HasMapTools());
        ASSERT_TRUE(state->m_pMapReader);
        EXPECT_EQ(state->GetDBTools()->GetReader().get(), state->m_pMapReader.get());
        EXPECT_EQ(state->GetDBTools()->GetCustomization().m_Context, 4);
        ExpectGridLink(*state);
    }
}

TEST_F(RouteStateMapTest, ProcessReaderAndGivenToolsComeFirst)
{
    InstallFixture("roadgrid-byte", "WM_7_271.map", "WM_7_271.map");
    // The process-wide reader: the bundle's tools read through it and no reader of its own opens.
    ASSERT_TRUE(OpenTools("roadgrid-byte", "WM_7_271.map"));
    const shared_ptr<DBReader::CDBReader> current = reader;
    DBReader::CDBReader::SetInstance(current);
    {
        shared_ptr<TRouteStateVector> state = Create();
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->m_pMapReader);
        EXPECT_EQ(state->GetDBTools()->GetReader().get(), current.get());
        ExpectGridLink(*state);
    }
    DBReader::CDBReader::SetInstance(shared_ptr<DBReader::CDBReader>());

    // Given tools are shared as they are, even with a world map at hand.
    const shared_ptr<CDBTools> given = CDBTools::Create(4, shared_ptr<DBReader::CDBReader>());
    shared_ptr<TRouteStateVector> state = Create(given);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetDBTools().get(), given.get());
    EXPECT_FALSE(state->m_pMapReader);
}

} // namespace
