// The connection: open, prepare, exec, transactions, functions and error reports.

#include "Platform/SQL/SQLDatabase.h"

#include "Platform/IO/File/Files.h"
#include "Platform/SQL/SQLTable.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Log.h"

#include <sqlite3.h>

#include <cstdarg>

namespace zp {

SQLDatabase::~SQLDatabase()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

shared_ptr<SQLDatabase> SQLDatabase::Open(const wchar16* path, const SQLOpenOptions* options)
{
    shared_ptr<SQLDatabase> db = make_shared<SQLDatabase>();
    if (!db)
        return db;
    db->m_self = db;
    if (!db->OpenDB(path, options))
        return shared_ptr<SQLDatabase>(); // the release closes whatever SQLite handed back
    return db;
}

bool SQLDatabase::OpenDB(const wchar16* path, const SQLOpenOptions* options)
{
    const SQLOpenOptions defaults;
    if (!options)
        options = &defaults;
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    int flags = SQLITE_OPEN_READWRITE;
    if (options->m_bFullMutex)
        flags |= SQLITE_OPEN_FULLMUTEX;
    if (options->m_bCreate)
        flags |= SQLITE_OPEN_CREATE;
    const StringA utf8(path);
    const int rc = sqlite3_open_v2(utf8.GetPtr(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        ZP_LOG(Log::Error, "<%s><%s> SQLDatabase::OpenDB failed: %s", "Platform",
               "zp::SQLDatabase::OpenDB", m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        return false;
    }
    if (sqlite3_exec(m_db, "PRAGMA foreign_keys = true", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (options->m_bMemoryMap &&
        sqlite3_exec(m_db, "PRAGMA mmap_size=0xffffffff", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (options->m_bPersistJournal && sqlite3_exec(m_db, "PRAGMA journal_mode = PERSIST;", nullptr,
                                                   nullptr, nullptr) != SQLITE_OK)
        return false;
    for (uint32 i = 0; i < SQLFunctionCount(); ++i) {
        const SQLFunctionEntry* f = SQLFunctionAt(i);
        if (sqlite3_create_function_v2(m_db, f->m_name, f->m_argCount,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f->m_function,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

bool SQLDatabase::DeleteFiles(const wchar16* path)
{
    StringW journal(path);
    journal += u"-journal";
    Files::DeleteFile(journal.GetPtr());
    return Files::DeleteFile(path);
}

shared_ptr<SQLStatement> SQLDatabase::Prepare(const char* text)
{
    shared_ptr<SQLDatabase> self = GetShared();
    if (!self || !text)
        return shared_ptr<SQLStatement>();
    shared_ptr<SQLStatement> statement = make_shared<SQLStatement>(self);
    if (!statement || !statement->Prepare(text, -1))
        return shared_ptr<SQLStatement>();
    return statement;
}

shared_ptr<SQLTransaction> SQLDatabase::BeginTransaction(bool autoCommit, int32 kind)
{
    shared_ptr<SQLDatabase> self = GetShared();
    if (!self)
        return shared_ptr<SQLTransaction>();
    static const char* const kBegin[] = {"BEGIN DEFERRED TRANSACTION;",
                                         "BEGIN EXCLUSIVE TRANSACTION;",
                                         "BEGIN IMMEDIATE TRANSACTION;"};
    const char* begin = (kind >= 0 && kind <= 2) ? kBegin[kind] : "BEGIN TRANSACTION;";
    shared_ptr<SQLTransaction> transaction = make_shared<SQLTransaction>(self);
    if (!transaction)
        return transaction;
    transaction->m_begin = Prepare(begin);
    transaction->m_commit = Prepare("COMMIT TRANSACTION;");
    transaction->m_rollback = Prepare("ROLLBACK TRANSACTION;");
    if (!transaction->m_begin || !transaction->m_commit || !transaction->m_rollback)
        return shared_ptr<SQLTransaction>();
    transaction->m_autoCommit = autoCommit;
    return transaction;
}

bool SQLDatabase::Exec(const char* text)
{
    ClearHeldError();
    return m_db && text && sqlite3_exec(m_db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SQLDatabase::ExecAtomic(const char* text)
{
    ClearHeldError();
    if (!m_db || !text)
        return false;
    // Outside a transaction the savepoint opens one, and its release commits it.
    const bool ownTransaction = sqlite3_get_autocommit(m_db) != 0;
    if (sqlite3_exec(m_db, "SAVEPOINT zp_atomic;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_exec(m_db, text, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(m_db, "RELEASE zp_atomic;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // Keep the failing statement's error: the rollback below would replace it.
    const int code = sqlite3_errcode(m_db);
    StringA message(sqlite3_errmsg(m_db));
    sqlite3_exec(m_db, "ROLLBACK TO zp_atomic; RELEASE zp_atomic;", nullptr, nullptr, nullptr);
    // A release that could not commit leaves our transaction open: end it here.
    if (ownTransaction && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    HoldError(code, message.GetPtr());
    return false;
}

void SQLDatabase::HoldError(int32 code, const char* message)
{
    m_heldMessage.Set(message ? message : "");
    m_heldCode.store(code != SQLITE_OK ? code : SQLITE_ERROR);
}

namespace {

struct RowCollector
{
    SQLRows* m_rows;
    bool m_failed = false;

    // Every row with at least one column; SQLite always goes on.
    bool OnRow(const vector<const char*>& values, const vector<const char*>&)
    {
        if (values.empty())
            return true;
        vector<StringA> row;
        if (!row.reserve(values.size())) {
            m_failed = true;
            return true;
        }
        for (const char* v : values)
            row.emplace_back(v ? v : "");
        if (!m_rows->push_back(std::move(row)))
            m_failed = true;
        return true;
    }
};

} // namespace

bool SQLDatabase::ExecFormat(const char* format, SQLRows* rows, ...)
{
    ClearHeldError();
    if (!m_db || !format)
        return false;
    StringA text;
    va_list args;
    va_start(args, rows);
    const bool formatted = text.FormatV(format, args);
    va_end(args);
    if (!formatted)
        return false;
    if (!rows)
        return sqlite3_exec(m_db, text.GetPtr(), nullptr, nullptr, nullptr) == SQLITE_OK;
    RowCollector collector{rows};
    SQLExecRowFunction fn(&collector, &RowCollector::OnRow);
    return sqlite3_exec(m_db, text.GetPtr(), &SQLExecCallback, &fn, nullptr) == SQLITE_OK;
}

bool SQLDatabase::SetSyncMode(bool durable)
{
    if (durable)
        return Exec("PRAGMA journal_mode = PERSIST;") && Exec("PRAGMA synchronous = ON;");
    return Exec("PRAGMA journal_mode = MEMORY;") && Exec("PRAGMA synchronous = OFF;");
}

bool SQLDatabase::CreateFunction(const char* name, void* userData, SQLScalarFunction function,
                                 SQLDestroyFunction destroy, int32 argCount)
{
    return m_db && name &&
           sqlite3_create_function_v2(m_db, name, argCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      userData, function, nullptr, nullptr, destroy) == SQLITE_OK;
}

shared_ptr<StringW> SQLDatabase::GetFileName()
{
    const char* name = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    shared_ptr<StringW> result = make_shared<StringW>();
    if (result && name)
        result->Set(name);
    return result;
}

int32 SQLDatabase::GetChanges()
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

int32 SQLDatabase::GetLastErrorCode()
{
    if (!m_db)
        return -1;
    const int32 held = m_heldCode.load();
    const int code = held ? held : sqlite3_errcode(m_db);
    if (code == SQLITE_OK)
        return 0;
    return code == SQLITE_CONSTRAINT ? -3 : -2;
}

const char* SQLDatabase::GetLastError()
{
    if (!m_db)
        return "Invalid DB";
    return m_heldCode.load() ? m_heldMessage.GetPtr() : sqlite3_errmsg(m_db);
}

} // namespace zp
