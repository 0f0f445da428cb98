// Traffic events: the values of a new event, roadblock kinds, the incident and route assignments,
// the reset with a shared update holder; icon values by id.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/TrafficImpl.h"

#include <gtest/gtest.h>

namespace {

using tevImpl::CCoordinates;
using tevImpl::CTrafficEvent;

class TrafficEventTest : public enginetest::SdkTest
{
protected:
    // An event with every field away from its reset value.
    static void Fill(CTrafficEvent& event, int32_t base)
    {
        event.Image().SetId(uint32_t(base));
        event.Position().Set(base, base + 1, 0);
        event.From().Set(base + 2, base + 3, 0);
        event.To().Set(base + 4, base + 5, 0);
        event.Area().SetBounds(base, base + 1, base, base + 1);
        event.Description().SetUtf8("Accident", -1);
        event.PreviewUrl().SetUtf8("https://traffic.invalid/?Event=7", -1);
        event.SetDelay(base * 10);
        event.SetLength(base * 100);
        event.SetRouteDistance(base * 1000);
        event.SetEventClass(base + 6);
        event.SetEventCode(base + 7);
        event.SetLevel(base + 8);
        event.SetEventId(base + 9);
        event.FromReference()[0] = uint32_t(base);
        event.SetRouteWords(uint64_t(base), base, base);
    }
};

TEST_F(TrafficEventTest, NewEventValues)
{
    CTrafficEvent event;
    EXPECT_FALSE(event.IsRoadblock());
    EXPECT_FALSE(event.IsUserRoadblock());
    EXPECT_EQ(4, event.GetLevel());
    EXPECT_EQ(-1, event.GetEventId());
    EXPECT_FALSE(event.GetCoordinates().IsValid());
    EXPECT_FALSE(event.GetFrom().IsValid());
    EXPECT_EQ(14000, event.GetImage().GetUid());
    EXPECT_TRUE(event.GetArea().IsEmpty());
    EXPECT_EQ(0, event.GetDescription().Length());
    EXPECT_TRUE(event.GetUpdateHolder());

    tev::ITrafficEvent* made = tev::CreateNew<tev::ITrafficEvent>();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(14000, made->GetImage().GetUid());
    made->Release();
}

TEST_F(TrafficEventTest, RoadblockKinds)
{
    struct Case
    {
        int32_t delay, eventClass;
        bool roadblock, user;
    };
    const Case cases[] = {
        {-1, 0, true, false},
        {0, 100, false, true},
        {-1, 100, true, true},
        {120, 99, false, false},
    };
    for (const Case& c : cases) {
        CTrafficEvent event;
        event.SetDelay(c.delay);
        event.SetEventClass(c.eventClass);
        EXPECT_EQ(c.roadblock, event.IsRoadblock()) << c.delay << " " << c.eventClass;
        EXPECT_EQ(c.user, event.IsUserRoadblock()) << c.delay << " " << c.eventClass;
    }
}

TEST_F(TrafficEventTest, AssignCopiesTheIncidentAndAssignRouteEventTheRoutePart)
{
    CTrafficEvent source;
    Fill(source, 10);
    CTrafficEvent target;
    target.Assign(source);
    EXPECT_EQ(10, target.GetImage().GetUid());
    EXPECT_TRUE(target.GetCoordinates().IsEqual(source.GetCoordinates()));
    EXPECT_TRUE(target.GetArea().IsEqual(source.GetArea()));
    EXPECT_EQ(0, target.GetDescription().Compare(source.GetDescription()));
    EXPECT_EQ(0, target.GetPreviewUrl().Compare(source.GetPreviewUrl()));
    EXPECT_EQ(100, target.GetDelay());
    EXPECT_EQ(1000, target.GetLength());
    EXPECT_EQ(16, target.GetEventClass());
    EXPECT_EQ(17, target.GetEventCode());
    EXPECT_EQ(18, target.GetLevel());
    EXPECT_EQ(19, target.GetEventId());
    // The route part stays.
    EXPECT_EQ(0, target.GetRouteDistance());
    EXPECT_FALSE(target.GetFrom().IsValid());
    EXPECT_FALSE(target.GetTo().IsValid());
    EXPECT_NE(target.GetUpdateHolder(), source.GetUpdateHolder());

    target.AssignRouteEvent(source);
    EXPECT_EQ(10000, target.GetRouteDistance());
    EXPECT_TRUE(target.GetFrom().IsEqual(source.GetFrom()));
    EXPECT_TRUE(target.GetTo().IsEqual(source.GetTo()));
    EXPECT_EQ(10u, target.FromReference()[0]);
    EXPECT_EQ(target.GetUpdateHolder(), source.GetUpdateHolder());

    // A list copies elements by the route assignment.
    tev::List<tev::RouteTrafficEvent> events;
    ASSERT_NE(nullptr, events.Detach());
    ASSERT_EQ(0, events->Append(source));
    EXPECT_EQ(10000, events->At(0)->GetRouteDistance());
}

TEST_F(TrafficEventTest, ResetGivesASharedHolderUp)
{
    CTrafficEvent event;
    Fill(event, 3);
    const auto own = event.GetUpdateHolder();
    event.Reset();
    EXPECT_EQ(-1, event.GetEventId());
    EXPECT_EQ(0, event.GetDelay());
    EXPECT_EQ(14000, event.GetImage().GetUid());
    // Held here by the test too: shared, so the event takes a new one.
    EXPECT_NE(own, event.GetUpdateHolder());

    CTrafficEvent copy;
    copy.AssignRouteEvent(event);
    const auto shared = event.GetUpdateHolder().get();
    event.Reset();
    EXPECT_NE(shared, event.GetUpdateHolder().get());
    EXPECT_EQ(shared, copy.GetUpdateHolder().get());
    // Now private: kept.
    const auto mine = copy.GetUpdateHolder().get();
    copy.Reset();
    EXPECT_EQ(mine, copy.GetUpdateHolder().get());
}

TEST_F(TrafficEventTest, IconsCompareById)
{
    icon::IconImpl none;
    EXPECT_FALSE(none.IsValid());
    icon::IconImpl a(5);
    icon::IconImpl b(5);
    icon::IconImpl other(6);
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(other));
    tev::IIcon* clone = a.Clone();
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->IsEqual(a));
    EXPECT_EQ(1, clone->GetRefCount());
    clone->Release();
    none.Assign(a);
    EXPECT_EQ(5, none.GetUid());
}

} // namespace
