// CDM evaluators: vehicle masks, the evaluator kinds, time items (times over midnight, day-of-year
// ranges over the year's end, weeks counted from the end, negation), the passage-time estimates,
// link tests (prohibitions, dimension limits, destination-only, one-way override) and turn and
// sequence records against the search tree.

#include "LinkEvalSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace zp;
using namespace evaltest;

namespace {

using CDMEvalTest = zptest::PlatformTest;

constexpr uint16 kNo = 0xFFFF;

DBReader::TCdmTime Item(uint16 from, uint16 to, uint16 v0, uint16 v1, uint8 weekdays, uint8 kind,
                        uint16 yearFrom = kNo, uint16 yearTo = kNo)
{
    DBReader::TCdmTime t;
    t.aValues[0] = from;
    t.aValues[1] = to;
    t.aValues[2] = v0;
    t.aValues[3] = v1;
    t.aValues[4] = yearFrom;
    t.aValues[5] = yearTo;
    t.aBytes[0] = weekdays;
    t.aBytes[1] = kind;
    return t;
}

Time::TSystemTime When(int16 year, int16 month, int16 day, int16 hour, int16 minute)
{
    Time::TSystemTime st;
    st.m_year = year;
    st.m_month = month;
    st.m_day = day;
    st.m_hour = hour;
    st.m_minute = minute;
    Time t;
    t.FromSystemTime(st);
    t.ToSystemTime(st); // fills the day of week
    return st;
}

TCdmRecord Record(uint16 kind, std::initializer_list<DBReader::TCdmTime> items = {})
{
    TCdmRecord r;
    r.wKind = kind;
    r.nbTimeCount = 0;
    for (const auto& t : items)
        r.aTimes[r.nbTimeCount++] = t;
    return r;
}

TEST_F(CDMEvalTest, KindsAndVehicleMasks)
{
    CDefRoutingParams params;
    struct Row
    {
        int32 routeType, mode;
        bool emergency;
        const std::type_info& kind;
        uint32 mask;
    } rows[] = {
        {0, kTransportCar, false, typeid(CFastestRoutingCDMEval), 4},
        {0, kTransportLorry, false, typeid(CFastestRoutingCDMEval), 8},
        {0, kTransportPedestrian, false, typeid(CShortestRoutingCDMEval), 0},
        {0, kTransportBicycle, false, typeid(CShortestRoutingCDMEval), 2},
        {1, kTransportCar, false, typeid(CShortestRoutingCDMEval), 4},
        {2, kTransportBicycle, false, typeid(CEconomicRoutingCDMEval), 2},
        {0, kTransportCar, true, typeid(CEmergencyVehicleRoutingCDMEval<CFastestRoutingCDMEval>), 4},
        {1, kTransportCar, true, typeid(CEmergencyVehicleRoutingCDMEval<CShortestRoutingCDMEval>), 4},
        {2, kTransportCar, true, typeid(CEmergencyVehicleRoutingCDMEval<CEconomicRoutingCDMEval>), 4},
    };
    for (const Row& row : rows) {
        Request r;
        r.mode = row.mode;
        r.routeType = row.routeType;
        TestPrefs prefs = MakePrefs(&params, r);
        prefs.emergency = row.emergency;
        prefs.emergencyOptions = 1;
        shared_ptr<CRoutingCDMEval> e = CreateCDMEval(prefs, 1, 1000);
        ASSERT_TRUE(e);
        const CRoutingCDMEval& ref = *e;
        EXPECT_EQ(typeid(ref), row.kind);
        EXPECT_EQ(e->GetVehicleMask(), row.mask);
        for (uint16 vehicle : {2, 4, 8})
            EXPECT_EQ(e->AppliesTo(Record(vehicle | 0x30)), (vehicle & row.mask) != 0 && !row.emergency);
    }
    Request bad;
    bad.routeType = 3;
    EXPECT_FALSE(CreateCDMEval(MakePrefs(&params, bad), 1, 1000));
    // Emergency requests: only dimension, one-way and value-1 prohibitions bind.
    Request car;
    TestPrefs prefs = MakePrefs(&params, car);
    prefs.emergency = true;
    prefs.emergencyOptions = 1;
    shared_ptr<CRoutingCDMEval> e = CreateCDMEval(prefs, 1, 1000);
    TCdmRecord prohibition = Record(kCDM_PROHIBITION | 4);
    prohibition.dwValue = 0;
    EXPECT_FALSE(e->AppliesTo(prohibition));
    prohibition.dwValue = 1;
    EXPECT_TRUE(e->AppliesTo(prohibition));
    EXPECT_TRUE(e->AppliesTo(Record(kCDM_DIMENSION | 4)));
    EXPECT_TRUE(e->AppliesTo(Record(kCDM_ONE_WAY | 4)));
    EXPECT_FALSE(e->AppliesTo(Record(kCDM_DESTINATION_ONLY | 4)));
}

TEST_F(CDMEvalTest, TimeItems)
{
    const uint8 all = 0x7F;
    struct Row
    {
        DBReader::TCdmTime item;
        Time::TSystemTime when;
        bool holds;
    } rows[] = {
        // 22:00-06:00 over midnight, every day (Monday 15 and Tuesday 16 January 2024)
        {Item(1320, 360, kNo, kNo, all, 0), When(2024, 1, 15, 23, 30), true},
        {Item(1320, 360, kNo, kNo, all, 0), When(2024, 1, 16, 5, 0), true},
        {Item(1320, 360, kNo, kNo, all, 0), When(2024, 1, 15, 12, 0), false},
        {Item(480, 1020, kNo, kNo, all, 0), When(2024, 1, 15, 12, 0), true},
        // day of year 336-60 (1 December to 29 February in the fixed table), every year
        {Item(kNo, kNo, 336, 60, all, 0), When(2024, 1, 15, 12, 0), true},
        {Item(kNo, kNo, 336, 60, all, 0), When(2025, 12, 10, 12, 0), true},
        {Item(kNo, kNo, 336, 60, all, 0), When(2025, 3, 3, 12, 0), false},
        // from day 100 of 2024 to day 20 of 2025
        {Item(kNo, kNo, 100, 20, all, 0, 2024, 2025), When(2024, 12, 2, 12, 0), true},
        {Item(kNo, kNo, 100, 20, all, 0, 2024, 2025), When(2024, 3, 4, 12, 0), false},
        {Item(kNo, kNo, 100, 20, all, 0, 2024, 2025), When(2025, 1, 28, 12, 0), false},
        // years
        {Item(kNo, kNo, kNo, kNo, all, 0, 2020, 2023), When(2024, 1, 15, 12, 0), false},
        // weekdays: Monday is bit 0; Sunday (day 0) tests no bit
        {Item(kNo, kNo, kNo, kNo, 0x01, 0), When(2024, 1, 15, 12, 0), true},
        {Item(kNo, kNo, kNo, kNo, 0x02, 0), When(2024, 1, 15, 12, 0), false},
        {Item(kNo, kNo, kNo, kNo, all, 0), When(2024, 1, 14, 12, 0), false},
        // negation
        {Item(kNo, kNo, kNo, kNo, 0x02, 0x10), When(2024, 1, 15, 12, 0), true},
        // day of month 10-20
        {Item(kNo, kNo, 10, 20, all, 3), When(2024, 1, 15, 12, 0), true},
        {Item(kNo, kNo, 10, 20, all, 3), When(2024, 1, 22, 12, 0), false},
        // Monday-Friday in weeks 1-2 of the month
        {Item(kNo, kNo, 0x102, 0x206, all, 4), When(2024, 1, 8, 12, 0), true},
        {Item(kNo, kNo, 0x102, 0x206, all, 4), When(2024, 1, 15, 12, 0), false},
        // the last week of the month counted from its end (29 January is in the last 7 days)
        {Item(kNo, kNo, 1, kNo, all, 6 | 0x20), When(2024, 1, 29, 12, 0), true},
        {Item(kNo, kNo, 1, kNo, all, 6 | 0x20), When(2024, 1, 22, 12, 0), false},
        // the third week of the month from its start
        {Item(kNo, kNo, 3, kNo, all, 6), When(2024, 1, 15, 12, 0), true},
    };
    for (const Row& row : rows) {
        const TCdmRecord r = Record(kCDM_CONDITIONAL | 4, {row.item});
        EXPECT_EQ(CRoutingCDMEval::TimeItemsHold(r, row.when), row.holds)
            << row.item.aValues[0] << " " << row.item.aValues[2] << " kind "
            << int(row.item.aBytes[1]) << " on " << row.when.m_year << "-" << row.when.m_month
            << "-" << row.when.m_day;
    }
    // Several items: any one that holds.
    const TCdmRecord two = Record(kCDM_CONDITIONAL | 4, {Item(kNo, kNo, kNo, kNo, 0x02, 0),
                                                        Item(kNo, kNo, kNo, kNo, 0x01, 0)});
    EXPECT_TRUE(CRoutingCDMEval::TimeItemsHold(two, When(2024, 1, 15, 12, 0)));
    EXPECT_FALSE(CRoutingCDMEval::TimeItemsHold(Record(kCDM_CONDITIONAL | 4), When(2024, 1, 15, 12, 0)));
}

TEST_F(CDMEvalTest, PassageTime)
{
    CDefRoutingParams params;
    // Departure Monday 2024-01-15 12:00 UTC; the rule holds 13:00-14:00.
    const uint32 departure = 1705320000;
    const TCdmRecord rule = Record(kCDM_CONDITIONAL | 4, {Item(780, 840, kNo, kNo, 0x7F, 0)});
    Request r;
    shared_ptr<CRoutingCDMEval> fastest = CreateCDMEval(MakePrefs(&params, r), departure, 140000);
    fastest->SetLabelCost(true, 0);
    EXPECT_FALSE(fastest->AppliesTo(rule));
    fastest->SetLabelCost(true, 16 * 3600 + 16 * 600); // 1 h 10 min on the way
    EXPECT_TRUE(fastest->AppliesTo(rule));
    // Backward: the trip at 70 km/h (2 h) minus the 50 minutes still to go.
    fastest->SetLabelCost(false, 16 * 3000);
    EXPECT_TRUE(fastest->AppliesTo(rule));
    fastest->SetLabelCost(false, 16 * 8000); // before the departure
    EXPECT_FALSE(fastest->AppliesTo(rule));

    r.routeType = kRouteTypeShortest;
    shared_ptr<CRoutingCDMEval> shortest = CreateCDMEval(MakePrefs(&params, r), departure, 100000);
    shortest->SetLabelCost(true, 60000); // 60 km at 50 km/h without samples: 1 h 12 min
    EXPECT_TRUE(shortest->AppliesTo(rule));
    shortest->RecordSpeedSample(true, 100);
    shortest->RecordSpeedSample(true, 0); // counts as 50
    shortest->SetLabelCost(true, 60000); // at 75 km/h: 48 min
    EXPECT_FALSE(shortest->AppliesTo(rule));
    r.routeType = kRouteTypeEconomic;
    EXPECT_TRUE(CreateCDMEval(MakePrefs(&params, r), departure, 0)->AppliesTo(rule));
}

TEST_F(CDMEvalTest, LinkTests)
{
    CDefRoutingParams params;
    Request lorry;
    lorry.mode = kTransportLorry;
    lorry.truck.uiMassKg = 12000;
    lorry.truck.uiHeightCm = 400;
    shared_ptr<CRoutingCDMEval> e = CreateCDMEval(MakePrefs(&params, lorry), 1, 0);
    Request car;
    shared_ptr<CRoutingCDMEval> c = CreateCDMEval(MakePrefs(&params, car), 1, 0);
    Request walk;
    walk.mode = kTransportPedestrian;
    shared_ptr<CRoutingCDMEval> w = CreateCDMEval(MakePrefs(&params, walk), 1, 0);
    struct Row
    {
        uint16 kind;
        int32 value0, value1;
        bool lorryProhibited, carProhibited, lorryDestination;
    } rows[] = {
        {kCDM_PROHIBITION | 8, 0, 0, true, false, false},
        {kCDM_PROHIBITION | 12, 0, 0, true, true, false},
        {kCDM_DIMENSION | 12, 0, 10000, true, false, false},  // mass limit 10 t: 12 t too heavy
        {kCDM_DIMENSION | 12, 0, 20000, false, false, false},
        {kCDM_DIMENSION | 12, 1, 350, true, false, false},    // height limit 3.5 m
        {kCDM_DIMENSION | 12, 9, -5, false, false, false},    // unknown kind
        {kCDM_DESTINATION_ONLY | 8, 0, 0, false, false, true},
        {kCDM_DESTINATION_ONLY | kCDM_CONDITIONAL | 8, 0, 0, false, false, false}, // no items
    };
    for (const Row& row : rows) {
        TRutInfo link = Link(100, 50, 50, kLRF_HAS_CDMS);
        link.wCdmCount = 1;
        link.aCdms[0].wKind = row.kind;
        link.aCdms[0].dwValue = row.value0;
        link.aCdms[0].dwViaRef = row.value1;
        link.aCdms[0].nbTimeCount = 0;
        EXPECT_EQ(e->IsModeProhibited(link), row.lorryProhibited) << row.kind << " " << row.value0;
        EXPECT_EQ(c->IsModeProhibited(link), row.carProhibited) << row.kind;
        EXPECT_EQ(e->IsDestinationOnlyForMode(link), row.lorryDestination) << row.kind;
        EXPECT_FALSE(w->IsModeProhibited(link));
        EXPECT_FALSE(w->IsDestinationOnlyForMode(link));
    }
}

TEST_F(CDMEvalTest, TurnAndSequenceRecords)
{
    CDefRoutingParams params;
    shared_ptr<CRoutingCDMEval> e = CreateCDMEval(MakePrefs(&params, Request()), 1, 0);
    // A tree a -> b -> c -> d in the forward search (d the current label).
    TSettledLink a, b, c, d;
    TSettledLinkExt ext;
    a.uiTileId = 5;
    a.uiLinkIndex = 100;
    b.uiTileId = 5;
    b.uiLinkIndex = 0x80000000u | 200;
    b.uiLabel = TSettledLink::kForwardInline;
    b.pLink = &a;
    c.uiTileId = 6;
    c.uiLinkIndex = 300;
    c.uiLabel = TSettledLink::kExtension;
    ext.pForward = &b;
    c.pLink = &ext;
    d.uiTileId = 6;
    d.uiLinkIndex = 400;
    d.uiLabel = TSettledLink::kForwardInline;
    d.pLink = &c;
    const uint64 into = (uint64(7) << 32) | 0x80000000u | 500;

    TCdmRecord turn = Record(kCDM_FORWARD | 4);
    turn.dwValue = 500;
    turn.dwTileId = 7;
    EXPECT_TRUE(e->MatchesManoeuvre(turn, into, true, &d, nullptr, 0, false));
    EXPECT_FALSE(e->MatchesManoeuvre(turn, into, false, &d, nullptr, 0, false)); // direction
    EXPECT_FALSE(e->MatchesManoeuvre(turn, into + 1, true, &d, nullptr, 0, false));
    TCdmRecord onRequest = turn;
    onRequest.wKind |= kCDM_ON_REQUEST;
    EXPECT_FALSE(e->MatchesManoeuvre(onRequest, into, true, &d, nullptr, 0, false));
    EXPECT_TRUE(e->MatchesManoeuvre(onRequest, into, true, &d, nullptr, 0, true));
    TCdmRecord oneWay = turn;
    oneWay.wKind |= kCDM_ONE_WAY;
    EXPECT_FALSE(e->MatchesManoeuvre(oneWay, into, true, &d, nullptr, 0, true));

    // A sequence starting at b, two links before the record's own link d (f = 1).
    TCdmRecord seq = turn;
    seq.wKind |= kCDM_SEQUENCE | (1 << 12);
    seq.dwViaRef = 200;
    seq.dwViaTileId = 5;
    EXPECT_TRUE(e->MatchesManoeuvre(seq, into, true, &d, nullptr, 0, false));
    EXPECT_FALSE(e->MatchesManoeuvre(seq, into, true, &c, nullptr, 0, false)); // another history
    EXPECT_FALSE(e->MatchesManoeuvre(seq, into, true, nullptr, nullptr, 0, false));
    const TSettledLink* list[] = {&a, &b, &c};
    EXPECT_TRUE(e->MatchesManoeuvre(seq, into, true, &d, list, 3, false));
    EXPECT_FALSE(e->MatchesManoeuvre(seq, into, true, &d, list + 2, 1, false)); // too short
    EXPECT_EQ(CRoutingCDMEval::GetNthPredecessor(true, 3, &d, nullptr, 0), &a);
    EXPECT_EQ(CRoutingCDMEval::GetNthPredecessor(true, 4, &d, nullptr, 0), nullptr);
    EXPECT_TRUE(CRoutingCDMEval::IsSequenceStartKey(seq, (uint64(5) << 32) | 0x80000000u | 200));
    e->NoteSequenceExtra(3);
    e->NoteSequenceExtra(1);
    EXPECT_EQ(e->GetMaxSequenceExtra(), 3u);
}

} // namespace
