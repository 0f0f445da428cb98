#pragma once

// Whole-file and folder operations over Qt's file classes and our OS layer: existence and size,
// folders, delete, rename, copy and move, attributes and times, access tests, volume facts, and
// gzip and tar archives made by the system's tools as child processes (arguments are passed one
// by one after "--"; no command interpreter sees them).
//
// Stateless; any thread. Failures answer false (sizes -1); creation, rename and copy failures
// raise the disk-full flag when the target volume lacks room.

#include "Platform/DateTime/Time.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {

struct FileSystemInfo
{
    int32 m_kind = 0; // 0 unknown (also every native Linux kind), 1 FAT, 2 exFAT, 3 NTFS, 6 NFS
    uint64 m_serial = 0;
    bool m_reserved = false;
};

// Progress of Files::CopyFileProgress: bytes copied so far and the total (64-bit); false stops.
class ICopyProgress
{
public:
    virtual ~ICopyProgress() = default;
    virtual bool OnProgress(uint64 copied, uint64 total) = 0;
};

class Stream;

class Files
{
public:
    // The chunked copy of CopyFileProgress over two open streams: total bytes (64-bit) through
    // buffer; progress after each chunk. On failure step gets 4 (short read), 5 (short write) or
    // 6 (stopped by the callback).
    static bool CopyChunks(ICopyProgress* progress, Stream& src, Stream& dst, uint64 total,
                           uint8* buffer, uint64 bufferSize, int32* step);

    // -1 when missing; the system's existence test. "qrc:/" paths are the embedded resources.
    static int64 GetFileSize(const wchar16* path);
    static bool CreateFolder(const wchar16* path);
    static bool CreateParentFolder(const wchar16* path);
    static bool RemoveFolder(const wchar16* path);
    // Removes a folder tree; symbolic links inside are removed as links, never followed.
    static bool DeleteFolder(const wchar16* path);
    static bool DeleteFile(const wchar16* path);
    static bool DeleteFiles(const wchar16* folder, const wchar16* mask);
    // Replacing renames over the target in one step (the target never disappears first).
    static bool RenameFile(const wchar16* src, const wchar16* dst, bool replace);
    // Replacing copies to a temporary file beside the target, then renames it over the target.
    static bool CopyFile(const wchar16* src, const wchar16* dst, bool replace);
    static bool CopyFileProgress(ICopyProgress* progress, const wchar16* src, const wchar16* dst,
                                 bool overwrite);
    static bool CopyFolder(const wchar16* src, const wchar16* dst, bool move, const wchar16* mask,
                           bool overwrite, bool recursive);
    static bool CreateFolderRaw(const wchar16* path);
    static bool CreateParentFolderRaw(const wchar16* path);
    static bool RenameFileRaw(const wchar16* src, const wchar16* dst, bool replace);
    static bool CopyFileRaw(const wchar16* src, const wchar16* dst, bool replace);
    static bool EnsureFileSize(const wchar16* path, int64 size);
    static bool CreateSymbolicLink(const wchar16* target, const wchar16* link);
    static bool GetAttributes(const wchar16* path, bool* readOnly, bool* archive, bool* hidden);
    static bool SetReadOnly(const wchar16* path, bool on);
    // No archive bit on this platform: true when the path exists.
    static bool SetArchive(const wchar16* path, bool on);
    // Hidden is a property of the name here (a leading '.'), which this does not change: true
    // when the file exists and already is in the asked state.
    static bool SetHidden(const wchar16* path, bool on);
    static Time GetModifiedTime(const wchar16* path, bool includeFolders);
    static bool SetModifiedTime(const wchar16* path, const Time& time);
    static bool CanCreateFile(const wchar16* path, bool& existed);
    static bool CanRead(const wchar16* path);
    static bool CanWrite(const wchar16* path);
    static bool TestAccess(const wchar16* path, int32 kind);
    static bool GetCurrentFolder(StringW& out);
    // '*' and '?' wildcards; found gets the matched name (not its folder).
    static bool FindFile(const wchar16* folder, const wchar16* pattern, StringW& found,
                         bool recursive);
    static FileSystemInfo GetFileSystemInfo(FileSystemInfo& info, const wchar16* path);

    // gzip of one file (-n -f -5/-9); the result is renamed to dst unless it already is src.gz.
    static bool GzipFile(const wchar16* src, const wchar16* dst, bool best, bool removeSource);
    static bool GunzipFile(const wchar16* src, const wchar16* dst);
    // tar -c [-z] [--remove-files] -- member, run in folder, written to archive.
    static bool TarCreate(const wchar16* folder, const wchar16* member, const wchar16* archive,
                          bool gzip, bool removeFiles);
    // Extracts into folder; refused (false, nothing extracted) when an entry is absolute,
    // holds "..", or is a link pointing outside the folder.
    static bool TarExtract(const wchar16* archive, const wchar16* folder);

    // How long the archive tools may run before they are ended (milliseconds).
    static constexpr int64 kToolTimeoutMs = 60000;
};

} // namespace zp
