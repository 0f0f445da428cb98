#pragma once

// Memory-mapped streams.
//  - MapFile: a memory stream (BinMem) over one mapped region of a file, of a named shared
//    memory object or of anonymous memory. Whole-file read-only maps of one path are shared in
//    the process (one mapping, one view) through a process-wide table.
//  - MemExtension: a MapFile over named shared memory that several parties reach by name.
//  - BinMapFile: a complete Stream over a file read and written through a sliding mapped window,
//    growing the file ahead of writes and cutting it to the logical size on close.
// Regions never reach past the end of the file (no bus errors); writes through a read-only
// mapping are refused; a view stays mapped while any MapFile still uses it.
// ":/" and "qrc:/" paths map the embedded resources, read only.
//
// Threads: one object per thread; the shared table has its own lock, so separate objects on
// different threads may share one read-only view.

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

#include <memory>

namespace zp {

struct TSharedFileInfo
{
    StringW m_name;
    int32 m_users = 0; // strong owners of the entry's mapped file other than the table
};

class MapFile : public BinMem
{
public:
    class PMapFileImpl;
    class PSharedMapFileData;

    MapFile();
    MapFile(const MapFile& other);
    MapFile(MapFile&& other) noexcept;
    MapFile& operator=(const MapFile& other);
    MapFile& operator=(MapFile&& other) noexcept;
    ~MapFile() override;

    using BinMem::Read;
    using BinMem::Write;

    // Opens a file (mode 2 read, 4 update, 5 create/replace; share kinds 0..3) or, without a
    // file, shared memory of size bytes (named when mappingName is given).
    bool Create(const wchar16* fileName, int32 mode, int32 shareKind, uint64 size,
                const wchar16* mappingName);
    bool OpenMapping(const wchar16* mappingName, int32 mode);
    // Maps [offset, offset + size) (size 0: to the end of the file); IsOpen afterwards.
    bool Map(uint64 offset, uint64 size);
    // Unmaps the region; the file stays open for another Map.
    void Close() override;
    // Resizes the file (not the region: map again). True for read-only files.
    bool SetSize(int64 nSize) override;
    // Lets go of the mapped file; a writable file that no copy shares any more gets its length
    // set to newSize (0: kept).
    void Release(uint64 newSize);
    bool Flush(uint64 count);
    bool Lock(uint64 offset, uint64 size);
    bool Unlock(uint64 offset, uint64 size);
    static bool LockAddress(const void* address, uint64 size);
    static bool UnlockAddress(const void* address, uint64 size);
    const wchar16* GetFileName() const;
    bool IsReadOnly() const;
    // Whether shared memory of that name exists (nothing is created by asking).
    static bool Exists(const wchar16* mappingName);
    static void GetSharedFiles(deque<TSharedFileInfo>& out);

    // Writes are refused while the mapping is read-only.
    bool Write(double v) override { return Writable() && BinMem::Write(v); }
    bool Write(float v) override { return Writable() && BinMem::Write(v); }
    bool Write(uint64 v) override { return Writable() && BinMem::Write(v); }
    bool Write(int64 v) override { return Writable() && BinMem::Write(v); }
    bool Write(uint32 v) override { return Writable() && BinMem::Write(v); }
    bool Write(int32 v) override { return Writable() && BinMem::Write(v); }
    bool Write(uint16 v) override { return Writable() && BinMem::Write(v); }
    bool Write(int16 v) override { return Writable() && BinMem::Write(v); }
    bool Write(uint8 v) override { return Writable() && BinMem::Write(v); }
    bool Write(int8 v) override { return Writable() && BinMem::Write(v); }
    bool Write(char v) override { return Writable() && BinMem::Write(v); }
    uint64 Write(const void* data, uint64 n) override
    {
        return Writable() ? BinMem::Write(data, n) : 0;
    }
    uint64 GetWriteBuffer(void** window, uint64 n) override
    {
        return Writable() ? BinMem::GetWriteBuffer(window, n) : 0;
    }
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override
    {
        return Writable() && BinMem::CopyFrom(source, sourceOffset, targetOffset, length);
    }

protected:
    bool Writable();
    void UnmapOwnView();

    shared_ptr<PMapFileImpl> m_file;
    std::shared_ptr<PSharedMapFileData> m_table;
    // A view of our own (not shared through the table): base and length as mapped.
    void* m_view = nullptr;
    uint64 m_viewLength = 0;
};

class MemExtension : public MapFile
{
public:
    MemExtension() = default;
    ~MemExtension() override;
    // New named shared memory of size bytes, mapped whole; null on failure. The creator removes
    // the name when it lets go (parties that hold it keep their memory).
    void* Create(const wchar16* mappingName, uint64 size);
    // Opens the named memory for writing, or creates it; created tells which.
    void* Open(const wchar16* mappingName, uint64 size, bool& created);

private:
    StringW m_createdName;
};

class BinMapFile : public Stream
{
public:
    BinMapFile() = default;
    ~BinMapFile() override;
    BinMapFile(const BinMapFile&) = delete;
    BinMapFile& operator=(const BinMapFile&) = delete;

    using Stream::Read;
    using Stream::Write;

    // windowLength 0: the window is the whole file and follows its growth. growStep 0: 500 MiB;
    // negative: its low 59 bits are a target length; positive: at least 1024.
    bool Open(const wchar16* path, int32 mode, const int64& windowLength, const int64& growStep,
              int32 shareKind);
    bool Flush();
    bool Lock(uint64 offset, uint64 size);
    bool Unlock(uint64 offset, uint64 size);
    virtual const wchar16* GetFileName() const;

    // Closes the window and cuts a writable file to the logical size (also to 0).
    void Close() override;
    int64 GetSize() override { return m_size; }
    bool SetSize(int64 nSize) override;
    bool Grow(int64 n) override;
    bool Seek(int64 offset, int32 origin) override;
    bool SeekStart() override { return Seek(0, SeekFromStart); }
    bool SeekEnd() override { return Seek(0, SeekFromEnd); }
    int64 Tell() override { return m_position; }
    bool Skip(int64 n) override { return Seek(n, SeekFromCurrent); }
    bool Read(double& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(float& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(uint64& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(int64& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(uint32& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(int32& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(uint16& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(int16& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(uint8& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(int8& v) override { return ReadTyped(&v, sizeof(v)); }
    bool Read(char& v) override { return ReadTyped(&v, sizeof(v)); }
    uint64 Read(void* data, uint64 n) override;
    bool Write(double v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(float v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(uint64 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(int64 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(uint32 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(int32 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(uint16 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(int16 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(uint8 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(int8 v) override { return WriteTyped(&v, sizeof(v)); }
    bool Write(char v) override { return WriteTyped(&v, sizeof(v)); }
    uint64 Write(const void* data, uint64 n) override;
    uint64 GetWriteBuffer(void** window, uint64 n) override;
    uint64 GetReadBuffer(const void** window, uint64 n) override;
    bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool IsOpen() override { return m_window.IsOpen(); }
    bool IsEOF() override { return m_position == m_size; }
    int32 GetType() override { return StreamFile; }

    int64 GetCapacity() const { return m_capacity; }
    int64 GetWindowLength() const { return m_windowLength; }
    int64 GetGrowStep() const { return m_growStep; }
    bool IsWholeFile() const { return m_wholeFile; }

private:
    bool Extend(int64 n);
    bool EnsureWindow(uint64& n, bool forRead);
    bool ReadTyped(void* v, uint64 width);
    bool WriteTyped(const void* v, uint64 width);

    int64 m_capacity = 0;
    int64 m_size = 0;
    int64 m_windowStart = 0;
    int64 m_windowEnd = 0;
    int64 m_windowLength = 0;
    int64 m_position = 0;
    int64 m_growStep = 0;
    bool m_wholeFile = false;
    bool m_readOnly = false;
    bool m_open = false;
    MapFile m_window;
};

} // namespace zp
