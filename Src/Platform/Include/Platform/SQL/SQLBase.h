#pragma once

// What the platform does to SQLite once per process: its heap goes through the pooled size
// classes and is counted by the memory manager, its temporary folder follows the platform's
// roots, every connection of the wrapper gets the built-in functions that decode the stored
// point and rectangle formats, and a few calls let other code write its own SQL functions.
//
// Threads: SQLInitLib, SQLDestroyLib and SQLSetTempDirectory run on the thread that starts,
// stops or configures the platform while no database work is in flight. The rest: any thread.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

struct sqlite3_context;
struct sqlite3_value;

namespace zp {

using SQLScalarFunction = void (*)(sqlite3_context* context, int argc, sqlite3_value** argv);
using SQLDestroyFunction = void (*)(void* userData);

// Sets the pool switch (before SQLite's first allocation) and initialises SQLite; true when
// SQLite answered SQLITE_OK, our memory methods are in place and the switch holds the choice.
// Platform::Init calls it once with true.
bool SQLInitLib(bool usePool);
// Frees the temporary-folder setting, reports memory SQLite still holds ("SQLite mem leaks")
// and hands the pool's listed blocks back to the C runtime. SQLite itself stays initialised.
void SQLDestroyLib();
// SQLite's folder for temporary files: a UTF-8 copy of path; empty (or null) clears it.
void SQLSetTempDirectory(const wchar16* path);

struct SQLFunctionEntry
{
    SQLScalarFunction m_function;
    const char* m_name;
    int32 m_argCount;
};

// The built-in functions that every connection of the wrapper registers, in this order:
// WGS_PT_X, WGS_PT_Y, WGS_RECT_LEFT, WGS_RECT_TOP, WGS_RECT_RIGHT, WGS_RECT_BOTTOM, CHECK_VALUE.
uint32 SQLFunctionCount();
const SQLFunctionEntry* SQLFunctionAt(uint32 i);

// The row function of SQLExecCallback: the row's values (null for NULL) and the column names,
// both viewed, not copied. Answers true to go on.
using SQLExecRowFunction = function<bool, const vector<const char*>&, const vector<const char*>&>;
// The row callback for sqlite3_exec; fn points to an SQLExecRowFunction. 0 goes on, 2 stops.
int SQLExecCallback(void* fn, int count, char** values, char** names);

// Support for SQL functions registered through SQLDatabase::CreateFunction.
void* SQLFunctionUserData(sqlite3_context* context);
int64 SQLFunctionArgInt64(sqlite3_value** argv, int32 index);
double SQLFunctionArgDouble(sqlite3_value** argv, int32 index);
const unsigned char* SQLFunctionArgText(sqlite3_value** argv, int32 index);
void SQLFunctionResultInt64(sqlite3_context* context, int64 value);
void SQLFunctionResultDouble(sqlite3_context* context, double value);
// The text is not copied: it must outlive the statement.
void SQLFunctionResultText(sqlite3_context* context, const char* text);

} // namespace zp
