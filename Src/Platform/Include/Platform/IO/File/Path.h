#pragma once

// String operations on paths (no file-system access except IsAbsolute's rule). Paths are UTF-16;
// every helper takes '\' and '/' alike as separators, and joins write '/'. The extension is the
// text after the last '.' of the last element (empty when that element has none; it never spans
// a separator). Whole-path comparisons ignore case. Pure; any thread.

#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {

class Path
{
public:
    // In-place forms on a StringW and copy forms from a C string.
    static void KeepFileName(StringW& path);
    static StringW GetFileName(const wchar16* path);
    static void KeepFileTitle(StringW& path);
    static StringW GetFileTitle(const wchar16* path);
    static void KeepExtension(StringW& path);
    static StringW GetExtension(const wchar16* path);
    static void RemoveExtension(StringW& path);
    static StringW WithoutExtension(const wchar16* path);
    static void RemoveFileName(StringW& path);
    static StringW WithoutFileName(const wchar16* path);
    static void KeepLastElement(StringW& path);
    static StringW GetLastElement(const wchar16* path);
    static void KeepParentFolder(StringW& path);
    static StringW GetParentFolder(const wchar16* path);
    static void KeepDriveRoot(StringW& path);
    static StringW GetDriveRoot(const wchar16* path);
    static void MakeSlashes(StringW& path);
    static StringW ToSlashes(const wchar16* path);
    static void MakeBackslashes(StringW& path);
    static StringW ToBackslashes(const wchar16* path);
    // Resolves "." and ".." elements (between '/' or '\'); a ".." above the start is dropped.
    static void Canonicalize(StringW& path);
    static StringW GetCanonical(const wchar16* path);

    static void AddTrailingSlash(StringW& path);
    // One separator where the two meet; then every '\' and '/' becomes '/' (also for null).
    static void Append(StringW& path, const wchar16* element);
    static const wchar16* FindExtension(const wchar16* text);
    static const wchar16* SkipCommonPrefix(const wchar16* base, const wchar16* path);
    static StringW GetLastFolderName(const wchar16* path);
    static int32 CompareNoCase(const wchar16* a, const wchar16* b);
    static bool IsSamePath(const wchar16* a, const wchar16* b) { return CompareNoCase(a, b) == 0; }
    static bool IsAbsolute(const wchar16* path);
    // "qrc:/", "qrc:///" ... become ":/" (the Qt resource prefix); other paths unchanged.
    static StringW ToQtPath(const wchar16* path);
    // True for paths Qt serves from the embedded resources (":/..." or "qrc:/...").
    static bool IsResourcePath(const wchar16* path);
};

} // namespace zp
