// The SDK's HTTP entry points without a started SDK, and the integer window of the search body.

#include "../../Platform/IO/IOTestSupport.h"

#include "Engine/Searching/SearchRecords.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Utils/Platform.h"

#include "tev/Result.h"

namespace {

struct WindowCase
{
    const char* name;
    std::vector<int32_t> values;
    int64_t first, end;
    uint64_t extra;
    zptest::Bytes expected;
};

TEST(SdkHttpEntryPoints, IntegerWindowIsWrittenAsVarints)
{
    const WindowCase cases[] = {
        {"empty", {}, 0, 0, 0, {0x00, 0x00, 0x00}},
        {"window", {5, 127, 128, 300}, 1, 4, 1, {0x01, 0x03, 0x01, 0x7F, 0x80, 0x01, 0xAC, 0x02}},
        {"end before first", {1, 2, 3}, 2, 1, 7, {0x02, 0x00, 0x07}},
        {"negative takes five bytes", {-1}, 0, 1, 0, {0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"large extra", {}, 0, 0, 0x100000000ull, {0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const WindowCase& c : cases) {
        zptest::PlainStream out;
        EXPECT_TRUE(tevImpl::WriteIntegerWindow(out, c.values.data(), c.first, c.end, c.extra))
            << c.name;
        EXPECT_EQ(c.expected, out.m_data) << c.name;
    }
}

TEST(SdkHttpEntryPoints, IntegerWindowStopsAtTheFirstRefusedByte)
{
    const int32_t values[] = {1000, 2000};
    for (zp::uint64 limit = 0; limit < 7; ++limit) {
        zptest::PlainStream out;
        out.m_writeLimit = limit;
        EXPECT_FALSE(tevImpl::WriteIntegerWindow(out, values, 0, 2, 0)) << limit;
        EXPECT_LE(out.m_data.size(), limit);
    }
}

TEST(SdkHttpEntryPoints, WithoutAStartedSdkRequestsHaveNoService)
{
    EXPECT_EQ(nullptr, tevImpl::GetSdkSendContext().m_Registry);
    EXPECT_EQ(tev::KNoConnection, tevImpl::CalculateRouteOnline(nullptr, nullptr));
    tevImpl::TSearchInput input;
    EXPECT_EQ(tev::KNoConnection, tevImpl::SearchOnline(input, 0));
    zp::vector<uint32_t> low, high;
    zp::vector<uint8_t> flags;
    EXPECT_FALSE(tevImpl::RequestContour(1, low, high, flags, nullptr, nullptr, nullptr,
                                         http::TRequestCallbacks()));
    EXPECT_FALSE(tevImpl::RequestNodeDetails(1, u"x", 0, 0, false, zp::TLanguageCode(),
                                             zp::TLanguageCode(), nullptr, nullptr,
                                             http::TRequestCallbacks()));
}

} // namespace

namespace {

// Each test runs in its own process: the pool knows neither kind yet.
TEST(SdkHttpEntryPoints, KindsRegisterOnce)
{
    zp::HTTPConnectionPool* pool = zp::Platform::GetHttpPool();
    ASSERT_NE(nullptr, pool);
    EXPECT_TRUE(tevImpl::RegisterSdkHttpRequestKinds());
    EXPECT_FALSE(tevImpl::RegisterSdkHttpRequestKinds());
    // Both are known now: registering either again is no news.
    EXPECT_FALSE(pool->RegisterGroup(0x7000000));
    EXPECT_FALSE(pool->RegisterGroup(0x6000000));
}

} // namespace

TEST(SdkHttpEntryPoints, SearchRecordStartsResetAndClearGivesBackItsStorage)
{
    tevImpl::SearchPOIRecord record;
    EXPECT_EQ(record.m_MapVersion, 0u);
    EXPECT_TRUE(record.m_ContourIds.empty());
    EXPECT_TRUE(record.m_NamedValues.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record.m_DisplayBox[i] | record.m_RelevantBox[i], 0) << i;

    record.m_MapVersion = 7;
    record.m_DisplayBox[2] = 5;
    record.m_RelevantBox[3] = 6;
    ASSERT_TRUE(record.m_ContourIds.push_back(uint64_t(1) << 40));
    ASSERT_TRUE(record.m_NamedValues.push_back(zp::make_pair(uint32_t(3), zp::StringW(u"x"))));
    record.Reset();
    EXPECT_TRUE(record.m_ContourIds.empty());
    EXPECT_GT(record.m_ContourIds.capacity(), 0u) << "Reset keeps the storage";

    ASSERT_TRUE(record.m_ContourIds.push_back(1));
    ASSERT_TRUE(record.m_NamedValues.push_back(zp::make_pair(uint32_t(3), zp::StringW(u"x"))));
    record.m_DisplayBox[0] = 9;
    record.Clear();
    EXPECT_EQ(record.m_ContourIds.capacity(), 0u);
    EXPECT_EQ(record.m_NamedValues.capacity(), 0u);
    EXPECT_EQ(record.m_DisplayBox[0], 0);
}
