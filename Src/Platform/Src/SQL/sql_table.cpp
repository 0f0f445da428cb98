// Tables: names, column declarations, creation, schema read-back and schema changes.

#include "Platform/SQL/SQLTable.h"

#include "Platform/Strings/StrOps.h"
#include "SQL/sql_table_text.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace zp {

bool SQLIsValidName(const char* name)
{
    if (!name)
        return false;
    const char first = name[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!letter && first != '_')
        return false;
    int32 n = 0;
    for (const char* p = name; *p; ++p, ++n) {
        const char c = *p;
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok || n >= 64)
            return false;
    }
    return true;
}

namespace sql_text {

const char* DeclaredType(int32 type)
{
    static const char* const kTypes[] = {"INTEGER",  "BIGINT",     "REAL",          "TEXT",
                                         "TIME_INT", "WGS_PT_INT", "WGS_RECT_BLOB", "BLOB"};
    return (type >= 1 && type <= 8) ? kTypes[type - 1] : nullptr;
}

bool IsValidColumn(const SQLColumn& c)
{
    return c.m_name.GetPtr()[0] != '_' && SQLIsValidName(c.m_name.GetPtr()) &&
           DeclaredType(c.m_type) != nullptr;
}

bool AppendQuotedText(StringA& text, const char* value)
{
    // Single quotes inside the text are doubled: the default stays one SQL literal.
    bool ok = text.Append("'");
    for (const char* p = value ? value : ""; *p && ok; ++p)
        ok = *p == '\'' ? text.Append("''") : text.Append(p, 1);
    return ok && text.Append("'");
}

// The R-tree side table of a spatial column and the triggers that keep it in step.
static bool AppendRtree(StringA& extra, const char* t, const char* c, bool point)
{
    bool ok = extra.AppendFormat(
        " CREATE VIRTUAL TABLE %s_%s_RTREE USING rtree( _id, _left, _right, _top, _bottom );", t,
        c);
    const char* f1 = point ? "WGS_PT_X" : "WGS_RECT_LEFT";
    const char* f2 = point ? "WGS_PT_X" : "WGS_RECT_RIGHT";
    const char* f3 = point ? "WGS_PT_Y" : "WGS_RECT_TOP";
    const char* f4 = point ? "WGS_PT_Y" : "WGS_RECT_BOTTOM";
    ok = ok && extra.AppendFormat(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_UPD AFTER UPDATE OF "
                                  "%s ON %s BEGIN DELETE FROM %s_%s_RTREE WHERE _id = old.ROWID; "
                                  "INSERT INTO %s_%s_RTREE VALUES( new.ROWID, ",
                                  t, c, c, t, t, c, t, c);
    ok = ok && extra.AppendFormat("%s( new.%s ), %s( new.%s ), %s( new.%s ), %s( new.%s ) ); END;",
                                  f1, c, f2, c, f3, c, f4, c);
    ok = ok && extra.AppendFormat(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_INS AFTER INSERT ON "
                                  "%s BEGIN INSERT INTO %s_%s_RTREE VALUES( new.ROWID, ",
                                  t, c, t, t, c);
    ok = ok && extra.AppendFormat("%s( new.%s ), %s( new.%s ), %s( new.%s ), %s( new.%s ) ); END;",
                                  f1, c, f2, c, f3, c, f4, c);
    ok = ok && extra.AppendFormat(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_DEL BEFORE DELETE ON "
                                  "%s BEGIN DELETE FROM %s_%s_RTREE WHERE _id = old.ROWID; END;",
                                  t, c, t, t, c);
    return ok;
}

bool AppendDeclaration(StringA& text, StringA& extra, const char* t, const SQLColumn& column,
                       uint32 position)
{
    const char* c = column.m_name.GetPtr();
    bool ok = text.AppendFormat("%s %s", c, DeclaredType(column.m_type));
    if (column.m_key == SQLKeyPrimary)
        return ok && text.Append(" PRIMARY KEY NOT NULL");
    if (column.m_key == SQLKeyUnique)
        return ok && text.Append(" UNIQUE NOT NULL");
    if (column.m_key == SQLKeyIndexed)
        ok = ok &&
             extra.AppendFormat(" CREATE INDEX IF NOT EXISTS %s_%u ON %s(%s);", t, position, t, c);
    if (column.m_key == SQLKeySpatial &&
        (column.m_type == SQLTypeWgsPoint || column.m_type == SQLTypeWgsRect))
        ok = ok && AppendRtree(extra, t, c, column.m_type == SQLTypeWgsPoint);
    if (column.m_nullMode == SQLNotNull)
        return ok && text.Append(" NOT NULL");
    if (column.m_nullMode == SQLDefaultNotNull) {
        switch (column.m_type) {
        case SQLTypeInteger:
        case SQLTypeBigInt:
        case SQLTypeTime:
        case SQLTypeWgsPoint:
            ok = ok && text.AppendFormat(" DEFAULT %I64u", column.m_default.m_uint);
            break;
        case SQLTypeReal:
            ok = ok && text.AppendFormat(" DEFAULT %f", column.m_default.m_double);
            break;
        case SQLTypeText:
            ok = ok && text.Append(" DEFAULT ") && AppendQuotedText(text, column.m_default.m_text);
            break;
        default:
            break;
        }
        return ok && text.Append(" NOT NULL");
    }
    return ok;
}

} // namespace sql_text

using namespace sql_text;

// --- SQLDatabase: tables ---

shared_ptr<SQLTable> SQLDatabase::CreateTable(const char* name, const deque<SQLColumn>& columns)
{
    shared_ptr<SQLDatabase> self = GetShared();
    if (!self || !SQLIsValidName(name) || columns.empty())
        return shared_ptr<SQLTable>();
    shared_ptr<SQLTable> table = make_shared<SQLTable>(name, self);
    if (!table)
        return table;
    StringA text;
    StringA extra;
    bool ok = text.Format("CREATE TABLE IF NOT EXISTS %s(", name);
    for (uint64 p = 0; p < columns.size() && ok; ++p) {
        if (!IsValidColumn(columns[p]))
            return shared_ptr<SQLTable>(); // nothing has run
        ok = AppendDeclaration(text, extra, name, columns[p], uint32(p)) && text.Append(",");
    }
    ok = ok && text.Truncate(text.GetLength() - 1) && text.Append(");") &&
         text.Append(extra.GetPtr());
    // One savepoint around all statements: a failure in the middle leaves nothing behind.
    if (!ok || !ExecAtomic(text.GetPtr()) || !table->SetColumns(columns))
        return shared_ptr<SQLTable>();
    return table;
}

shared_ptr<SQLTable> SQLDatabase::GetTableInfo(const char* name)
{
    shared_ptr<SQLDatabase> self = GetShared();
    if (!self || !SQLIsValidName(name))
        return shared_ptr<SQLTable>();
    shared_ptr<SQLTable> table = make_shared<SQLTable>(name, self);
    StringA text;
    if (!table || !text.Format("PRAGMA table_info(%s)", name))
        return shared_ptr<SQLTable>();
    ClearHeldError();
    SQLExecRowFunction fn(table.get(), &SQLTable::OnTableInfoRow);
    if (sqlite3_exec(m_db, text.GetPtr(), &SQLExecCallback, &fn, nullptr) != SQLITE_OK ||
        table->GetColumns().empty())
        return shared_ptr<SQLTable>();
    return table;
}

bool SQLDatabase::DropTable(const char* name)
{
    StringA text;
    return SQLIsValidName(name) && text.Format("DROP TABLE %s", name) && Exec(text.GetPtr());
}

// --- SQLTable: schema ---

SQLTable::SQLTable(const char* name, const shared_ptr<SQLDatabase>& database)
    : m_name(name), m_database(database)
{
}

bool SQLTable::SetColumns(const deque<SQLColumn>& columns)
{
    m_columns.clear();
    for (const SQLColumn& c : columns)
        if (!m_columns.push_back(c))
            return false;
    return true;
}

int32 SQLTable::FindColumn(const char* name) const
{
    for (uint64 i = 0; i < m_columns.size(); ++i)
        if (std::strcmp(m_columns[i].m_name.GetPtr(), name) == 0)
            return int32(i);
    return -1;
}

bool SQLTable::OnTableInfoRow(const vector<const char*>& values, const vector<const char*>& names)
{
    SQLColumn column;
    for (uint64 i = 0; i < names.size() && i < values.size(); ++i) {
        const char* name = names[i];
        const char* value = values[i];
        if (!name)
            continue;
        if (std::strcmp(name, "name") == 0) {
            // Names read from the file go into statement text later: the same rule as ours.
            if (!SQLIsValidName(value) || !column.m_name.Set(value))
                return false;
        } else if (std::strcmp(name, "type") == 0) {
            static const struct
            {
                const char* text;
                int32 type;
            } kTypes[] = {{"INTEGER", 1},    {"INT", 1},           {"BIGINT", 2},
                          {"REAL", 3},       {"TEXT", 4},          {"TIME_INT", 5},
                          {"WGS_PT_INT", 6}, {"WGS_RECT_BLOB", 7}, {"BLOB", 8}};
            column.m_type = 0;
            for (const auto& t : kTypes)
                if (value && std::strcmp(value, t.text) == 0)
                    column.m_type = t.type;
        } else if (std::strcmp(name, "notnull") == 0) {
            column.m_nullMode = (value && std::strtoll(value, nullptr, 10) != 0) ? 1 : 0;
        } else if (std::strcmp(name, "dflt_value") == 0) {
            if (value && column.m_nullMode == SQLNotNull)
                column.m_nullMode = SQLDefaultNotNull;
        } else if (std::strcmp(name, "pk") == 0) {
            column.m_key = (value && std::strtoll(value, nullptr, 10) != 0) ? 1 : 0;
        }
    }
    return m_columns.push_back(column);
}

bool SQLTable::AddColumn(const SQLColumn& column)
{
    if (!IsUsable() || !IsValidColumn(column))
        return false;
    for (const SQLColumn& c : m_columns)
        if (StrICmp(c.m_name.GetPtr(), column.m_name.GetPtr()) == 0)
            return false;
    StringA text;
    StringA extra;
    bool ok = text.Format("ALTER TABLE %s ADD COLUMN ", m_name.GetPtr()) &&
              AppendDeclaration(text, extra, m_name.GetPtr(), column, uint32(m_columns.size())) &&
              text.Append(";") && text.Append(extra.GetPtr());
    if (!ok || !m_database->ExecAtomic(text.GetPtr()))
        return false;
    return m_columns.push_back(column);
}

bool SQLTable::DropColumn(const char* name)
{
    const int32 p = name ? FindColumn(name) : -1;
    if (p < 0 || !IsUsable())
        return false;
    const SQLColumn& column = m_columns[uint64(p)];
    if (column.m_key == SQLKeyPrimary || column.m_key == SQLKeyUnique)
        return false;
    // The column's own single-column indexes, looked up in the schema: the position in an
    // index's name is the one at creation and goes stale when an earlier column is dropped.
    shared_ptr<SQLStatement> lookup = m_database->Prepare(
        "SELECT il.name FROM pragma_index_list(?1) AS il WHERE il.origin = 'c' AND "
        "(SELECT count(*) FROM pragma_index_info(il.name)) = 1 AND "
        "(SELECT ii.name FROM pragma_index_info(il.name) AS ii) = ?2 COLLATE NOCASE;");
    if (!lookup)
        return false;
    StringA text;
    StringA index;
    bool ok = true;
    auto onRow = [&](SQLStatement& s) {
        index.Set("");
        SQLOutValue out = SQLOut(index);
        ok = ok && s.GetRow(&out, 1) && text.Append("DROP INDEX IF EXISTS ") &&
             AppendQuotedIdentifier(text, index.GetPtr()) && text.Append(";");
        return ok;
    };
    const SQLValue args[] = {SQLValue(m_name.GetPtr()), SQLValue(name)};
    if (!lookup->Execute_(SQLStatement::RowCallback(onRow), args, 2) || !ok)
        return false;
    lookup.reset();
    if (!text.AppendFormat("ALTER TABLE %s DROP COLUMN %s;", m_name.GetPtr(), name) ||
        !m_database->ExecAtomic(text.GetPtr()))
        return false;
    m_columns.erase(m_columns.begin() + p, m_columns.begin() + p + 1);
    return true;
}

bool SQLTable::CreateIndex(const SQLColumnSet& set, int32 kind)
{
    if (!IsUsable() || set.IsEmpty() || kind < 0 || kind > 3)
        return false;
    StringA indexName(m_name);
    StringA list;
    bool ok = true;
    for (uint64 p = 0; p < m_columns.size() && ok; ++p) {
        if (!set.Has(uint32(p)))
            continue;
        ok = list.AppendFormat("%s,", m_columns[p].m_name.GetPtr()) &&
             indexName.AppendFormat("_%u", uint32(p));
    }
    if (!ok || list.GetLength() == 0)
        return false;
    list.Truncate(list.GetLength() - 1);
    StringA text;
    ok = text.Format("CREATE %s INDEX IF NOT EXISTS %s ON %s (%s);",
                     (kind == 1 || kind == 2) ? "UNIQUE" : "", indexName.GetPtr(), m_name.GetPtr(),
                     list.GetPtr());
    return ok && m_database->Exec(text.GetPtr());
}

} // namespace zp
