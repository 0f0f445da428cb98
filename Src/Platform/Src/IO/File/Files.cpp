// File and folder operations (everything but the archive tools, in FileArchives.cpp).

#include "Platform/IO/File/Files.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zp {

namespace {

QString ToQ(const wchar16* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

QByteArray ToLocal(const wchar16* s)
{
    return QFile::encodeName(ToQ(s));
}

StringW FromQ(const QString& s)
{
    return StringW(reinterpret_cast<const wchar16*>(s.utf16()), static_cast<uint32>(s.size()));
}

bool Exists(const wchar16* path)
{
    return Files::GetFileSize(path) != -1;
}

void RaiseIfNoRoom(const wchar16* path)
{
    if (System::GetFreeDiskSpace(path) == 0)
        System::SetDiskFull();
}

void RaiseIfLessThan(const wchar16* dst, const wchar16* src)
{
    if (System::GetFreeDiskSpace(dst) < Files::GetFileSize(src))
        System::SetDiskFull();
}

// A sibling of path that no one else uses: "<path>.~<pid>.<n>".
StringW TempSibling(const wchar16* path)
{
    static int counter = 0;
    StringW s(path);
    StringW tail;
    tail.Format(u".~%d.%d", static_cast<int32>(::getpid()), __atomic_add_fetch(&counter, 1, 0));
    s.Append(tail.GetPtr());
    return s;
}

constexpr uint64 kCopyBuffers[] = {2097152, 1048576, 512000, 102400};

} // namespace

int64 Files::GetFileSize(const wchar16* path)
{
    if (!path || !path[0])
        return -1;
    const QString q = ToQ(Path::ToQtPath(path).GetPtr());
    if (!QFile::exists(q))
        return -1;
    return QFileInfo(q).size();
}

bool Files::CreateFolderRaw(const wchar16* path)
{
    return path && path[0] && QDir(ToQ(path)).mkpath(QStringLiteral("."));
}

bool Files::CreateFolder(const wchar16* path)
{
    if (CreateFolderRaw(path))
        return true;
    RaiseIfNoRoom(path);
    return false;
}

bool Files::CreateParentFolderRaw(const wchar16* path)
{
    return path && path[0] && QDir().mkpath(QFileInfo(ToQ(path)).absolutePath());
}

bool Files::CreateParentFolder(const wchar16* path)
{
    if (CreateParentFolderRaw(path))
        return true;
    RaiseIfNoRoom(path);
    return false;
}

bool Files::RemoveFolder(const wchar16* path)
{
    return path && path[0] && QDir().rmdir(ToQ(path));
}

bool Files::DeleteFolder(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    QDir dir(ToQ(path));
    // Links are removed as links: a link to a folder is never entered, so nothing outside the
    // tree is touched and a loop cannot recurse. Hidden entries are not listed (and then keep
    // the folder, which answers false).
    const QFileInfoList all =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : all) {
        if (info.isSymLink())
            QFile::remove(info.absoluteFilePath());
        else if (info.isDir())
            DeleteFolder(FromQ(info.absoluteFilePath()).GetPtr());
    }
    for (const QFileInfo& info : all)
        if (!info.isSymLink() && !info.isDir())
            QFile::remove(info.absoluteFilePath());
    return RemoveFolder(path);
}

bool Files::DeleteFile(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    return QFile::remove(ToQ(path));
}

bool Files::DeleteFiles(const wchar16* folder, const wchar16* mask)
{
    shared_ptr<FolderData> list = MakeFolderData(folder);
    if (!list)
        return false;
    list->AddFiles(mask);
    for (int32 i = 0; const wchar16* p = list->GetPathAt(i); ++i)
        QFile::remove(ToQ(p));
    return true;
}

bool Files::RenameFileRaw(const wchar16* src, const wchar16* dst, bool replace)
{
    if (!src || !dst || !Exists(src))
        return false;
    if (StringW(src).Compare(dst) == 0)
        return true;
    if (!replace)
        return QFile::rename(ToQ(src), ToQ(dst));
    // One step: the target is replaced, never deleted first.
    if (::rename(ToLocal(src).constData(), ToLocal(dst).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Across volumes: a complete copy beside the target replaces it, then the source goes.
    if (!CopyFileRaw(src, dst, true))
        return false;
    return QFile::remove(ToQ(src));
}

bool Files::RenameFile(const wchar16* src, const wchar16* dst, bool replace)
{
    if (RenameFileRaw(src, dst, replace))
        return true;
    if (src && dst)
        RaiseIfLessThan(dst, src);
    return false;
}

bool Files::CopyFileRaw(const wchar16* src, const wchar16* dst, bool replace)
{
    if (!src || !dst || !dst[0])
        return false;
    if (!replace)
        return QFile::copy(ToQ(src), ToQ(dst));
    // The copy is made whole beside the target, then renamed over it: a failed copy leaves the
    // old target in place.
    StringW temp = TempSibling(dst);
    if (!QFile::copy(ToQ(src), ToQ(temp.GetPtr())))
        return false;
    if (::rename(ToLocal(temp.GetPtr()).constData(), ToLocal(dst).constData()) != 0) {
        QFile::remove(ToQ(temp.GetPtr()));
        return false;
    }
    return true;
}

bool Files::CopyFile(const wchar16* src, const wchar16* dst, bool replace)
{
    if (CopyFileRaw(src, dst, replace))
        return true;
    if (src && dst)
        RaiseIfLessThan(dst, src);
    return false;
}

bool Files::CopyChunks(ICopyProgress* progress, Stream& src, Stream& dst, uint64 total,
                       uint8* buffer, uint64 bufferSize, int32* step)
{
    uint64 remaining = total;
    while (remaining) {
        const uint64 n = remaining < bufferSize ? remaining : bufferSize;
        if (src.Read(buffer, n) != n) {
            *step = 4;
            return false;
        }
        if (dst.Write(buffer, n) != n) {
            *step = 5;
            return false;
        }
        remaining -= n;
        if (progress && !progress->OnProgress(total - remaining, total)) {
            *step = 6;
            return false;
        }
    }
    return true;
}

bool Files::CopyFileProgress(ICopyProgress* progress, const wchar16* src, const wchar16* dst,
                             bool overwrite)
{
    if (!overwrite && Exists(dst)) {
        System::SetLastError(3, 1, __LINE__, __FILE__, nullptr);
        return false;
    }
    uint8* buffer = nullptr;
    uint64 size = 0;
    for (uint64 candidate : kCopyBuffers) {
        buffer = static_cast<uint8*>(CoreAlloc(candidate));
        if (buffer) {
            size = candidate;
            break;
        }
    }
    if (!buffer) {
        System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    BinFile out;
    BinFile in;
    int32 step = 0;
    if (!out.Open(dst, FileWrite)) {
        System::SetLastError(3, 2, __LINE__, __FILE__, nullptr);
        step = -1;
    } else if (!in.Open(src, FileRead)) {
        System::SetLastError(3, 3, __LINE__, __FILE__, nullptr);
        step = -1;
    } else {
        // 64-bit counts: a source of 4 GiB or more copies whole.
        const int64 total = in.GetSize();
        if (total < 0) {
            System::SetLastError(5, 4, __LINE__, __FILE__, nullptr);
            step = -1;
        } else if (!CopyChunks(progress, in, out, static_cast<uint64>(total), buffer, size,
                               &step)) {
            System::SetLastError(step == 5 ? 6 : 5, step, __LINE__, __FILE__, nullptr);
        }
    }
    void* block = buffer;
    FreeAndNull(block);
    in.Close();
    out.Close();
    if (step != 0) {
        QFile::remove(ToQ(dst));
        return false;
    }
    return true;
}

bool Files::CopyFolder(const wchar16* src, const wchar16* dst, bool move, const wchar16* mask,
                       bool overwrite, bool recursive)
{
    shared_ptr<FolderData> list = MakeFolderData(src);
    if (!list || !list->Open(mask, recursive))
        return false;
    bool result = true;
    for (int32 i = 0; const wchar16* entry = list->GetPathAt(i); ++i) {
        StringW target(dst);
        if (recursive)
            Path::Append(target, Path::SkipCommonPrefix(src, entry));
        else
            Path::Append(target, Path::GetFileName(entry).GetPtr());
        auto run = [&]() {
            return move ? RenameFile(entry, target.GetPtr(), overwrite)
                        : CopyFile(entry, target.GetPtr(), overwrite);
        };
        if (run())
            continue;
        if (!QDir().mkpath(QFileInfo(ToQ(target.GetPtr())).absolutePath()))
            RaiseIfNoRoom(target.GetPtr());
        result = run() && result;
    }
    if (move)
        RemoveFolder(src);
    return result;
}

bool Files::EnsureFileSize(const wchar16* path, int64 size)
{
    const int64 current = GetFileSize(path);
    if (current >= 0 && current >= size)
        return false;
    // Update-or-create, not append: an appending file writes at its end whatever the position.
    BinFile f;
    return size > 0 && f.Open(path, FileUpdateOrCreate) && f.Seek(size - 1, SeekFromStart) &&
           f.Write(static_cast<uint8>(0));
}

bool Files::CreateSymbolicLink(const wchar16* target, const wchar16* link)
{
    if (!target || !link)
        return false;
    return ::symlink(ToLocal(target).constData(), ToLocal(link).constData()) == 0;
}

bool Files::GetAttributes(const wchar16* path, bool* readOnly, bool* archive, bool* hidden)
{
    QFileInfo info(ToQ(Path::ToQtPath(path).GetPtr()));
    if (readOnly)
        *readOnly = !info.isWritable();
    if (archive)
        *archive = true;
    if (hidden)
        *hidden = info.isHidden();
    return true;
}

bool Files::SetReadOnly(const wchar16* path, bool on)
{
    struct stat st;
    const QByteArray p = ToLocal(path);
    if (!path || ::stat(p.constData(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    mode = on ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(p.constData(), mode) == 0;
}

bool Files::SetArchive(const wchar16* path, bool)
{
    return Exists(path);
}

bool Files::SetHidden(const wchar16* path, bool on)
{
    return Exists(path) && QFileInfo(ToQ(path)).isHidden() == on;
}

Time Files::GetModifiedTime(const wchar16* path, bool includeFolders)
{
    StringW parent(path ? path : u"");
    Path::KeepParentFolder(parent);
    StringW name(path ? path : u"");
    uint32 n = name.GetLength();
    if (n && name.GetPtr()[n - 1] == u'/')
        name.Truncate(n - 1);
    Path::KeepFileName(name);
    shared_ptr<FolderData> list = MakeFolderData(parent.GetPtr());
    if (!list)
        return Time();
    list->Clear();
    if (includeFolders) {
        if (!list->AddSubfolders(name.GetPtr()))
            return Time();
        list->AddFiles(name.GetPtr());
        if (const Time* t = list->GetTimeAt(0))
            return *t;
        list->ResetSubfolders();
        if (const Time* t = list->GetSubfolderTime())
            return *t;
        return Time();
    }
    list->AddFiles(name.GetPtr());
    const Time* t = list->GetTimeAt(0);
    return t ? *t : Time();
}

bool Files::SetModifiedTime(const wchar16* path, const Time& time)
{
    Time t = time;
    if (t.GetTicks() == 0)
        t.SetNowUTC();
    const int64 since = t.GetTicks() - Time::kUnixEpoch; // 100-ns ticks since 1970
    struct timespec times[2];
    int64 seconds = since / Time::kTicksPerSecond;
    int64 rest = since % Time::kTicksPerSecond;
    if (rest < 0) {
        rest += Time::kTicksPerSecond;
        --seconds;
    }
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = static_cast<long>(rest * 100);
    times[1] = times[0];
    return path && ::utimensat(AT_FDCWD, ToLocal(path).constData(), times, 0) == 0;
}

bool Files::CanCreateFile(const wchar16* path, bool& existed)
{
    existed = false;
    if (!path || !path[0])
        return false;
    if (Exists(path)) {
        existed = true;
        return true;
    }
    BinFile f;
    if (!f.Open(path, FileWrite))
        return false;
    f.Close();
    DeleteFile(path);
    return true;
}

bool Files::CanRead(const wchar16* path)
{
    BinFile f;
    return f.Open(path, FileRead);
}

bool Files::CanWrite(const wchar16* path)
{
    BinFile f;
    return f.Open(path, FileUpdate);
}

bool Files::TestAccess(const wchar16* path, int32 kind)
{
    if (kind == 2)
        return CanRead(path);
    if (kind >= 3 && kind <= 6)
        return CanWrite(path);
    return false;
}

bool Files::GetCurrentFolder(StringW& out)
{
    out = FromQ(QDir::toNativeSeparators(QDir(QString()).absolutePath()));
    Path::AddTrailingSlash(out);
    return true;
}

bool Files::FindFile(const wchar16* folder, const wchar16* pattern, StringW& found, bool recursive)
{
    QDir dir(ToQ(folder));
    const QStringList filters{ToQ(pattern)};
    const QFileInfoList hits =
        dir.entryInfoList(filters, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    if (!hits.isEmpty()) {
        found = FromQ(hits.first().fileName());
        return true;
    }
    if (!recursive)
        return false;
    const QFileInfoList subs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& sub : subs)
        if (FindFile(FromQ(sub.absoluteFilePath()).GetPtr(), pattern, found, true))
            return true;
    return false;
}

FileSystemInfo Files::GetFileSystemInfo(FileSystemInfo& info, const wchar16* path)
{
    info = FileSystemInfo();
    const StringW p(path ? path : u"");
    struct statfs st;
    bool answered = false;
    for (int32 i = p.FindChar(u'/'); i >= 0; i = p.FindChar(u'/', static_cast<uint32>(i + 1))) {
        StringW prefix = p.Left(static_cast<uint32>(i + 1));
        if (::statfs(ToLocal(prefix.GetPtr()).constData(), &st) == 0) {
            answered = true;
            break;
        }
    }
    if (!answered) {
        char* text = Log::WideArg(p.GetPtr());
        ZP_LOG(Log::Error, "<%s><%s> Cannot get volume infot: %s (%d)", "Platform",
               "zp::Files::GetFileSystemInfo", text ? text : "", errno);
        CoreFree(text);
        return info;
    }
    uint32 serial;
    std::memcpy(&serial, &st.f_fsid, sizeof(serial));
    info.m_serial = serial;
    switch (static_cast<uint64>(st.f_type)) {
    case 0x4d44: // FAT
        info.m_kind = 1;
        break;
    case 0x2011BAB0: // exFAT
        info.m_kind = 2;
        break;
    case 0x5346544e: // NTFS
        info.m_kind = 3;
        break;
    case 0x6969: // NFS
        info.m_kind = 6;
        break;
    default:
        info.m_kind = 0;
        break;
    }
    return info;
}

} // namespace zp
