#pragma once

// sdk_internal::CRunExceptionLogger: turns what earlier runs left after crashes (minidumps
// "*.dmp" with optional ".txt" companions, and the exception log "os_exceptions.txt", all in the
// crash-log folder "TVcrashlogs" under the writable resources root) into crash records and hands
// them to the "CrashDump" store of the data acquisition.
//
// A record is one protobuf message framed as a group (0x03 ... 0x04): the file (field 1), device
// (2), file time (3, zigzag seconds), OS version (4), roots (5, 6), OS kind (7), record kind (8:
// 0 minidump, 1 exception log), MD5 of the device identity (9), companion text (10), and on the
// newest minidump the application log (11; its last 10 MiB from the first whole line).
//
// A source file is deleted only after its record was stored; the newest minidump is kept in
// "last". Records stay in the local store; the store is prepared for upload only while the
// internet connection is allowed, so nothing leaves the device without the user's permission.
//
// The store is the file-acquisition subsystem's; until it lands the SDK has none and the task
// leaves every file where it is. Threads: Serialize on a pool thread (start-up runs it on the main
// thread); the exception log is read and deleted under the lock that its writer takes. The SDK
// stops the pool before its data acquisition goes, so a posted run never outlives it.

#include "Platform/IO/MemStream.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Strings/StringW.h"

#include <cstdint>

namespace sdk_internal {

// The "CrashDump" store of the data acquisition.
class ICrashStore
{
public:
    virtual ~ICrashStore() = default;
    // Adds the store "CrashDump" (no update of an existing one); false: not usable.
    virtual bool AddStore() = 0;
    // Stores one record; false when it was not kept.
    virtual bool Serialize(const zp::BinMem& record) = 0;
    // Prepares the store for upload: the count, -1 when unknown.
    virtual int32_t PrepareUpload() = 0;
    virtual int32_t GetPendingCount() = 0;
    virtual void RemoveStore() = 0;
};

// The client's application log (through the SDK's log hook).
class IAppLogSource
{
public:
    virtual ~IAppLogSource() = default;
    // False when no sink is installed.
    virtual bool IsLive() = 0;
    // The log file's path (empty: none).
    virtual zp::StringW GetLogFilePath() = 0;
    // The log's bytes when there is no file (false: none).
    virtual bool GetLogData(zp::BinMem& out) = 0;
};

class CRunExceptionLogger
{
public:
    static constexpr uint64_t KMaxAppLog = 10485760; // 10 MiB

    struct TContext
    {
        ICrashStore* store = nullptr;      // null: the data acquisition is gone; nothing happens
        IAppLogSource* appLog = nullptr;   // null: no sink
        bool uploadAllowed = false;        // the internet connection is allowed
        const zp::wchar16* folder = nullptr; // null: "TVcrashlogs" under the writable root
    };

    static void Serialize(const TContext& context);
    // The SDK's run: the data acquisition's store, the log hook's sink, the controller's
    // permission. Posted by start-up.
    static void SerializeForSdk();
    // Queues SerializeForSdk on the platform's thread pool, as every new exception record does;
    // nobody needs to wait for it. An empty handle when the pool cannot take it (no workers, no
    // memory): the files then stay for a later run. Any thread.
    static zp::ThreadsPool::TSessionPtr Post();
    // The folder of the crash logs, with a trailing '/' (empty without a writable root).
    static zp::StringW GetFolder();

    // Appends field 11 from an open stream: whole up to KMaxAppLog, else from the first whole
    // line within its last KMaxAppLog bytes. False when the record could not take it.
    static bool AppendAppLog(zp::BinMem& record, zp::Stream& log);
};

} // namespace sdk_internal
