// Elevation tile records: repacking downloaded records into the stored form, its refusals, and
// round trips of random tiles made by the test encoder.

#include "ElevationTestEncoder.h"
#include "ProviderTestSupport.h"

#include "DataProvider/ElevationDataProvider.h"
#include "DataProvider/ElevationTileFormat.h"

#include <cstdio>
#include <random>
#include <string>

namespace dptest {
namespace {

using elevtest::Bytes;

class ElevationTileTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        m_provider = dp::MakeProvider<dp::CElevationDataProvider>();
    }
    void TearDown() override
    {
        m_provider.reset();
        ProviderTest::TearDown();
    }
    zp::shared_ptr<zp::BinMem> Repack(const Bytes& record)
    {
        zp::BinMem in(record.data(), record.size(), false);
        return m_provider->RepackTileData(in);
    }
    // The stored samples of a repacked record, and its header values.
    static std::vector<int16_t> Samples(const zp::BinMem& out, int64* n = nullptr,
                                        int64* low = nullptr, int64* high = nullptr)
    {
        dp::elevation::TRecord record;
        EXPECT_TRUE(dp::elevation::DecodeRecord(out.GetData(), uint64(out.GetEnd() - out.GetData()),
                                                record));
        uint64 pos = 0;
        int64 side = 0, lo = 0, hi = 0;
        dp::elevation::ReadZigzag(record.payload, record.payloadSize, pos, side);
        dp::elevation::ReadZigzag(record.payload, record.payloadSize, pos, lo);
        dp::elevation::ReadZigzag(record.payload, record.payloadSize, pos, hi);
        if (n)
            *n = side;
        if (low)
            *low = lo;
        if (high)
            *high = hi;
        EXPECT_EQ(record.payloadSize, uint64(16 + 2 * side * side));
        std::vector<int16_t> samples;
        for (uint64 i = 16; i + 1 < record.payloadSize; i += 2)
            samples.push_back(int16_t(record.payload[i] | record.payload[i + 1] << 8));
        return samples;
    }
    static size_t RepackErrors(int code)
    {
        return zptest::LinesWith("<DataProvider><dp::CElevationDataProvider::RepackTileData> "
                                 "Error re-packing elevation tile data: " +
                                 std::to_string(code))
            .size();
    }

    zp::shared_ptr<dp::CElevationDataProvider> m_provider;
};

TEST_F(ElevationTileTest, EmptyRecordRepacksToEmpty)
{
    zp::shared_ptr<zp::BinMem> out = Repack(Bytes());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetSize(), 0);
}

TEST_F(ElevationTileTest, SmallTileOfLevelZeroUsesTheThreePredictors)
{
    const Bytes payload = elevtest::PayloadFromResiduals(2, 10, 20, {100, 1, -2, 3}, 5);
    zp::shared_ptr<zp::BinMem> out = Repack(elevtest::Record(0x80, payload));
    ASSERT_TRUE(out);
    int64 n = 0, low = 0, high = 0;
    EXPECT_EQ(Samples(*out, &n, &low, &high), (std::vector<int16_t>{532, 533, 530, 534}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
}

TEST_F(ElevationTileTest, LevelTwelveRiceCodesUseParameterOne)
{
    // d0 = 0, then the bits 1, 1, 0, 1 (g = 5, residual -3), then two codes 0, 0 (residual 0).
    Bytes payload;
    elevtest::Zigzag(payload, 2);
    elevtest::Zigzag(payload, 0);
    elevtest::Zigzag(payload, 0);
    elevtest::Zigzag(payload, 0);
    payload.push_back(0x0B); // 1, 1, 0, 1, then 0, 0, 0, 0
    const uint64 level12 = Id(5, 7, 12);
    zp::shared_ptr<zp::BinMem> out = Repack(elevtest::Record(level12, payload));
    ASSERT_TRUE(out);
    const int16_t base = 432 * 4; // shift 2 at level 12
    EXPECT_EQ(Samples(*out),
              (std::vector<int16_t>{base, int16_t(base - 3), base, int16_t(base - 3)}));
}

TEST_F(ElevationTileTest, ValueFieldIsKeptOnlyWithANonZeroPrefix)
{
    const Bytes payload = elevtest::PayloadFromResiduals(2, 0, 0, {0, 0, 0, 0}, 5);
    struct Case
    {
        Bytes value;
        bool kept;
    };
    Bytes zeroPrefix(32, 0);
    zeroPrefix[8] = 7;
    Bytes marked(32, 0);
    marked[3] = 9;
    for (const Case& c : {Case{zeroPrefix, false}, Case{marked, true}}) {
        zp::shared_ptr<zp::BinMem> out = Repack(elevtest::Record(0x81, payload, &c.value));
        ASSERT_TRUE(out);
        // 3, 8, id (two bytes), then field 2's key or field 3's.
        ASSERT_GT(out->GetSize(), 4);
        EXPECT_EQ(out->GetData()[4], c.kept ? 18 : 26);
        dp::elevation::TRecord record;
        ASSERT_TRUE(dp::elevation::DecodeRecord(out->GetData(), uint64(out->GetSize()), record));
        EXPECT_EQ(record.tileId, 0x81u);
        EXPECT_EQ(Bytes(record.value, record.value + 32), c.kept ? c.value : Bytes(32, 0));
    }
}

// Records refused through the failure exit, with the sub-code the log line shows.
TEST_F(ElevationTileTest, BadRecordsAreRefusedWithTheirSubCode)
{
    auto header = [](int64 n, Bytes tail) {
        Bytes p;
        elevtest::Zigzag(p, n);
        elevtest::Zigzag(p, 0);
        elevtest::Zigzag(p, 0);
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    const Bytes longValue(33, 1);
    struct Case
    {
        const char* name;
        Bytes record;
        int code;
    };
    const std::vector<Case> cases = {
        {"not a record", Bytes{1, 2, 3}, 1},
        {"no end marker", Bytes{3, 8, 0x80}, 1},
        {"field past the end", Bytes{3, 8, 0x80, 0x01, 26, 40, 1, 4}, 1},
        {"value longer than 32 bytes", elevtest::Record(0x80, Bytes{0, 0}, &longValue), 1},
        {"N = 0", elevtest::Record(0x80, header(0, Bytes(64, 0))), 3},
        {"N = 1", elevtest::Record(0x80, header(1, Bytes(64, 0))), 3},
        {"N = -3", elevtest::Record(0x80, header(-3, Bytes(64, 0))), 3},
        {"huge N", elevtest::Record(0x80, header(int64(1) << 40, Bytes(64, 0))), 3},
        // Its block would be 4 TB: refused for the payload's length (3), not by the allocation (2).
        {"N of 2^20", elevtest::Record(0x80, header(int64(1) << 20, Bytes(64, 0))), 3},
        {"N too big for the payload", elevtest::Record(0x80, header(100, Bytes(64, 0))), 3},
        {"run of 40 one-bits",
         elevtest::Record(0x80, header(2, Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 3},
        {"no payload", elevtest::Record(0x80, Bytes()), 1},
        {"level 18",
         elevtest::Record(uint64(6) << 60 | 0x80000000u,
                          elevtest::PayloadFromResiduals(2, 0, 0, {0, 0, 0, 0}, 1)),
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        EXPECT_FALSE(Repack(c.record));
        EXPECT_EQ(RepackErrors(c.code), 1u);
        const zp::ErrorInfo* error = zp::Platform::GetThreadErrorInfo();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->m_category, 33);
        EXPECT_EQ(error->m_sysCode, c.code);
    }
}

TEST_F(ElevationTileTest, RiceValuePastThirtyTwoBitsIsRefused)
{
    // At k = 5 a run of 2^27 one-bits would make g pass 32 bits.
    Bytes tail{0};
    tail.insert(tail.end(), (size_t(1) << 24) + 16, 0xFF);
    Bytes p;
    elevtest::Zigzag(p, 2);
    elevtest::Zigzag(p, 0);
    elevtest::Zigzag(p, 0);
    p.insert(p.end(), tail.begin(), tail.end());
    EXPECT_FALSE(Repack(elevtest::Record(0x80, p)));
    EXPECT_EQ(RepackErrors(3), 1u);
}

TEST_F(ElevationTileTest, RandomTilesRoundTripAtEveryLevel)
{
    std::mt19937 random(7);
    for (int level : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17}) {
        SCOPED_TRACE(level);
        const int n = 2 + int(random() % 40);
        const int shift = elevtest::Shift(level);
        std::vector<uint16_t> samples(size_t(n * n));
        // A smooth surface with noise, and a few wild values that wrap.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                samples[size_t(r * n + c)] =
                    uint16_t(((500 + 3 * r - 2 * c + int(random() % 9)) << shift) +
                             (random() % 97 == 0 ? 40000 : 0));
        const Bytes payload = elevtest::PayloadFromResiduals(
            n, -12, 900, elevtest::Residuals(samples, n, shift), elevtest::Rice(level));
        const uint64 id =
            level <= 12 ? Id(3, 2, uint32(level)) : qttools::BuildTileId64(3, 2, uint32(level));
        zp::shared_ptr<zp::BinMem> out = Repack(elevtest::Record(id, payload));
        ASSERT_TRUE(out);
        const std::vector<int16_t> got = Samples(*out);
        ASSERT_EQ(got.size(), samples.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(uint16_t(got[i]), samples[i]) << "sample " << i;
    }
}

} // namespace
} // namespace dptest

namespace dptest {
namespace {

// The fuzz corpus's repack seeds (written by fuzz/make_elevation_corpus.py) are valid records.
TEST_F(ElevationTileTest, CorpusSeedsRepack)
{
    int seen = 0;
    for (int level : {0, 6, 7, 9, 10, 12, 17}) {
        const std::string path =
            std::string(TARVUNE_ELEVATION_CORPUS) + "/repack_l" + std::to_string(level);
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        Bytes bytes;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            bytes.push_back(uint8_t(c));
        std::fclose(file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(Repack(Bytes(bytes.begin() + 1, bytes.end()))) << path;
        ++seen;
    }
    EXPECT_EQ(seen, 7);
}

} // namespace
} // namespace dptest
