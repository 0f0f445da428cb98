#include "Engine/Sdk/Online/ServicesList.h"

#include "PbWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tevImpl;
using online_test::Pb;

namespace {

constexpr int64_t KEpoch1970 = 116444736000000000LL;

// Feeds body to a fresh decoder in chunks of chunk bytes; the last DecodeAll result.
int32_t DecodeReply(const std::string& body, const zp::shared_ptr<CServicesListDecoder>& target,
                    size_t chunk = 0)
{
    zp::_CBMainStructDecoderPtr<CServicesListDecoder> decoder(target);
    if (chunk == 0)
        chunk = body.size();
    int32_t result = 0;
    for (size_t at = 0; at < body.size(); at += chunk) {
        const size_t n = std::min(chunk, body.size() - at);
        zp::BinMem piece(body.data() + at, n, false);
        result = zp::StructDecoder::DecodeAll(decoder, piece);
        if (result == 1)
            break;
    }
    return result;
}

Pb Url(const std::string& url) { return Pb().B(1, url); }
Pb Url(const std::string& url, const std::string& data) { return Pb().B(1, url).B(2, data); }

Pb Item(int32_t id, int64_t size) { return Pb().S(1, id).S(2, size); }

std::string MapBlob(uint32_t version) { return Pb().U(1, version).M(3, Item(7, 100)).Group(); }

std::vector<std::string> Urls(CServicesListDecoder& d, uint32_t service)
{
    std::vector<std::string> out;
    auto it = d.m_Services.find(service);
    if (it != d.m_Services.end())
        for (const auto& e : it->second.m_Entries)
            out.push_back(e.first->GetPtr());
    return out;
}

TEST(ServicesListReply, DecodesServicesInReplyOrderWholeAndByteByByte)
{
    const std::string body =
        Pb().M(2, Pb().U(1, 7).M(2, Url("https://r1.example", "ignored")).M(2, Url("https://r2.example")))
            .M(2, Pb().U(1, 6).M(2, Url("https://s.example/x")))
            .M(2, Pb().U(1, 7).M(2, Url("https://r3.example")))
            .U(9, 5) // undeclared: skipped
            .Group();
    for (size_t chunk : {size_t(0), size_t(1), size_t(3)}) {
        auto d = zp::make_shared<CServicesListDecoder>();
        ASSERT_EQ(2, DecodeReply(body, d, chunk)) << chunk;
        EXPECT_EQ((std::vector<std::string>{"https://r1.example", "https://r2.example",
                                            "https://r3.example"}),
                  Urls(*d, 7));
        EXPECT_EQ(std::vector<std::string>{"https://s.example/x"}, Urls(*d, 6));
        EXPECT_EQ(nullptr, d->m_Services.find(7)->second.m_Entries[0].second.get());
        EXPECT_EQ(-1, d->m_Services.find(7)->second.m_Current.load());
    }
}

TEST(ServicesListReply, OnlyTheLastTopLevelRecordCounts)
{
    const std::string body = Pb().M(2, Pb().U(1, 6).M(2, Url("https://a.example"))).Group() +
                             Pb().M(2, Pb().U(1, 8).M(2, Url("https://b.example"))).Group();
    auto d = zp::make_shared<CServicesListDecoder>();
    ASSERT_EQ(2, DecodeReply(body, d));
    EXPECT_TRUE(Urls(*d, 6).empty());
    EXPECT_EQ(std::vector<std::string>{"https://b.example"}, Urls(*d, 8));
}

TEST(ServicesListReply, MalformedRepliesFail)
{
    struct Case
    {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"first byte not 0x03", "\x08\x01" + Pb().Group()},
        {"url before id", Pb().M(2, Pb().M(2, Url("https://a.example")).U(1, 6)).Group()},
        {"id without url", Pb().M(2, Pb().U(1, 6)).Group()},
        {"url entry without url", Pb().M(2, Pb().U(1, 6).M(2, Pb().B(2, "x"))).Group()},
        {"empty url", Pb().M(2, Pb().U(1, 6).M(2, Url(""))).Group()},
        {"plain http url", Pb().M(2, Pb().U(1, 6).M(2, Url("http://a.example"))).Group()},
        {"no scheme", Pb().M(2, Pb().U(1, 6).M(2, Url("a.example"))).Group()},
        {"empty host", Pb().M(2, Pb().U(1, 6).M(2, Url("https:///x"))).Group()},
        {"first map entry without data", Pb().M(2, Pb().U(1, 1).M(2, Url("https://m.example"))).Group()},
        {"bad map blob", Pb().M(2, Pb().U(1, 1).M(2, Url("https://m.example", "\x05"))).Group()},
        {"bad content blob", Pb().M(2, Pb().U(1, 4).M(2, Url("https://c.example", "\x03\x12\x00\x04"))).Group()},
        {"bad credentials blob", Pb().M(2, Pb().U(1, 22).M(2, Url("https://k.example", "\x03\x0a"))).Group()},
        {"id with wrong wire type", Pb().M(2, Pb().B(1, "x").M(2, Url("https://a.example"))).Group()},
        {"nested overrun", "\x03\x12\x7f\x08\x06\x04"},
    };
    for (const Case& c : cases) {
        auto d = zp::make_shared<CServicesListDecoder>();
        EXPECT_EQ(1, DecodeReply(c.body, d)) << c.name;
    }
}

TEST(ServicesListReply, TooManyUrlsOfOneServiceFail)
{
    Pb entry;
    entry.U(1, 6);
    for (uint32_t i = 0; i <= KMaxUrlsPerService; ++i)
        entry.M(2, Url("https://h" + std::to_string(i) + ".example"));
    auto d = zp::make_shared<CServicesListDecoder>();
    EXPECT_EQ(1, DecodeReply(Pb().M(2, entry).Group(), d));
}

TEST(ServicesListReply, MapEntryWithoutDataSharesThePreviousOne)
{
    const std::string body =
        Pb().M(2, Pb().U(1, 1).M(2, Url("https://m1.example", MapBlob(40))).M(2, Url("https://m2.example")))
            .Group();
    auto d = zp::make_shared<CServicesListDecoder>();
    ASSERT_EQ(2, DecodeReply(body, d));
    const auto& entries = d->m_Services.find(1)->second.m_Entries;
    ASSERT_EQ(2u, entries.size());
    ASSERT_NE(nullptr, entries[0].second.get());
    EXPECT_EQ(entries[0].second.get(), entries[1].second.get());
    EXPECT_EQ(40u, FindNewestMapVersion(*static_cast<TMapServiceData*>(entries[0].second.get())));
}

TEST(ServicesListReply, FallbackRewritesToTheFallbackBaseAndHost)
{
    for (const char* url : {"https://svc.example/", "https://svc.example", "https://svc.example/a/b"}) {
        auto d = zp::make_shared<CServicesListDecoder>();
        d->m_bUseFallback = true;
        d->m_FallbackBase = "https://fallback.example/relay/";
        ASSERT_EQ(2, DecodeReply(Pb().M(2, Pb().U(1, 6).M(2, Url(url))).Group(), d)) << url;
        EXPECT_EQ(std::vector<std::string>{"https://fallback.example/relay/svc.example"}, Urls(*d, 6))
            << url;
    }
}

zp::BinMem* Blob(const std::string& bytes, zp::BinMem& mem)
{
    mem.SetSize(0);
    mem.SeekStart();
    mem.Write(bytes.data(), bytes.size());
    return &mem;
}

TEST(MapServiceData, ItemIdsAndSizesAreDeltaCodedAgainstThePreviousRecord)
{
    const std::string blob =
        Pb().U(1, 10).M(3, Item(8, 1)).M(3, Item(1, 1)).M(3, Item(2, 1)).U(5, 3).U(6, 500).Group() +
        Pb().U(1, 11).M(3, Item(5, 100)).M(3, Item(2, 10)).M(3, Item(0, 7)).U(6, 9).Group();
    zp::BinMem mem;
    TMapServiceData data;
    ASSERT_TRUE(DecodeMapServiceData(*Blob(blob, mem), data));
    ASSERT_EQ(2u, data.m_Versions.size());
    const TMapServiceVersion& v = data.m_Versions[1];
    ASSERT_EQ(3u, v.m_Items.size());
    EXPECT_EQ(5, v.m_Items[0].first);
    EXPECT_EQ(7, v.m_Items[1].first);
    EXPECT_EQ(11, v.m_Items[2].first);
    EXPECT_EQ(100, v.m_Items[0].second);
    EXPECT_EQ(110, v.m_Items[1].second);
    EXPECT_EQ(117, v.m_Items[2].second);
    EXPECT_EQ(259200000u, data.m_Versions[0].m_LongestDelay);
    EXPECT_EQ(259200000u, v.m_LongestDelay); // inherited with the storage limit
    EXPECT_EQ(500u, v.m_StorageLimit);
    EXPECT_EQ(11u, FindNewestMapVersion(data));
}

TEST(MapServiceData, RecordFieldsAndFailures)
{
    struct Case
    {
        const char* name;
        std::string blob;
        bool ok;
        uint32_t delayMs;
        int64_t publish;
    };
    const Case cases[] = {
        {"two days", Pb().M(3, Item(1, 1)).U(5, 2).Group(), true, 172800000u, 0},
        {"49 days fit", Pb().M(3, Item(1, 1)).U(5, 49).Group(), true, 49u * 86400000u, 0},
        {"50 days clamp", Pb().M(3, Item(1, 1)).U(5, 50).Group(), true, 0xFFFFFFFFu, 0},
        {"huge days clamp", Pb().M(3, Item(1, 1)).U(5, 0xFFFFFFFFu).Group(), true, 0xFFFFFFFFu, 0},
        {"publish one day", Pb().M(3, Item(1, 1)).S(4, 86400).Group(), true, 0,
         KEpoch1970 + 86400LL * 10000000LL},
        {"publish beyond 2038", Pb().M(3, Item(1, 1)).S(4, 5000000000LL).Group(), true, 0,
         KEpoch1970 + 5000000000LL * 10000000LL},
        {"publish before 1970", Pb().M(3, Item(1, 1)).S(4, -86400).Group(), true, 0,
         KEpoch1970 - 86400LL * 10000000LL},
        {"first id 0", Pb().M(3, Item(0, 1)).Group(), false, 0, 0},
        {"no items", Pb().U(1, 3).Group(), false, 0, 0},
        {"id 0 past previous items",
         Pb().M(3, Item(4, 1)).Group() + Pb().M(3, Item(4, 1)).M(3, Item(0, 1)).Group(), false, 0, 0},
        {"ends inside a record", "\x03\x08\x01", false, 0, 0},
    };
    for (const Case& c : cases) {
        zp::BinMem mem;
        TMapServiceData data;
        EXPECT_EQ(c.ok, DecodeMapServiceData(*Blob(c.blob, mem), data)) << c.name;
        if (c.ok && !data.m_Versions.empty()) {
            EXPECT_EQ(c.delayMs, data.m_Versions.back().m_LongestDelay) << c.name;
            EXPECT_EQ(c.publish, data.m_Versions.back().m_PublishTime) << c.name;
        }
    }
}

TEST(ContentStoreData, RowsGoUnderTheirRecordsTypeWhichMustComeFirst)
{
    const std::string blob = Pb().U(1, 3).M(2, Pb().U(1, 77).U(2, 0x00020001).U(3, 1ull << 40)).Group() +
                             Pb().U(1, 5).M(2, Pb().U(1, 1)).M(2, Pb().U(1, 2)).Group();
    zp::BinMem mem;
    TContentStoreServiceData data;
    ASSERT_TRUE(DecodeContentStoreServiceData(*Blob(blob, mem), data));
    ASSERT_EQ(2u, data.m_Updates.size());
    const auto& rows3 = data.m_Updates.find(3)->second;
    ASSERT_EQ(1u, rows3.size());
    EXPECT_EQ(77u, rows3[0].m_ItemId);
    EXPECT_EQ(0x00020001u, rows3[0].m_Version);
    EXPECT_EQ(1ull << 40, rows3[0].m_UpdateSize);
    EXPECT_EQ(2u, data.m_Updates.find(5)->second.size());

    // Each record starts with type 0: items of a record without its own type fail.
    const std::string bad = Pb().U(1, 3).M(2, Pb().U(1, 1)).Group() + Pb().M(2, Pb().U(1, 1)).Group();
    TContentStoreServiceData rejected;
    EXPECT_FALSE(DecodeContentStoreServiceData(*Blob(bad, mem), rejected));
}

TEST(CredentialsData, GroupsWithoutALabelTakeThePreviousGroupsLabel)
{
    const Pb cred1 = Pb().B(1, "t1").B(2, "t2");
    const Pb cred2 = Pb().B(1, "u1").B(2, "u2");
    const std::string blob = Pb().M(1, Pb().U(1, 9).M(2, cred1))
                                 .M(1, Pb().U(1, 3).M(2, cred1).B(3, "labelA").M(2, cred2))
                                 .M(1, Pb().U(1, 4).M(2, cred2))
                                 .Group();
    zp::BinMem mem;
    TCredentialsServiceData data;
    ASSERT_TRUE(DecodeCredentialsServiceData(*Blob(blob, mem), data));
    ASSERT_EQ(3u, data.m_Groups.size());
    EXPECT_STREQ("", data.m_Groups[0].second[0]->m_Label.GetPtr());
    EXPECT_EQ(3u, data.m_Groups[1].first);
    ASSERT_EQ(2u, data.m_Groups[1].second.size());
    EXPECT_STREQ("labelA", data.m_Groups[1].second[0]->m_Label.GetPtr());
    EXPECT_STREQ("u1", data.m_Groups[1].second[1]->m_Text1.GetPtr());
    EXPECT_STREQ("u2", data.m_Groups[1].second[1]->m_Text2.GetPtr());
    EXPECT_STREQ("labelA", data.m_Groups[2].second[0]->m_Label.GetPtr());
}

TEST(ServicesListReply, CredentialsAndContentDataReachTheirEntries)
{
    const std::string creds = Pb().M(1, Pb().U(1, 3).M(2, Pb().B(1, "a")).B(3, "L")).Group();
    const std::string store = Pb().U(1, 2).M(2, Pb().U(1, 1)).Group();
    const std::string body = Pb().M(2, Pb().U(1, 22).M(2, Url("https://k.example", creds)))
                                 .M(2, Pb().U(1, 4).M(2, Url("https://c.example", store)).M(2, Url("https://c2.example")))
                                 .Group();
    auto d = zp::make_shared<CServicesListDecoder>();
    ASSERT_EQ(2, DecodeReply(body, d));
    auto* c = dynamic_cast<TCredentialsServiceData*>(d->m_Services.find(22)->second.m_Entries[0].second.get());
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, c->m_bReady.load());
    EXPECT_STREQ("L", c->m_Groups[0].second[0]->m_Label.GetPtr());
    const auto& store4 = d->m_Services.find(4)->second.m_Entries;
    EXPECT_NE(nullptr, dynamic_cast<TContentStoreServiceData*>(store4[0].second.get()));
    EXPECT_EQ(nullptr, store4[1].second.get());
}

TEST(ServicesListReply, AcceptableUrls)
{
    const struct
    {
        const char* url;
        bool ok;
    } cases[] = {{"https://a.example", true}, {"https://a.example/p?q", true},
                 {"http://a.example", false}, {"HTTPS://a.example", false},
                 {"https://", false},         {"ftp://a", false},
                 {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, IsAcceptableServiceUrl(c.url)) << (c.url ? c.url : "null");
}

} // namespace
