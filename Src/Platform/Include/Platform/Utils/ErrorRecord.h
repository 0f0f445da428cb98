#pragma once

// Clearing and the text form of a thread's last-error record.

#include "Platform/Types.h"
#include "Platform/Utils/Platform.h"

namespace zp {

// Error categories of the last-error record.
enum ErrorCategory : int32 {
    ErrNone = 0,
    ErrAllocMemory = 1,
    ErrBadPointer = 2,
    ErrOpenCloseFile = 3,
    ErrSeekFile = 4,
    ErrReadFile = 5,
    ErrWriteFile = 6,
    ErrAccessFile = 7,
    ErrFileCorrupted = 8,
    ErrInvalidValue = 9,
    ErrAlreadyExists = 10,
    ErrNotInitialized = 11,
    ErrBufferOverflow = 12,
    ErrInvalidRequest = 13,
    ErrSql = 14,
    ErrSqlTableCorrupted = 15,
    ErrThreadSync = 17,
    ErrThread = 18,
    ErrTimer = 19,
    ErrSocketInit = 20,
    ErrSocketSend = 21,
    ErrSocketReceive = 22,
    ErrWaveDevice = 23,
    ErrKernelObject = 24,
    ErrLibraryInit = 25,
    ErrAccessDenied = 26,
    ErrWrongVersion = 27,
    ErrInitialization = 28,
    ErrNotEnoughSpace = 29,
    ErrCancelled = 30,
    ErrSingleshotTracker = 31,
    ErrGeneral = 32,
};

// Category 0, codes 0, both texts empty.
void ClearErrorRecord(ErrorInfo& record);

// The category's text ("Unknown error" for codes without one).
const char* GetErrorCategoryText(int32 category);

// Writes the record's text form into dst (room bytes including the terminator, cut when
// longer) and answers the full length of the text:
//   category 32: "General error : details (%s) ( %s:%d )"
//   others:      "%s : sys err (%d), details (%s) ( %s:%d )"
// with the file part after its last '/'.
int32 FormatErrorRecordText(const ErrorInfo& record, char* dst, uint32 room);

// The same text as a new string (include "Platform/Strings/StringA.h" to use it).
StringA GetErrorRecordText(const ErrorInfo& record);

} // namespace zp
