#include "Storage/Client/SafeDelete.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Strings/TextConv.h"

#include <sys/stat.h>

namespace DBReader {

namespace {

// lstat of a path on disk (never a resource); false when there is none.
bool StatNoFollow(const zp::wchar16* path, struct stat& st)
{
    if (!path || zp::Path::IsResourcePath(path))
        return false;
    int32_t units = 0;
    while (path[units])
        ++units;
    char utf8[4096];
    if (units * 4 + 1 > static_cast<int32_t>(sizeof(utf8)) ||
        zp::Utf16ToUtf8(path, units, utf8, sizeof(utf8), true) <= 0)
        return false;
    for (char* c = utf8; *c; ++c)
        if (*c == '\\')
            *c = '/';
    return lstat(utf8, &st) == 0;
}

} // namespace

bool DeleteRegularFile(const zp::wchar16* path)
{
    struct stat st;
    if (!StatNoFollow(path, st) || !S_ISREG(st.st_mode))
        return false;
    return zp::Files::DeleteFile(path);
}

bool IsReadOnlyFile(const zp::wchar16* path)
{
    struct stat st;
    return !StatNoFollow(path, st) || !S_ISREG(st.st_mode) ||
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace DBReader
