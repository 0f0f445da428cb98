#pragma once

// File bundles: one read-only file holding many small named files, found by a hash of the name.
//
//   0   64 bytes  the owner's header area (builders write zeros)
//   64  'B' 'D'
//   66  u32 count (readers use the low 16 bits: at most 65535 files)
//   70  u64 end offset (just past the last file's content)
//   78  count x {u32 name hash, i64 entry offset}, sorted by hash (unsigned)
//   entry: u32 name length n, n bytes of UTF-8 name, then the content up to the next entry's
//          offset (or the end offset)
// Hash: h = h * 31 + (signed char)b over the UTF-8 bytes, 32-bit wrap-around.
//
// Opening by name compares the stored name, not only its hash; a name length from the file is
// bounded by the entry's room. The builders refuse duplicate hashes, out-of-order or missing
// contents and counts that readers cannot hold.
//
// Threads: a bundle and all its readers are used by one thread at a time (the holder count of the
// shared file is a plain integer and every read seeks the one shared file).

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class CFileReader;

uint32 BundleNameHash(const char* utf8, uint32 length);

class FileBundle
{
public:
    class CSharedFile
    {
    public:
        CSharedFile() = default;
        CSharedFile(const CSharedFile& other) { *this = other; }
        ~CSharedFile() { Reset(); }
        // A new holder count of 1 for file (owned from now on); false without memory.
        bool Attach(BuffBinFile* file);
        CSharedFile& operator=(const CSharedFile& other);
        // Releases this holder; the last one deletes the file.
        void Reset();
        int64 GetCount() const { return m_pRefCount ? *m_pRefCount : 0; }
        BuffBinFile* GetFile() const { return m_pFile; }

    private:
        int64* m_pRefCount = nullptr;
        BuffBinFile* m_pFile = nullptr;
    };

    FileBundle() = default;
    ~FileBundle();
    FileBundle(const FileBundle&) = delete;
    FileBundle& operator=(const FileBundle&) = delete;

    bool OpenBundle(const wchar16* path);
    void CloseBundle();
    bool IsOpen() const;
    // The caller owns the reader (delete through the memory manager: `delete` of a zpAlloc).
    CFileReader* OpenFile(const char* name);
    CFileReader* OpenFile(uint32 index);
    uint32 GetFileCount() const { return m_count; }
    int64 GetFileSize(uint32 index);
    StringA GetFileName(uint32 index);
    const StringW& GetPath() const { return m_path; }
    BuffBinFile* GetFile();
    void Suspend();

private:
    struct TocEntry
    {
        uint32 hash;
        int64 offset;
    };
    bool Load(const wchar16* path);
    bool Resume();
    // The entry's name length and content window; false when the entry is damaged.
    bool ReadEntry(uint32 index, uint32& nameLength, int64& start, int64& size);
    void Release();

    TocEntry* m_toc = nullptr;
    uint16 m_count = 0;
    CSharedFile* m_pSharedFile = nullptr;
    StringW m_path;
    uint64 m_endOffset = 0;
    bool m_suspended = false;
};

// A window on one file of a bundle: read only, type 4.
class CFileReader : public Stream
{
public:
    CFileReader(const FileBundle::CSharedFile& file, int64 start, int64 size);

    using Stream::Read;
    using Stream::Write;

    void Close() override { m_SharedFile.Reset(); }
    int64 GetSize() override;
    bool SetSize(int64) override;
    bool Seek(int64 offset, int32 origin) override;
    bool SeekStart() override { return Seek(0, SeekFromStart); }
    bool SeekEnd() override { return Seek(0, SeekFromEnd); }
    int64 Tell() override;
    bool Skip(int64 n) override { return Seek(n, SeekFromCurrent); }
    bool ReadText(wchar16* buffer, uint32 capacity) override;
    bool ReadText(char* buffer, uint32 capacity) override;
    uint64 Read(void* data, uint64 n) override;
    bool Write(const StringWBase& s) override;
    bool Write(const StringABase& s) override;
    bool Write(const wchar16* s) override;
    bool Write(const char* s) override;
    uint64 Write(const void* data, uint64 n) override;
    bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool IsOpen() override;
    int32 GetType() override { return StreamFileReader; }

private:
    FileBundle::CSharedFile m_SharedFile;
    int64 m_nStart;
    int64 m_nSize;
    int64 m_nCurrentPos;
};

// Writes a bundle from files on disk, in hash order.
class FileBundleBuilder
{
public:
    FileBundleBuilder() = default;
    ~FileBundleBuilder();
    FileBundleBuilder(const FileBundleBuilder&) = delete;
    FileBundleBuilder& operator=(const FileBundleBuilder&) = delete;

    // False for a name whose hash is already taken (a bundle cannot hold both).
    bool AddFile(const wchar16* sourcePath, const wchar16* name);
    bool CreateBundle(const wchar16* path);
    bool TestBundle(const wchar16* path);

private:
    struct TFile
    {
        StringW source;
        StringA name;
    };
    map<uint32, TFile*>* m_pFiles = nullptr;
};

// Writes a bundle from streams, one content after another, in ascending hash order.
class FileBundleBuilder_v2
{
public:
    bool CreateBundle(const wchar16* path, uint32 count);
    // False for a hash not above the previous one, or more contents than announced.
    bool AddContent(Stream& source, const wchar16* name);
    // False while fewer contents than announced were added.
    bool FinishBundle();

private:
    shared_ptr<BinFile> m_file;
    int64 m_endOffsetPos = 0;
    int64 m_tablePos = 0;
    int64 m_dataPos = 0;
    uint32 m_expected = 0;
    uint32 m_added = 0;
    uint32 m_lastHash = 0;
};

} // namespace zp
