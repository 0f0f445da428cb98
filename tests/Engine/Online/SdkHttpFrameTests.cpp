#include "Engine/Sdk/Online/SdkHttpFrame.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(zp::BinMem& mem)
{
    const int64_t n = mem.GetSize();
    std::string out(static_cast<size_t>(n), '\0');
    mem.SeekStart();
    for (int64_t i = 0; i < n; ++i) {
        uint8_t b = 0;
        mem.Read(b);
        out[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    return out;
}

TEST(SdkHttpFrame, BodyEncodingsAreByteExact)
{
    zp::BinMem body;
    zp::StructEncoder root(&body);
    ASSERT_TRUE(root.Begin());
    http::CBodyWriter w(root);
    EXPECT_TRUE(w.U8(1, 200));
    EXPECT_TRUE(w.U16(2, 300));
    EXPECT_TRUE(w.U32(3, -1));
    EXPECT_TRUE(w.Z32(4, -2));
    EXPECT_TRUE(w.Text(5, u"\u00e9a"));
    EXPECT_TRUE(w.Text(6, u"")); // omitted
    {
        zp::StructEncoder nested;
        nested.SetParent(&root, 7);
        http::CBodyWriter n(nested);
        EXPECT_TRUE(n.Z32(1, 1));
        EXPECT_TRUE(nested.Finish());
    }
    {
        zp::StructEncoder empty; // produces nothing: not emitted
        empty.SetParent(&root, 8);
        EXPECT_TRUE(empty.Finish());
    }
    EXPECT_TRUE(w.Lang(9, zp::TLanguageCode()));
    ASSERT_TRUE(root.Finish());
    const std::string expected("\x03"
                               "\x08\xc8\x01"
                               "\x10\xac\x02"
                               "\x18\xff\xff\xff\xff\x0f"
                               "\x20\x03"
                               "\x2a\x03\xc3\xa9\x61"
                               "\x3a\x02\x08\x02"
                               "\x04",
                               25);
    EXPECT_EQ(expected, Bytes(body));
}

TEST(SdkHttpFrame, StatusMappings)
{
    const struct
    {
        int32_t status, code;
    } http[] = {{400, -15}, {500, -15}, {404, -24}, {200, 0}, {403, 0}, {503, 0}};
    for (const auto& c : http)
        EXPECT_EQ(c.code, http::MapHttpStatus(c.status)) << c.status;
    const struct
    {
        int32_t code, status;
    } route[] = {{0, 0},    {-3, 5},   {-42, 16}, {-31, 16}, {-30, 16}, {-29, 16}, {-27, 16},
                 {-26, 16}, {-24, 16}, {-23, 16}, {-38, 18}, {-15, 8},  {-7, 8},   {-6, 8}};
    for (const auto& c : route)
        EXPECT_EQ(c.status, http::RouteStatusFromCode(c.code)) << c.code;
}

TEST(SdkHttpFrame, CallbacksWithOnlyAResultRecordTheCode)
{
    http::TRequestCallbacks callbacks;
    callbacks.result = zp::make_shared<int32_t>(7);
    callbacks.Complete(-24);
    EXPECT_EQ(-24, *callbacks.result);
    http::TRequestCallbacks none;
    none.Complete(0); // nothing to do, nothing posted
}

class NoOwner : public tevImpl::IServiceRegistryOwner
{
public:
    void ScheduleServicesListRefresh(uint32_t) override { ++m_Refreshes; }
    void OnlineServiceStateChanged(int32_t, bool) override {}
    int m_Refreshes = 0;
};

TEST(SdkHttpFrame, RequestUrlIsTheBaseFollowedByThePath)
{
    NoOwner owner;
    tevImpl::CServiceRegistry registry(&owner);
    registry.SetState(1);
    zp::StringA url;
    EXPECT_EQ(-24, http::MakeRequestUrl(registry, 7, http::KRoutePath, url));
    EXPECT_EQ(1, owner.m_Refreshes);
    registry.SetServiceURLOverride(6, "https://search.example");
    EXPECT_EQ(0, http::MakeRequestUrl(registry, 6, http::KSearchPath, url));
    EXPECT_STREQ("https://search.example/search_maps7", url.GetPtr());
}

TEST(SdkHttpFrame, GroupsRegisterOnce)
{
    EXPECT_FALSE(http::RegisterRequestGroups(nullptr));
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    if (!pool)
        GTEST_SKIP() << "no connection pool in this process";
    const bool first = http::RegisterRequestGroups(pool);
    EXPECT_FALSE(http::RegisterRequestGroups(pool));
    (void)first;
}

} // namespace
