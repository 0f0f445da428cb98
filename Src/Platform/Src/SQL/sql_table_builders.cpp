// The statement builders of a table, its record count and its text dump.

#include "Platform/SQL/SQLTable.h"

#include "Platform/IO/Stream.h"
#include "SQL/sql_table_text.h"

#include <sqlite3.h>

#include <cstring>

namespace zp {

namespace sql_text {

bool AppendQuotedIdentifier(StringA& text, const char* name)
{
    bool ok = text.Append("\"");
    for (const char* p = name ? name : ""; *p && ok; ++p)
        ok = *p == '"' ? text.Append("\"\"") : text.Append(p, 1);
    return ok && text.Append("\"");
}

bool AppendNumbered(StringA& text, const char* where, uint32 first)
{
    bool ok = true;
    for (const char* p = where; *p && ok; ++p) {
        ok = text.Append(p, 1);
        if (ok && *p == '?')
            ok = text.AppendFormat("%u", first++);
    }
    return ok;
}

uint32 CountMarks(const char* where)
{
    uint32 n = 0;
    for (const char* p = where; p && *p; ++p)
        n += *p == '?';
    return n;
}

} // namespace sql_text

using namespace sql_text;

namespace {

// Replaces the text's last character (a ',' after a list) by c.
bool ReplaceLast(StringA& text, const char* c)
{
    const uint32 n = text.GetLength();
    return n > 0 && text.Truncate(n - 1) && text.Append(c);
}

bool EndStatement(StringA& text)
{
    const uint32 n = text.GetLength();
    return (n > 0 && text.GetPtr()[n - 1] == ';') || text.Append(";");
}

bool ValidNames(const char* const* names, int32 count)
{
    if (count <= 0)
        return false;
    for (int32 i = 0; i < count; ++i)
        if (!SQLIsValidName(names[i]))
            return false;
    return true;
}

} // namespace

shared_ptr<SQLStatement> SQLTable::PrepareText(const StringA& text, int32 expected)
{
    shared_ptr<SQLDatabase> db = m_database;
    if (!db || !IsUsable())
        return shared_ptr<SQLStatement>();
    shared_ptr<SQLStatement> statement = make_shared<SQLStatement>(db);
    if (!statement || !statement->Prepare(text.GetPtr(), expected))
        return shared_ptr<SQLStatement>();
    return statement;
}

shared_ptr<SQLStatement> SQLTable::Prepare(const char* text)
{
    if (!text || !m_database)
        return shared_ptr<SQLStatement>();
    return m_database->Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::PrepareInsert(const SQLColumnSet& set)
{
    StringA text;
    bool ok = text.Format("INSERT INTO %s ", m_name.GetPtr());
    uint32 n = 0;
    if (!set.IsEmpty()) {
        ok = ok && text.Append("(");
        for (uint64 p = 0; p < m_columns.size() && ok; ++p)
            if (set.Has(uint32(p)) && (ok = text.AppendFormat("%s,", m_columns[p].m_name.GetPtr())))
                ++n;
        ok = ok && n > 0 && ReplaceLast(text, ")");
    } else {
        n = uint32(m_columns.size());
    }
    ok = ok && n > 0 && text.Append(" VALUES(");
    for (uint32 i = 1; i <= n && ok; ++i)
        ok = text.AppendFormat("?%u,", i);
    ok = ok && ReplaceLast(text, ")") && text.Append(";");
    return ok ? PrepareText(text, int32(n)) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareInsert(const char* const* names, int32 count)
{
    if (!names)
        return PrepareInsert(SQLColumnSet());
    if (!ValidNames(names, count))
        return shared_ptr<SQLStatement>();
    StringA text;
    bool ok = text.Format("INSERT INTO %s (", m_name.GetPtr());
    for (int32 i = 0; i < count && ok; ++i)
        ok = text.AppendFormat("%s,", names[i]);
    ok = ok && ReplaceLast(text, ")") && text.Append(" VALUES(");
    for (int32 i = 1; i <= count && ok; ++i)
        ok = text.AppendFormat("?%u,", uint32(i));
    ok = ok && ReplaceLast(text, ")") && text.Append(";");
    return ok ? PrepareText(text, count) : shared_ptr<SQLStatement>();
}

namespace {

// "UPDATE t SET a = ?1,b = ?2 " over the set's members; n gets their number.
bool UpdateHead(StringA& text, const StringA& table, const deque<SQLColumn>& columns,
                const SQLColumnSet& set, uint32& n)
{
    bool ok = text.Format("UPDATE %s SET ", table.GetPtr());
    n = 0;
    for (uint64 p = 0; p < columns.size() && ok; ++p)
        if (set.Has(uint32(p)))
            ok = text.AppendFormat("%s = ?%u,", columns[p].m_name.GetPtr(), ++n);
    return ok && n > 0 && ReplaceLast(text, " ");
}

} // namespace

shared_ptr<SQLStatement> SQLTable::PrepareUpdate(const SQLColumnSet& set, int32 keyPosition)
{
    if (set.IsEmpty() || keyPosition < 0 || uint64(keyPosition) >= m_columns.size())
        return shared_ptr<SQLStatement>();
    StringA text;
    uint32 n = 0;
    const bool ok =
        UpdateHead(text, m_name, m_columns, set, n) &&
        text.AppendFormat("WHERE %s = ?%u;", m_columns[uint64(keyPosition)].m_name.GetPtr(), n + 1);
    return ok ? PrepareText(text, int32(n + 1)) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareUpdate(const SQLColumnSet& set, const char* where)
{
    if (set.IsEmpty() || !where)
        return shared_ptr<SQLStatement>();
    StringA text;
    uint32 n = 0;
    const bool ok =
        UpdateHead(text, m_name, m_columns, set, n) && text.Append(" WHERE ") && text.Append(where);
    return ok ? PrepareText(text, -1) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareUpdate(const char* const* names, int32 count,
                                                 const char* where)
{
    if (!names || !ValidNames(names, count))
        return shared_ptr<SQLStatement>();
    StringA text;
    bool ok = text.Format("UPDATE %s SET ", m_name.GetPtr());
    for (int32 i = 0; i < count && ok; ++i)
        ok = text.AppendFormat("%s = ?%u,", names[i], uint32(i + 1));
    ok = ok && ReplaceLast(text, " ");
    if (ok && where)
        ok = text.Append(" WHERE ") && AppendNumbered(text, where, uint32(count) + 1);
    return ok ? PrepareText(text, count + int32(CountMarks(where))) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareDelete(const char* where)
{
    StringA text;
    bool ok = text.Format("DELETE FROM %s", m_name.GetPtr());
    if (ok && where)
        ok = text.Append(" WHERE ") && AppendNumbered(text, where, 1);
    ok = ok && EndStatement(text);
    return ok ? PrepareText(text, int32(CountMarks(where))) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareDelete(int32 keyPosition)
{
    StringA text;
    bool ok = false;
    if (keyPosition == -1)
        ok = text.Format("DELETE FROM %s;", m_name.GetPtr());
    else if (keyPosition >= 0 && uint64(keyPosition) < m_columns.size())
        ok = text.Format("DELETE FROM %s WHERE %s = ?1;", m_name.GetPtr(),
                         m_columns[uint64(keyPosition)].m_name.GetPtr());
    return ok ? PrepareText(text, keyPosition == -1 ? 0 : 1) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareSelect(const char* where, const SQLColumnSet& include,
                                                 const SQLColumnSet& exclude)
{
    if (!where)
        return shared_ptr<SQLStatement>();
    StringA text;
    bool ok = true;
    if (include.IsEmpty() && exclude.IsEmpty()) {
        ok = text.Set("SELECT *");
    } else {
        ok = text.Set("SELECT ");
        for (uint64 p = 0; p < m_columns.size() && ok; ++p) {
            const bool member =
                include.IsEmpty() ? !exclude.Has(uint32(p)) : include.Has(uint32(p));
            if (member)
                ok = text.AppendFormat("%s,", m_columns[p].m_name.GetPtr());
        }
        // The last character goes (a ',' or, with no member, the blank: then it cannot prepare).
        ok = ok && text.Truncate(text.GetLength() - 1);
    }
    ok = ok && text.AppendFormat(" FROM %s", m_name.GetPtr());
    if (ok && where[0])
        ok = text.Append(" WHERE ") && text.Append(where);
    ok = ok && EndStatement(text);
    return ok ? PrepareText(text, -1) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareSelect(const char* where, const char* const* names,
                                                 int32 count)
{
    StringA text;
    bool ok = true;
    if (!names) {
        ok = text.Set("SELECT *");
    } else {
        ok = ValidNames(names, count) && text.Set("SELECT ");
        for (int32 i = 0; i < count && ok; ++i)
            ok = text.AppendFormat("%s,", names[i]);
        ok = ok && text.Truncate(text.GetLength() - 1);
    }
    ok = ok && text.AppendFormat(" FROM %s", m_name.GetPtr());
    if (ok && where)
        ok = text.Append(" WHERE ") && AppendNumbered(text, where, 1);
    ok = ok && EndStatement(text);
    return ok ? PrepareText(text, int32(CountMarks(where))) : shared_ptr<SQLStatement>();
}

shared_ptr<SQLStatement> SQLTable::PrepareSpatialSelect(int32 position, bool contained,
                                                        const char* where, const SQLColumnSet& set)
{
    if (!where || position < 0 || uint64(position) >= m_columns.size())
        return shared_ptr<SQLStatement>();
    const SQLColumn& column = m_columns[uint64(position)];
    if (column.m_type != SQLTypeWgsPoint && column.m_type != SQLTypeWgsRect)
        return shared_ptr<SQLStatement>();
    const char* t = m_name.GetPtr();
    StringA select;
    bool ok = true;
    if (!set.IsEmpty()) {
        ok = select.Set("SELECT ");
        for (uint64 p = 0; p < m_columns.size() && ok; ++p)
            if (set.Has(uint32(p)))
                ok = select.AppendFormat("%s,", m_columns[p].m_name.GetPtr());
        ok = ok && select.Truncate(select.GetLength() - 1);
    } else {
        ok = select.Format("SELECT %s.*", t);
    }
    const uint32 k = CountMarks(where);
    const uint32 r = k + 1;
    StringA rtree;
    ok = ok && rtree.Format("%s_%s_RTREE", t, column.m_name.GetPtr());
    const char* R = rtree.GetPtr();
    StringA text;
    if (contained)
        ok = ok && text.Format("%s FROM %s JOIN %s ON %s.ROWID = %s._id WHERE "
                               "%s._left >= WGS_RECT_LEFT( ?%u ) AND %s._right <= WGS_RECT_RIGHT( "
                               "?%u ) AND %s._top >= WGS_RECT_TOP( ?%u ) AND %s._bottom <= "
                               "WGS_RECT_BOTTOM( ?%u )",
                               select.GetPtr(), t, R, t, R, R, r, R, r, R, r, R, r);
    else
        ok = ok && text.Format("%s FROM %s JOIN %s ON %s.ROWID = %s._id WHERE "
                               "%s._left <= WGS_RECT_RIGHT( ?%u ) AND %s._right >= WGS_RECT_LEFT( "
                               "?%u ) AND %s._top <= WGS_RECT_BOTTOM( ?%u ) AND %s._bottom >= "
                               "WGS_RECT_TOP( ?%u )",
                               select.GetPtr(), t, R, t, R, R, r, R, r, R, r, R, r);
    if (ok && where[0]) {
        uint32 n = uint32(std::strlen(where));
        if (where[n - 1] == ';')
            --n;
        ok = text.Append(" AND (") && text.Append(where, int32(n)) && text.Append(" );");
    } else {
        ok = ok && text.Append(";");
    }
    return ok ? PrepareText(text, int32(r)) : shared_ptr<SQLStatement>();
}

int64 SQLTable::GetRecordCount()
{
    StringA text;
    if (!IsUsable() || !text.Format("SELECT Count(*) FROM %s", m_name.GetPtr()))
        return -1;
    shared_ptr<SQLStatement> statement = m_database->Prepare(text.GetPtr());
    if (!statement)
        return -1;
    int64 count = 0;
    SQLStatement::TRow<int64> row(count);
    return statement->Execute_(row.AsCallback(), nullptr, 0) ? count : -1;
}

int64 SQLTable::GetLastInsertRowId()
{
    return m_database && m_database->GetHandle()
               ? sqlite3_last_insert_rowid(m_database->GetHandle())
               : 0;
}

int32 SQLTable::GetChanges()
{
    return m_database ? m_database->GetChanges() : 0;
}

void SQLTable::Dump(Stream& stream)
{
    if (!IsUsable())
        return;
    const uint64 columns = m_columns.size();
    vector<uint32> widths;
    for (uint64 i = 0; i < columns; ++i)
        if (!widths.push_back(m_columns[i].m_name.GetLength()))
            return;
    SQLRows rows;
    if (!m_database->ExecFormat("select * from %s", &rows, m_name.GetPtr()))
        return;
    for (vector<StringA>& row : rows) {
        for (uint64 i = 0; i < row.size(); ++i) {
            row[i].ReplaceChars("\r\n", '\\');
            if (i < columns && row[i].GetLength() > widths[i])
                widths[i] = row[i].GetLength();
        }
    }
    // A cell: a blank, the value right-aligned to the column's width, a blank and '|'.
    auto writeCell = [&](const char* value, uint32 width) {
        StringA cell(" ");
        for (uint32 n = uint32(std::strlen(value)); n < width; ++n)
            cell += ' ';
        cell += value;
        cell += " |";
        stream.Write(cell.GetPtr());
    };
    uint64 lineLength = 0;
    for (uint64 i = 0; i < columns; ++i) {
        writeCell(m_columns[i].m_name.GetPtr(), widths[i]);
        lineLength += widths[i] + 3;
    }
    stream.Write("\r\n");
    StringA rule(uint32(lineLength), '#');
    stream.Write(rule.GetPtr());
    stream.Write("\r\n");
    for (const vector<StringA>& row : rows) {
        for (uint64 i = 0; i < row.size() && i < columns; ++i)
            writeCell(row[i].GetPtr(), widths[i]);
        stream.Write("\r\n");
    }
}

} // namespace zp
