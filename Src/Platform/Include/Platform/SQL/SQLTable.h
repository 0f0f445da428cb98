#pragma once

// One table of an SQLDatabase described by its name and typed column list: creation and
// extension, R-tree side tables kept in step with point and rectangle columns by triggers, and
// the builders of the INSERT, UPDATE, DELETE and SELECT statements the stores keep.
//
// Names that go into statement text (tables, columns, index names) must match SQLIsValidName;
// values never go into text, they are bound. A where text is SQL after WHERE written by the
// program itself; its values are parameters.
//
// Threads: a table has no lock. Columns change only in AddColumn and DropColumn, called while a
// store opens its database; the builders only read them.

#include "Platform/SQL/SQLDatabase.h"
#include "Platform/SQL/SQLStatement.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

namespace zp {

class Stream;

enum SQLColumnType : int32 {
    SQLTypeInteger = 1,  // "INTEGER"
    SQLTypeBigInt = 2,   // "BIGINT"
    SQLTypeReal = 3,     // "REAL"
    SQLTypeText = 4,     // "TEXT"
    SQLTypeTime = 5,     // "TIME_INT"
    SQLTypeWgsPoint = 6, // "WGS_PT_INT"
    SQLTypeWgsRect = 7,  // "WGS_RECT_BLOB"
    SQLTypeBlob = 8,     // "BLOB"
};

enum SQLNullMode : int32 {
    SQLNullable = 0,
    SQLNotNull = 1,
    SQLDefaultNotNull = 2,
};

enum SQLKeyKind : int32 {
    SQLKeyNone = 0,
    SQLKeyPrimary = 1,
    SQLKeyUnique = 2,
    SQLKeyIndexed = 3,
    SQLKeySpatial = 4, // point and rectangle columns only
};

// ASCII letters, digits and '_', not starting with a digit, 1 to 64 characters.
bool SQLIsValidName(const char* name);

union SQLDefault {
    uint64 m_uint;      // types 1, 2, 5, 6
    double m_double;    // type 3
    const char* m_text; // type 4 (not copied)
};

struct SQLColumn
{
    SQLColumn() { m_default.m_uint = 0; }
    SQLColumn(const char* name, int32 type, int32 nullMode = SQLNullable, int32 key = SQLKeyNone)
        : m_name(name), m_type(type), m_nullMode(nullMode), m_key(key)
    {
        m_default.m_uint = 0;
    }

    StringA m_name; // not empty, not beginning with '_' (those belong to the R-tree tables)
    int32 m_type = 0;
    int32 m_nullMode = SQLNullable;
    SQLDefault m_default;
    int32 m_key = SQLKeyNone;
};

// Column positions 0 to 255; m_count is the number of members.
struct SQLColumnSet
{
    uint32 m_bits[8] = {};
    uint64 m_count = 0;

    bool Has(uint32 p) const { return p < 256 && (m_bits[p / 32] >> (p % 32) & 1u) != 0; }
    void Add(uint32 p)
    {
        if (p < 256 && !Has(p)) {
            m_bits[p / 32] |= 1u << (p % 32);
            ++m_count;
        }
    }
    bool IsEmpty() const { return m_count == 0; }
};

class SQLTable : public zpAlloc
{
public:
    SQLTable(const char* name, const shared_ptr<SQLDatabase>& database);
    ~SQLTable() = default;
    SQLTable(const SQLTable&) = delete;
    SQLTable& operator=(const SQLTable&) = delete;

    const StringA& GetName() const { return m_name; }
    const deque<SQLColumn>& GetColumns() const { return m_columns; }

    bool AddColumn(const SQLColumn& column);
    bool DropColumn(const char* name);
    // kind 1 and 2: UNIQUE; 0 and 3: plain. Named t_p1_p2_..._pn.
    bool CreateIndex(const SQLColumnSet& set, int32 kind);

    shared_ptr<SQLStatement> PrepareInsert(const SQLColumnSet& set);
    shared_ptr<SQLStatement> PrepareInsert(const char* const* names, int32 count);
    shared_ptr<SQLStatement> PrepareUpdate(const SQLColumnSet& set, int32 keyPosition);
    shared_ptr<SQLStatement> PrepareUpdate(const SQLColumnSet& set, const char* where);
    shared_ptr<SQLStatement> PrepareUpdate(const char* const* names, int32 count,
                                           const char* where);
    shared_ptr<SQLStatement> PrepareDelete(const char* where);
    // -1: every row; else the rows whose column at keyPosition equals ?1.
    shared_ptr<SQLStatement> PrepareDelete(int32 keyPosition);
    shared_ptr<SQLStatement> PrepareSelect(const char* where, const SQLColumnSet& include,
                                           const SQLColumnSet& exclude);
    shared_ptr<SQLStatement> PrepareSelect(const char* where, const char* const* names,
                                           int32 count);
    // Rows whose point or rectangle column lies inside (contained) or meets the rectangle bound
    // at ?(k + 1), k being the number of '?' in where (which numbers its own ?1 to ?k).
    shared_ptr<SQLStatement> PrepareSpatialSelect(int32 position, bool contained, const char* where,
                                                  const SQLColumnSet& set);
    shared_ptr<SQLStatement> Prepare(const char* text);

    int64 GetRecordCount();
    int64 GetLastInsertRowId();
    int32 GetChanges();
    // The whole table as aligned text (a debugging aid).
    void Dump(Stream& stream);

    // --- Used by SQLDatabase ---
    bool OnTableInfoRow(const vector<const char*>& values, const vector<const char*>& names);
    bool SetColumns(const deque<SQLColumn>& columns);

private:
    // A database to work on and a name that may go into statement text.
    bool IsUsable() const { return m_database && SQLIsValidName(m_name.GetPtr()); }
    int32 FindColumn(const char* name) const;
    shared_ptr<SQLStatement> PrepareText(const StringA& text, int32 expected);

    StringA m_name;
    deque<SQLColumn> m_columns;
    shared_ptr<SQLDatabase> m_database;
};

} // namespace zp
