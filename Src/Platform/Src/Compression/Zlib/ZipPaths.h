#pragma once

// Path pieces of the zip archive operations, on UTF-16 text with '/' (a '\' counts as '/').
//   folder part   everything up to and including the last '/' (after the drive)
//   base name     everything after the last '/'
//   drive         "X:" at the start
// Rebuild joins drive, folder part and a rest with '/' where needed and writes '/' throughout.

#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {
namespace zipp {

inline bool IsSlash(wchar16 c)
{
    return c == u'/' || c == u'\\';
}

inline uint32 Length(const wchar16* s)
{
    uint32 n = 0;
    while (s && s[n])
        ++n;
    return n;
}

// Index just after the last slash (0 when there is none).
inline uint32 AfterLastSlash(const wchar16* s, uint32 n)
{
    for (uint32 i = n; i > 0; --i)
        if (IsSlash(s[i - 1]))
            return i;
    return 0;
}

inline uint32 DriveLength(const wchar16* s)
{
    return s && s[0] && s[1] == u':' ? 2 : 0;
}

inline void ToSlashes(StringW& s)
{
    wchar16* p = s.GetPtr();
    for (uint32 i = 0; p && p[i]; ++i)
        if (p[i] == u'\\')
            p[i] = u'/';
}

inline bool EndsWithSlash(const StringW& s)
{
    const uint32 n = s.GetLength();
    return n > 0 && IsSlash(s.GetPtr()[n - 1]);
}

// drive + folder + rest, with '/' between them where needed. Without a drive nothing is put in
// front of the folder, so relative paths stay relative.
inline StringW Rebuild(const wchar16* path, const wchar16* rest)
{
    const uint32 n = Length(path);
    const uint32 drive = DriveLength(path);
    uint32 folderEnd = AfterLastSlash(path, n);
    if (folderEnd < drive)
        folderEnd = drive;
    StringW out(path, drive);
    if (drive && !(folderEnd > drive && IsSlash(path[drive])))
        out += u"/";
    StringW folder(path + drive, folderEnd - drive);
    out += folder.GetPtr();
    if (out.GetLength() && !EndsWithSlash(out))
        out += u"/";
    if (rest)
        out += rest;
    ToSlashes(out);
    return out;
}

inline StringW BaseName(const wchar16* path)
{
    const uint32 n = Length(path);
    const uint32 at = AfterLastSlash(path, n);
    return StringW(path + at, n - at);
}

// The base name before its last '.' (the whole base name without one).
inline StringW NameWithoutExtension(const wchar16* path)
{
    StringW base = BaseName(path);
    const wchar16* p = base.GetPtr();
    uint32 dot = base.GetLength();
    for (uint32 i = base.GetLength(); i > 0; --i)
        if (p[i - 1] == u'.') {
            dot = i - 1;
            break;
        }
    return StringW(p, dot);
}

inline bool Equal(const wchar16* a, const wchar16* b)
{
    uint32 i = 0;
    for (; a[i] && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}

// Copies into a fixed buffer of KPathMax + 1 units; false (buffer emptied) when it does not fit.
inline bool CopyPath(wchar16* dst, uint32 capacity, const wchar16* src)
{
    const uint32 n = Length(src);
    if (n >= capacity) {
        dst[0] = 0;
        return false;
    }
    for (uint32 i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = 0;
    return true;
}

} // namespace zipp
} // namespace zp
