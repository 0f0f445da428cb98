// Prepared statements, parameter values, row outputs and transactions.

#include "Platform/SQL/SQLDatabase.h"
#include "Platform/SQL/SQLStatement.h"

#include "Platform/IO/Stream.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Threads/Thread.h"
#include "Platform/Utils/System.h"
#include "SQL/sql_mem_pool.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace zp {

// --- SQLValue ---

SQLValue::SQLValue(const WgsRect& r) : m_kind(SQLKindWgsRect)
{
    m_u.rect[0] = r.left;
    m_u.rect[1] = r.top;
    m_u.rect[2] = r.right;
    m_u.rect[3] = r.bottom;
}

SQLValue::SQLValue(const StringA& s) : m_kind(SQLKindString)
{
    new (m_u.str) StringA(s);
}

SQLValue::SQLValue(const SQLValue& other)
{
    CopyFrom(other);
}

SQLValue& SQLValue::operator=(const SQLValue& other)
{
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

SQLValue::~SQLValue()
{
    Release();
}

SQLValue SQLValue::Blob(const void* data, int32 length)
{
    SQLValue v;
    v.m_kind = SQLKindBlob;
    v.m_u.blob.data = data;
    v.m_u.blob.length = length;
    return v;
}

SQLValue SQLValue::Text(const char* text, int32 length)
{
    SQLValue v(text);
    v.m_u.text.length = length < 0 ? -1 : length;
    return v;
}

const char* SQLValue::GetText() const
{
    if (m_kind == SQLKindString)
        return reinterpret_cast<const StringA*>(m_u.str)->GetPtr();
    return m_kind == SQLKindText ? m_u.text.data : nullptr;
}

size_t SQLValue::GetTextLength() const
{
    const char* text = GetText();
    if (!text)
        return 0;
    if (m_kind == SQLKindText && m_u.text.length >= 0)
        return size_t(m_u.text.length);
    return std::strlen(text);
}

void SQLValue::Release()
{
    if (m_kind == SQLKindString)
        reinterpret_cast<StringA*>(m_u.str)->~StringA();
    m_kind = SQLKindNone;
    m_u.i64 = 0;
}

void SQLValue::CopyFrom(const SQLValue& other)
{
    if (other.m_kind == SQLKindString) {
        new (m_u.str) StringA(*reinterpret_cast<const StringA*>(other.m_u.str));
    } else {
        std::memcpy(static_cast<void*>(&m_u), &other.m_u, sizeof(m_u));
    }
    m_kind = other.m_kind;
}

// --- SQLStatement ---

SQLStatement::SQLStatement(const shared_ptr<SQLDatabase>& database) : m_database(database) {}

SQLStatement::~SQLStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

bool SQLStatement::Prepare(const char* text, int32 expected)
{
    if (!text || !m_database || !m_database->GetHandle() || m_stmt)
        return false;
    m_database->ClearHeldError();
    const size_t length = std::strlen(text);
    if (length > 0x7FFFFFFF)
        return false;
    if (sqlite3_prepare_v2(m_database->GetHandle(), text, int(length), &m_stmt, nullptr) !=
            SQLITE_OK ||
        !m_stmt) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return false;
    }
    // SQLite's own count: '?' inside literals or comments is no parameter, "?5" is five.
    m_nParams = sqlite3_bind_parameter_count(m_stmt);
    if (expected >= 0 && expected != m_nParams)
        System::Assert(false, "expected == m_nParams", "zp::SQLStatement::Prepare", __FILE__,
                       __LINE__);
    return true;
}

bool SQLStatement::Bind(const SQLValue& value, int index)
{
    int rc = SQLITE_ERROR;
    switch (value.GetKind()) {
    case SQLKindNone:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case SQLKindInt32:
        rc = sqlite3_bind_int(m_stmt, index, value.GetInt32());
        break;
    case SQLKindInt64:
    case SQLKindTime:
    case SQLKindWgsPoint:
        rc = sqlite3_bind_int64(m_stmt, index, value.GetInt64());
        break;
    case SQLKindDouble:
        rc = sqlite3_bind_double(m_stmt, index, value.GetDouble());
        break;
    case SQLKindText:
    case SQLKindString: {
        const char* text = value.GetText();
        if (!text) {
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        }
        // The known length: a text given with its byte count keeps what follows a NUL.
        const size_t length = value.GetTextLength();
        if (length > 0x7FFFFFFF)
            return false;
        rc = sqlite3_bind_text(m_stmt, index, text, int(length), SQLITE_STATIC);
        break;
    }
    case SQLKindWgsRect: {
        // Little-endian image of left, top, right, bottom; copied by SQLite.
        unsigned char bytes[16];
        std::memcpy(bytes, value.GetRect(), sizeof(bytes));
        rc = sqlite3_bind_blob(m_stmt, index, bytes, int(sizeof(bytes)), SQLITE_TRANSIENT);
        break;
    }
    case SQLKindBlob:
        if (value.GetBlobLength() < 0)
            return false;
        rc =
            sqlite3_bind_blob(m_stmt, index, value.GetBlob(), value.GetBlobLength(), SQLITE_STATIC);
        break;
    default:
        return false;
    }
    return rc == SQLITE_OK;
}

bool SQLStatement::Execute_(RowCallback callback, const SQLValue* values, int32 nParams)
{
    // The callback is a by-value parameter: released on every path when this returns.
    if (!m_stmt || nParams < m_nParams || (m_nParams > 0 && !values))
        return false;
    m_database->ClearHeldError();
    for (int32 i = 0; i < m_nParams; ++i)
        if (!Bind(values[i], i + 1))
            return false;
    m_rowCount = 0;
    // Another connection holding a conflicting lock makes each step answer busy; we wait in
    // 1 ms steps, but only so long: a lock that is never released must not hang the caller.
    uint32 busyLeft = SQLGetBusyRetryLimit();
    for (;;) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_BUSY) {
            if (busyLeft == 0) {
                sqlite3_reset(m_stmt);
                return false;
            }
            --busyLeft;
            Thread::Sleep(1);
            continue;
        }
        if (rc == SQLITE_ROW) {
            if (callback && !callback(*this)) {
                sqlite3_reset(m_stmt);
                return false;
            }
            ++m_rowCount;
            continue;
        }
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }
}

bool SQLStatement::GetRow(const SQLOutValue* outputs, int32 count)
{
    if (!m_stmt || (count > 0 && !outputs))
        return false;
    for (int32 i = 0; i < count; ++i) {
        const SQLOutValue& out = outputs[i];
        if (sqlite3_column_type(m_stmt, i) == SQLITE_NULL)
            continue;
        switch (out.m_kind) {
        case SQLKindNone:
            break;
        case SQLKindInt32:
            *static_cast<int32*>(out.m_target) = sqlite3_column_int(m_stmt, i);
            break;
        case SQLKindInt64:
            *static_cast<int64*>(out.m_target) = sqlite3_column_int64(m_stmt, i);
            break;
        case SQLKindDouble:
            *static_cast<double*>(out.m_target) = sqlite3_column_double(m_stmt, i);
            break;
        case SQLKindText: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            const int bytes = sqlite3_column_bytes(m_stmt, i);
            if (!text || !static_cast<StringA*>(out.m_target)->Set(text, uint32(bytes)))
                return false;
            break;
        }
        case SQLKindTime:
            static_cast<Time*>(out.m_target)->SetTicks(sqlite3_column_int64(m_stmt, i));
            break;
        case SQLKindWgsPoint:
            *static_cast<WgsPoint*>(out.m_target) =
                WgsPoint::FromInt64(sqlite3_column_int64(m_stmt, i));
            break;
        case SQLKindWgsRect: {
            const void* blob = sqlite3_column_blob(m_stmt, i);
            const int bytes = sqlite3_column_bytes(m_stmt, i);
            // A shorter blob is no rectangle: refused, never read past its end.
            if (!blob || bytes < 16)
                return false;
            int32 v[4];
            std::memcpy(v, blob, sizeof(v));
            WgsRect& r = *static_cast<WgsRect*>(out.m_target);
            r.left = v[0];
            r.top = v[1];
            r.right = v[2];
            r.bottom = v[3];
            break;
        }
        case SQLKindBlob: {
            const void* blob = sqlite3_column_blob(m_stmt, i);
            const int bytes = sqlite3_column_bytes(m_stmt, i);
            if (bytes > 0 &&
                (!blob ||
                 static_cast<Stream*>(out.m_target)->Write(blob, uint64(bytes)) != uint64(bytes)))
                return false;
            break;
        }
        case SQLKindString: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            const int bytes = sqlite3_column_bytes(m_stmt, i);
            if (!text || !static_cast<StringW*>(out.m_target)->Set(text, uint32(bytes)))
                return false;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

int32 SQLStatement::GetColumnCount()
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

bool SQLStatement::IsNull(int32 index)
{
    return m_stmt && sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

bool SQLStatement::IsNull(const char* name)
{
    if (!m_stmt || !name)
        return false;
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        const char* column = sqlite3_column_name(m_stmt, i);
        if (column && StrICmp(column, name) == 0)
            return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
    }
    return false;
}

// --- SQLTransaction ---

SQLTransaction::~SQLTransaction()
{
    if (m_open) {
        if (m_autoCommit)
            Commit();
        else
            Rollback();
    }
}

bool SQLTransaction::Begin()
{
    m_open = m_begin && m_begin->Execute_(SQLStatement::RowCallback(), nullptr, 0);
    return m_open;
}

bool SQLTransaction::Commit()
{
    m_open = false;
    if (!m_commit)
        return false;
    if (m_commit->Execute_(SQLStatement::RowCallback(), nullptr, 0))
        return true;
    // A COMMIT that failed (a deferred constraint, a lock never released) leaves the
    // transaction open on the connection: roll it back rather than leave it to whoever comes
    // next. The COMMIT's failure stays the answer.
    sqlite3* db = m_database ? m_database->GetHandle() : nullptr;
    if (db && !sqlite3_get_autocommit(db) && m_rollback) {
        const int code = sqlite3_errcode(db);
        StringA message(sqlite3_errmsg(db));
        m_rollback->Execute_(SQLStatement::RowCallback(), nullptr, 0);
        m_database->HoldError(code, message.GetPtr());
    }
    return false;
}

bool SQLTransaction::Rollback()
{
    m_open = false;
    return m_rollback && m_rollback->Execute_(SQLStatement::RowCallback(), nullptr, 0);
}

} // namespace zp
