// The system log: line splitting and framing, level filtering, console routing, the banner and
// the translation of size prefixes in formats.

#include "Platform/IO/SystemLogger.h"
#include "Platform/Utils/Platform.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace zp;

namespace {

struct Printed
{
    int level;
    std::string text;
};

std::vector<Printed> g_hookLines;
std::vector<std::pair<QtMsgType, std::string>> g_console;

void CollectConsole(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_console.emplace_back(type, text.toStdString());
}

class Hook : public LogInterface
{
public:
    Hook(int level, bool console, bool prefixConsole)
        : m_level(level), m_console(console), m_prefix(prefixConsole)
    {
    }
    ~Hook() override { g_hookLines.push_back({-1, "deleted"}); }
    void Print(int32 level, const char* text, uint32 length) override
    {
        g_hookLines.push_back({level, std::string(text, length)});
    }
    int32 GetLevel(int32, const char*, int32) override { return m_level; }
    bool UseConsole() override { return m_console; }
    bool PrefixConsole() override { return m_prefix; }

private:
    int m_level;
    bool m_console;
    bool m_prefix;
};

const char* const kPrefix =
    "(January|February|March|April|May|June|July|August|September|October|November|December) "
    "\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ";

class SystemLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::Init(false));
        g_hookLines.clear();
        g_console.clear();
        qInstallMessageHandler(CollectConsole);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        Platform::Shutdown(false);
    }
    std::vector<std::string> HookTexts()
    {
        std::vector<std::string> texts;
        for (const auto& line : g_hookLines)
            texts.push_back(line.text);
        return texts;
    }
    SystemLogger m_log;
};

} // namespace

TEST_F(SystemLoggerTest, MessagesBecomeFramedLines)
{
    struct Case
    {
        const char* name;
        const char* message;
        const char* file;
        std::vector<std::string> bodies; // each line after the prefix
    };
    const Case cases[] = {
        {"runs of newlines",
         "first\n\nsecond\n",
         "src/io/reader.cc",
         {"first [ reader.cc:7 ]", "second [ reader.cc:7 ]"}},
        {"blanks trimmed", "  padded\t", "src/io/reader.cc", {"padded [ reader.cc:7 ]"}},
        {"no file, no suffix", "disk full", nullptr, {"disk full"}},
        {"slash path", "x", "C:/x/y/z.cpp", {"x [ z.cpp:7 ]"}},
        {"backslash path", "x", "C:\\x\\z.cpp", {"x [ z.cpp:7 ]"}},
        {"bare name", "x", "z.cpp", {"x [ z.cpp:7 ]"}},
    };
    m_log.SetHook(new Hook(0, false, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_hookLines.clear();
        m_log.WriteF(Log::Error, c.file, 7, "E", "%s", c.message);
        ASSERT_EQ(g_hookLines.size(), c.bodies.size());
        for (size_t i = 0; i < c.bodies.size(); ++i) {
            EXPECT_EQ(g_hookLines[i].level, Log::Error);
            const std::string& line = g_hookLines[i].text;
            EXPECT_TRUE(std::regex_match(line, std::regex(std::string("E/E ") + kPrefix + ".*")))
                << line;
            ASSERT_GE(line.size(), c.bodies[i].size());
            EXPECT_EQ(line.substr(line.size() - c.bodies[i].size()), c.bodies[i]) << line;
        }
    }
    EXPECT_TRUE(g_console.empty());
}

TEST_F(SystemLoggerTest, HookLevelFiltersBothOutputs)
{
    m_log.SetHook(new Hook(3, true, false));
    g_hookLines.clear();
    g_console.clear();
    m_log.WriteF(Log::Info, "a.cpp", 1, "E", "quiet");
    EXPECT_TRUE(g_hookLines.empty());
    EXPECT_TRUE(g_console.empty());
    m_log.WriteF(Log::Warning, "a.cpp", 1, "T", "loud %d", 5);
    ASSERT_EQ(g_hookLines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        g_hookLines[0].text, std::regex(std::string("W/T ") + kPrefix + "loud 5 \\[ a.cpp:1 \\]")));
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0].first, QtWarningMsg);
    EXPECT_EQ(g_console[0].second, "loud 5 [ a.cpp:1 ]"); // console lines without the prefix
    EXPECT_FALSE(m_log.IsSilent(2, nullptr, 0));

    g_hookLines.clear();
    m_log.SetHook(new Hook(6, true, true)); // the earlier hook is deleted
    ASSERT_FALSE(g_hookLines.empty());
    EXPECT_EQ(g_hookLines[0].text, "deleted");
    EXPECT_TRUE(m_log.IsSilent(5, nullptr, 0));
    g_console.clear();
    m_log.WriteF(Log::Fatal, nullptr, 0, "E", "nothing");
    EXPECT_TRUE(g_console.empty());
}

TEST_F(SystemLoggerTest, WithoutHookConsoleGetsTheSeverity)
{
    struct Case
    {
        int level;
        bool shown;
        QtMsgType type;
    };
    const Case cases[] = {{0, true, QtDebugMsg},    {1, true, QtDebugMsg},
                          {2, true, QtInfoMsg},     {3, true, QtWarningMsg},
                          {4, true, QtCriticalMsg}, {5, true, QtCriticalMsg},
                          {7, false, QtDebugMsg}};
    for (const auto& c : cases) {
        g_console.clear();
        m_log.WriteF(c.level, nullptr, 0, "E", "msg");
        ASSERT_EQ(g_console.size(), c.shown ? 1u : 0u) << c.level;
        if (c.shown) {
            EXPECT_EQ(g_console[0].first, c.type);
            EXPECT_EQ(g_console[0].second, "msg");
        }
    }
}

TEST_F(SystemLoggerTest, PrefixOnConsoleWhenTheHookAsks)
{
    m_log.SetHook(new Hook(0, true, true));
    g_console.clear();
    m_log.WriteF(Log::Error, nullptr, 0, "E", "boxed");
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(g_console[0].second, std::regex(std::string("E/E ") + kPrefix + "boxed")));
}

TEST_F(SystemLoggerTest, BannerAndSeparator)
{
    m_log.SetHook(new Hook(0, false, false));
    ASSERT_EQ(g_hookLines.size(), 1u);
    EXPECT_EQ(g_hookLines[0].level, Log::Info);
    const std::string rule(78, '#');
    const std::string banner = g_hookLines[0].text;
    EXPECT_EQ(banner.rfind("\n\n" + rule + "\n", 0), 0u);
    EXPECT_NE(banner.find("\n##################             Ostrelo log             "
                          "####################\n"),
              std::string::npos);
    EXPECT_NE(banner.find("\n##################      Version 07.01.23.43.9C0907E7      "
                          "####################\n"),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(banner, std::regex("\n################## Date "
                                                     "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\."
                                                     "\\d{3} UTC[+-]\\d\\d:\\d\\d "
                                                     "####################\n")));
    EXPECT_EQ(banner.substr(banner.size() - 79), rule + "\n");

    g_hookLines.clear();
    m_log.RemoveHook();
    ASSERT_EQ(g_hookLines.size(), 2u);
    EXPECT_EQ(g_hookLines[0].text, std::string(78, '+'));
    EXPECT_EQ(g_hookLines[1].text, "deleted");
}

TEST_F(SystemLoggerTest, SizePrefixesFormatAsTheCoreWritesThem)
{
    m_log.SetHook(new Hook(0, false, false));
    g_hookLines.clear();
    m_log.WriteF(Log::Error, nullptr, 0, "E", "%I64u|%I64d|%I32u|%Iu|%5I64x|%%I64u|%s",
                 static_cast<unsigned long long>(18446744073709551615ull), -5ll, 7u,
                 static_cast<size_t>(9), 0xABCull, "end");
    ASSERT_EQ(g_hookLines.size(), 1u);
    const std::string& line = g_hookLines[0].text;
    EXPECT_EQ(line.substr(line.find("1844")), "18446744073709551615|-5|7|9|  abc|%I64u|end");
}

TEST_F(SystemLoggerTest, LongMessagesAreNotCut)
{
    m_log.SetHook(new Hook(0, false, false));
    g_hookLines.clear();
    const std::string longText(10000, 'x');
    m_log.WriteF(Log::Error, "f.cpp", 3, "E", "%s", longText.c_str());
    ASSERT_EQ(g_hookLines.size(), 1u);
    EXPECT_NE(g_hookLines[0].text.find(longText + " [ f.cpp:3 ]"), std::string::npos);
}
