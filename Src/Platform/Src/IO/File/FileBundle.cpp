// File bundles: the reader, its windows on the shared file, and the two builders.

#include "Platform/IO/File/FileBundle.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstring>
#include <new>

namespace zp {

namespace {

constexpr int64 KSignatureAt = 64;
constexpr int64 KTableAt = 78;
constexpr uint32 KEntrySize = 12;
constexpr uint32 KMaxFiles = 0xFFFF;

// UTF-8 form of a wide name; false when it cannot be converted.
bool ToUtf8(const wchar16* s, StringA& out)
{
    int32 n = 0;
    while (s && s[n])
        ++n;
    if (n == 0)
        return out.Set("");
    const int32 len = Utf16ToUtf8(s, n, nullptr, 0, false);
    if (len <= 0 || !out.SetLength(uint32(len)))
        return false;
    Utf16ToUtf8(s, n, out.GetPtr(), len, true);
    return true;
}

template <class T> T* NewOf()
{
    void* p = CoreAlloc(sizeof(T));
    return p ? new (p) T() : nullptr;
}

template <class T> void DeleteOf(T* p)
{
    if (p) {
        p->~T();
        CoreFree(p);
    }
}

// Writes the fixed header and reserves the table and the first entry's place with zeros.
bool WriteBundleHeader(BinFile& f, uint32 count)
{
    uint8 zeros[64] = {};
    const uint64 first = KTableAt + uint64(KEntrySize) * count;
    return f.Write(zeros, 64) == 64 && f.Write(uint8('B')) && f.Write(uint8('D')) &&
           f.Write(count) && f.Write(uint64(0)) && f.Grow(int64(first));
}

// Writes one table entry and the entry's name, then copies the content behind it; the position
// after the content, or -1.
int64 WriteBundleEntry(BinFile& f, int64 tablePos, int64 dataPos, uint32 hash, const StringA& name,
                       Stream& content)
{
    const uint32 n = name.GetLength();
    if (!f.Seek(tablePos, SeekFromStart) || !f.Write(hash) || !f.Write(dataPos) ||
        !f.Seek(dataPos, SeekFromStart) || !f.Write(n) || f.Write(name.GetPtr(), n) != n)
        return -1;
    const int64 at = f.Tell();
    if (!f.CopyFrom(content, 0, at, 0))
        return -1;
    return f.Tell();
}

} // namespace

uint32 BundleNameHash(const char* utf8, uint32 length)
{
    uint32 h = 0;
    for (uint32 i = 0; i < length; ++i)
        h = h * 31u + uint32(int32(static_cast<signed char>(utf8[i])));
    return h;
}

// --- Shared file ---

bool FileBundle::CSharedFile::Attach(BuffBinFile* file)
{
    Reset();
    int64* count = static_cast<int64*>(CoreAlloc(sizeof(int64)));
    if (!count)
        return false;
    *count = 1;
    m_pRefCount = count;
    m_pFile = file;
    return true;
}

FileBundle::CSharedFile& FileBundle::CSharedFile::operator=(const CSharedFile& other)
{
    if (this == &other)
        return *this;
    Reset();
    ZP_ASSERT((other.m_pRefCount && *other.m_pRefCount > 0 && other.m_pFile) ||
                  (!other.m_pRefCount && !other.m_pFile),
              "zp::FileBundle::CSharedFile::operator =");
    if (other.m_pRefCount && other.m_pFile) {
        m_pRefCount = other.m_pRefCount;
        m_pFile = other.m_pFile;
        ++*m_pRefCount;
    }
    return *this;
}

void FileBundle::CSharedFile::Reset()
{
    if (m_pRefCount && --*m_pRefCount <= 0) {
        CoreFree(m_pRefCount);
        DeleteOf(m_pFile);
    }
    m_pRefCount = nullptr;
    m_pFile = nullptr;
}

// --- Bundle ---

FileBundle::~FileBundle()
{
    CloseBundle();
}

bool FileBundle::IsOpen() const
{
    ZP_ASSERT((!m_pSharedFile && !m_toc) || (m_pSharedFile && m_toc), "zp::FileBundle::IsOpen");
    return m_pSharedFile != nullptr;
}

void FileBundle::Release()
{
    DeleteOf(m_pSharedFile);
    m_pSharedFile = nullptr;
    if (m_toc)
        CoreFree(m_toc);
    m_toc = nullptr;
    m_count = 0;
    m_endOffset = 0;
}

bool FileBundle::Load(const wchar16* path)
{
    constexpr const char* fn = "zp::FileBundle::OpenBundle";
    BuffBinFile* file = NewOf<BuffBinFile>();
    if (!file)
        return false;
    if (!file->Open(path, FileRead, 16384)) {
        DeleteOf(file);
        return false;
    }
    m_pSharedFile = NewOf<CSharedFile>();
    if (!m_pSharedFile || !m_pSharedFile->Attach(file)) {
        System::Assert(false, "_NOT_ENOUGH_MEMORY_", fn, __FILE__, __LINE__);
        DeleteOf(file);
        Release();
        return false;
    }
    uint8 sig[2] = {};
    uint32 count = 0;
    if (!file->Seek(KSignatureAt, SeekFromStart) || file->Read(sig, 2) != 2 || sig[0] != 'B' ||
        sig[1] != 'D' || !file->Read(count)) {
        System::Assert(false, "NOT_FILE_BUNDLE", fn, __FILE__, __LINE__);
        Release();
        return false;
    }
    m_count = uint16(count & 0xFFFF);
    uint64 end = 0;
    file->Read(end);
    m_endOffset = end;
    const uint64 bytes = uint64(m_count) * sizeof(TocEntry);
    m_toc = static_cast<TocEntry*>(CoreAlloc(bytes ? bytes : 1));
    bool ok = m_toc != nullptr;
    for (uint32 i = 0; ok && i < m_count; ++i)
        ok = file->Read(m_toc[i].hash) && file->Read(m_toc[i].offset);
    if (!ok) {
        System::Assert(false, "INVALID_FILE_BUNDLE_VERSION", fn, __FILE__, __LINE__);
        Release();
        return false;
    }
    m_suspended = false;
    return true;
}

bool FileBundle::OpenBundle(const wchar16* path)
{
    if (IsOpen()) {
        System::Assert(false, "DO_NOT_OPEN_BUNDLE_TWICE", "zp::FileBundle::OpenBundle", __FILE__,
                       __LINE__);
        return false;
    }
    m_path = path ? path : u"";
    return Load(path);
}

void FileBundle::CloseBundle()
{
    ZP_ASSERT(!m_pSharedFile || (m_pSharedFile->GetCount() == 1 && m_pSharedFile->GetFile()),
              "zp::FileBundle::CloseBundle");
    Release();
    m_suspended = false;
}

void FileBundle::Suspend()
{
    if (IsOpen() && !m_suspended) {
        m_suspended = true;
        m_pSharedFile->Reset();
    }
}

bool FileBundle::Resume()
{
    if (!m_suspended)
        return IsOpen();
    Release();
    return Load(m_path.GetPtr());
}

BuffBinFile* FileBundle::GetFile()
{
    if (!Resume())
        return nullptr;
    return m_pSharedFile ? m_pSharedFile->GetFile() : nullptr;
}

bool FileBundle::ReadEntry(uint32 index, uint32& nameLength, int64& start, int64& size)
{
    BuffBinFile* file = m_pSharedFile ? m_pSharedFile->GetFile() : nullptr;
    if (!file || index >= m_count)
        return false;
    const int64 offset = m_toc[index].offset;
    const int64 end = index + 1 < m_count ? m_toc[index + 1].offset : int64(m_endOffset);
    if (offset < 0 || !file->Seek(offset, SeekFromStart) || !file->Read(nameLength))
        return false;
    // The name must fit in the entry's room, or the window would start past the content.
    if (end < offset + 4 || uint64(nameLength) > uint64(end - offset - 4))
        return false;
    start = offset + 4 + nameLength;
    size = end - start;
    return true;
}

CFileReader* FileBundle::OpenFile(uint32 index)
{
    if (!IsOpen() || m_count == 0 || index >= m_count) {
        System::Assert(false, "BUNDLE_NOT_OPEN", "zp::FileBundle::OpenFile", __FILE__, __LINE__);
        return nullptr;
    }
    if (!Resume())
        return nullptr;
    uint32 n = 0;
    int64 start = 0, size = 0;
    if (!ReadEntry(index, n, start, size)) {
        System::Assert(false, "m_SharedFile.GetFile() != nullptr && m_nStart >= 0 && m_nSize >= 0",
                       "zp::FileBundle::OpenFile", __FILE__, __LINE__);
        return nullptr;
    }
    return new CFileReader(*m_pSharedFile, start, size);
}

CFileReader* FileBundle::OpenFile(const char* name)
{
    if (!IsOpen() || m_count == 0) {
        System::Assert(false, "BUNDLE_NOT_OPEN", "zp::FileBundle::OpenFile", __FILE__, __LINE__);
        return nullptr;
    }
    if (!Resume() || !name)
        return nullptr;
    const uint32 len = uint32(std::strlen(name));
    const uint32 hash = BundleNameHash(name, len);
    uint32 lo = 0, hi = m_count;
    while (lo < hi) {
        const uint32 mid = lo + (hi - lo) / 2;
        if (m_toc[mid].hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= m_count || m_toc[lo].hash != hash)
        return nullptr;
    // Another name may share the hash: only the stored name itself identifies the file.
    const StringA stored = GetFileName(lo);
    if (stored.GetLength() != len || std::memcmp(stored.GetPtr(), name, len) != 0)
        return nullptr;
    return OpenFile(lo);
}

int64 FileBundle::GetFileSize(uint32 index)
{
    uint32 n = 0;
    int64 start = 0, size = 0;
    if (!Resume() || !ReadEntry(index, n, start, size))
        return 0;
    return size;
}

StringA FileBundle::GetFileName(uint32 index)
{
    StringA name;
    uint32 n = 0;
    int64 start = 0, size = 0;
    if (!Resume() || !ReadEntry(index, n, start, size) || !name.SetLength(n))
        return StringA();
    BuffBinFile* file = m_pSharedFile->GetFile();
    if (file->Read(name.GetPtr(), n) != n)
        return StringA();
    return name;
}

// --- Reader ---

CFileReader::CFileReader(const FileBundle::CSharedFile& file, int64 start, int64 size)
    : m_SharedFile(file), m_nStart(start), m_nSize(size), m_nCurrentPos(start)
{
}

int64 CFileReader::GetSize()
{
    ZP_ASSERT(m_SharedFile.GetFile() != nullptr, "zp::CFileReader::GetSize");
    return m_nSize;
}

bool CFileReader::SetSize(int64)
{
    System::Assert(false, "SetSize_NOT_SUPORTED", "zp::CFileReader::SetSize", __FILE__, __LINE__);
    return false;
}

bool CFileReader::Seek(int64 offset, int32 origin)
{
    ZP_ASSERT(m_SharedFile.GetFile() != nullptr, "zp::CFileReader::Seek");
    switch (origin) {
    case SeekFromStart:
        m_nCurrentPos = m_nStart + offset;
        break;
    case SeekFromCurrent:
        m_nCurrentPos += offset;
        break;
    case SeekFromEnd:
        m_nCurrentPos = m_nStart + m_nSize - offset;
        break;
    default:
        break;
    }
    return m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize;
}

int64 CFileReader::Tell()
{
    ZP_ASSERT(m_SharedFile.GetFile() != nullptr, "zp::CFileReader::Tell");
    return m_nCurrentPos - m_nStart;
}

bool CFileReader::ReadText(wchar16*, uint32)
{
    System::Assert(false, "DO_NOT_ALLOW_UNSAFE_STRING_READ", "zp::CFileReader::Read", __FILE__,
                   __LINE__);
    return false;
}

bool CFileReader::ReadText(char*, uint32)
{
    System::Assert(false, "DO_NOT_ALLOW_UNSAFE_STRING_READ", "zp::CFileReader::Read", __FILE__,
                   __LINE__);
    return false;
}

uint64 CFileReader::Read(void* data, uint64 n)
{
    BuffBinFile* pFile = m_SharedFile.GetFile();
    if (!pFile) {
        ZP_ASSERT(pFile != nullptr, "zp::CFileReader::Read");
        return 0;
    }
    ZP_ASSERT(m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize,
              "zp::CFileReader::Read");
    if (m_nCurrentPos < m_nStart || m_nCurrentPos >= m_nStart + m_nSize)
        return 0;
    if (!pFile->Seek(m_nCurrentPos, SeekFromStart)) {
        System::Assert(false, "FILE_SEEK_FAILED", "zp::CFileReader::Read", __FILE__, __LINE__);
        return 0;
    }
    const uint64 room = uint64(m_nStart + m_nSize - m_nCurrentPos);
    const uint64 got = pFile->Read(data, n < room ? n : room);
    m_nCurrentPos += int64(got);
    return got;
}

namespace {
bool RefuseWrite()
{
    System::Assert(false, "Write_NOT_SUPORTED", "zp::CFileReader::Write", __FILE__, __LINE__);
    return false;
}
} // namespace

bool CFileReader::Write(const StringWBase&)
{
    return RefuseWrite();
}
bool CFileReader::Write(const StringABase&)
{
    return RefuseWrite();
}
bool CFileReader::Write(const wchar16*)
{
    return RefuseWrite();
}
bool CFileReader::Write(const char*)
{
    return RefuseWrite();
}
uint64 CFileReader::Write(const void*, uint64)
{
    RefuseWrite();
    return 0;
}

bool CFileReader::CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    if (!Seek(sourceOffset, SeekFromStart) || !target.Seek(targetOffset, SeekFromStart))
        return false;
    if (length == 0)
        length = uint64(m_nSize - sourceOffset);
    const uint64 half = Platform::GetThreadBufferSize(0) / 2;
    ScratchBuffer scratch(half ? half : 65536);
    if (!scratch.Get() || scratch.GetSize() == 0)
        return false;
    uint64 done = 0;
    while (done < length) {
        uint64 piece = length - done;
        if (piece > scratch.GetSize())
            piece = scratch.GetSize();
        if (Read(scratch.Get(), piece) != piece || target.Write(scratch.Get(), piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

bool CFileReader::CopyFrom(Stream&, int64, int64, uint64)
{
    System::Assert(false, "CopyFrom_NOT_SUPORTED", "zp::CFileReader::CopyFrom", __FILE__, __LINE__);
    return false;
}

bool CFileReader::IsOpen()
{
    return m_SharedFile.GetFile() && m_SharedFile.GetFile()->IsOpen();
}

// --- Builders ---

FileBundleBuilder::~FileBundleBuilder()
{
    if (m_pFiles) {
        for (auto it = m_pFiles->begin(); it != m_pFiles->end(); ++it)
            DeleteOf(it->second);
        DeleteOf(m_pFiles);
    }
}

bool FileBundleBuilder::AddFile(const wchar16* sourcePath, const wchar16* name)
{
    if (!m_pFiles)
        m_pFiles = NewOf<map<uint32, TFile*>>();
    if (!m_pFiles) {
        System::Assert(false, "NOT_ENOUGH_MEMORY", "zp::FileBundleBuilder::AddFile", __FILE__,
                       __LINE__);
        return false;
    }
    TFile* f = NewOf<TFile>();
    if (!f)
        return false;
    f->source = sourcePath ? sourcePath : u"";
    if (!ToUtf8(name, f->name)) {
        DeleteOf(f);
        return false;
    }
    const uint32 hashCode = BundleNameHash(f->name.GetPtr(), f->name.GetLength());
    // Two names with one hash cannot both live in a bundle: refuse rather than drop one.
    if (!ZP_ASSERT(!m_pFiles->count(hashCode), "zp::FileBundleBuilder::AddFile") ||
        m_pFiles->count(hashCode) || m_pFiles->size() >= KMaxFiles ||
        !m_pFiles->insert(hashCode, f).second) {
        DeleteOf(f);
        return false;
    }
    return true;
}

bool FileBundleBuilder::CreateBundle(const wchar16* path)
{
    constexpr const char* fn = "zp::FileBundleBuilder::CreateBundle";
    if (!m_pFiles || m_pFiles->size() == 0) {
        System::Assert(false, "EMPTY_FILE_BUNDLE_NOT_ALLOWED", fn, __FILE__, __LINE__);
        return false;
    }
    BinFile out;
    const uint32 count = uint32(m_pFiles->size());
    if (!out.Open(path, FileWrite) || !WriteBundleHeader(out, count)) {
        System::Assert(false, "INVALID_BUNDLE_PATH", fn, __FILE__, __LINE__);
        return false;
    }
    int64 tablePos = KTableAt, dataPos = KTableAt + int64(KEntrySize) * count;
    bool ok = true;
    for (auto it = m_pFiles->begin(); it != m_pFiles->end(); ++it) {
        BinFile src;
        int64 next = -1;
        if (src.Open(it->second->source.GetPtr(), FileRead))
            next = WriteBundleEntry(out, tablePos, dataPos, it->first, it->second->name, src);
        if (next < 0) {
            System::Assert(false, "CANNOT_COPY_FILE_CONTENT", fn, __FILE__, __LINE__);
            ok = false;
            break;
        }
        tablePos += KEntrySize;
        dataPos = next;
    }
    ok = out.Seek(70, SeekFromStart) && out.Write(uint64(dataPos)) && ok;
    out.Close();
    return ok;
}

bool FileBundleBuilder::TestBundle(const wchar16* path)
{
    constexpr const char* fn = "zp::FileBundleBuilder::TestBundle";
    FileBundle bundle;
    if (!bundle.OpenBundle(path)) {
        System::Assert(false, "OPEN_BUNDLE_FAILED", fn, __FILE__, __LINE__);
        return false;
    }
    bool ok = true;
    if (m_pFiles)
        for (auto it = m_pFiles->begin(); ok && it != m_pFiles->end(); ++it) {
            BinFile src;
            if (!src.Open(it->second->source.GetPtr(), FileRead)) {
                System::Assert(false, "CANNOT_OPEN_FILE", fn, __FILE__, __LINE__);
                ok = false;
                break;
            }
            CFileReader* r = bundle.OpenFile(it->second->name.GetPtr());
            if (!r) {
                System::Assert(false, "CANNOT_OPEN_FILE_FROM_BUNDLE", fn, __FILE__, __LINE__);
                ok = false;
                break;
            }
            if (!CompareStreams(src, *r)) {
                System::Assert(false, "STREAMS_ARE_DIFFERENT", fn, __FILE__, __LINE__);
                ok = false;
            }
            delete r;
        }
    bundle.CloseBundle();
    return ok;
}

bool FileBundleBuilder_v2::CreateBundle(const wchar16* path, uint32 count)
{
    m_file.reset();
    // Readers hold at most 65535 entries.
    if (count == 0 || count > KMaxFiles)
        return false;
    shared_ptr<BinFile> f = make_shared<BinFile>();
    if (!f || !f->Open(path, FileWrite) || !WriteBundleHeader(*f, count)) {
        System::Assert(false, "INVALID_BUNDLE_PATH", "zp::FileBundleBuilder_v2::CreateBundle",
                       __FILE__, __LINE__);
        return false;
    }
    m_file = f;
    m_endOffsetPos = 70;
    m_tablePos = KTableAt;
    m_dataPos = KTableAt + int64(KEntrySize) * count;
    m_expected = count;
    m_added = 0;
    m_lastHash = 0;
    return true;
}

bool FileBundleBuilder_v2::AddContent(Stream& source, const wchar16* name)
{
    StringA utf8;
    if (!m_file || m_added >= m_expected || !ToUtf8(name, utf8))
        return false;
    const uint32 hash = BundleNameHash(utf8.GetPtr(), utf8.GetLength());
    // The table must stay sorted and free of duplicates, or readers cannot find entries.
    if (m_added > 0 && hash <= m_lastHash)
        return false;
    const int64 next = WriteBundleEntry(*m_file, m_tablePos, m_dataPos, hash, utf8, source);
    if (next < 0) {
        System::Assert(false, "CANNOT_COPY_FILE_CONTENT", "zp::FileBundleBuilder_v2::AddContent",
                       __FILE__, __LINE__);
        return false;
    }
    m_tablePos += KEntrySize;
    m_dataPos = next;
    m_lastHash = hash;
    ++m_added;
    return true;
}

bool FileBundleBuilder_v2::FinishBundle()
{
    if (!m_file || m_added != m_expected)
        return false;
    const bool ok = m_file->Seek(m_endOffsetPos, SeekFromStart) &&
                    m_file->Write(uint64(m_dataPos)) && m_file->Flush();
    m_file->Close();
    m_file.reset();
    return ok;
}

} // namespace zp
