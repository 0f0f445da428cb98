#include "Engine/Sdk/Online/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace tevImpl;

namespace {

class FakeOwner : public IServiceRegistryOwner
{
public:
    void ScheduleServicesListRefresh(uint32_t delayMs) override
    {
        ++m_Refreshes;
        m_LastDelay = delayMs;
    }
    void OnlineServiceStateChanged(int32_t service, bool usable) override
    {
        m_Changes.push_back({service, usable});
    }
    std::atomic<int> m_Refreshes{0};
    uint32_t m_LastDelay = 0;
    std::vector<std::pair<int32_t, bool>> m_Changes;
};

TUrlPtr MakeUrl(const char* text)
{
    TUrlPtr p = zp::make_shared<zp::StringA>();
    *p = text;
    return p;
}

void AddService(TServicesMap& map, uint32_t id, std::initializer_list<const char*> urls,
                TDataPtr data = TDataPtr())
{
    TService s;
    for (const char* u : urls)
        s.m_Entries.emplace_back(MakeUrl(u), data);
    map.insert(id, s);
}

TCredentialsPtr Cred(const char* a, const char* b, const char* label)
{
    TCredentialsPtr p = zp::make_shared<TExternalServiceCredentials>();
    p->m_Text1 = a;
    p->m_Text2 = b;
    p->m_Label = label;
    return p;
}

class ServiceRegistryTest : public ::testing::Test
{
protected:
    ServiceRegistryTest() : m_Registry(&m_Owner) { m_Registry.SetState(1); }
    FakeOwner m_Owner;
    CServiceRegistry m_Registry;
};

TEST_F(ServiceRegistryTest, StateZeroAnswersNothingEvenWithAnOverride)
{
    m_Registry.SetServiceURLOverride(21, "https://override.example");
    m_Registry.SetState(0);
    EXPECT_EQ(nullptr, m_Registry.GetServiceURL(21, true).get());
    EXPECT_EQ(0, m_Owner.m_Refreshes.load());
    m_Registry.SetState(1);
    auto url = m_Registry.GetServiceURL(21, true); // list not loaded yet
    ASSERT_NE(nullptr, url.get());
    EXPECT_STREQ("https://override.example", url->GetPtr());
}

TEST_F(ServiceRegistryTest, OverrideWinsOverTheListAndNullRemovesIt)
{
    TServicesMap map;
    AddService(map, 21, {"https://list.example"});
    m_Registry.SetServices(map);
    m_Registry.SetServiceURLOverride(21, "https://override.example");
    EXPECT_STREQ("https://override.example", m_Registry.GetServiceURL(21, false)->GetPtr());
    m_Registry.SetServiceURLOverride(21, nullptr);
    EXPECT_STREQ("https://list.example", m_Registry.GetServiceURL(21, false)->GetPtr());
}

TEST_F(ServiceRegistryTest, MissingServiceReportsAndSchedulesARefreshOnlyWhenAsked)
{
    EXPECT_EQ(nullptr, m_Registry.GetServiceURL(6, false).get());
    EXPECT_EQ(0, m_Owner.m_Refreshes.load());
    EXPECT_EQ(nullptr, m_Registry.GetServiceURL(6, true).get());
    EXPECT_EQ(1, m_Owner.m_Refreshes.load());
    EXPECT_EQ(5000u, m_Owner.m_LastDelay);
    EXPECT_FALSE(m_Registry.HasServiceURL(6));
}

TEST_F(ServiceRegistryTest, OneUrlIsAlwaysAnsweredAndInvalidationEmptiesTheService)
{
    TServicesMap map;
    AddService(map, 6, {"https://only.example"});
    m_Registry.SetServices(map);
    auto first = m_Registry.GetServiceURL(6, true);
    ASSERT_NE(nullptr, first.get());
    EXPECT_EQ(first.get(), m_Registry.GetServiceURL(6, true).get()); // the same object
    m_Registry.InvalidateServiceURL("https://only.example/search_maps7?q=1", 6);
    EXPECT_STREQ("If-None-Match: \"0\"", m_Registry.GetRequestHeader().GetPtr());
    EXPECT_EQ(1, m_Owner.m_Refreshes.load());
    EXPECT_EQ(nullptr, m_Registry.GetServiceURL(6, false).get());
    EXPECT_FALSE(m_Registry.HasServiceURL(6));
}

TEST_F(ServiceRegistryTest, InvalidatingAnotherServerOnlyAsksForAFullList)
{
    TServicesMap map;
    AddService(map, 6, {"https://a.example", "https://b.example"});
    m_Registry.SetServices(map);
    auto chosen = m_Registry.GetServiceURL(6, false);
    const std::string other = std::string(chosen->GetPtr()) == "https://a.example"
                                  ? "https://b.example/x"
                                  : "https://a.example/x";
    m_Registry.InvalidateServiceURL(other.c_str(), 6);
    EXPECT_STREQ("If-None-Match: \"0\"", m_Registry.GetRequestHeader().GetPtr());
    EXPECT_EQ(chosen.get(), m_Registry.GetServiceURL(6, false).get());

    // Invalidating the chosen one moves to the other, without a refresh.
    const std::string chosenText = chosen->GetPtr();
    m_Registry.InvalidateServiceURL((chosenText + "/path").c_str(), 6);
    auto next = m_Registry.GetServiceURL(6, false);
    ASSERT_NE(nullptr, next.get());
    EXPECT_NE(chosenText, next->GetPtr());
    EXPECT_EQ(0, m_Owner.m_Refreshes.load());
    zp::vector<zp::StringA> all;
    m_Registry.GetServiceURLs(6, all);
    EXPECT_EQ(1u, all.size());
}

TEST_F(ServiceRegistryTest, FallbackServerKeysKeepTheRealHost)
{
    m_Registry.SetFallbackBase("https://relay.example/via/");
    EXPECT_STREQ("https://relay.example/via/host.example",
                 m_Registry.GetServerKey("https://relay.example/via/host.example/p?x").GetPtr());
    EXPECT_STREQ("https://host.example:8443",
                 m_Registry.GetServerKey("https://host.example:8443/p").GetPtr());
}

TEST_F(ServiceRegistryTest, CheckServiceAnswersTheCodeOfTheLowestFlag)
{
    const struct
    {
        int32_t flags;
        bool ok;
        int32_t code;
    } cases[] = {{0, true, 777},      {1, false, -25},        {2, false, -14},
                 {4, false, -12},     {8, false, -9},         {16, false, -38},
                 {1 | 16, false, -25}, {8 | 16, false, -9},   {0x10000, false, 777}};
    for (const auto& c : cases) {
        CServiceRegistry r(&m_Owner);
        r.SetServiceRestriction(5, c.flags, true);
        int32_t code = 777;
        EXPECT_EQ(c.ok, r.CheckService(5, &code)) << c.flags;
        EXPECT_EQ(c.code, code) << c.flags;
        EXPECT_EQ(c.ok, r.CheckService(5, nullptr));
    }
}

TEST_F(ServiceRegistryTest, OwnerHearsOnlyWhenUsabilityChanges)
{
    EXPECT_TRUE(m_Registry.SetServiceRestriction(1, KRestrictExpired, true));
    EXPECT_FALSE(m_Registry.SetServiceRestriction(1, KRestrictBusy, true));
    EXPECT_FALSE(m_Registry.SetServiceRestriction(1, KRestrictExpired, false));
    EXPECT_TRUE(m_Registry.SetServiceRestriction(1, KRestrictBusy, false));
    // A change on the other network type leaves the current one's usability alone.
    EXPECT_FALSE(m_Registry.SetServiceRestriction(1, 1, KRestrictBlocked, true));
    EXPECT_EQ(KRestrictBlocked, m_Registry.GetServiceRestrictions(1, 1));
    EXPECT_EQ(0, m_Registry.GetServiceRestrictions(1));
    const std::vector<std::pair<int32_t, bool>> expected = {{1, false}, {1, true}};
    EXPECT_EQ(expected, m_Owner.m_Changes);
    EXPECT_FALSE(m_Registry.SetServiceRestriction(40, 1, true)); // outside the table
}

TEST_F(ServiceRegistryTest, GroupsExpiredAndStorageFull)
{
    m_Registry.SetServiceGroupMobileDataAllowed(0, false);
    for (int32_t s : {1, 11, 6, 7})
        EXPECT_EQ(KRestrictBlocked, m_Registry.GetServiceRestrictions(s, 1)) << s;
    EXPECT_EQ(0, m_Registry.GetServiceRestrictions(1, 0));
    EXPECT_FALSE(m_Registry.IsServiceGroupMobileDataAllowed(0));
    EXPECT_TRUE(m_Registry.IsServiceGroupMobileDataAllowed(1));
    EXPECT_FALSE(m_Registry.IsServiceGroupMobileDataAllowed(9));
    m_Registry.SetNetworkType(1);
    EXPECT_EQ(2, m_Registry.GetServiceGroupState(0));
    m_Registry.SetMapDataExpired(true);
    m_Registry.SetStorageFull(true);
    EXPECT_EQ(2 | 8, m_Registry.GetServiceGroupState(0)); // storage full has no bit
    EXPECT_EQ(8, m_Registry.GetServiceGroupState(1));
    EXPECT_EQ(0, m_Registry.GetServiceGroupState(2));
    EXPECT_EQ(KRestrictStorageFull, m_Registry.GetServiceRestrictions(15));
    EXPECT_EQ(0, m_Registry.GetServiceGroupState(7));
    m_Registry.SetServiceGroupMobileDataAllowed(0, true);
    EXPECT_TRUE(m_Registry.IsServiceGroupMobileDataAllowed(0));
    EXPECT_EQ(16, m_Registry.GetHighestRestrictionFlag());
}

TEST_F(ServiceRegistryTest, CredentialsArePickedFromTheirTypeAndInvalidated)
{
    auto data = zp::make_shared<TCredentialsServiceData>();
    data->m_Groups.emplace_back(3u, zp::vector<TCredentialsPtr>());
    data->m_Groups.back().second.push_back(Cred("a", "b", "L3"));
    data->m_Groups.emplace_back(4u, zp::vector<TCredentialsPtr>());
    data->m_Groups.back().second.push_back(Cred("c", "d", "L4"));
    TServicesMap map;
    AddService(map, KServiceCredentials, {"https://creds.example"}, data);
    m_Registry.SetServices(map);

    auto picked = m_Registry.GetExternalServiceCredentials(4, true);
    ASSERT_NE(nullptr, picked.get());
    EXPECT_STREQ("c", picked->m_Text1.GetPtr());
    EXPECT_STREQ("L4", m_Registry.GetLastCredentials().m_Label.GetPtr());
    EXPECT_EQ(nullptr, m_Registry.GetExternalServiceCredentials(9, true).get());
    EXPECT_EQ(1, m_Owner.m_Refreshes.load());

    // Rejected credentials leave the entry; with no entry left a new list is asked for.
    m_Registry.InvalidateExternalServiceCredentials(4, *Cred("x", "y", "L4"));
    EXPECT_NE(nullptr, m_Registry.GetExternalServiceCredentials(4, false).get());
    m_Registry.InvalidateExternalServiceCredentials(4, *Cred("c", "d", "L4"));
    EXPECT_STREQ("If-None-Match: \"0\"", m_Registry.GetRequestHeader().GetPtr());
    EXPECT_EQ(2, m_Owner.m_Refreshes.load());
    EXPECT_FALSE(m_Registry.HasServiceURL(KServiceCredentials));
}

TEST_F(ServiceRegistryTest, CredentialsPendingTheirReplyAnswerNullQuietly)
{
    auto data = zp::make_shared<TCredentialsServiceData>();
    data->m_bReady.store(0);
    TServicesMap map;
    AddService(map, KServiceCredentials, {"https://creds.example"}, data);
    m_Registry.SetServices(map);
    EXPECT_EQ(nullptr, m_Registry.GetExternalServiceCredentials(3, true).get());
    EXPECT_EQ(0, m_Owner.m_Refreshes.load());
    data->m_bReady.store(1);
    EXPECT_EQ(nullptr, m_Registry.GetExternalServiceCredentials(3, true).get());
    EXPECT_EQ(1, m_Owner.m_Refreshes.load());
}

TEST_F(ServiceRegistryTest, CredentialOverridesSetReplaceAndRemove)
{
    m_Registry.SetExternalServiceCredentials(3, *Cred("a", "b", "L"));
    auto first = m_Registry.GetExternalServiceCredentials(3, false);
    ASSERT_NE(nullptr, first.get());
    m_Registry.SetExternalServiceCredentials(3, *Cred("a", "b", "L")); // equal: unchanged
    EXPECT_EQ(first.get(), m_Registry.GetExternalServiceCredentials(3, false).get());
    m_Registry.SetExternalServiceCredentials(3, *Cred("a", "z", "L"));
    EXPECT_STREQ("z", m_Registry.GetExternalServiceCredentials(3, false)->m_Text2.GetPtr());
    EXPECT_STREQ("b", first->m_Text2.GetPtr()); // a holder's copy is never edited under it
    m_Registry.SetExternalServiceCredentials(3, *Cred("a", "z", ""));
    EXPECT_EQ(nullptr, m_Registry.GetExternalServiceCredentials(3, false).get());
}

// Clients on many threads read while the monitor invalidates and a new list is published.
TEST_F(ServiceRegistryTest, ConcurrentLookupsInvalidationsAndPublishing)
{
    TServicesMap map;
    AddService(map, 6, {"https://a.example", "https://b.example", "https://c.example"});
    AddService(map, 7, {"https://r.example"});
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                auto u = m_Registry.GetServiceURL(6, false);
                if (u && u->GetLength() > 0)
                    ++answered;
                int32_t code = 0;
                m_Registry.CheckService(6, &code);
            }
        });
    for (int i = 0; i < 200; ++i) {
        m_Registry.SetServices(map);
        m_Registry.InvalidateServiceURL("https://a.example/x", 6);
        m_Registry.SetServiceRestriction(6, KRestrictBusy, i % 2 == 0);
    }
    stop.store(true);
    for (auto& t : readers)
        t.join();
    EXPECT_TRUE(m_Registry.HasServiceURL(6));
    EXPECT_GE(answered.load(), 0);
}

} // namespace
