#include "Engine/Sdk/Online/ServiceRegistry.h"
#include "Engine/Sdk/Online/ServiceSpecificData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tevImpl;

namespace {

struct V
{
    uint32_t version, level;
};

zp::pair<TUrlPtr, TDataPtr> MapEntry(const char* url, std::initializer_list<V> versions)
{
    auto data = zp::make_shared<TMapServiceData>();
    for (const V& v : versions) {
        data->m_Versions.emplace_back();
        data->m_Versions.back().m_Version = v.version;
        data->m_Versions.back().m_RequiredLevel = v.level;
        data->m_Versions.back().m_Items.emplace_back(1, 100);
    }
    TUrlPtr u = zp::make_shared<zp::StringA>();
    *u = url;
    return zp::pair<TUrlPtr, TDataPtr>(u, data);
}

TEST(MapServiceDecision, Table)
{
    const struct
    {
        const char* name;
        std::vector<V> versions;
        uint32_t installed;
        TMapDecision::TKind kind;
        bool unsupported;
        uint32_t best;
    } cases[] = {
        {"up to date", {{7, 12}, {9, 12}}, 9, TMapDecision::UpToDate, false, 9},
        {"old but served", {{7, 12}, {9, 12}}, 7, TMapDecision::OldData, false, 9},
        {"no longer served", {{8, 12}, {9, 12}}, 7, TMapDecision::ExpiredData, false, 9},
        {"newest needs level 13", {{8, 12}, {9, 13}}, 8, TMapDecision::UpToDate, true, 8},
        {"only level 13", {{9, 13}}, 8, TMapDecision::ExpiredSdk, true, 0},
        {"no installed map", {{9, 12}}, 0, TMapDecision::ExpiredData, false, 9},
    };
    for (const auto& c : cases) {
        TService service;
        auto entry = MapEntry("https://m.example", {});
        for (const V& v : c.versions) {
            auto* data = static_cast<TMapServiceData*>(entry.second.get());
            data->m_Versions.emplace_back();
            data->m_Versions.back().m_Version = v.version;
            data->m_Versions.back().m_RequiredLevel = v.level;
        }
        service.m_Entries.push_back(entry);
        const TMapDecision d = DecideMapService(service, c.installed);
        EXPECT_EQ(c.kind, d.m_Kind) << c.name;
        EXPECT_EQ(c.unsupported, d.m_Unsupported) << c.name;
        EXPECT_EQ(c.best, d.m_Best ? d.m_Best->m_Version : 0u) << c.name;
    }
    TService empty;
    EXPECT_EQ(TMapDecision::NoVersions, DecideMapService(empty, 3).m_Kind);
}

TEST(MapServiceDecision, ServersWithoutTheNewestMapAreDropped)
{
    TService service;
    service.m_Entries.push_back(MapEntry("https://old.example", {{7, 12}}));
    service.m_Entries.push_back(MapEntry("https://new.example", {{9, 12}}));
    service.m_Current.store(0);
    const TMapDecision d = DecideMapService(service, 9);
    ASSERT_EQ(1u, service.m_Entries.size());
    EXPECT_STREQ("https://new.example", service.m_Entries[0].first->GetPtr());
    EXPECT_EQ(0, service.m_Current.load()); // chosen again among the remaining
    EXPECT_EQ(TMapDecision::UpToDate, d.m_Kind);
}

TEST(ContentStoreCollection, FirstEntryWithATypeWins)
{
    auto a = zp::make_shared<TContentStoreServiceData>();
    a->m_Updates.insert(3, zp::vector<TContentUpdateRow>());
    a->m_Updates.find(3)->second.push_back(TContentUpdateRow{1, 1, 10});
    auto b = zp::make_shared<TContentStoreServiceData>();
    b->m_Updates.insert(3, zp::vector<TContentUpdateRow>());
    b->m_Updates.insert(5, zp::vector<TContentUpdateRow>());
    b->m_Updates.find(5)->second.push_back(TContentUpdateRow{2, 2, 20});
    TService service;
    service.m_Entries.emplace_back(TUrlPtr(), TDataPtr());
    service.m_Entries.emplace_back(TUrlPtr(), a);
    service.m_Entries.emplace_back(TUrlPtr(), b);
    zp::map<int32_t, zp::vector<TContentUpdateRow>> out;
    CollectContentStoreUpdates(service, out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(1u, out.find(3)->second.size());
    EXPECT_EQ(20u, out.find(5)->second[0].m_UpdateSize);
}

class NoOwner : public IServiceRegistryOwner
{
public:
    void ScheduleServicesListRefresh(uint32_t) override { ++m_Refreshes; }
    void OnlineServiceStateChanged(int32_t, bool) override {}
    int m_Refreshes = 0;
};

TEST(CredentialsReply, EachReplyFillsItsOwnEntry)
{
    NoOwner owner;
    CServiceRegistry registry(&owner);
    registry.SetState(1);
    TServicesMap map;
    TService service;
    for (const char* url : {"https://k1.example", "https://k2.example"}) {
        auto pending = zp::make_shared<TCredentialsServiceData>();
        pending->m_bReady.store(0);
        TUrlPtr u = zp::make_shared<zp::StringA>();
        *u = url;
        service.m_Entries.emplace_back(u, pending);
    }
    service.m_Current.store(1);
    map.insert(KServiceCredentials, service);
    registry.SetServices(map);

    auto record = zp::make_shared<CServicesListDecoder>();
    auto data = zp::make_shared<TCredentialsServiceData>();
    data->m_Groups.emplace_back(7u, zp::vector<TCredentialsPtr>());
    auto cred = zp::make_shared<TExternalServiceCredentials>();
    cred->m_Text1 = "second";
    data->m_Groups.back().second.push_back(cred);
    TService replyService;
    replyService.m_Entries.emplace_back(TUrlPtr(), data);
    record->m_Services.insert(KServiceCredentials, replyService);

    registry.OnServiceSpecificDataReceived(KServiceCredentials, "https://k2.example", record);
    auto got = registry.GetExternalServiceCredentials(7, true);
    ASSERT_NE(nullptr, got.get());
    EXPECT_STREQ("second", got->m_Text1.GetPtr());

    // A failed fetch leaves its entry ready and empty.
    registry.OnServiceSpecificDataReceived(KServiceCredentials, "https://k1.example", nullptr);
    EXPECT_EQ(0, owner.m_Refreshes);
}

} // namespace
