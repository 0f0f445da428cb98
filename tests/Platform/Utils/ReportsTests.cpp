// Assertions, last-error records and the log call pair.

#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace zp;

namespace {

using ReportsTest = zptest::PlatformTest;

} // namespace

TEST_F(ReportsTest, AssertionLogsAndGoesOn)
{
    const char* p = nullptr;
    EXPECT_EQ(ZP_ASSERT(p == nullptr, "zp::Test::Pass"), 1);
    EXPECT_TRUE(zptest::LinesWith("RUNTIME ASSERTION").empty());

    const int line = __LINE__ + 1;
    EXPECT_EQ(ZP_ASSERT(p != nullptr, "zp::StringWBase::Set"), 1);
    auto lines = zptest::LinesWith("<RUNTIME ASSERTION><zp::StringWBase::Set> p != nullptr ( ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("E/E ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("ReportsTests.cpp:" + std::to_string(line) + " )"), std::string::npos)
        << lines[0];
}

TEST_F(ReportsTest, SetLastErrorCutsLongTexts)
{
    const std::string file(300, 'f');
    const std::string details(200, 'd');
    System::SetLastError(ErrWriteFile, 28, 77, file.c_str(), details.c_str());
    const ErrorInfo* record = Platform::GetThreadErrorInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_category, ErrWriteFile);
    EXPECT_EQ(record->m_sysCode, 28);
    EXPECT_EQ(record->m_line, 77);
    EXPECT_EQ(std::string(record->m_file), file.substr(0, 260));
    EXPECT_EQ(std::string(record->m_details), details.substr(0, 128));

    System::SetLastError(ErrNone, 0, 0, nullptr, nullptr);
    EXPECT_STREQ(record->m_file, "");
    EXPECT_STREQ(record->m_details, "");
}

TEST(ErrorRecordText, FormsByCategory)
{
    struct Case
    {
        int32 category;
        const char* expected;
    };
    const Case cases[] = {
        {ErrGeneral, "General error : details (bad tile) ( Reader.cpp:12 )"},
        {ErrReadFile, "Error reading file : sys err (5), details (bad tile) ( Reader.cpp:12 )"},
        {ErrNone, "No error : sys err (5), details (bad tile) ( Reader.cpp:12 )"},
        {16, "Unknown error : sys err (5), details (bad tile) ( Reader.cpp:12 )"},
        {33, "Unknown error : sys err (5), details (bad tile) ( Reader.cpp:12 )"},
        {ErrSingleshotTracker,
         "Singleshot tracker : sys err (5), details (bad tile) ( Reader.cpp:12 )"},
    };
    for (const Case& c : cases) {
        ErrorInfo record;
        record.m_category = c.category;
        record.m_sysCode = 5;
        record.m_line = 12;
        std::snprintf(record.m_file, sizeof(record.m_file), "%s", "Src/IO/Reader.cpp");
        std::snprintf(record.m_details, sizeof(record.m_details), "%s", "bad tile");
        char text[256];
        EXPECT_EQ(FormatErrorRecordText(record, text, sizeof(text)),
                  static_cast<int32>(std::strlen(c.expected)));
        EXPECT_STREQ(text, c.expected);
    }
    ErrorInfo record;
    record.m_category = 3;
    record.m_line = 9;
    ClearErrorRecord(record);
    EXPECT_EQ(record.m_category, 0);
    EXPECT_EQ(record.m_line, 0);
}

TEST(LogCalls, DroppedWithoutPlatform)
{
    ZP_LOG(Log::Error, "<%s><%s> nowhere to go", "Test", "zp::Test");
    EXPECT_EQ(System::Assert(false, "false", "zp::Test", "x.cpp", 1), 1);
    EXPECT_EQ(Platform::GetThreadErrorInfo(), nullptr);
    System::SetLastError(1, 2, 3, "f", "d"); // records nothing, fails nothing

    ASSERT_TRUE(Platform::Init(false));
    zptest::InstallCapture();
    Platform::Shutdown(false);
    ZP_LOG(Log::Error, "<%s><%s> after shut-down", "Test", "zp::Test");
    EXPECT_TRUE(zptest::LinesWith("after shut-down").empty());
}

TEST_F(ReportsTest, WideArgIsUtf8OnTheCoreHeap)
{
    EXPECT_EQ(Log::WideArg(nullptr), nullptr);
    EXPECT_EQ(Log::WideArg(u""), nullptr);
    char* text = Log::WideArg(u"Caf\u00e9 \U0001F600");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(MemMgr::GetBlockSize(text), std::strlen(text) + 1);
    CoreFree(text);
}
