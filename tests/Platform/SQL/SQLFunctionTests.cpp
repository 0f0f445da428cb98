// The built-in SQL functions, the temporary folder, the exec row callback and user functions.

#include "Platform/IO/SystemLogger.h"
#include "Platform/SQL/SQLBase.h"
#include "Platform/SQL/SQLDatabase.h"
#include "Platform/Utils/Platform.h"
#include "SQLTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace {

using namespace zp;

shared_ptr<SQLDatabase> OpenMemory()
{
    return SQLDatabase::Open(u":memory:", nullptr);
}

// Runs one select of a single value with one bound parameter and reads it as a double.
double SelectDouble(SQLDatabase& db, const char* sql, const SQLValue& arg)
{
    shared_ptr<SQLStatement> s = db.Prepare(sql);
    EXPECT_TRUE(s);
    double out = -12345.0;
    SQLStatement::TRow<double> row(out);
    EXPECT_TRUE(s && s->Execute_(row.AsCallback(), &arg, 1));
    return out;
}

TEST(SQLFunctionTest, TableHasTheSevenFunctionsInOrder)
{
    const char* names[] = {"WGS_PT_X",       "WGS_PT_Y",        "WGS_RECT_LEFT", "WGS_RECT_TOP",
                           "WGS_RECT_RIGHT", "WGS_RECT_BOTTOM", "CHECK_VALUE"};
    ASSERT_EQ(SQLFunctionCount(), 7u);
    for (uint32 i = 0; i < 7; ++i) {
        EXPECT_STREQ(SQLFunctionAt(i)->m_name, names[i]);
        EXPECT_EQ(SQLFunctionAt(i)->m_argCount, 1);
    }
    EXPECT_EQ(SQLFunctionAt(7), nullptr);
}

TEST(SQLFunctionTest, PointAndRectangleScale)
{
    shared_ptr<SQLDatabase> db = OpenMemory();
    ASSERT_TRUE(db);
    WgsPoint pt;
    pt.x = -3200000; // -1 degree
    pt.y = 1600000;  // 0.5 degree
    WgsRect rc;
    rc.left = -64000;
    rc.top = 100000;
    rc.right = 64000;
    rc.bottom = 200000;
    const unsigned char shortBlob[] = {1, 2, 3, 4};
    const double kNoRect = 3.4028234663852886e38;
    const struct
    {
        const char* sql;
        SQLValue arg;
        double expected;
    } cases[] = {
        {"SELECT WGS_PT_X(?1)", SQLValue(pt), -32.0},
        {"SELECT WGS_PT_Y(?1)", SQLValue(pt), 16.0},
        {"SELECT WGS_RECT_LEFT(?1)", SQLValue(rc), -0.64},
        {"SELECT WGS_RECT_TOP(?1)", SQLValue(rc), 1.0},
        {"SELECT WGS_RECT_RIGHT(?1)", SQLValue(rc), 0.64},
        {"SELECT WGS_RECT_BOTTOM(?1)", SQLValue(rc), 2.0},
        {"SELECT WGS_RECT_LEFT(?1)", SQLValue(), kNoRect},
        // A blob shorter than a rectangle is no rectangle: never read past its end.
        {"SELECT WGS_RECT_BOTTOM(?1)", SQLValue::Blob(shortBlob, 4), kNoRect},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SelectDouble(*db, c.sql, c.arg), c.expected) << c.sql;
}

TEST(SQLFunctionTest, CheckValueIsSQLitesIntConversion)
{
    shared_ptr<SQLDatabase> db = OpenMemory();
    ASSERT_TRUE(db);
    const struct
    {
        SQLValue arg;
        int32 expected;
    } cases[] = {{SQLValue(int64(4294967301LL)), 5}, {SQLValue("12ab"), 12}, {SQLValue(-7), -7}};
    for (const auto& c : cases) {
        shared_ptr<SQLStatement> s = db->Prepare("SELECT CHECK_VALUE(?1)");
        ASSERT_TRUE(s);
        int32 out = 0;
        SQLStatement::TRow<int32> row(out);
        EXPECT_TRUE(s->Execute_(row.AsCallback(), &c.arg, 1));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SQLFunctionTest, TempDirectoryFollowsThePath)
{
    SQLSetTempDirectory(u"/tmp/tarvune-\u00e9/");
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    EXPECT_STREQ(sqlite3_temp_directory, "/tmp/tarvune-\xc3\xa9/");
    char* first = sqlite3_temp_directory;
    SQLSetTempDirectory(u"/tmp/tarvune-\u00e9/");
    EXPECT_EQ(sqlite3_temp_directory, first); // unchanged, not reallocated
    SQLSetTempDirectory(u"");
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
    SQLSetTempDirectory(u"/tmp/x/");
    SQLSetTempDirectory(nullptr);
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
}

TEST(SQLFunctionTest, ExecCallbackViewsRowsAndStops)
{
    shared_ptr<SQLDatabase> db = OpenMemory();
    ASSERT_TRUE(db);
    std::string seen;
    int rows = 0;
    SQLExecRowFunction fn([&](const vector<const char*>& values, const vector<const char*>& names) {
        ++rows;
        for (uint64 i = 0; i < values.size(); ++i) {
            seen += names[i];
            seen += "=";
            seen += values[i] ? values[i] : "<null>";
            seen += ";";
        }
        return rows < 2;
    });
    const int rc = sqlite3_exec(db->GetHandle(),
                                "SELECT 1 AS a, NULL AS b UNION ALL SELECT 2, 'x' UNION ALL "
                                "SELECT 3, 'y'",
                                &SQLExecCallback, &fn, nullptr);
    EXPECT_EQ(rc, SQLITE_ABORT); // the function answered false on the second row
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(seen, "a=1;b=<null>;a=2;b=x;");
}

void Scaled(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int64 factor = *static_cast<const int64*>(SQLFunctionUserData(context));
    SQLFunctionResultInt64(context, SQLFunctionArgInt64(argv, 0) * factor);
}

void Label(sqlite3_context* context, int, sqlite3_value** argv)
{
    static const char* const kLabels[] = {"zero", "one"};
    SQLFunctionResultText(context, kLabels[SQLFunctionArgDouble(argv, 0) > 0.5 ? 1 : 0]);
}

TEST(SQLFunctionTest, UserFunctionsThroughTheSupportCalls)
{
    shared_ptr<SQLDatabase> db = OpenMemory();
    ASSERT_TRUE(db);
    static int64 factor = 3;
    ASSERT_TRUE(db->CreateFunction("SCALED", &factor, &Scaled, nullptr, 1));
    ASSERT_TRUE(db->CreateFunction("LABEL", nullptr, &Label, nullptr, 1));
    SQLRows rows;
    ASSERT_TRUE(db->ExecFormat("SELECT SCALED(14), LABEL(0.75), LABEL(0.1)", &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0][0].GetPtr(), "42");
    EXPECT_STREQ(rows[0][1].GetPtr(), "one");
    EXPECT_STREQ(rows[0][2].GetPtr(), "zero");
}

// Collects the lines that mention SQLite's leak report.
class LeakLines : public LogInterface
{
public:
    explicit LeakLines(std::string* out) : m_out(out) {}
    void Print(int32, const char* text, uint32 length) override
    {
        const std::string line(text, length);
        if (line.find("SQLite mem leaks") != std::string::npos)
            *m_out += line;
    }
    int32 GetLevel(int32, const char*, int32) override { return 0; }
    bool UseConsole() override { return false; }

private:
    std::string* m_out;
};

TEST(SQLFunctionTest, DestroyLibReportsOnlyRealLeaks)
{
    SystemLogger* logger = Platform::HasInstance()->GetSystemLogger();
    ASSERT_NE(logger, nullptr);
    std::string lines;
    logger->SetHook(new LeakLines(&lines));
    SQLDestroyLib(); // nothing of SQLite is open
    EXPECT_EQ(lines, "");
    {
        shared_ptr<SQLDatabase> db = OpenMemory();
        ASSERT_TRUE(db);
        SQLDestroyLib();
    }
    EXPECT_NE(lines.find("<Platform><zp::SQLDestroyLib> SQLite mem leaks: "), std::string::npos)
        << lines;
    logger->RemoveHook();
}

} // namespace
