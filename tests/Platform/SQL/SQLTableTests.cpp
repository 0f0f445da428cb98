// Tables: schema texts, read-back, schema changes, statement builders and spatial selects.

#include "Platform/IO/MemStream.h"
#include "Platform/SQL/SQLTable.h"
#include "SQL/sql_table_text.h"
#include "SQLTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace zp;

const SQLStatement::RowCallback kAllRows;

// Every statement the connection prepares, as SQLite saw its text.
class StatementLog
{
public:
    explicit StatementLog(SQLDatabase& db) : m_db(db.GetHandle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::OnTrace, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // The statements between the savepoint and its release, joined by one blank.
    std::string Body() const
    {
        std::string out;
        for (const std::string& s : m_texts) {
            if (s.rfind("SAVEPOINT", 0) == 0 || s.rfind("RELEASE", 0) == 0)
                continue;
            out += out.empty() ? "" : " ";
            out += s;
        }
        return out;
    }
    size_t Count() const { return m_texts.size(); }
    std::string All() const
    {
        std::string out;
        for (const std::string& s : m_texts)
            out += s + "\n";
        return out;
    }
    void Clear() { m_texts.clear(); }

private:
    static int OnTrace(unsigned, void* self, void* stmt, void*)
    {
        static_cast<StatementLog*>(self)->m_texts.push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
    }
    sqlite3* m_db;
    std::vector<std::string> m_texts;
};

deque<SQLColumn> Columns(std::initializer_list<SQLColumn> list)
{
    deque<SQLColumn> out;
    for (const SQLColumn& c : list)
        out.push_back(c);
    return out;
}

SQLColumnSet Set(std::initializer_list<uint32> members)
{
    SQLColumnSet s;
    for (uint32 p : members)
        s.Add(p);
    return s;
}

std::string Text(const shared_ptr<SQLStatement>& s)
{
    return s ? sqlite3_sql(s->GetHandle()) : "<empty>";
}

shared_ptr<SQLDatabase> Memory()
{
    return SQLDatabase::Open(u":memory:", nullptr);
}

TEST(SQLTableTest, CreateTableWritesTheSchemaText)
{
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db);
    SQLColumn name("name", SQLTypeText, SQLDefaultNotNull);
    name.m_default.m_text = "x";
    StatementLog log(*db);
    shared_ptr<SQLTable> t = db->CreateTable(
        "t", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                      SQLColumn("tile", SQLTypeInteger, SQLNotNull, SQLKeyIndexed), name}));
    ASSERT_TRUE(t);
    EXPECT_EQ(log.Body(), "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY NOT NULL,tile "
                          "INTEGER NOT NULL,name TEXT DEFAULT 'x' NOT NULL); CREATE INDEX IF NOT "
                          "EXISTS t_1 ON t(tile);");
    EXPECT_EQ(t->GetColumns().size(), 3u);
    // Everything is IF NOT EXISTS: a second creation succeeds.
    EXPECT_TRUE(db->CreateTable("t", t->GetColumns()));
}

TEST(SQLTableTest, ColumnDeclarations)
{
    struct Case
    {
        SQLColumn column;
        const char* expected;
    };
    SQLColumn big("c", SQLTypeBigInt, SQLDefaultNotNull);
    big.m_default.m_uint = 1;
    SQLColumn real("c", SQLTypeReal, SQLDefaultNotNull);
    real.m_default.m_double = 0.5;
    SQLColumn quoted("c", SQLTypeText, SQLDefaultNotNull);
    quoted.m_default.m_text = "it's'; DROP TABLE t; --";
    SQLColumn blob("c", SQLTypeBlob, SQLDefaultNotNull);
    const Case cases[] = {
        {big, "c BIGINT DEFAULT 1 NOT NULL"},
        {real, "c REAL DEFAULT 0.500000 NOT NULL"},
        {quoted, "c TEXT DEFAULT 'it''s''; DROP TABLE t; --' NOT NULL"},
        {blob, "c BLOB NOT NULL"},
        {SQLColumn("c", SQLTypeTime, SQLNotNull, SQLKeyUnique), "c TIME_INT UNIQUE NOT NULL"},
        {SQLColumn("c", SQLTypeWgsRect), "c WGS_RECT_BLOB"},
    };
    for (const Case& c : cases) {
        StringA text;
        StringA extra;
        ASSERT_TRUE(sql_text::AppendDeclaration(text, extra, "t", c.column, 0));
        EXPECT_STREQ(text.GetPtr(), c.expected);
    }
    // The doubled quotes keep the default one literal: the table works and reads it back.
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db->CreateTable("q", Columns({SQLColumn("id", SQLTypeInteger), quoted})));
    ASSERT_TRUE(db->Exec("INSERT INTO q(id) VALUES(1)"));
    SQLRows rows;
    ASSERT_TRUE(db->ExecFormat("SELECT c FROM q", &rows));
    EXPECT_STREQ(rows[0][0].GetPtr(), "it's'; DROP TABLE t; --");
}

TEST(SQLTableTest, InvalidNamesAreRefusedBeforeAnySQL)
{
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db);
    const char* badNames[] = {"_x",
                              "",
                              "1a",
                              "a b",
                              "a INT); DROP TABLE t; --",
                              "a\"b",
                              "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij12345"};
    StatementLog log(*db);
    for (const char* bad : badNames) {
        EXPECT_FALSE(db->CreateTable("t", Columns({SQLColumn(bad, SQLTypeInteger)}))) << bad;
        if (bad[0] == '_')
            continue; // a table name may begin with '_'; a column name may not
        EXPECT_FALSE(db->CreateTable(bad, Columns({SQLColumn("a", SQLTypeInteger)}))) << bad;
        EXPECT_FALSE(db->GetTableInfo(bad)) << bad;
        EXPECT_FALSE(db->DropTable(bad)) << bad;
    }
    EXPECT_FALSE(db->CreateTable("t", Columns({SQLColumn("a", 0)})));
    EXPECT_FALSE(db->CreateTable("t", Columns({SQLColumn("a", 9)})));
    EXPECT_EQ(log.Count(), 0u) << log.All();

    shared_ptr<SQLTable> t = db->CreateTable("t", Columns({SQLColumn("a", SQLTypeInteger)}));
    ASSERT_TRUE(t);
    log.Clear();
    EXPECT_FALSE(t->AddColumn(SQLColumn("_b", SQLTypeInteger)));
    EXPECT_FALSE(t->AddColumn(SQLColumn("b", 0)));
    EXPECT_FALSE(t->AddColumn(SQLColumn("A", SQLTypeInteger))); // duplicate, any case
    EXPECT_FALSE(t->AddColumn(SQLColumn("b; DROP TABLE t", SQLTypeInteger)));
    const char* injected[] = {"a FROM t; DROP TABLE t; --"};
    EXPECT_FALSE(t->PrepareInsert(injected, 1));
    EXPECT_FALSE(t->PrepareSelect(nullptr, injected, 1));
    EXPECT_FALSE(t->PrepareUpdate(injected, 1, nullptr));
    // A table object made directly with a bad name builds nothing either.
    SQLTable direct("t; DROP TABLE t", db);
    EXPECT_FALSE(direct.PrepareDelete(-1));
    EXPECT_EQ(direct.GetRecordCount(), -1);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(db->GetTableInfo("t"));
}

TEST(SQLTableTest, GetTableInfoReadsTheSchemaBack)
{
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->GetTableInfo("missing"));
    SQLColumn d("d", SQLTypeReal, SQLDefaultNotNull);
    d.m_default.m_double = 1.5;
    ASSERT_TRUE(
        db->CreateTable("t", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                                      SQLColumn("n", SQLTypeBigInt, SQLNotNull, SQLKeyIndexed), d,
                                      SQLColumn("p", SQLTypeWgsPoint, SQLNullable, SQLKeySpatial),
                                      SQLColumn("r", SQLTypeWgsRect), SQLColumn("s", SQLTypeText),
                                      SQLColumn("tm", SQLTypeTime), SQLColumn("b", SQLTypeBlob)})));
    shared_ptr<SQLTable> t = db->GetTableInfo("t");
    ASSERT_TRUE(t);
    const struct
    {
        const char* name;
        int32 type, nullMode, key;
    } expected[] = {{"id", 1, 1, 1}, {"n", 2, 1, 0}, {"d", 3, 2, 0},  {"p", 6, 0, 0},
                    {"r", 7, 0, 0},  {"s", 4, 0, 0}, {"tm", 5, 0, 0}, {"b", 8, 0, 0}};
    ASSERT_EQ(t->GetColumns().size(), 8u);
    for (uint64 i = 0; i < 8; ++i) {
        const SQLColumn& c = t->GetColumns()[i];
        EXPECT_STREQ(c.m_name.GetPtr(), expected[i].name);
        EXPECT_EQ(c.m_type, expected[i].type) << expected[i].name;
        EXPECT_EQ(c.m_nullMode, expected[i].nullMode) << expected[i].name;
        EXPECT_EQ(c.m_key, expected[i].key) << expected[i].name;
    }
}

TEST(SQLTableTest, CreateTableRunsInOneSavepoint)
{
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db);
    const deque<SQLColumn> columns =
        Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                 SQLColumn("p", SQLTypeWgsPoint, SQLNullable, SQLKeySpatial)});
    ASSERT_TRUE(db->CreateTable("s", columns));
    // The R-tree exists now: a second creation fails, as stores expect.
    EXPECT_FALSE(db->CreateTable("s", columns));
    EXPECT_EQ(db->GetLastErrorCode(), -2);
    EXPECT_NE(std::string(db->GetLastError()).find("already exists"), std::string::npos);

    // A failure in the middle leaves nothing behind: not even the main table.
    ASSERT_TRUE(db->Exec("CREATE TABLE u_p_RTREE(x INTEGER)"));
    EXPECT_FALSE(db->CreateTable("u", columns));
    EXPECT_FALSE(db->GetTableInfo("u"));
    EXPECT_TRUE(sqlite3_get_autocommit(db->GetHandle()));
}

TEST(SQLTableTest, BuilderTexts)
{
    shared_ptr<SQLDatabase> db = Memory();
    ASSERT_TRUE(db);
    shared_ptr<SQLTable> t = db->CreateTable(
        "t", Columns({SQLColumn("a", SQLTypeInteger), SQLColumn("b", SQLTypeInteger),
                      SQLColumn("c", SQLTypeInteger)}));
    shared_ptr<SQLTable> u = db->CreateTable(
        "u", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                      SQLColumn("a", SQLTypeInteger), SQLColumn("b", SQLTypeInteger),
                      SQLColumn("kind", SQLTypeInteger),
                      SQLColumn("r", SQLTypeWgsRect, SQLNullable, SQLKeySpatial)}));
    ASSERT_TRUE(t && u);
    const char* ab[] = {"a", "b"};
    const struct
    {
        shared_ptr<SQLStatement> statement;
        const char* text;
        int32 params;
    } cases[] = {
        {t->PrepareInsert(SQLColumnSet()), "INSERT INTO t  VALUES(?1,?2,?3);", 3},
        {t->PrepareInsert(Set({0, 2})), "INSERT INTO t (a,c) VALUES(?1,?2);", 2},
        {t->PrepareInsert(ab, 2), "INSERT INTO t (a,b) VALUES(?1,?2);", 2},
        {u->PrepareUpdate(Set({1, 2}), 0), "UPDATE u SET a = ?1,b = ?2 WHERE id = ?3;", 3},
        {u->PrepareUpdate(Set({1}), "id = ?2"), "UPDATE u SET a = ?1  WHERE id = ?2", 2},
        {u->PrepareUpdate(ab, 2, "id = ? AND kind = ?"),
         "UPDATE u SET a = ?1,b = ?2  WHERE id = ?3 AND kind = ?4", 4},
        {t->PrepareDelete("a = ? AND b = ?"), "DELETE FROM t WHERE a = ?1 AND b = ?2;", 2},
        {t->PrepareDelete(-1), "DELETE FROM t;", 0},
        {t->PrepareDelete(1), "DELETE FROM t WHERE b = ?1;", 1},
        {t->PrepareSelect("", SQLColumnSet(), Set({1})), "SELECT a,c FROM t;", 0},
        {t->PrepareSelect("", SQLColumnSet(), SQLColumnSet()), "SELECT * FROM t;", 0},
        {t->PrepareSelect("b = ?1;", Set({2}), SQLColumnSet()), "SELECT c FROM t WHERE b = ?1;", 1},
        {t->PrepareSelect("a = ? OR b = ?", ab, 2), "SELECT a,b FROM t WHERE a = ?1 OR b = ?2;", 2},
        {t->PrepareSelect(nullptr, nullptr, 0), "SELECT * FROM t;", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.statement), c.text);
        if (c.statement) {
            EXPECT_EQ(c.statement->GetParamCount(), c.params) << c.text;
        }
    }
    // Refusals: empty sets, bad positions, a select list that ends up empty.
    EXPECT_FALSE(t->PrepareUpdate(SQLColumnSet(), 0));
    EXPECT_FALSE(t->PrepareUpdate(Set({0}), 3));
    EXPECT_FALSE(t->PrepareUpdate(Set({0}), static_cast<const char*>(nullptr)));
    EXPECT_FALSE(t->PrepareDelete(-2));
    EXPECT_FALSE(t->PrepareDelete(3));
    EXPECT_FALSE(t->PrepareSelect("", SQLColumnSet(), Set({0, 1, 2})));

    EXPECT_FALSE(u->PrepareSpatialSelect(1, true, "", SQLColumnSet()));
    shared_ptr<SQLStatement> spatial = u->PrepareSpatialSelect(4, false, "kind = ?1", Set({0}));
    ASSERT_TRUE(spatial);
    EXPECT_EQ(spatial->GetParamCount(), 2);
    EXPECT_EQ(Text(spatial),
              "SELECT id FROM u JOIN u_r_RTREE ON u.ROWID = u_r_RTREE._id WHERE u_r_RTREE._left "
              "<= WGS_RECT_RIGHT( ?2 ) AND u_r_RTREE._right >= WGS_RECT_LEFT( ?2 ) AND "
              "u_r_RTREE._top <= WGS_RECT_BOTTOM( ?2 ) AND u_r_RTREE._bottom >= WGS_RECT_TOP( ?2 "
              ") AND (kind = ?1 );");
}

TEST(SQLTableTest, CreateIndexNamesByPosition)
{
    shared_ptr<SQLDatabase> db = Memory();
    shared_ptr<SQLTable> t = db->CreateTable(
        "t", Columns({SQLColumn("a", SQLTypeInteger), SQLColumn("b", SQLTypeInteger),
                      SQLColumn("c", SQLTypeInteger), SQLColumn("d", SQLTypeInteger)}));
    ASSERT_TRUE(t);
    StatementLog log(*db);
    EXPECT_TRUE(t->CreateIndex(Set({1, 3}), 1));
    EXPECT_TRUE(t->CreateIndex(Set({0}), 0));
    EXPECT_EQ(log.Body(), "CREATE UNIQUE INDEX IF NOT EXISTS t_1_3 ON t (b,d); CREATE  INDEX IF "
                          "NOT EXISTS t_0 ON t (a);");
    EXPECT_FALSE(t->CreateIndex(SQLColumnSet(), 0));
    EXPECT_FALSE(t->CreateIndex(Set({0}), 4));
}

TEST(SQLTableTest, SchemaChanges)
{
    shared_ptr<SQLDatabase> db = Memory();
    shared_ptr<SQLTable> t =
        db->CreateTable("t", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                                      SQLColumn("a", SQLTypeInteger),
                                      SQLColumn("b", SQLTypeInteger, SQLNullable, SQLKeyIndexed)}));
    ASSERT_TRUE(t);
    SQLColumn added("c", SQLTypeText, SQLDefaultNotNull);
    added.m_default.m_text = "none";
    EXPECT_TRUE(t->AddColumn(added));
    EXPECT_TRUE(t->AddColumn(SQLColumn("p", SQLTypeWgsPoint, SQLNullable, SQLKeySpatial)));
    EXPECT_EQ(t->GetColumns().size(), 5u);
    EXPECT_FALSE(t->DropColumn("id")); // primary key
    EXPECT_FALSE(t->DropColumn("missing"));
    // b's index is t_2; after a goes, b sits at position 1 and the name no longer matches its
    // position: the index is found in the schema, not by position.
    EXPECT_TRUE(t->DropColumn("a"));
    EXPECT_TRUE(t->DropColumn("b"));
    SQLRows rows;
    ASSERT_TRUE(db->ExecFormat("SELECT name FROM sqlite_master WHERE type = 'index'", &rows));
    EXPECT_EQ(rows.size(), 0u);
    ASSERT_EQ(t->GetColumns().size(), 3u);
    EXPECT_STREQ(t->GetColumns()[1].m_name.GetPtr(), "c");
    shared_ptr<SQLTable> back = db->GetTableInfo("t");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetColumns().size(), 3u);
}

TEST(SQLTableTest, RecordCountLastIdAndDump)
{
    shared_ptr<SQLDatabase> db = Memory();
    shared_ptr<SQLTable> t =
        db->CreateTable("t", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                                      SQLColumn("name", SQLTypeText)}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetRecordCount(), 0);
    shared_ptr<SQLStatement> insert = t->PrepareInsert(SQLColumnSet());
    const SQLValue first[] = {SQLValue(7), SQLValue("line\nbreak")};
    const SQLValue second[] = {SQLValue(12), SQLValue()};
    ASSERT_TRUE(insert->Execute_(kAllRows, first, 2));
    ASSERT_TRUE(insert->Execute_(kAllRows, second, 2));
    EXPECT_EQ(t->GetLastInsertRowId(), 12);
    EXPECT_EQ(t->GetChanges(), 1);
    EXPECT_EQ(t->GetRecordCount(), 2);

    BinMem out;
    t->Dump(out);
    const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
    EXPECT_EQ(text, " id |       name |\r\n"
                    "##################\r\n"
                    "  7 | line\\break |\r\n"
                    " 12 |            |\r\n");

    ASSERT_TRUE(db->DropTable("t"));
    EXPECT_EQ(t->GetRecordCount(), -1);
}

// Spatial selects on real rows: points and rectangles, kept in step by the triggers.
TEST(SQLTableTest, SpatialSelectsFindTheRightRows)
{
    shared_ptr<SQLDatabase> db = Memory();
    shared_ptr<SQLTable> t = db->CreateTable(
        "places", Columns({SQLColumn("id", SQLTypeInteger, SQLNullable, SQLKeyPrimary),
                           SQLColumn("kind", SQLTypeInteger),
                           SQLColumn("pos", SQLTypeWgsPoint, SQLNullable, SQLKeySpatial),
                           SQLColumn("box", SQLTypeWgsRect, SQLNullable, SQLKeySpatial)}));
    ASSERT_TRUE(t);
    auto point = [](int32 x, int32 y) {
        WgsPoint p;
        p.x = x;
        p.y = y;
        return p;
    };
    auto rect = [](int32 l, int32 tp, int32 r, int32 b) {
        WgsRect q;
        q.left = l;
        q.top = tp;
        q.right = r;
        q.bottom = b;
        return q;
    };
    // Grid of places in degrees x 3,200,000 units:
    //   1 (1,1) box [0..2]   2 (5,5) box [4..6]   3 (-3,2) box [-4..-2]   4 (9,9) box [1..9]
    const int32 D = 3200000;
    const struct
    {
        int32 id, kind;
        WgsPoint pos;
        WgsRect box;
    } rows[] = {
        {1, 1, point(1 * D, 1 * D), rect(0, 0, 2 * D, 2 * D)},
        {2, 2, point(5 * D, 5 * D), rect(4 * D, 4 * D, 6 * D, 6 * D)},
        {3, 1, point(-3 * D, 2 * D), rect(-4 * D, 1 * D, -2 * D, 3 * D)},
        {4, 1, point(9 * D, 9 * D), rect(1 * D, 1 * D, 9 * D, 9 * D)},
    };
    shared_ptr<SQLStatement> insert = t->PrepareInsert(SQLColumnSet());
    for (const auto& r : rows) {
        const SQLValue v[] = {SQLValue(r.id), SQLValue(r.kind), SQLValue(r.pos), SQLValue(r.box)};
        ASSERT_TRUE(insert->Execute_(kAllRows, v, 4));
    }
    auto select = [&](int32 column, bool contained, const char* where, const WgsRect& query,
                      const SQLValue* extra) {
        std::set<int32> ids;
        shared_ptr<SQLStatement> s = t->PrepareSpatialSelect(column, contained, where, Set({0}));
        EXPECT_TRUE(s);
        if (!s)
            return ids;
        int32 id = 0;
        SQLStatement::TRow<int32> row(id);
        std::vector<SQLValue> values;
        if (extra)
            values.push_back(*extra);
        values.push_back(SQLValue(query));
        EXPECT_TRUE(s->Execute_(
            [&](SQLStatement& st) {
                id = -1;
                const bool ok = row(st);
                ids.insert(id);
                return ok;
            },
            values.data(), int32(values.size())));
        return ids;
    };
    const WgsRect area = rect(0, 0, 6 * D, 6 * D);
    EXPECT_EQ(select(2, true, "", area, nullptr), (std::set<int32>{1, 2}));
    EXPECT_EQ(select(3, true, "", area, nullptr), (std::set<int32>{1, 2}));
    EXPECT_EQ(select(3, false, "", area, nullptr), (std::set<int32>{1, 2, 4}));
    const SQLValue kind1(1);
    EXPECT_EQ(select(3, false, "kind = ?1", area, &kind1), (std::set<int32>{1, 4}));
    // The update trigger moves the R-tree entry; the delete trigger drops it.
    ASSERT_TRUE(db->Exec("UPDATE places SET pos = 4294967296 * 3200000 + 3200000 WHERE id = 4"));
    ASSERT_TRUE(db->Exec("DELETE FROM places WHERE id = 2"));
    EXPECT_EQ(select(2, true, "", area, nullptr), (std::set<int32>{1, 4}));
}

} // namespace
