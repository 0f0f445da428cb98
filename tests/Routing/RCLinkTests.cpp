// Route-calculation links: defaults, copies (attachments left behind, the path search's data word
// and the attribute bytes carried), custom shapes and charging stops, attachment release, the
// link reference, and the list operations of the strategies.

#include "PlatformFixture.h"

#include "Routing/Module/RCLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zp;

namespace {

using RCLinkTest = zptest::PlatformTest;

// An attachment that counts its deletions.
struct CountedAttachment : IRCLinkAttachment
{
    explicit CountedAttachment(int* deleted) : m_deleted(deleted) {}
    ~CountedAttachment() override { ++*m_deleted; }
    int* m_deleted;
};

struct CountedStation : IEVChargingStation
{
    explicit CountedStation(int* deleted) : m_deleted(deleted) {}
    ~CountedStation() override { ++*m_deleted; }
    const TEVStationIdentifier& GetIdentifier() const override { return m_id; }
    double GetArrivalCharge() const override { return 0.0; }
    double GetDepartureCharge() const override { return 0.0; }
    int32 GetChargingTimeS() const override { return 0; }
    int32 GetStationValue() const override { return 0; }
    TEVStationIdentifier m_id = 0;
    int* m_deleted;
};

CRCLink* MakeLink(int64 id, uint16 waypoint = IRCLink::KNoWaypoint)
{
    CRCLink* link = new CRCLink;
    link->m_nLinkId = id;
    link->m_usWaypointIndex = waypoint;
    return link;
}

// "id" or "id@w" per link.
std::string Describe(const TRCLinkDeque& links)
{
    std::string out;
    for (const CRCLink* link : links) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(link->GetLinkId());
        if (link->HasWaypointIndex())
            out += '@' + std::to_string(link->GetWaypointIndex());
    }
    return out;
}

void Fill(TRCLinkDeque& links, std::initializer_list<int64> ids)
{
    for (int64 id : ids)
        links.push_back(MakeLink(id));
}

TEST_F(RCLinkTest, NewLinkIsAnInvalidMarkerWithoutExtras)
{
    const CRCLink link;
    EXPECT_FALSE(link.IsValid());
    EXPECT_EQ(link.GetLinkId(), -1);
    EXPECT_FALSE(link.HasWaypointIndex());
    EXPECT_EQ(link.GetWaypointIndex(), 0xFFFF);
    EXPECT_EQ(link.GetDirection(), 0);
    EXPECT_EQ(link.GetLength(), 0u);
    EXPECT_EQ(link.GetSpeed(), 0.0);
    EXPECT_EQ(link.GetTimeCost(), 0);
    EXPECT_EQ(link.m_usCode, 0x7000);
    EXPECT_EQ(link.m_usLinkData, 0xFFFF);
    EXPECT_FALSE(link.HasAbstractGeometry());
    EXPECT_EQ(link.GetCustomGeometry(), nullptr);
    EXPECT_EQ(link.GetCustomGeometryData(), nullptr);
    EXPECT_EQ(link.GetChargingStations(), nullptr);
}

TEST_F(RCLinkTest, CopyCarriesEveryFieldButTheAttachments)
{
    int deleted = 0;
    CRCLink source;
    source.m_nLinkId = 0x123456789ALL;
    source.m_nTimeCost = 12;
    source.m_dSpeed = 13.75;
    source.m_uiLength = 480;
    source.m_ucDirection = 1;
    source.m_bRestricted = 1;
    source.m_usCode = 0x0015;
    source.m_bInsideManoeuvre = 1;
    source.m_usWaypointIndex = 2;
    source.m_usLinkData = 0x00AB;
    source.m_ucSideRoads = 255;
    source.m_nManoeuvreDistance = 1234;
    source.m_nTotalTime = 47;
    source.m_nDelay = -1;
    ASSERT_TRUE(source.AddAbstractGeometry(new CountedAttachment(&deleted)));

    const CRCLink copy(source);
    EXPECT_EQ(copy.GetLinkId(), 0x123456789ALL);
    EXPECT_EQ(copy.GetTimeCost(), 12);
    EXPECT_EQ(copy.GetSpeed(), 13.75);
    EXPECT_EQ(copy.GetLength(), 480u);
    EXPECT_EQ(copy.GetDirection(), 1);
    EXPECT_EQ(copy.m_bRestricted, 1);
    EXPECT_EQ(copy.m_usCode, 0x0015);
    EXPECT_EQ(copy.m_bInsideManoeuvre, 1);
    EXPECT_EQ(copy.GetWaypointIndex(), 2);
    EXPECT_EQ(copy.m_usLinkData, 0x00AB);
    EXPECT_EQ(copy.m_ucSideRoads, 255);
    EXPECT_EQ(copy.m_nManoeuvreDistance, 1234);
    EXPECT_EQ(copy.m_nTotalTime, 47);
    EXPECT_EQ(copy.m_nDelay, -1);
    EXPECT_FALSE(copy.HasAbstractGeometry());
    EXPECT_TRUE(source.HasAbstractGeometry());
    EXPECT_EQ(deleted, 0);

    // The charging-stations link is made the same way from an ordinary link.
    const CRCLink_EVChargingStations ev(source);
    EXPECT_EQ(ev.m_usLinkData, 0x00AB);
    EXPECT_EQ(ev.m_usCode, 0x0015);
    EXPECT_FALSE(ev.HasAbstractGeometry());
    EXPECT_EQ(ev.GetChargingStations(), nullptr);
}

TEST_F(RCLinkTest, ReleaseAttachmentsPopsTheLastOnlyWhileTwoOrMoreRemain)
{
    struct Case
    {
        int count;
        bool popLastOnly;
        int deleted;    // attachments deleted by the call
        bool dequeKept; // the link still has attachments
        uint64 remaining;
    };
    const Case cases[] = {
        {0, true, 0, false, 0}, {1, true, 1, false, 0},  {2, true, 1, true, 1},
        {3, true, 1, true, 2},  {3, false, 3, false, 0},
    };
    for (const Case& c : cases) {
        int deleted = 0;
        {
            CRCLink link;
            for (int i = 0; i < c.count; ++i)
                ASSERT_TRUE(link.AddAbstractGeometry(new CountedAttachment(&deleted)));
            link.ReleaseAttachments(c.popLastOnly);
            EXPECT_EQ(deleted, c.deleted) << c.count << " " << c.popLastOnly;
            EXPECT_EQ(link.HasAbstractGeometry(), c.dequeKept);
            EXPECT_EQ(link.GetAttachments() ? link.GetAttachments()->size() : 0, c.remaining);
        }
        EXPECT_EQ(deleted, c.count); // the destructor takes the rest
    }
}

TEST_F(RCLinkTest, CustomGeometryKeepsItsPointListsThroughCopies)
{
    CRCLink_CustomGeometry link;
    EXPECT_EQ(link.GetCustomGeometry(), nullptr); // the vectors exist but are empty
    EXPECT_EQ(link.GetCustomGeometryData(), nullptr);
    link.m_nLinkId = 9;
    link.m_usLinkData = 17;
    for (int32 i = 0; i < 3; ++i) {
        link.m_arrShape.push_back(Vec2<int32>(100 * i, -50 * i));
        link.m_arrValues.push_back(i * 7);
    }
    const CRCLink_CustomGeometry copy(link);
    ASSERT_NE(copy.GetCustomGeometry(), nullptr);
    ASSERT_NE(copy.GetCustomGeometryData(), nullptr);
    ASSERT_EQ(copy.GetCustomGeometry()->size(), 3u);
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ((*copy.GetCustomGeometry())[i], Vec2<int32>(100 * i, -50 * i));
        EXPECT_EQ((*copy.GetCustomGeometryData())[i], i * 7);
    }
    EXPECT_NE(copy.GetCustomGeometry()->data(), link.GetCustomGeometry()->data());
    EXPECT_EQ(copy.m_usLinkData, 17);
    EXPECT_EQ(copy.GetChargingStations(), nullptr);

    // A range result: shape without values.
    CRCLink_CustomGeometry range;
    range.m_arrShape.push_back(Vec2<int32>(1, 2));
    EXPECT_NE(range.GetCustomGeometry(), nullptr);
    EXPECT_EQ(range.GetCustomGeometryData(), nullptr);
}

TEST_F(RCLinkTest, ChargingStationLinkOwnsItsStops)
{
    int deleted = 0;
    {
        CRCLink_EVChargingStations link;
        EXPECT_EQ(link.GetChargingStations(), nullptr);
        link.m_arrStations.push_back(new CountedStation(&deleted));
        link.m_arrStations.push_back(new CountedStation(&deleted));
        ASSERT_NE(link.GetChargingStations(), nullptr);
        EXPECT_EQ(link.GetChargingStations()->size(), 2u);
        EXPECT_EQ(link.GetCustomGeometry(), nullptr);
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(RCLinkTest, LinkReferencePacksIdAndDirection)
{
    struct Case
    {
        int64 id;
        uint8 direction;
        uint64 reference;
    };
    const Case cases[] = {
        {0x0000000100000002LL, 0, 0x0000000100000004ull},
        {0x0000000100000002LL, 1, 0x0000000100000005ull},
        {0x7FFFFFFF00000005LL, 1, 0x7FFFFFFF0000000Bull}, // lower bits 2k+1: direction 1, k
        {0x0000000000000000LL, 0, 0},
        {0x0000002A7FFFFFFFLL, 1, 0x0000002AFFFFFFFFull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeLinkReference(c.id, c.direction), c.reference);
        int64 id = 0;
        uint8 direction = 9;
        DecodeLinkReference(c.reference, id, direction);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(direction, c.direction);
    }
    // A header link decodes its entry and takes the given time.
    CRCLink* header = CreateHeaderLink(TPreviousRouteLink{0x0000000100000005ull, 30});
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetLinkId(), 0x0000000100000002LL);
    EXPECT_EQ(header->GetDirection(), 1);
    EXPECT_EQ(header->GetTimeCost(), 30);
    delete header;
}

TEST_F(RCLinkTest, TotalTimeIsTimeCostPlusRoundedRunningTime)
{
    struct Case
    {
        int32 timeCost;
        uint32 length;
        double speed;
        int32 total;
    };
    const Case cases[] = {
        {0, 100, 10.0, 10}, {5, 25, 10.0, 8}, {5, 24, 10.0, 7}, {0, 0, 0.0, 0}, {3, 50, 0.0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRCLink::ComputeTotalTime(c.timeCost, c.length, c.speed), c.total);
}

TEST_F(RCLinkTest, ListOperationsOfTheStrategies)
{
    enum Op { Append, Cut, Replace, Header };
    struct Case
    {
        const char* name;
        Op op;
        std::initializer_list<int64> route; // the first link carries waypoint index 0
        std::initializer_list<int64> other; // appended or header links
        uint64 index;
        bool ok;
        const char* expected;
        const char* otherAfter;
    };
    const Case cases[] = {
        {"append", Append, {1, 2}, {3, 4}, 0, true, "1@0 2 3 4", ""},
        {"append to empty", Append, {}, {3}, 0, true, "3", ""},
        {"append nothing", Append, {1}, {}, 0, true, "1@0", ""},
        {"cut after first", Cut, {1, 2, 3}, {}, 0, true, "1@0", ""},
        {"cut after last", Cut, {1, 2, 3}, {}, 2, true, "1@0 2 3", ""},
        {"cut beyond", Cut, {1, 2}, {}, 7, true, "1@0 2", ""},
        {"replace first", Replace, {1, 2}, {9}, 0, true, "9 2", ""},
        {"replace outside", Replace, {1, 2}, {9}, 2, false, "1@0 2", ""},
        {"header in front", Header, {5, 6}, {1, 2}, 0, true, "1@0 2 5 6", ""},
        {"header on empty", Header, {}, {1}, 0, true, "1@0", ""},
        {"no header", Header, {5}, {}, 0, true, "5@0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRCLinkDeque route;
        TRCLinkDeque other;
        Fill(route, c.route);
        if (!route.empty())
            route.front()->m_usWaypointIndex = 0;
        Fill(other, c.other);
        bool ok = true;
        switch (c.op) {
        case Append:
            ok = AppendRCLinks(route, other);
            break;
        case Cut:
            CutRCLinksAfter(route, c.index);
            break;
        case Replace: {
            CRCLink* replacement = other.front();
            other.clear();
            ok = ReplaceRCLink(route, c.index, replacement);
            break;
        }
        case Header:
            ok = PrependHeaderLinks(route, other);
            break;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(Describe(route), c.expected);
        EXPECT_EQ(Describe(other), c.otherAfter);
        DeleteRCLinks(route);
        DeleteRCLinks(other);
        EXPECT_TRUE(route.empty());
    }
}

TEST_F(RCLinkTest, LinkDequeGrowsByBlocksOf64WithoutMovingLinks)
{
    TRCLinkDeque links;
    CRCLink* first = MakeLink(0);
    links.push_back(first);
    CRCLink** slot = &links.front();
    for (int64 i = 1; i < 200; ++i)
        links.push_back(MakeLink(i));
    EXPECT_EQ(&links.front(), slot);
    EXPECT_EQ(links._block_count(), 4u);
    DeleteRCLinks(links);
}

} // namespace
