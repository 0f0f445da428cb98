// The connection, statements with every value kind, row callbacks, transactions, errors.

#include "Platform/IO/MemStream.h"
#include "Platform/SQL/SQLDatabase.h"
#include "SQL/sql_mem_pool.h"
#include "SQLTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <unistd.h>

namespace {

using namespace zp;
using sqltest::TempDb;

const SQLStatement::RowCallback kAllRows;

int64 CountRows(SQLDatabase& db, const char* table)
{
    SQLRows rows;
    EXPECT_TRUE(db.ExecFormat("SELECT count(*) FROM %s", &rows, table));
    return rows.size() == 1 ? rows[0][0].ToInt64() : -1;
}

TEST(SQLDatabaseTest, OpenCreatesAndNamesTheFile)
{
    TempDb file;
    shared_ptr<SQLDatabase> db = file.Open();
    ASSERT_TRUE(db);
    EXPECT_EQ(access(file.Path().c_str(), F_OK), 0);
    shared_ptr<StringW> name = db->GetFileName();
    ASSERT_TRUE(name);
    EXPECT_STREQ(StringA(*name).GetPtr(), file.Path().c_str());
    EXPECT_EQ(db->GetLastErrorCode(), 0);
}

TEST(SQLDatabaseTest, OpenWithoutCreateFailsOnAMissingFile)
{
    TempDb file;
    const SQLOpenOptions none{0, 0, 0, 0};
    EXPECT_FALSE(file.Open(&none));
    EXPECT_NE(access(file.Path().c_str(), F_OK), 0);
}

TEST(SQLDatabaseTest, DeleteFilesRemovesJournalAndDatabase)
{
    TempDb file;
    {
        shared_ptr<SQLDatabase> db = file.Open();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Exec("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1);"));
    }
    EXPECT_EQ(access((file.Path() + "-journal").c_str(), F_OK), 0); // journal mode PERSIST
    EXPECT_TRUE(SQLDatabase::DeleteFiles(file.WidePath().GetPtr()));
    EXPECT_NE(access(file.Path().c_str(), F_OK), 0);
    EXPECT_NE(access((file.Path() + "-journal").c_str(), F_OK), 0);
    EXPECT_FALSE(SQLDatabase::DeleteFiles(file.WidePath().GetPtr()));
}

TEST(SQLDatabaseTest, ParameterCountIsSQLites)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    const struct
    {
        const char* sql;
        int32 params;
    } cases[] = {
        {"SELECT 1", 0},    {"SELECT '?'", 0}, // a '?' inside a literal is no parameter
        {"SELECT ?, ?", 2}, {"SELECT ?5", 5},  {"SELECT ?1, ?1", 1}, {"SELECT :name", 1},
    };
    for (const auto& c : cases) {
        shared_ptr<SQLStatement> s = db->Prepare(c.sql);
        ASSERT_TRUE(s) << c.sql;
        EXPECT_EQ(s->GetParamCount(), c.params) << c.sql;
    }
    shared_ptr<SQLStatement> literal = db->Prepare("SELECT '?'");
    EXPECT_TRUE(literal->Execute_(kAllRows, nullptr, 0));
    EXPECT_FALSE(db->Prepare("SELEKT 1"));
    EXPECT_EQ(db->GetLastErrorCode(), -2);
}

TEST(SQLDatabaseTest, ExecuteChecksTheValueCount)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE t(a INTEGER, b INTEGER)"));
    shared_ptr<SQLStatement> insert = db->Prepare("INSERT INTO t VALUES(?1, ?2)");
    ASSERT_TRUE(insert);
    const SQLValue values[] = {SQLValue(1), SQLValue(2), SQLValue(3)};
    EXPECT_FALSE(insert->Execute_(kAllRows, values, 1));
    EXPECT_EQ(CountRows(*db, "t"), 0);
    EXPECT_TRUE(insert->Execute_(kAllRows, values, 3)); // the extra value is ignored
    EXPECT_EQ(CountRows(*db, "t"), 1);
}

TEST(SQLDatabaseTest, RowCallbackStopsAndCounts)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1),(2),(3);"));
    shared_ptr<SQLStatement> select = db->Prepare("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(select);
    EXPECT_FALSE(select->Execute_([](SQLStatement&) { return false; }, nullptr, 0));
    EXPECT_EQ(select->GetRowCount(), 0);
    EXPECT_TRUE(select->Execute_(kAllRows, nullptr, 0));
    EXPECT_EQ(select->GetRowCount(), 3);
    // The statement was reset: it runs again from the first row.
    int32 last = 0;
    SQLStatement::TRow<int32> row(last);
    EXPECT_TRUE(select->Execute_(row.AsCallback(), nullptr, 0));
    EXPECT_EQ(last, 3);
}

TEST(SQLDatabaseTest, EveryKindRoundTrips)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE v(i INTEGER, l BIGINT, d REAL, t TEXT, tm TIME_INT, "
                         "p WGS_PT_INT, r WGS_RECT_BLOB, b BLOB, s TEXT)"));
    WgsPoint pt;
    pt.x = -123456;
    pt.y = 654321;
    WgsRect rc;
    rc.left = -5;
    rc.top = -6;
    rc.right = 7;
    rc.bottom = 8;
    const unsigned char blob[] = {0, 1, 2, 250, 251};
    const SQLValue values[] = {SQLValue(-17),
                               SQLValue(int64(1) << 40),
                               SQLValue(2.5),
                               SQLValue("caf\xc3\xa9"),
                               SQLValue(Time(132000000000000000LL)),
                               SQLValue(pt),
                               SQLValue(rc),
                               SQLValue::Blob(blob, int32(sizeof(blob))),
                               SQLValue(StringA("\xe2\x82\xac uro"))};
    shared_ptr<SQLStatement> insert =
        db->Prepare("INSERT INTO v VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->Execute_(kAllRows, values, 9));

    int32 i = 0;
    int64 l = 0;
    double d = 0;
    StringA t;
    Time tm;
    WgsPoint p;
    WgsRect r;
    BinMem b;
    StringW s;
    SQLStatement::TRow<int32, int64, double, StringA, Time, WgsPoint, WgsRect, BinMem, StringW> row(
        i, l, d, t, tm, p, r, b, s);
    shared_ptr<SQLStatement> select = db->Prepare("SELECT * FROM v");
    ASSERT_TRUE(select->Execute_(row.AsCallback(), nullptr, 0));
    EXPECT_EQ(i, -17);
    EXPECT_EQ(l, int64(1) << 40);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(t.GetPtr(), "caf\xc3\xa9");
    EXPECT_EQ(tm.GetTicks(), 132000000000000000LL);
    EXPECT_EQ(p, pt);
    EXPECT_EQ(r, rc);
    ASSERT_EQ(b.GetSize(), int64(sizeof(blob)));
    EXPECT_EQ(std::memcmp(b.GetData(), blob, sizeof(blob)), 0);
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(s.GetPtr()[0], u'\u20ac');
}

TEST(SQLDatabaseTest, TextsAreBoundWithTheirKnownLength)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE t(k INTEGER, v TEXT)"));
    const char withNul[] = {'a', 0, 'b', 'c'};
    struct Case
    {
        SQLValue value;
        int64 length; // bytes stored
        const char* hex;
    };
    const Case cases[] = {
        {SQLValue::Text(withNul, 4), 4, "61006263"},
        {SQLValue::Text(withNul, 1), 1, "61"},
        {SQLValue::Text("", 0), 0, ""},
        {SQLValue("plain"), 5, "706C61696E"}, // up to its NUL, as before
        {SQLValue(StringA("abc")), 3, "616263"},
    };
    shared_ptr<SQLStatement> insert = db->Prepare("INSERT INTO t VALUES(?1, ?2)");
    ASSERT_TRUE(insert);
    for (int64 k = 0; k < int64(sizeof(cases) / sizeof(cases[0])); ++k) {
        const SQLValue values[] = {SQLValue(k), cases[k].value};
        ASSERT_TRUE(insert->Execute_(kAllRows, values, 2));
        SQLRows rows;
        ASSERT_TRUE(db->ExecFormat("SELECT length(CAST(v AS BLOB)), hex(v), typeof(v) FROM t "
                                   "WHERE k = %I64d",
                                   &rows, k));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].ToInt64(), cases[k].length) << k;
        EXPECT_STREQ(rows[0][1].GetPtr(), cases[k].hex) << k;
        EXPECT_STREQ(rows[0][2].GetPtr(), "text") << k;
    }
}

TEST(SQLDatabaseTest, StoredEncodingsAreTheFileFormat)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE e(p WGS_PT_INT, tm TIME_INT, r WGS_RECT_BLOB)"));
    shared_ptr<SQLStatement> insert = db->Prepare("INSERT INTO e VALUES(?1, ?2, ?3)");
    WgsPoint a;
    a.x = -1;
    a.y = 1;
    WgsPoint b;
    b.x = 1;
    b.y = -1;
    WgsRect rc;
    rc.left = 1;
    rc.top = 2;
    rc.right = 3;
    rc.bottom = 0x01020304;
    const SQLValue first[] = {SQLValue(a), SQLValue(Time(0)), SQLValue(rc)};
    const SQLValue second[] = {SQLValue(b), SQLValue(Time(0)), SQLValue(rc)};
    ASSERT_TRUE(insert->Execute_(kAllRows, first, 3));
    ASSERT_TRUE(insert->Execute_(kAllRows, second, 3));
    SQLRows rows;
    ASSERT_TRUE(db->ExecFormat("SELECT p, tm, hex(r) FROM e ORDER BY rowid", &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0][0].GetPtr(), "8589934591");
    EXPECT_STREQ(rows[1][0].GetPtr(), "-4294967295");
    EXPECT_STREQ(rows[0][1].GetPtr(), "0");
    EXPECT_STREQ(rows[0][2].GetPtr(), "01000000020000000300000004030201");
}

TEST(SQLDatabaseTest, NullLeavesTheOutputAndShortRectanglesAreRefused)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE n(a INTEGER, Name TEXT, r WGS_RECT_BLOB);"
                         "INSERT INTO n VALUES(NULL, NULL, x'0102030405');"));
    int32 a = 77;
    StringA name("default");
    shared_ptr<SQLStatement> s = db->Prepare("SELECT a, Name FROM n");
    SQLStatement::TRow<int32, StringA> row(a, name);
    bool nullByName = false;
    ASSERT_TRUE(s->Execute_(
        [&](SQLStatement& st) {
            nullByName = st.IsNull("NAME") && st.IsNull(0) && !st.IsNull("missing");
            return row(st);
        },
        nullptr, 0));
    EXPECT_TRUE(nullByName);
    EXPECT_EQ(a, 77);
    EXPECT_STREQ(name.GetPtr(), "default");

    WgsRect r;
    r.left = 9;
    SQLStatement::TRow<WgsRect> rectRow(r);
    shared_ptr<SQLStatement> rs = db->Prepare("SELECT r FROM n");
    EXPECT_FALSE(rs->Execute_(rectRow.AsCallback(), nullptr, 0)); // 5 bytes are no rectangle
    EXPECT_EQ(r.left, 9);
}

TEST(SQLDatabaseTest, ErrorCodes)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE u(a INTEGER UNIQUE NOT NULL); INSERT INTO u VALUES(1);"));
    EXPECT_FALSE(db->Exec("INSERT INTO u VALUES(1)"));
    EXPECT_EQ(db->GetLastErrorCode(), -3);
    EXPECT_FALSE(db->Exec("INSERT INTO u VALUES(NULL)"));
    EXPECT_EQ(db->GetLastErrorCode(), -3);
    EXPECT_FALSE(db->Exec("INSERT INTO u VALUE(2)"));
    EXPECT_EQ(db->GetLastErrorCode(), -2);
    EXPECT_NE(std::strstr(db->GetLastError(), "syntax error"), nullptr);
    SQLDatabase closed;
    EXPECT_EQ(closed.GetLastErrorCode(), -1);
    EXPECT_STREQ(closed.GetLastError(), "Invalid DB");
}

TEST(SQLDatabaseTest, ExecFormatCollectsRows)
{
    shared_ptr<SQLDatabase> db = SQLDatabase::Open(u":memory:", nullptr);
    ASSERT_TRUE(db);
    SQLRows rows;
    ASSERT_TRUE(db->ExecFormat("SELECT %d, NULL, 'x' UNION ALL SELECT 2, 'y', NULL", &rows, 1));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0][0].GetPtr(), "1");
    EXPECT_STREQ(rows[0][1].GetPtr(), "");
    EXPECT_STREQ(rows[1][1].GetPtr(), "y");
    EXPECT_TRUE(db->SetSyncMode(false));
    EXPECT_TRUE(db->SetSyncMode(true));
}

// --- Transactions ---

struct TransactionCase
{
    bool autoCommit;
    int32 kind;
    bool commitFirst; // Commit before the transaction object goes
    int64 rowsAfter;
};

void PrintTo(const TransactionCase& c, std::ostream* os)
{
    *os << "{autoCommit " << c.autoCommit << ", kind " << c.kind << ", commitFirst "
        << c.commitFirst << ", rowsAfter " << c.rowsAfter << "}";
}

class SQLTransactionTest : public ::testing::TestWithParam<TransactionCase>
{
};

TEST_P(SQLTransactionTest, EndsAsItShould)
{
    const TransactionCase c = GetParam();
    TempDb file;
    shared_ptr<SQLDatabase> db = file.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE t(a INTEGER)"));
    {
        shared_ptr<SQLTransaction> tr = db->BeginTransaction(c.autoCommit, c.kind);
        ASSERT_TRUE(tr);
        ASSERT_TRUE(tr->Begin());
        EXPECT_FALSE(sqlite3_get_autocommit(db->GetHandle()));
        ASSERT_TRUE(db->Exec("INSERT INTO t VALUES(1)"));
        if (c.commitFirst) {
            EXPECT_TRUE(tr->Commit());
            EXPECT_FALSE(tr->IsOpen());
        }
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db->GetHandle()));
    EXPECT_EQ(CountRows(*db, "t"), c.rowsAfter);
}

const TransactionCase kTransactionCases[] = {
    {true, 0, false, 1},  // dropped open, auto-commit: committed
    {false, 1, false, 0}, // dropped open: rolled back
    {false, 2, true, 1},  // committed, then dropped: nothing more runs
    {false, 5, false, 0}, // an unknown kind is a plain BEGIN
};
INSTANTIATE_TEST_SUITE_P(Ends, SQLTransactionTest, ::testing::ValuesIn(kTransactionCases));

TEST(SQLDatabaseTest, FailedCommitRollsBack)
{
    TempDb file;
    shared_ptr<SQLDatabase> db = file.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                         "CREATE TABLE child(p INTEGER REFERENCES parent(id) "
                         "DEFERRABLE INITIALLY DEFERRED);"));
    shared_ptr<SQLTransaction> tr = db->BeginTransaction(false, 0);
    ASSERT_TRUE(tr && tr->Begin());
    ASSERT_TRUE(db->Exec("INSERT INTO child VALUES(42)")); // checked at COMMIT
    EXPECT_FALSE(tr->Commit());
    EXPECT_FALSE(tr->IsOpen());
    EXPECT_EQ(db->GetLastErrorCode(), -3); // the COMMIT's error, not the rollback's success
    EXPECT_NE(std::strstr(db->GetLastError(), "FOREIGN KEY"), nullptr) << db->GetLastError();
    // No transaction is left open on the connection, and the row is gone.
    EXPECT_TRUE(sqlite3_get_autocommit(db->GetHandle()));
    EXPECT_EQ(CountRows(*db, "child"), 0);
    shared_ptr<SQLTransaction> next = db->BeginTransaction(false, 0);
    EXPECT_TRUE(next && next->Begin());
    EXPECT_TRUE(next->Rollback());
}

TEST(SQLDatabaseTest, BusyIsRetriedABoundedNumberOfTimes)
{
    TempDb file;
    shared_ptr<SQLDatabase> holder = file.Open();
    shared_ptr<SQLDatabase> waiter = file.Open();
    ASSERT_TRUE(holder && waiter);
    ASSERT_TRUE(holder->Exec("CREATE TABLE t(a INTEGER)"));
    shared_ptr<SQLStatement> insert = waiter->Prepare("INSERT INTO t VALUES(1)");
    ASSERT_TRUE(insert);

    shared_ptr<SQLTransaction> lock = holder->BeginTransaction(false, 1); // exclusive
    ASSERT_TRUE(lock && lock->Begin());
    const uint32 saved = SQLGetBusyRetryLimit();
    SQLSetBusyRetryLimit(3);
    EXPECT_FALSE(insert->Execute_(kAllRows, nullptr, 0)); // gave up instead of hanging
    SQLSetBusyRetryLimit(saved);
    ASSERT_TRUE(lock->Rollback());
    // The statement was reset: it runs once the lock is gone.
    EXPECT_TRUE(insert->Execute_(kAllRows, nullptr, 0));
    EXPECT_EQ(CountRows(*holder, "t"), 1);
}

} // namespace
