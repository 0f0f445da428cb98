#pragma once

// The engine's only access to SQLite databases: one SQLDatabase is one connection, shared by
// every statement, table and transaction made from it (each holds a shared_ptr), so the
// connection closes when the last of them goes. Failures are false or an empty shared_ptr; the
// connection's last error tells why. Nothing here throws.
//
// Threads: SQLite serialises the calls on a connection, so a database may be shared by threads;
// statements and transactions are used by one thread at a time.

#include "Platform/SQL/SQLBase.h"
#include "Platform/SQL/SQLStatement.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

#include <atomic>

struct sqlite3;

namespace zp {

class SQLTable;
struct SQLColumn;

struct SQLOpenOptions
{
    uint8 m_bPersistJournal = 1; // "PRAGMA journal_mode = PERSIST;"
    uint8 m_bMemoryMap = 0;      // "PRAGMA mmap_size=0xffffffff"
    uint8 m_bFullMutex = 0;      // SQLITE_OPEN_FULLMUTEX
    uint8 m_bCreate = 1;         // SQLITE_OPEN_CREATE
};
static_assert(sizeof(SQLOpenOptions) == 4, "four one-byte flags");

// Result rows of ExecFormat: every row with at least one column; NULL becomes "".
using SQLRows = deque<vector<StringA>>;

class SQLDatabase : public zpAlloc
{
public:
    SQLDatabase() = default;
    ~SQLDatabase(); // closes the connection
    SQLDatabase(const SQLDatabase&) = delete;
    SQLDatabase& operator=(const SQLDatabase&) = delete;

    // Options null: {1, 0, 0, 1}. Empty on failure (a failed open is logged).
    static shared_ptr<SQLDatabase> Open(const wchar16* path, const SQLOpenOptions* options);
    bool OpenDB(const wchar16* path, const SQLOpenOptions* options);
    // Deletes path + "-journal", then path; the result of the second deletion.
    static bool DeleteFiles(const wchar16* path);

    // Prepares the first statement of text; its parameter count is SQLite's.
    shared_ptr<SQLStatement> Prepare(const char* text);
    // kind 0 deferred, 1 exclusive, 2 immediate, other: plain BEGIN. Nothing runs yet.
    shared_ptr<SQLTransaction> BeginTransaction(bool autoCommit, int32 kind);
    bool Exec(const char* text);
    // Formats the SQL text printf-style and runs it. The arguments become statement text: pass
    // only identifiers and constants of the program, never outside values (bind those).
    bool ExecFormat(const char* format, SQLRows* rows, ...);
    // durable: journal PERSIST, synchronous ON; else journal MEMORY, synchronous OFF.
    bool SetSyncMode(bool durable);
    bool CreateFunction(const char* name, void* userData, SQLScalarFunction function,
                        SQLDestroyFunction destroy, int32 argCount);
    shared_ptr<StringW> GetFileName();
    int32 GetChanges();
    // -1 no connection, 0 none, -3 constraint violation, -2 any other error.
    int32 GetLastErrorCode();
    const char* GetLastError();

    // Tables (SQLTable.h). Names must match SQLIsValidName.
    shared_ptr<SQLTable> CreateTable(const char* name, const deque<SQLColumn>& columns);
    shared_ptr<SQLTable> GetTableInfo(const char* name);
    bool DropTable(const char* name);

    // --- Used by the statements and tables of this connection ---
    sqlite3* GetHandle() const { return m_db; }
    shared_ptr<SQLDatabase> GetShared() const { return m_self.Lock(); }
    // Runs text inside one savepoint: all of it or, on an error, none of it. The error of the
    // failing statement stays the connection's last error (HoldError).
    bool ExecAtomic(const char* text);
    // Keeps an error as the connection's last one while a clean-up (a rollback) runs after it.
    void HoldError(int32 code, const char* message);
    // Forgets an error kept by HoldError (every new operation does).
    void ClearHeldError()
    {
        if (m_heldCode.load(std::memory_order_relaxed) != 0)
            m_heldCode.store(0);
    }

private:
    weak_ptr<SQLDatabase> m_self;
    sqlite3* m_db = nullptr;
    // SQLite code of an error that a rollback would have hidden (statements of other threads
    // clear it, hence atomic; the message is written only after a failed schema change or
    // COMMIT, by the thread that runs it).
    std::atomic<int32> m_heldCode{0};
    StringA m_heldMessage;
};

} // namespace zp
