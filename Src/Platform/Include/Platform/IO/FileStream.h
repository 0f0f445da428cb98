#pragma once

// File streams. BinFile is the Stream over one file on disk or in the embedded Qt resources
// ("qrc:/..." or ":/..."; those open read only, writes fail cleanly), reached through a QFile.
// BuffBinFile reads and writes through an aligned window buffer for files used in many small
// pieces. Every open stream is in the platform's open-file registry, which can suspend a file
// (close its device, keep name, mode and position); the next operation reopens it there.
//
// Mode codes of Open:
//   2 "rb"  read          3 "wb"  create/replace, write     4 "r+b" update an existing file
//   5 "w+b" create/replace, read and write                   6 "ab"  append, creating
//   7 update, creating when missing                          8 as 5, deleted when closed
// Threads: a stream belongs to one thread at a time. Suspend and Resume are called by the
// registry under its lock and must not meet a concurrent operation on the same stream.

#include "Platform/IO/MemStream.h"
#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringW.h"

#include <cstdio>

class QFile;

namespace zp {

enum FileMode : int32 {
    FileClosed = 0,
    FileSuspended = 1,
    FileRead = 2,
    FileWrite = 3,
    FileUpdate = 4,
    FileReadWrite = 5,
    FileAppend = 6,
    FileUpdateOrCreate = 7,
    FileTemporary = 8,
};

class BinFile : public Stream
{
public:
    BinFile();
    BinFile(const wchar16* path, int32 mode);
    BinFile(BinFile&& other) noexcept;
    BinFile& operator=(BinFile&& other) noexcept;
    ~BinFile() override;

    using Stream::Read;
    using Stream::Write;

    // --- Stream ---
    void Close() override;
    int64 GetSize() override;
    bool SetSize(int64 nSize) override;
    bool Seek(int64 offset, int32 origin) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    int64 Tell() override;
    bool Skip(int64 n) override;
    bool Read(double& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(float& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(uint64& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(int64& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(uint32& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(int32& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(uint16& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(int16& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(uint8& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(int8& v) override { return ReadRaw(&v, sizeof(v)); }
    bool Read(char& v) override { return ReadRaw(&v, sizeof(v)); }
    uint64 Read(void* data, uint64 n) override;
    bool Write(const StringWBase& s) override;
    bool Write(const StringABase& s) override;
    bool Write(const wchar16* s) override;
    bool Write(const char* s) override;
    bool Write(double v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(float v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(uint64 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(int64 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(uint32 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(int32 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(uint16 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(int16 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(uint8 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(int8 v) override { return WriteRaw(&v, sizeof(v)); }
    bool Write(char v) override { return WriteRaw(&v, sizeof(v)); }
    // Up to n bytes; a short count raises the disk-full flag; -1 (as uint64) for a device error.
    uint64 Write(const void* data, uint64 n) override;
    bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool IsOpen() override;
    bool IsEOF() override;
    int32 GetType() override { return StreamFile; }

    // --- Own slots ---
    virtual bool Open(const wchar16* path, int32 mode, uint64 bufferSize = 0, int32 reserved = 0);
    // Writes what the device holds; false when that failed.
    virtual bool Flush();

    // --- Registry support ---
    virtual bool Suspend();
    bool Resume(const wchar16* newPath);
    bool IsSuspended() const { return m_mode == FileSuspended; }
    int32 GetMode() const { return m_mode; }
    const StringW& GetPath() const { return m_path; }

    bool Delete();
    // Closes, renames (replacing), and reopens read-only when it was open.
    bool Rename(const wchar16* newPath);
    // Advisory lock of bytes [0, size) on the file (exclusive; not waiting).
    bool Lock();
    bool Unlock();
    bool MoveData(int64 target, int64 source, uint64 count);
    bool InsertGap(int64 offset, uint64 length);
    bool RemoveRange(int64 offset, uint64 length);
    bool Fill(int64 offset, uint64 count, int32 byte);
    // A C stream on a duplicate of the file's descriptor at the device's position; closed by
    // Close. Null for resources or a closed stream.
    FILE* GetCFile();

protected:
    // Reopens a suspended file at its saved position; false (and still suspended) when it cannot.
    bool ResumeOnUse();
    bool ReadRaw(void* data, uint64 n);
    bool WriteRaw(const void* data, uint64 n);
    QFile* Device() const { return m_device; }
    static int32 ReopenModeOf(int32 mode);

private:
    QFile* m_device = nullptr;
    StringW m_path;
    int32 m_mode = FileClosed;
    int32 m_reopenMode = 0;
    int64 m_savedPosition = -1;
    bool m_qtDevice = false;
    FILE* m_cFile = nullptr;
    bool m_registered = false;
};

class BuffBinFile : public BinFile
{
public:
    BuffBinFile() = default;
    BuffBinFile(BuffBinFile&& other) noexcept;
    BuffBinFile& operator=(BuffBinFile&& other) noexcept;
    ~BuffBinFile() override;

    using Stream::Read;
    using Stream::Write;

    void Close() override;
    int64 GetSize() override { return m_size; }
    // Cuts the stream (and the file on disk) to n bytes; a larger n grows it with zeros.
    bool SetSize(int64 nSize) override;
    bool Grow(int64 n) override;
    // An origin other than 0, 1 or 2 is refused (error 9).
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
    bool IsEOF() override { return m_position == m_size; }

    // Mode 3 opens as 5 (the buffer reads back what it writes); the buffer holds
    // max(1024, bufferSize) bytes.
    bool Open(const wchar16* path, int32 mode, uint64 bufferSize = 0, int32 reserved = 0) override;
    bool Flush() override;
    // Writes a dirty buffer out first, so that nothing is lost while suspended.
    bool Suspend() override;

    // The window [start, end) (tests and diagnostics).
    int64 GetWindowStart() const { return m_bufferStart; }
    int64 GetWindowEnd() const { return m_bufferEnd; }
    uint64 GetCapacity() const { return m_capacity; }
    // False when the dirty buffer could not be written whole.
    bool FlushBuffer();
    // The result of the last close's flush (a failed flush at Close is reported here and in the
    // last-error record).
    bool LastCloseFlushed() const { return m_closeFlushed; }

private:
    // Makes [position, position + n) reachable; shortens n for reads at the end; answers -1 on
    // failure, 0 for a buffered transfer, 1 when the transfer bypasses the buffer.
    int32 Prepare(uint64& n, bool forRead);
    bool ReadTyped(void* v, uint64 n);
    bool WriteTyped(const void* v, uint64 n);
    void ResetBuffer();

    int64 m_size = 0;
    int64 m_bufferStart = 0;
    int64 m_bufferEnd = 0;
    uint64 m_capacity = 0;
    int64 m_position = 0;
    BinMem* m_buffer = nullptr;
    bool m_dirty = false;
    bool m_closeFlushed = true;
};

} // namespace zp

namespace zp_test {

// A BinFile whose writes are shortened at random: with rate r, one write in r (on average) is
// cut to a random length from 1 to n.
class BinFile_WriteFail : public zp::BinFile
{
public:
    explicit BinFile_WriteFail(zp::int32 rate) : m_rate(rate > 0 ? rate : 1) {}
    using zp::BinFile::Write;
    zp::uint64 Write(const void* data, zp::uint64 n) override;

private:
    zp::int32 m_rate;
};

} // namespace zp_test

namespace zp {

// The C-style layer over Qt file devices.
QFile* OpenFileDevice(const wchar16* path, const wchar16* mode);
QFile* OpenFileDevice(const char* path, const char* mode);
void CloseFileDevice(QFile* device);
int32 FlushFileDevice(QFile* device);
int32 SeekFileDevice(QFile* device, int64 offset, int32 origin);
int64 SetFileDevicePosition(QFile* device, int64 offset, int32 origin);
int64 TellFileDevice(QFile* device);
int32 ResizeFileDevice(QFile* device, int64 size);
int64 ReadFileDevice(void* data, uint64 size, uint64 count, QFile* device);
int64 WriteFileDevice(const void* data, uint64 size, uint64 count, QFile* device);
bool FileDeviceAtEnd(QFile* device);
bool LockFileDevice(QFile* device, uint64 length);
bool UnlockFileDevice(QFile* device, uint64 length);

} // namespace zp
