#include "Platform/Utils/ErrorRecord.h"

#include <cstdio>
#include <cstring>

namespace zp {

namespace {

// Indexed by category 0..31; 16 has no text of its own.
const char* const kCategoryTexts[] = {
    "No error",
    "Error allocating memory",
    "Bad pointer",
    "Error opening / closing file",
    "Error seeking in file",
    "Error reading file",
    "Error writing file",
    "Error accessing file",
    "File corrupted",
    "Invalid value or parameter",
    "The given value already exist",
    "Not initialized",
    "Buffer overflow",
    "Invalid request",
    "SQL error",
    "SQL table corrupted",
    nullptr,
    "Thread synchronization error",
    "Thread error",
    "Timer error",
    "Error on socket initialization",
    "Error on socket send",
    "Error on socket receive",
    "Error on wave device",
    "Error on a kernel object",
    "Error initializing library",
    "Access denied",
    "Wrong version",
    "Initialization error",
    "Not enough space",
    "Operation cancelled",
    "Singleshot tracker",
};
static_assert(sizeof(kCategoryTexts) / sizeof(kCategoryTexts[0]) == ErrGeneral,
              "one text per category below the general one");

} // namespace

void ClearErrorRecord(ErrorInfo& record)
{
    record.m_category = 0;
    record.m_sysCode = 0;
    record.m_line = 0;
    record.m_file[0] = 0;
    record.m_details[0] = 0;
}

const char* GetErrorCategoryText(int32 category)
{
    if (category >= 0 && category < ErrGeneral && kCategoryTexts[category])
        return kCategoryTexts[category];
    return "Unknown error";
}

int32 FormatErrorRecordText(const ErrorInfo& record, char* dst, uint32 room)
{
    const char* slash = std::strrchr(record.m_file, '/');
    const char* filePart = slash ? slash + 1 : record.m_file;
    int n;
    if (record.m_category == ErrGeneral)
        n = std::snprintf(dst, room, "General error : details (%s) ( %s:%d )", record.m_details,
                          filePart, record.m_line);
    else
        n = std::snprintf(dst, room, "%s : sys err (%d), details (%s) ( %s:%d )",
                          GetErrorCategoryText(record.m_category), record.m_sysCode,
                          record.m_details, filePart, record.m_line);
    return n < 0 ? 0 : n;
}

} // namespace zp
