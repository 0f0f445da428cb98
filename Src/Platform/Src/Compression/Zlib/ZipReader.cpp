// Zip's archive reader over minizip: entries into folders, into memory or through a callback.
//
// Entry names come from outside: a name with a ".." element, an absolute path or a drive prefix
// is never written to disk, and an entry whose data fails (read error, short data or CRC
// mismatch) fails its extraction and leaves no partial file behind.

#include "Platform/Compression/ZLib.h"

#include "ZLibInternal.h"
#include "ZipPaths.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/TextConv.h"

#include <minizip/unzip.h>

#include <QFileInfo>
#include <QString>
#include <cstring>

namespace zp {

namespace {

constexpr uInt KNameBuffer = 260;
constexpr uInt KCommentBuffer = 255;

// General purpose bit 11: the entry's name and comment are UTF-8. Without it they are in code
// page 437, the format's original encoding (which other tools still write).
constexpr uLong KFlagUtf8 = 0x800;

// Code page 437's bytes 0x80 to 0xFF; the lower half is ASCII.
const wchar16 kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes of code page 437 as UTF-16, one unit per byte (room for n + 1 units).
void Cp437ToUtf16(const char* src, uint32 n, wchar16* dst)
{
    for (uint32 i = 0; i < n; ++i) {
        const uint8 b = static_cast<uint8>(src[i]);
        dst[i] = b < 0x80 ? wchar16(b) : kCp437High[b - 0x80];
    }
    dst[n] = 0;
}

// --- minizip's file functions over a Stream (the stream is the opaque pointer) ---------------

voidpf ZCALLBACK StreamOpen(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK StreamRead(voidpf, voidpf stream, void* buf, uLong size)
{
    return static_cast<uLong>(static_cast<Stream*>(stream)->Read(buf, size));
}

uLong ZCALLBACK StreamWrite(voidpf, voidpf stream, const void* buf, uLong size)
{
    return static_cast<uLong>(static_cast<Stream*>(stream)->Write(buf, size));
}

ZPOS64_T ZCALLBACK StreamTell(voidpf, voidpf stream)
{
    const int64 at = static_cast<Stream*>(stream)->Tell();
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

// minizip's origins (0 start, 1 current, 2 end) are the stream's own numbering.
long ZCALLBACK StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    if (origin < 0 || origin > 2)
        return -1;
    return static_cast<Stream*>(stream)->Seek(static_cast<int64>(offset), origin) ? 0 : -1;
}

int ZCALLBACK StreamClose(voidpf, voidpf)
{
    return 0;
}
int ZCALLBACK StreamError(voidpf, voidpf)
{
    return 0;
}

bool IsFolder(const wchar16* path)
{
    const QString p = QString::fromUtf16(path);
    return QFileInfo(p).isDir();
}

StringW Joined(const wchar16* folder, const wchar16* name)
{
    StringW out(folder);
    if (!zipp::EndsWithSlash(out))
        out += u"/";
    out += name;
    zipp::ToSlashes(out);
    return out;
}

} // namespace

bool Zip::IsSafeEntryName(const wchar16* name)
{
    if (!name || !name[0] || zipp::IsSlash(name[0]))
        return false;
    uint32 start = 0;
    for (uint32 i = 0;; ++i) {
        const wchar16 c = name[i];
        if (c == u':')
            return false; // a drive prefix (and no file name of ours holds one)
        if (c == 0 || zipp::IsSlash(c)) {
            if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.')
                return false;
            if (c == 0)
                return true;
            start = i + 1;
        }
    }
}

bool Zip::OpenReader(const wchar16* archivePath, const wchar16* extractFolder,
                     uint32 centralDirOffset)
{
    if (m_reader)
        CloseReader();
    m_extractFolder[0] = 0;
    if (!archivePath || !archivePath[0])
        return false;
    StringW archive(archivePath);
    zipp::ToSlashes(archive);
    StringW folder;
    if (extractFolder) {
        folder = extractFolder;
    } else {
        // The archive's folder and name without extension, with no final '/'.
        folder =
            zipp::Rebuild(archive.GetPtr(), zipp::NameWithoutExtension(archive.GetPtr()).GetPtr());
    }
    if (!zipp::CopyPath(m_extractFolder, KPathMax + 1, folder.GetPtr()))
        return false;
    const StringA utf8(archive);
    m_reader = unzOpen64(utf8.GetPtr());
    if (!m_reader) {
        m_extractFolder[0] = 0;
        return false;
    }
    if (centralDirOffset)
        unzSetOffset64(m_reader, centralDirOffset);
    return true;
}

bool Zip::OpenReader(Stream& archive, const wchar16* extractFolder, uint32 centralDirOffset)
{
    if (m_reader)
        CloseReader();
    m_extractFolder[0] = 0;
    if (extractFolder && !zipp::CopyPath(m_extractFolder, KPathMax + 1, extractFolder))
        return false;
    auto* io = static_cast<zlib_filefunc64_def*>(CoreCalloc(1, sizeof(zlib_filefunc64_def)));
    if (!io)
        return false;
    io->zopen64_file = StreamOpen;
    io->zread_file = StreamRead;
    io->zwrite_file = StreamWrite;
    io->ztell64_file = StreamTell;
    io->zseek64_file = StreamSeek;
    io->zclose_file = StreamClose;
    io->zerror_file = StreamError;
    io->opaque = &archive;
    m_reader = unzOpen2_64("", io);
    if (!m_reader) {
        CoreFree(io);
        return false;
    }
    m_readerIo = io;
    if (centralDirOffset)
        unzSetOffset64(m_reader, centralDirOffset);
    return true;
}

bool Zip::CloseReader()
{
    bool ok = false;
    if (m_reader) {
        unzCloseCurrentFile(m_reader);
        ok = unzClose(m_reader) == UNZ_OK;
    }
    m_reader = nullptr;
    CoreFree(m_readerIo);
    m_readerIo = nullptr;
    m_extractFolder[0] = 0;
    return ok;
}

uint32 Zip::GetEntryCount()
{
    unz_global_info64 info;
    if (!m_reader || unzGetGlobalInfo64(m_reader, &info) != UNZ_OK)
        return 0;
    return info.number_entry > 0xffffffffu ? 0xffffffffu : static_cast<uint32>(info.number_entry);
}

// With a filter the walk moves on to the next entry whose base name equals it.
static bool SkipToFilter(Zip& zip, void* reader, const wchar16* filter)
{
    TZipEntryInfo info;
    for (;;) {
        if (!zip.GetEntryInfo(info))
            return false;
        if (zipp::Equal(zipp::BaseName(info.name).GetPtr(), filter))
            return true;
        if (unzGoToNextFile(reader) != UNZ_OK)
            return false;
    }
}

bool Zip::GoToFirstEntry(const wchar16* filter)
{
    if (!m_reader || unzGoToFirstFile(m_reader) != UNZ_OK)
        return false;
    return !filter || !filter[0] || SkipToFilter(*this, m_reader, filter);
}

bool Zip::GoToNextEntry(const wchar16* filter)
{
    if (!m_reader || unzGoToNextFile(m_reader) != UNZ_OK)
        return false;
    return !filter || !filter[0] || SkipToFilter(*this, m_reader, filter);
}

bool Zip::GetEntryInfo(TZipEntryInfo& info)
{
    if (!m_reader)
        return false;
    std::memset(&info, 0, sizeof(info));
    unz_file_info64 fi;
    char name[KNameBuffer + 1] = {};
    char comment[KCommentBuffer + 1] = {};
    if (unzGetCurrentFileInfo64(m_reader, &fi, name, KNameBuffer, nullptr, 0, comment,
                                KCommentBuffer) != UNZ_OK)
        return false;
    // A name minizip had to cut, or one with a NUL inside (its text would end early), would
    // name another file: refuse it rather than guess.
    if (fi.size_filename >= KNameBuffer || std::memchr(name, 0, fi.size_filename))
        return false;
    name[fi.size_filename] = 0;
    comment[fi.size_file_comment < KCommentBuffer ? fi.size_file_comment : KCommentBuffer - 1] = 0;
    const uint32 commentLength = static_cast<uint32>(std::strlen(comment));
    if (fi.flag & KFlagUtf8) {
        Utf8ToUtf16(name, static_cast<int32>(fi.size_filename), info.name, 260, true);
        Utf8ToUtf16(comment, static_cast<int32>(commentLength), info.comment, 258, true);
    } else {
        Cp437ToUtf16(name, static_cast<uint32>(fi.size_filename), info.name);
        Cp437ToUtf16(comment, commentLength < 257 ? commentLength : 257, info.comment);
    }
    info.version = fi.version;
    info.versionNeeded = fi.version_needed;
    info.flags = fi.flag;
    info.method = fi.compression_method;
    info.dosDate = fi.dosDate;
    info.crc = fi.crc;
    info.compressedSize = fi.compressed_size;
    info.uncompressedSize = fi.uncompressed_size;
    info.internalAttributes = fi.internal_fa;
    info.externalAttributes = fi.external_fa;
    // Archives from other systems mark folders by the final '/' alone.
    const uint32 n = zipp::Length(info.name);
    info.isFolder = (fi.external_fa & 0x10) != 0 || (n > 0 && zipp::IsSlash(info.name[n - 1]));
    return true;
}

bool Zip::ExtractCurrent(const wchar16* folder, bool flatten)
{
    if (!m_reader)
        return false;
    if (!folder)
        folder = m_extractFolder;
    if (!EnsureFolder(folder))
        return false;
    TZipEntryInfo info;
    if (!GetEntryInfo(info))
        return false;
    if (zipp::Equal(info.name, u"__MACOSX/"))
        return true;
    if (!IsSafeEntryName(info.name))
        return false;
    if (info.isFolder) {
        StringW name(info.name);
        const uint32 n = name.GetLength();
        if (n && zipp::IsSlash(name.GetPtr()[n - 1]))
            name.Truncate(n - 1);
        return EnsureFolder(Joined(folder, name.GetPtr()).GetPtr());
    }
    StringW name = flatten ? zipp::BaseName(info.name) : StringW(info.name);
    const StringW target = Joined(folder, name.GetPtr());
    if (!EnsureParentFolder(target.GetPtr()))
        return false;
    BinFile file;
    if (!file.Open(target.GetPtr(), FileWrite))
        return false;
    bool ok = unzOpenCurrentFile(m_reader) == UNZ_OK;
    bool opened = ok;
    uint64 total = 0;
    if (ok)
        ok = EnsurePieceBuffer();
    while (ok) {
        const int n = unzReadCurrentFile(m_reader, m_buffer.GetData(), KPieceSize);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            total += static_cast<uint64>(n);
            ok = file.Write(m_buffer.GetData(), static_cast<uint64>(n)) == static_cast<uint64>(n);
        }
    }
    // minizip reports a CRC mismatch only here, and checks it only when all data was read.
    if (opened && unzCloseCurrentFile(m_reader) != UNZ_OK)
        ok = false;
    if (ok && total != info.uncompressedSize)
        ok = false;
    file.Close();
    if (!ok)
        Files::DeleteFile(target.GetPtr());
    return ok;
}

bool Zip::WalkExtract(const wchar16* folder, bool flatten, int32 mode, const wchar16* text)
{
    if (!m_reader || !folder || !EnsureFolder(folder) || GetEntryCount() == 0 || !GoToFirstEntry())
        return false;
    for (;;) {
        bool wanted = mode == 0;
        if (!wanted) {
            TZipEntryInfo info;
            if (!GetEntryInfo(info))
                return false;
            const StringW base = zipp::BaseName(info.name);
            wanted =
                mode == 1 ? base.Find(text) >= 0 : zipp::Equal(base.GetPtr(), text ? text : u"");
        }
        if (wanted && !ExtractCurrent(folder, flatten))
            return false;
        const int rc = unzGoToNextFile(m_reader);
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (rc != UNZ_OK)
            return false;
    }
}

bool Zip::ExtractAll(const wchar16* folder, bool flatten)
{
    return WalkExtract(folder, flatten, 0, nullptr);
}

bool Zip::ExtractMatching(const wchar16* folder, const wchar16* part, bool flatten)
{
    return WalkExtract(folder, flatten, 1, part ? part : u"");
}

bool Zip::ExtractNamed(const wchar16* folder, const wchar16* name, bool flatten)
{
    return WalkExtract(folder, flatten, 2, name);
}

bool Zip::ReadEntryInto(HeapBuffer& buffer, const TZipEntryInfo& info)
{
    // The size comes from the archive: cap it before allocating.
    if (info.uncompressedSize > KMaxBufferEntry)
        return false;
    if (unzOpenCurrentFile(m_reader) != UNZ_OK)
        return false;
    if (!buffer.Resize(info.uncompressedSize)) {
        unzCloseCurrentFile(m_reader);
        return false;
    }
    uint64 filled = 0;
    int n = 0;
    while (filled < buffer.GetSize()) {
        const uint64 room = buffer.GetSize() - filled;
        n = unzReadCurrentFile(m_reader, buffer.GetData() + filled,
                               static_cast<unsigned>(room > KPieceSize ? KPieceSize : room));
        if (n <= 0)
            break;
        filled += static_cast<uint64>(n);
    }
    const bool closed = unzCloseCurrentFile(m_reader) == UNZ_OK;
    return n >= 0 && closed && filled == info.uncompressedSize;
}

bool Zip::ExtractToBuffer(HeapBuffer& buffer, const wchar16* name)
{
    if (!m_reader || buffer.GetSize() != 0 || !name || !GoToFirstEntry())
        return false;
    for (;;) {
        TZipEntryInfo info;
        if (!GetEntryInfo(info))
            return false;
        if (!info.isFolder && zipp::Equal(zipp::BaseName(info.name).GetPtr(), name) &&
            !ReadEntryInto(buffer, info))
            return false;
        const int rc = unzGoToNextFile(m_reader);
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (rc != UNZ_OK)
            return false;
    }
}

bool Zip::ExtractCurrentToBuffer(HeapBuffer& buffer)
{
    TZipEntryInfo info;
    if (!m_reader || !GetEntryInfo(info))
        return false;
    if (info.isFolder)
        return true;
    return ReadEntryInto(buffer, info);
}

bool Zip::ExtractCurrentWithCallback(const TZipEntryInfo& info, const TUnzipCallback& callback)
{
    if (!m_reader || unzOpenCurrentFile(m_reader) != UNZ_OK)
        return false;
    if (!EnsurePieceBuffer()) {
        unzCloseCurrentFile(m_reader);
        return false;
    }
    for (;;) {
        const int n = unzReadCurrentFile(m_reader, m_buffer.GetData(), KPieceSize);
        if (n < 0) {
            unzCloseCurrentFile(m_reader);
            return false;
        }
        if (n == 0)
            break;
        if (!callback(static_cast<const void*>(m_buffer.GetData()), static_cast<size_t>(n),
                      KStageData)) {
            unzCloseCurrentFile(m_reader);
            return false;
        }
    }
    if (unzCloseCurrentFile(m_reader) != UNZ_OK)
        return false; // CRC mismatch: the data handed over was not the entry's
    return callback(static_cast<const void*>(nullptr), static_cast<size_t>(info.uncompressedSize),
                    KStageEnd);
}

bool Zip::Walk(const TUnzipCallback& callback)
{
    if (GetEntryCount() == 0 || !GoToFirstEntry())
        return false;
    for (;;) {
        TZipEntryInfo info;
        if (!GetEntryInfo(info))
            return false;
        if (!info.isFolder &&
            callback(static_cast<const void*>(info.name),
                     static_cast<size_t>(info.uncompressedSize), KStageBegin) &&
            !ExtractCurrentWithCallback(info, callback))
            return false;
        if (!callback(static_cast<const void*>(nullptr), static_cast<size_t>(0), KStageNext))
            return true;
        const int rc = unzGoToNextFile(m_reader);
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (rc != UNZ_OK)
            return false;
    }
}

bool Zip::UnzipWithCallback(const wchar16* archivePath, const TUnzipCallback& callback)
{
    if (callback.empty())
        return false;
    Zip zip;
    if (!zip.OpenReader(archivePath, u"", 0))
        return false;
    const bool ok = zip.Walk(callback);
    zip.CloseReader();
    return ok;
}

bool Zip::UnzipWithCallback(Stream& archive, const TUnzipCallback& callback)
{
    if (callback.empty())
        return false;
    Zip zip;
    if (!zip.OpenReader(archive, nullptr, 0))
        return false;
    const bool ok = zip.Walk(callback);
    zip.CloseReader();
    return ok;
}

bool Zip::Unzip(const wchar16* archivePath, uint32 centralDirOffset, const wchar16* destFolder,
                bool flatten)
{
    Zip zip;
    return zip.OpenReader(archivePath, destFolder, centralDirOffset) &&
           zip.ExtractAll(destFolder, flatten);
}

bool Zip::UnzipAll(const wchar16* archivePath, const wchar16* destFolder)
{
    return Unzip(archivePath, 0, destFolder, false);
}

bool Zip::UnzipMatching(const wchar16* archivePath, const wchar16* destFolder, const wchar16* part,
                        bool flatten)
{
    Zip zip;
    return zip.OpenReader(archivePath, destFolder, 0) &&
           zip.ExtractMatching(destFolder, part, flatten);
}

bool Zip::UnzipNamed(const wchar16* archivePath, const wchar16* destFolder, const wchar16* name,
                     bool flatten)
{
    Zip zip;
    return zip.OpenReader(archivePath, destFolder, 0) &&
           zip.ExtractNamed(destFolder, name, flatten);
}

bool Zip::UnzipToBuffer(const wchar16* archivePath, HeapBuffer& buffer, const wchar16* name)
{
    Zip zip;
    return zip.OpenReader(archivePath, nullptr, 0) && zip.ExtractToBuffer(buffer, name);
}

bool Zip::IsArchive(const wchar16* archivePath)
{
    Zip zip;
    return zip.OpenReader(archivePath, nullptr, 0);
}

bool Zip::EnsureFolder(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    StringW p(path);
    zipp::ToSlashes(p);
    // A final '/' names the same folder.
    while (p.GetLength() > 1 && zipp::EndsWithSlash(p))
        p.Truncate(p.GetLength() - 1);
    if (Files::GetFileSize(p.GetPtr()) != -1)
        return IsFolder(p.GetPtr());
    const uint32 n = p.GetLength();
    const uint32 at = zipp::AfterLastSlash(p.GetPtr(), n);
    if (at == 0)
        return true; // a bare name: nothing is created
    if (at > 1) {
        const StringW parent(p.GetPtr(), at - 1);
        if (!EnsureFolder(parent.GetPtr()))
            return false;
    }
    return Files::CreateFolder(p.GetPtr());
}

bool Zip::EnsureParentFolder(const wchar16* path)
{
    const uint32 n = zipp::Length(path);
    const uint32 at = zipp::AfterLastSlash(path, n);
    if (at == 0)
        return false;
    if (at == 1)
        return true; // the root
    const StringW parent(path, at - 1);
    return EnsureFolder(parent.GetPtr());
}

} // namespace zp
