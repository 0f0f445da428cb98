// Zip's archive writer over minizip: files and folder trees, entry names relative to a base
// folder (or flattened to base names), DOS attributes and dates.

#include "Platform/Compression/ZLib.h"

#include "ZLibInternal.h"
#include "ZipPaths.h"

#include "Platform/DateTime/Time.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/StringA.h"

#include <minizip/zip.h>

namespace zp {

namespace {

constexpr uLong KAttrReadOnly = 0x01;
constexpr uLong KAttrHidden = 0x02;
constexpr uLong KAttrFolder = 0x10;
constexpr uLong KAttrArchive = 0x20;

uLong AttributesOf(const wchar16* path)
{
    uLong attributes = KAttrArchive;
    bool readOnly = false, archive = false, hidden = false;
    if (Files::GetAttributes(path, &readOnly, &archive, &hidden)) {
        if (readOnly)
            attributes |= KAttrReadOnly;
        if (hidden)
            attributes |= KAttrHidden;
    }
    return attributes;
}

// The date parts minizip turns into a DOS date (months 0 to 11, full year).
void SetDate(zip_fileinfo& info, const Time::TSystemTime& st)
{
    info.tmz_date.tm_year = static_cast<uInt>(st.m_year);
    info.tmz_date.tm_mon = st.m_month > 0 ? static_cast<uInt>(st.m_month - 1) : 0;
    info.tmz_date.tm_mday = static_cast<uInt>(st.m_day);
    info.tmz_date.tm_hour = static_cast<uInt>(st.m_hour);
    info.tmz_date.tm_min = static_cast<uInt>(st.m_minute);
    info.tmz_date.tm_sec = static_cast<uInt>(st.m_second);
    info.dosDate = 0;
}

} // namespace

bool Zip::OpenWriter(const wchar16* archivePath, const wchar16* baseFolder, int32 append)
{
    CloseWriter();
    if (!archivePath || !archivePath[0])
        return false;
    const int32 mode =
        append && Files::GetFileSize(archivePath) != -1 ? append : APPEND_STATUS_CREATE;
    StringW archive(archivePath);
    zipp::ToSlashes(archive);
    StringW base;
    if (!baseFolder) {
        base = zipp::Rebuild(archive.GetPtr(), nullptr);
    } else if (baseFolder[0]) {
        base = baseFolder;
        zipp::ToSlashes(base);
        if (!zipp::EndsWithSlash(base))
            base += u"/";
    }
    if (!zipp::CopyPath(m_baseFolder, KPathMax + 1, base.GetPtr()))
        return false;
    StringA utf8(archive);
    m_writer = zipOpen64(utf8.GetPtr(), mode);
    if (!m_writer) {
        m_baseFolder[0] = 0;
        return false;
    }
    return true;
}

bool Zip::CloseWriter()
{
    bool ok = true;
    if (m_writer)
        ok = zipClose(m_writer, nullptr) == ZIP_OK;
    m_writer = nullptr;
    m_baseFolder[0] = 0;
    m_filesAdded = 0;
    m_foldersAdded = 0;
    m_bytesAdded = 0;
    return ok;
}

// The entry name of path: its base name (flatten) or its part below the base folder, compared
// without regard to case; empty when it lies outside the base folder.
// Opens a deflated entry. A name that is not ASCII is marked as UTF-8 (general purpose bit 11);
// without the mark readers take it as code page 437 and show it garbled.
static bool OpenEntry(zipFile writer, const StringA& utf8, const zip_fileinfo& info, int zip64)
{
    bool ascii = true;
    for (const char* p = utf8.GetPtr(); *p; ++p)
        ascii = ascii && static_cast<uint8>(*p) < 0x80;
    const uLong flags = ascii ? 0 : 0x800;
    // minizip's own defaults for the rest (raw deflate, made by 0).
    return zipOpenNewFileInZip4_64(writer, utf8.GetPtr(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, zip64) == ZIP_OK;
}

static StringW EntryNameOf(const wchar16* path, const wchar16* baseFolder, bool flatten)
{
    StringW full(path);
    zipp::ToSlashes(full);
    if (flatten)
        return zipp::BaseName(full.GetPtr());
    const uint32 n = zipp::Length(baseFolder);
    if (full.GetLength() < n || WcsNICmp(full.GetPtr(), baseFolder, n) != 0)
        return StringW();
    return StringW(full.GetPtr() + n);
}

bool Zip::AddFile(const wchar16* path, bool flatten)
{
    if (!m_writer || !path)
        return false;
    if (!flatten && (path[0] == u'.' && path[1] == u'.' && zipp::IsSlash(path[2])))
        return false;
    StringW name = EntryNameOf(path, m_baseFolder, flatten);
    // An entry that another tool would write outside its folder is never made.
    if (!IsSafeEntryName(name.GetPtr()))
        return false;

    zip_fileinfo info = {};
    info.external_fa = AttributesOf(path);
    BinFile file;
    if (!file.Open(path, FileRead)) {
        // A path that cannot be read as a file is a folder, and adds nothing here.
        return false;
    }
    Time::TSystemTime st;
    Files::GetModifiedTime(path, false).ToSystemTime(st);
    SetDate(info, st);

    const StringA utf8(name);
    const int64 size = file.GetSize();
    const int zip64 = size >= 0xffffffffLL ? 1 : 0;
    if (!OpenEntry(m_writer, utf8, info, zip64)) {
        zipCloseFileInZip(m_writer);
        return false;
    }
    ++m_filesAdded;
    bool ok = EnsurePieceBuffer();
    while (ok) {
        const uint64 n = file.Read(m_buffer.GetData(), KPieceSize);
        if (n == 0)
            break;
        m_bytesAdded += n;
        ok = zipWriteInFileInZip(m_writer, m_buffer.GetData(), static_cast<uint32>(n)) == ZIP_OK;
    }
    if (zipCloseFileInZip(m_writer) != ZIP_OK)
        ok = false;
    return ok;
}

bool Zip::AddFolder(const wchar16* folderPath, bool flatten)
{
    if (!m_writer || !folderPath || !folderPath[0])
        return false;
    ++m_foldersAdded;
    StringW folder(folderPath);
    zipp::ToSlashes(folder);
    if (!zipp::EndsWithSlash(folder))
        folder += u"/";

    zip_fileinfo info = {};
    info.external_fa = AttributesOf(folderPath) | KAttrFolder;
    Time::TSystemTime st;
    Time::GetNowLocal(st);
    SetDate(info, st);

    // Flattened archives hold no folder entries (the name would be empty).
    if (!flatten) {
        StringW name = EntryNameOf(folder.GetPtr(), m_baseFolder, false);
        if (!IsSafeEntryName(name.GetPtr()))
            return false;
        const StringA utf8(name);
        if (OpenEntry(m_writer, utf8, info, 0))
            zipCloseFileInZip(m_writer);
    }

    // Every file, with or without an extension ("*.*" would keep only names with a '.').
    FolderData listing(folder.GetPtr());
    if (!listing.ListTree(u"*", u"*", false))
        return false;
    listing.ResetSubfolders();
    for (uint64 i = 0; i < listing.GetSubfolderCount(); ++i) {
        if (FolderData* sub = listing.GetSubfolder())
            AddFolder(sub->GetFolder().GetPtr(), flatten);
        listing.NextSubfolder();
    }
    listing.Reset();
    for (uint64 i = 0; i < listing.GetEntryCount(); ++i) {
        if (const wchar16* file = listing.GetPath())
            AddFile(file, flatten);
        listing.Next();
    }
    return true;
}

bool Zip::ZipFile(const wchar16* filePath)
{
    if (!filePath)
        return false;
    StringW path(filePath);
    zipp::ToSlashes(path);
    StringW name = zipp::NameWithoutExtension(path.GetPtr());
    StringW archive = zipp::Rebuild(path.GetPtr(), name.GetPtr());
    if (name.GetLength())
        archive += u".zip";
    Zip zip;
    if (!name.GetLength() || !zip.OpenWriter(archive.GetPtr(), nullptr, 0))
        return false;
    return zip.AddFile(path.GetPtr(), false);
}

bool Zip::ZipFolder(const wchar16* folderPath, bool flatten)
{
    if (!folderPath)
        return false;
    StringW folder(folderPath);
    zipp::ToSlashes(folder);
    if (!zipp::EndsWithSlash(folder))
        return false;
    StringW trimmed(folder.GetPtr(), folder.GetLength() - 1);
    StringW name = zipp::BaseName(trimmed.GetPtr());
    if (!name.GetLength())
        return false;
    StringW archive = zipp::Rebuild(trimmed.GetPtr(), name.GetPtr());
    archive += u".zip";
    Zip zip;
    if (!zip.OpenWriter(archive.GetPtr(), nullptr, 0))
        return false;
    return zip.AddFolder(folder.GetPtr(), flatten);
}

} // namespace zp
