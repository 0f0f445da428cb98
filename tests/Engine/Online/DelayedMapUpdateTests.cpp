#include "Engine/Sdk/Online/DelayedMapUpdate.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace tevImpl;
namespace fs = std::filesystem;

namespace {

constexpr int64_t KTicksPerMs = 10000;
constexpr int64_t KHourMs = 3600000;
constexpr int64_t KDayMs = 24 * KHourMs;
// 2026-01-01 00:00:00 UTC, a whole second.
constexpr int64_t KNow = zp::Time::kUnixEpoch + 1767225600LL * zp::Time::kTicksPerSecond;

int32_t g_draw = 0;
int32_t Draw() { return g_draw; }
int g_reports = 0;
std::string g_reportText;
void Report(const zp::StringW& title, const zp::StringW& text)
{
    ++g_reports;
    g_reportText = std::string(zp::StringA(title).GetPtr()) + "|" + zp::StringA(text).GetPtr();
}

class DelayedMapUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("tarvune-delay-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "Data/Maps");
        zp::StringW root((m_Root.string() + "/").c_str());
        ASSERT_TRUE(zp::System::SetPaths(root.GetPtr(), true, nullptr, false));
        m_Env.m_Now = KNow;
        m_Env.m_Draw = Draw;
        m_Env.m_Report = Report;
        g_reports = 0;
        g_reportText.clear();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    void Write(const char* name, const std::string& text)
    {
        std::ofstream(m_Root / "Data/Maps" / name, std::ios::binary) << text;
    }
    std::string Record()
    {
        std::ifstream in(m_Root / "Data/Maps/_delay.upd", std::ios::binary);
        if (!in)
            return "<none>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    uint32_t Delay(int64_t publish, uint32_t version, uint32_t maxMs, uint32_t thresholdMB,
                   bool demand)
    {
        return CDelayedMapUpdateLogic::GetDelay(publish, version, maxMs, thresholdMB, demand,
                                                m_Env);
    }
    static std::string Seconds(int64_t ticks)
    {
        return std::to_string((ticks - zp::Time::kUnixEpoch) / zp::Time::kTicksPerSecond);
    }

    fs::path m_Root;
    CDelayedMapUpdateLogic::TEnvironment m_Env;
};

TEST_F(DelayedMapUpdateTest, WithoutFilesNotifiesNowAndRecordsNow)
{
    MapNotificationScheduled().store(true);
    EXPECT_EQ(0u, Delay(KNow, 5, 7 * KDayMs, 10, false));
    EXPECT_EQ(Seconds(KNow) + "\r\n5", Record());
    EXPECT_EQ(0, g_reports); // a preset (of 0) was taken
    EXPECT_FALSE(MapNotificationScheduled().load());
}

TEST_F(DelayedMapUpdateTest, PresetSecondsHoldTheNotification)
{
    Write("_preset_delay.upd", "120\r\n");
    EXPECT_EQ(120000u, Delay(KNow, 5, 7 * KDayMs, 10, false));
    EXPECT_EQ(Seconds(KNow + 120000 * KTicksPerMs) + "\r\n5", Record());
    // The record decides from now on, until its moment has passed.
    m_Env.m_Now = KNow + 20000 * KTicksPerMs;
    EXPECT_EQ(100000u, Delay(KNow, 5, 7 * KDayMs, 10, false));
    m_Env.m_Now = KNow + 120000 * KTicksPerMs;
    EXPECT_EQ(0u, Delay(KNow, 5, 7 * KDayMs, 10, false));
}

TEST_F(DelayedMapUpdateTest, ComputedRules)
{
    struct Case
    {
        const char* name;
        uint64_t mapBytes;
        uint32_t thresholdMB;
        int64_t publishAgoMs;
        int32_t draw;
        uint32_t delay;
        int64_t untilTicks; // 0: 1970
        const char* report;
    };
    const int64_t maxMs = 7 * KDayMs;
    const Case cases[] = {
        {"low storage", 500ull << 20, 1000, 0, 32767, 0, 0, "surpressed: 0"},
        {"too old", 2000ull << 20, 1000, 10 * KDayMs, 32767, 0, 0, "delay: 0 sec"},
        {"nine minutes drawn", 2000ull << 20, 1000, 0, 29, 0, KNow, "delay: 0 sec"},
        {"whole window drawn", 2000ull << 20, 1000, 0, 32767, uint32_t(maxMs),
         KNow + maxMs * KTicksPerMs, "delay: 604800 sec"},
        {"window half gone", 2000ull << 20, 1000, 4 * KDayMs, 32767, uint32_t(3 * KDayMs),
         KNow + 3 * KDayMs * KTicksPerMs, "delay: 259200 sec"},
    };
    for (const Case& c : cases) {
        SetUp();
        Write("_preset_delay.upd", "-1");
        m_Env.m_MapBytes = c.mapBytes;
        g_draw = c.draw;
        EXPECT_EQ(c.delay, Delay(KNow - c.publishAgoMs * KTicksPerMs, 9, uint32_t(maxMs),
                                 c.thresholdMB, false))
            << c.name;
        EXPECT_EQ((c.untilTicks ? Seconds(c.untilTicks) : "0") + "\r\n9", Record()) << c.name;
        EXPECT_EQ(1, g_reports) << c.name;
        EXPECT_NE(std::string::npos, g_reportText.find("Distributed map update|version: 9\r\n"))
            << c.name;
        EXPECT_NE(std::string::npos, g_reportText.find(c.report)) << c.name << g_reportText;
    }
}

TEST_F(DelayedMapUpdateTest, RecordOfTheVersionIsKeptAnotherVersionIsReplaced)
{
    const int64_t until = KNow + KHourMs * KTicksPerMs;
    Write("_delay.upd", Seconds(until) + "\r\n5");
    EXPECT_EQ(uint32_t(KHourMs), Delay(KNow, 5, 7 * KDayMs, 10, false));
    EXPECT_EQ(Seconds(until) + "\r\n5", Record());
    EXPECT_EQ(0u, Delay(KNow, 6, 7 * KDayMs, 10, false));
    EXPECT_EQ(Seconds(KNow) + "\r\n6", Record());
}

TEST_F(DelayedMapUpdateTest, UserDemandIgnoresAndReplacesTheRecord)
{
    Write("_delay.upd", Seconds(KNow + KHourMs * KTicksPerMs) + "\r\n5");
    EXPECT_EQ(0u, Delay(KNow, 5, 7 * KDayMs, 10, true));
    EXPECT_EQ("0\r\n5", Record());
    EXPECT_EQ(1, g_reports);
    EXPECT_NE(std::string::npos, g_reportText.find("surpressed: 1"));
}

TEST_F(DelayedMapUpdateTest, UnreadableRecordsAndPresetsDecideAfresh)
{
    Write("_delay.upd", "garbage");
    Write("_preset_delay.upd", "");
    m_Env.m_MapBytes = 0;
    EXPECT_EQ(0u, Delay(KNow, 5, 7 * KDayMs, 10, false)); // preset without a line: computed
    EXPECT_EQ("0\r\n5", Record());
    EXPECT_EQ(1, g_reports);
}

} // namespace
