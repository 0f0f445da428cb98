#pragma once

// tev::IFileSystem: folder listings into plain records, path and file questions for clients that
// hold no engine types; tev::IRenderingUtils: text drawn or measured with the engine's
// font renderer into a client's bitmap. Both are stateless services the SDK owns.
//
// Threads: IFileSystem any thread; IRenderingUtils the thread of the engine's rendering objects.

#include "tev/IBitmap.h"
#include "tev/IString.h"
#include "tev/ITime.h"
#include "tev/List.h"
#include "tev/String.h"

#include <cstdint>

namespace tev {

// One file of a folder listing. A new record: empty name, the empty time, size 0.
struct FileSystemFile
{
    String name;   // the path as the listing gives it
    Time modified; // last modification, to the millisecond
    int64_t size = 0;
};

// One folder of a listing: its files and its subfolders, each subfolder filled the same way, in
// listing order. modified stays unset and size 0.
struct FileSystemFolder;
template <> struct ListHoldsSelf<FileSystemFolder> : std::true_type
{
};
struct FileSystemFolder
{
    String name; // the folder's path as its listing holds it (ending with '/')
    Time modified;
    int64_t size = 0;
    List<FileSystemFile> files;
    List<FileSystemFolder> folders;
};

template <> struct ListFactory<FileSystemFile>
{
    static int32_t Create(ISdk& sdk, IList<FileSystemFile>*& out)
    {
        return sdk.CreateFileSystemFileList(out);
    }
};
template <> struct ListFactory<FileSystemFolder>
{
    static int32_t Create(ISdk& sdk, IList<FileSystemFolder>*& out)
    {
        return sdk.CreateFileSystemFolderList(out);
    }
};

class IFileSystem
{
public:
    virtual ~IFileSystem() = default;
    // Appends to out the files of path matching fileFilter (wildcards) and its subfolders: with
    // an empty folderFilter, recursive lists the files of the whole tree into out itself; with a
    // folderFilter, the matching subfolders become records of their own (recursive: each filled
    // the same way). 0, -14 when the listing cannot be made, -6 when it fails.
    virtual int32_t GetFolderContent(const IString& path, const IString& fileFilter,
                                     const IString& folderFilter, FileSystemFolder& out,
                                     bool recursive) const = 0;
    // After the last '/', one trailing '/' ignored; empty without '/'.
    virtual int32_t GetLastPathElement(const IString& path, IString& out) const = 0;
    virtual int32_t GetFileTitle(const IString& path, IString& out) const = 0;
    // After the last '.'; empty without one.
    virtual int32_t GetExtension(const IString& path, IString& out) const = 0;
    // Through the last '/' (one trailing '/' ignored); "." without '/', a drive "C:" kept.
    virtual int32_t GetParentFolder(const IString& path, IString& out) const = 0;
    // The folder path names (forFile: the folder that will hold it); 0 or -15.
    virtual int32_t CreateFolder(const IString& path, bool forFile) const = 0;
    // 0, -11 (no such file) or -7 (the file exists but stays).
    virtual int32_t DeleteFile(const IString& path) const = 0;
};

class IRenderingUtils
{
public:
    virtual ~IRenderingUtils() = default;
    // 0, -4 for a pixel format other than 1, 3, 5, -2 when no font renderer exists.
    virtual int32_t DrawText(IBitmap& target, const IString& text, int32_t fontSize, int32_t x,
                             int32_t y, const uint32_t& colour, int32_t first, int32_t second,
                             float angle) const = 0;
    // out[0] the width, out[1] the pixel size in effect; -2 when no font renderer exists.
    virtual int32_t MeasureText(const IString& text, int32_t fontSize, int32_t out[2]) const = 0;
};

} // namespace tev
