// SQLite set-up, the temporary folder, the built-in SQL functions and the exec row callback.

#include "Platform/SQL/SQLBase.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Log.h"
#include "SQL/sql_mem_pool.h"

#include <sqlite3.h>

#include <cstring>

namespace zp {

namespace {

// The R-tree scale: an integer WGS coordinate (1/3,200,000 degree) becomes degrees x 32. Both
// sides of every spatial comparison go through these functions, so only the common scale counts.
constexpr double kRtreeScale = 100000.0;
// A rectangle function's answer for a missing (or too short) rectangle: the largest float.
constexpr double kNoRect = 3.4028234663852886e38;

void WgsPtX(sqlite3_context* context, int, sqlite3_value** argv)
{
    const uint64 v = uint64(sqlite3_value_int64(argv[0]));
    sqlite3_result_double(context, int32(uint32(v)) / kRtreeScale);
}

void WgsPtY(sqlite3_context* context, int, sqlite3_value** argv)
{
    const uint64 v = uint64(sqlite3_value_int64(argv[0]));
    sqlite3_result_double(context, int32(uint32(v >> 32)) / kRtreeScale);
}

// offset: 0 left, 4 top, 8 right, 12 bottom. A blob shorter than the 16-byte record counts as no
// rectangle: it is never read past its end.
void RectPart(sqlite3_context* context, sqlite3_value* value, int32 offset)
{
    const void* blob = sqlite3_value_blob(value);
    const int bytes = sqlite3_value_bytes(value);
    if (!blob || bytes < 16) {
        sqlite3_result_double(context, kNoRect);
        return;
    }
    int32 part;
    std::memcpy(&part, static_cast<const unsigned char*>(blob) + offset, sizeof(part));
    sqlite3_result_double(context, part / kRtreeScale);
}

void WgsRectLeft(sqlite3_context* c, int, sqlite3_value** argv)
{
    RectPart(c, argv[0], 0);
}
void WgsRectTop(sqlite3_context* c, int, sqlite3_value** argv)
{
    RectPart(c, argv[0], 4);
}
void WgsRectRight(sqlite3_context* c, int, sqlite3_value** argv)
{
    RectPart(c, argv[0], 8);
}
void WgsRectBottom(sqlite3_context* c, int, sqlite3_value** argv)
{
    RectPart(c, argv[0], 12);
}
void CheckValue(sqlite3_context* c, int, sqlite3_value** argv)
{
    sqlite3_result_int(c, sqlite3_value_int(argv[0]));
}

const SQLFunctionEntry kFunctions[] = {
    {&WgsPtX, "WGS_PT_X", 1},
    {&WgsPtY, "WGS_PT_Y", 1},
    {&WgsRectLeft, "WGS_RECT_LEFT", 1},
    {&WgsRectTop, "WGS_RECT_TOP", 1},
    {&WgsRectRight, "WGS_RECT_RIGHT", 1},
    {&WgsRectBottom, "WGS_RECT_BOTTOM", 1},
    {&CheckValue, "CHECK_VALUE", 1},
};
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 7, "seven built-in functions");

} // namespace

bool SQLInitLib(bool usePool)
{
    SQLMemPool& pool = SQLMemPool::Get();
    // Normally done while static objects were initialised; this catches a loader that skipped it.
    const bool installed = pool.Install();
    const bool switched = pool.SetPooling(usePool);
    const int rc = sqlite3_initialize();
    if (!installed)
        ZP_LOG(Log::Error, "<%s><%s> SQLite memory methods not installed", "Platform",
               "zp::SQLInitLib");
    return rc == SQLITE_OK && installed && switched;
}

void SQLDestroyLib()
{
    if (sqlite3_temp_directory) {
        CoreFree(sqlite3_temp_directory);
        sqlite3_temp_directory = nullptr;
    }
    const sqlite3_int64 used = sqlite3_memory_used();
    if (used != 0)
        ZP_LOG(Log::Info, "<%s><%s> SQLite mem leaks: %u bytes", "Platform", "zp::SQLDestroyLib",
               uint32(used));
    SQLMemPool::Get().ReleaseLists();
}

void SQLSetTempDirectory(const wchar16* path)
{
    int32 units = 0;
    if (path)
        while (path[units])
            ++units;
    char* copy = nullptr;
    if (units > 0) {
        const uint64 room = uint64(units) * 3;
        copy = static_cast<char*>(CoreAlloc(room + 1));
        if (copy && Utf16ToUtf8(path, units, copy, int32(room), true) <= 0) {
            CoreFree(copy);
            copy = nullptr;
        }
    }
    if (copy && sqlite3_temp_directory && std::strcmp(copy, sqlite3_temp_directory) == 0) {
        CoreFree(copy);
        return;
    }
    if (sqlite3_temp_directory) {
        CoreFree(sqlite3_temp_directory);
        sqlite3_temp_directory = nullptr;
    }
    // Empty path, or a failed copy: SQLite's own default folder.
    sqlite3_temp_directory = copy;
}

uint32 SQLFunctionCount()
{
    return uint32(sizeof(kFunctions) / sizeof(kFunctions[0]));
}

const SQLFunctionEntry* SQLFunctionAt(uint32 i)
{
    return i < SQLFunctionCount() ? &kFunctions[i] : nullptr;
}

int SQLExecCallback(void* fn, int count, char** values, char** names)
{
    const SQLExecRowFunction* row = static_cast<const SQLExecRowFunction*>(fn);
    vector<const char*> rowValues;
    vector<const char*> rowNames;
    if (count > 0 && (!rowValues.reserve(uint64(count)) || !rowNames.reserve(uint64(count))))
        return 2;
    for (int i = 0; i < count; ++i) {
        rowValues.push_back(values ? values[i] : nullptr);
        rowNames.push_back(names ? names[i] : nullptr);
    }
    if (!row)
        return 0;
    return (*row)(rowValues, rowNames) ? 0 : 2;
}

void* SQLFunctionUserData(sqlite3_context* context)
{
    return sqlite3_user_data(context);
}
int64 SQLFunctionArgInt64(sqlite3_value** argv, int32 index)
{
    return sqlite3_value_int64(argv[index]);
}
double SQLFunctionArgDouble(sqlite3_value** argv, int32 index)
{
    return sqlite3_value_double(argv[index]);
}
const unsigned char* SQLFunctionArgText(sqlite3_value** argv, int32 index)
{
    return sqlite3_value_text(argv[index]);
}
void SQLFunctionResultInt64(sqlite3_context* context, int64 value)
{
    sqlite3_result_int64(context, value);
}
void SQLFunctionResultDouble(sqlite3_context* context, double value)
{
    sqlite3_result_double(context, value);
}
void SQLFunctionResultText(sqlite3_context* context, const char* text)
{
    sqlite3_result_text(context, text, -1, SQLITE_STATIC);
}

} // namespace zp
