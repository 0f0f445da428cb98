#pragma once

// Prepared statements with typed parameter values and typed row outputs, and transactions.
//
// Value kinds (the same numbers for parameters and row outputs; the stored forms are file
// formats of every store):
//   0 none (NULL / column skipped)  1 int32      2 int64      3 double
//   4 UTF-8 C text (bound without copying; read into a StringA)
//   5 Time: its 64-bit tick count   6 WgsPoint: one int64, x low half, y high half
//   7 WgsRect: 16-byte blob left, top, right, bottom (little-endian int32, copied when bound)
//   8 blob pointer + length (bound without copying; read into a Stream)
//   9 StringA owned by the value (bound without copying; read into a StringW)
// Texts and blobs bound without copying must stay unchanged until the execution ends.
//
// Threads: a statement is executed by one thread at a time; transactions likewise. Objects may
// be released on any thread.

#include "Platform/DateTime/Time.h"
#include "Platform/Math/WgsTypes.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

#include <type_traits>

struct sqlite3_stmt;

namespace zp {

class SQLDatabase;
class Stream;

enum SQLValueKind : int32 {
    SQLKindNone = 0,
    SQLKindInt32 = 1,
    SQLKindInt64 = 2,
    SQLKindDouble = 3,
    SQLKindText = 4,
    SQLKindTime = 5,
    SQLKindWgsPoint = 6,
    SQLKindWgsRect = 7,
    SQLKindBlob = 8,
    SQLKindString = 9,
};

// A parameter value: a 16-byte payload and its kind. Kind 9 owns its string.
class SQLValue
{
public:
    SQLValue() { m_u.i64 = 0; }
    SQLValue(int32 v) : m_kind(SQLKindInt32) { m_u.i32 = v; }
    SQLValue(uint32 v) : m_kind(SQLKindInt32) { m_u.i32 = int32(v); }
    SQLValue(int64 v) : m_kind(SQLKindInt64) { m_u.i64 = v; }
    SQLValue(uint64 v) : m_kind(SQLKindInt64) { m_u.i64 = int64(v); }
    SQLValue(double v) : m_kind(SQLKindDouble) { m_u.d = v; }
    // Kind 4 to the text's NUL.
    SQLValue(const char* text) : m_kind(SQLKindText)
    {
        m_u.text.data = text;
        m_u.text.length = -1;
    }
    SQLValue(const Time& t) : m_kind(SQLKindTime) { m_u.i64 = t.GetTicks(); }
    SQLValue(const WgsPoint& p) : m_kind(SQLKindWgsPoint) { m_u.i64 = p.ToInt64(); }
    SQLValue(const WgsRect& r);
    SQLValue(const StringA& s);
    SQLValue(const SQLValue& other);
    SQLValue& operator=(const SQLValue& other);
    ~SQLValue();

    static SQLValue Blob(const void* data, int32 length);
    // Kind 4 of a known byte count, NULs included: bound and stored whole.
    static SQLValue Text(const char* text, int32 length);

    int32 GetKind() const { return m_kind; }
    int32 GetInt32() const { return m_u.i32; }
    int64 GetInt64() const { return m_u.i64; }
    double GetDouble() const { return m_u.d; }
    const char* GetText() const;
    // Bytes of the text: the known count of a Text value, else up to the NUL (0 without text).
    size_t GetTextLength() const;
    const void* GetBlob() const { return m_u.blob.data; }
    int32 GetBlobLength() const { return m_u.blob.length; }
    const int32* GetRect() const { return m_u.rect; }

private:
    void Release();
    void CopyFrom(const SQLValue& other);

    union Payload {
        int32 i32;
        int64 i64;
        double d;
        struct
        {
            const char* data;
            int32 length; // -1: up to the NUL
        } text;
        int32 rect[4];
        struct
        {
            const void* data;
            int32 length;
        } blob;
        alignas(8) unsigned char str[sizeof(StringA)];
    } m_u;
    int32 m_kind = SQLKindNone;
};
static_assert(sizeof(StringA) <= 16, "a kind-9 value keeps its string in the 16-byte payload");

// A row output: the caller's variable and its kind (kind 8: a Stream*).
struct SQLOutValue
{
    void* m_target;
    int32 m_kind;
};

template <class T> struct SQLOutKind;
template <> struct SQLOutKind<int32>
{
    static constexpr int32 value = SQLKindInt32;
};
template <> struct SQLOutKind<uint32>
{
    static constexpr int32 value = SQLKindInt32;
};
template <> struct SQLOutKind<int64>
{
    static constexpr int32 value = SQLKindInt64;
};
template <> struct SQLOutKind<uint64>
{
    static constexpr int32 value = SQLKindInt64;
};
template <> struct SQLOutKind<double>
{
    static constexpr int32 value = SQLKindDouble;
};
template <> struct SQLOutKind<StringA>
{
    static constexpr int32 value = SQLKindText;
};
template <> struct SQLOutKind<Time>
{
    static constexpr int32 value = SQLKindTime;
};
template <> struct SQLOutKind<WgsPoint>
{
    static constexpr int32 value = SQLKindWgsPoint;
};
template <> struct SQLOutKind<WgsRect>
{
    static constexpr int32 value = SQLKindWgsRect;
};
template <> struct SQLOutKind<StringW>
{
    static constexpr int32 value = SQLKindString;
};

template <class T> SQLOutValue SQLOut(T& target)
{
    if constexpr (std::is_base_of<Stream, T>::value)
        return SQLOutValue{static_cast<void*>(static_cast<Stream*>(&target)), SQLKindBlob};
    else
        return SQLOutValue{static_cast<void*>(&target), SQLOutKind<T>::value};
}

class SQLStatement : public zpAlloc
{
public:
    // Called for each row with the statement; false stops the execution. Empty: every row.
    using RowCallback = function<bool, SQLStatement&>;

    explicit SQLStatement(const shared_ptr<SQLDatabase>& database);
    ~SQLStatement();
    SQLStatement(const SQLStatement&) = delete;
    SQLStatement& operator=(const SQLStatement&) = delete;

    // Prepares the first statement of text. The parameter count is the one SQLite reports;
    // expected is what the caller computed (-1: nothing expected); a mismatch is reported.
    bool Prepare(const char* text, int32 expected);

    // Binds values[0 .. params - 1] (too few values: false, nothing runs), steps to the end and
    // resets. False for a bind error, a kind above 9, a stop by the callback, any SQLite error,
    // or a database that stays busy past the bounded wait. The callback is released on return.
    bool Execute_(RowCallback callback, const SQLValue* values, int32 nParams);

    // Reads columns 0 .. count - 1 of the current row; NULL columns leave their output alone.
    bool GetRow(const SQLOutValue* outputs, int32 count);
    int32 GetColumnCount();
    bool IsNull(int32 index);
    bool IsNull(const char* name);

    int32 GetParamCount() const { return m_nParams; }
    int32 GetRowCount() const { return m_rowCount; }
    sqlite3_stmt* GetHandle() const { return m_stmt; }

    // Row reader over references to variables, usable as a row callback (AsCallback); each row
    // overwrites the variables (NULL columns excepted).
    template <class... T> class TRow
    {
    public:
        explicit TRow(T&... targets) : m_out{SQLOut(targets)...} {}
        bool operator()(SQLStatement& statement)
        {
            return statement.GetRow(m_out, int32(sizeof...(T)));
        }
        RowCallback AsCallback() { return RowCallback(this, &TRow::operator()); }

    private:
        SQLOutValue m_out[sizeof...(T)];
    };

private:
    bool Bind(const SQLValue& value, int index);

    shared_ptr<SQLDatabase> m_database;
    sqlite3_stmt* m_stmt = nullptr;
    int32 m_nParams = 0;
    int32 m_rowCount = 0;
};

class SQLTransaction : public zpAlloc
{
public:
    explicit SQLTransaction(const shared_ptr<SQLDatabase>& database) : m_database(database) {}
    // Ends a transaction still open: commit with auto-commit, else roll back.
    ~SQLTransaction();
    SQLTransaction(const SQLTransaction&) = delete;
    SQLTransaction& operator=(const SQLTransaction&) = delete;

    bool Begin();
    // A COMMIT that fails is rolled back, so no transaction is left open on the connection.
    bool Commit();
    bool Rollback();
    bool IsOpen() const { return m_open; }

private:
    friend class SQLDatabase;

    shared_ptr<SQLDatabase> m_database;
    shared_ptr<SQLStatement> m_begin;
    shared_ptr<SQLStatement> m_commit;
    shared_ptr<SQLStatement> m_rollback;
    bool m_open = false;
    bool m_autoCommit = false;
};

} // namespace zp
