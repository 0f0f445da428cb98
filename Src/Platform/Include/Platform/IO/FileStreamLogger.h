#pragma once

// StreamLogger: records the operations done on file streams into a log file and replays such a
// log against real files.
//
// Log: records one after another, each a protobuf-wire group of field 0 (0x03 ... 0x04) with
//   1 zigzag   operation (1 Open, 2 Seek, 3 Read, 4 Write, 5 Flush, 6 Close)
//   2 varint   stream identifier
//   3 zigzag64 Open: mode; Seek: offset; Read/Write: byte count
//   4 bytes    Open: path (UTF-8); Write: the bytes (only when the count is above 0)
//   5 varint   Open: third open argument; Seek: origin
//   6 varint   Open: fourth open argument
//   7 varint   Open: extra value (a replay accepts only 0)
// Field order: 1, 2, then Open 4 3 5 6 7; Seek 3 5; Read 3; Write 3 4.
//
// A recording logger writes "<log without extension>.stats.txt" when destroyed.
//
// Replay is confined: files open only inside the root given to SetReplayRoot, by the plain file
// name of the recorded path (no separators, "..", '*' or '?'), read-only unless the caller opted
// in to write modes; reads go in bounded pieces. Without a root nothing is replayed.
//
// Threads: recording holds the logger's lock for each record (several threads may record into
// one logger); replay runs on the caller's thread. A logger records or replays, never both.

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class StreamLogger : public zpAlloc
{
public:
    enum TOperation : int32 {
        KOpen = 1,
        KSeek = 2,
        KRead = 3,
        KWrite = 4,
        KFlush = 5,
        KClose = 6,
    };

    struct TReplayStep
    {
        bool success;
        bool replayed;
    };

    struct TCounters
    {
        uint32 reads = 0, writes = 0, seeks = 0, flushes = 0, opens = 0, closes = 0;
        uint64 bytesRead = 0, bytesWritten = 0;
    };

    // The log opens "rb" for a replay, "w+b" for recording; empty on failure.
    static shared_ptr<StreamLogger> Create(const wchar16* path, bool replay);
    ~StreamLogger();
    StreamLogger(const StreamLogger&) = delete;
    StreamLogger& operator=(const StreamLogger&) = delete;

    // --- Recording (any thread) ---
    void LogOpen(uint32 id, const wchar16* path, int32 mode, uint64 third, uint32 fourth,
                 uint32 extra);
    void LogSeek(uint32 id, int64 offset, int32 origin);
    void LogRead(uint32 id, int64 count);
    void LogWrite(uint32 id, int64 count, const void* data);
    void LogFlush(uint32 id);
    void LogClose(uint32 id);
    // Any other type: the record holds fields 1 and 2 only and counts nothing.
    void LogOther(uint32 id, int32 type);

    // --- Replay ---
    void SetReplayRoot(const wchar16* root, bool allowWrites);
    TReplayStep ReplayNext();
    bool Replay();

    const TCounters& GetCounters() const { return m_counters; }

private:
    struct TRecord
    {
        int32 type = 0;
        uint32 id = 0;
        int64 value = 0;
        BinMem data;
        uint64 f5 = 0, f6 = 0, f7 = 0;
        bool complete = false;
    };

    StreamLogger() = default;
    void Begin(uint32 id, int32 type, BinMem& rec);
    void End(BinMem& rec);
    // The next complete record; false at the end or on a foreign or truncated record.
    bool Decode(TRecord& r);
    bool Execute(TRecord& r);
    bool ResolvePath(const BinMem& utf8, StringW& out);
    void WriteStatistics();
    void CloseReplayFiles();

    ThreadSync m_lock;
    bool m_replay = false;
    shared_ptr<BuffBinFile> m_file;
    StringW m_path;
    StringW m_root;
    bool m_allowWrites = false;
    map<uint32, BinFile*> m_files;
    TCounters m_counters;
};

} // namespace zp
