#include "Platform/IO/File/Path.h"

#include "Platform/Strings/StrOps.h"

#include <QDir>
#include <QString>

namespace zp {

namespace {

const wchar16 kEmpty[1] = {0};

uint32 Len(const wchar16* s)
{
    return s ? str_detail::Length(s) : 0;
}

// The one rule for what separates path elements: '/' and '\\' alike.
bool IsSep(wchar16 c)
{
    return c == u'/' || c == u'\\';
}

// Index of the last separator, -1 without one.
int32 LastSeparator(const wchar16* s)
{
    int32 found = -1;
    for (int32 i = 0; s[i]; ++i)
        if (IsSep(s[i]))
            found = i;
    return found;
}

// Index of the '.' that starts the extension: the last '.' of the last element, -1 when that
// element has none (an extension never spans a separator).
int32 ExtensionDot(const wchar16* s)
{
    int32 found = -1;
    for (int32 i = 0; s[i]; ++i) {
        if (s[i] == u'.')
            found = i;
        else if (IsSep(s[i]))
            found = -1;
    }
    return found;
}

} // namespace

void Path::KeepFileName(StringW& path)
{
    int32 i = LastSeparator(path.GetPtr());
    if (i >= 0)
        path.Delete(0, static_cast<uint32>(i + 1));
}

StringW Path::GetFileName(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepFileName(s);
    return s;
}

void Path::KeepFileTitle(StringW& path)
{
    KeepFileName(path);
    int32 i = ExtensionDot(path.GetPtr());
    if (i >= 0)
        path.Truncate(static_cast<uint32>(i));
}

StringW Path::GetFileTitle(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepFileTitle(s);
    return s;
}

void Path::KeepExtension(StringW& path)
{
    int32 i = ExtensionDot(path.GetPtr());
    if (i < 0)
        path.Set(kEmpty);
    else
        path.Delete(0, static_cast<uint32>(i + 1));
}

StringW Path::GetExtension(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepExtension(s);
    return s;
}

void Path::RemoveExtension(StringW& path)
{
    int32 i = ExtensionDot(path.GetPtr());
    if (i >= 0)
        path.Truncate(static_cast<uint32>(i));
}

StringW Path::WithoutExtension(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    RemoveExtension(s);
    return s;
}

void Path::RemoveFileName(StringW& path)
{
    int32 i = LastSeparator(path.GetPtr());
    if (i >= 0)
        path.Truncate(static_cast<uint32>(i + 1));
}

StringW Path::WithoutFileName(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    RemoveFileName(s);
    return s;
}

void Path::KeepLastElement(StringW& path)
{
    uint32 n = path.GetLength();
    if (n && IsSep(path.GetPtr()[n - 1]))
        path.Truncate(n - 1);
    KeepFileName(path);
}

StringW Path::GetLastElement(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepLastElement(s);
    return s;
}

void Path::KeepParentFolder(StringW& path)
{
    uint32 n = path.GetLength();
    if (n && IsSep(path.GetPtr()[n - 1]))
        path.Truncate(--n);
    int32 i = LastSeparator(path.GetPtr());
    if (i >= 0) {
        path.Truncate(static_cast<uint32>(i + 1));
        return;
    }
    if (n >= 2 && path.GetPtr()[1] == u':')
        return; // "C:" stays as it is
    path.Set(u".");
}

StringW Path::GetParentFolder(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepParentFolder(s);
    return s;
}

void Path::KeepDriveRoot(StringW& path)
{
    if (path.GetLength() >= 2 && path.GetPtr()[1] == u':') {
        path.Truncate(2);
        path.Append(u"/");
    }
}

StringW Path::GetDriveRoot(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    KeepDriveRoot(s);
    return s;
}

void Path::MakeSlashes(StringW& path)
{
    path.ReplaceChars(u"\\", u'/');
}

StringW Path::ToSlashes(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    MakeSlashes(s);
    return s;
}

void Path::MakeBackslashes(StringW& path)
{
    path.ReplaceChars(u"/", u'\\');
}

StringW Path::ToBackslashes(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    MakeBackslashes(s);
    return s;
}

void Path::Canonicalize(StringW& path)
{
    const wchar16* src = path.GetPtr();
    uint32 n = path.GetLength();
    if (!n)
        return;
    // Elements are kept as [start, end) ranges of the source including their trailing separator;
    // a "." element disappears and a ".." takes the element before it away.
    StringW out;
    if (!out.SetMaxSize(n))
        return;
    uint32 i = 0;
    // A leading run of separators (a root) stays.
    while (i < n && IsSep(src[i]))
        out.Append(src + i++, 1);
    const uint32 rootLength = out.GetLength();
    while (i < n) {
        uint32 j = i;
        while (j < n && !IsSep(src[j]))
            ++j;
        const uint32 len = j - i;
        const bool hasSep = j < n;
        if (len == 1 && src[i] == u'.') {
            // dropped
        } else if (len == 2 && src[i] == u'.' && src[i + 1] == u'.') {
            // Remove the last element written (with its separator).
            uint32 m = out.GetLength();
            if (m > rootLength) {
                const wchar16* o = out.GetPtr();
                uint32 k = m;
                if (IsSep(o[k - 1]))
                    --k;
                while (k > rootLength && !IsSep(o[k - 1]))
                    --k;
                out.Truncate(k);
            }
        } else {
            out.Append(src + i, static_cast<int32>(len + (hasSep ? 1 : 0)));
        }
        i = hasSep ? j + 1 : j;
    }
    path.Set(out.GetPtr());
}

StringW Path::GetCanonical(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    Canonicalize(s);
    return s;
}

void Path::AddTrailingSlash(StringW& path)
{
    uint32 n = path.GetLength();
    if (!n || !IsSep(path.GetPtr()[n - 1]))
        path.Append(u"/");
}

void Path::Append(StringW& path, const wchar16* element)
{
    if (element) {
        uint32 n = path.GetLength();
        if (n) {
            const bool lastSep = IsSep(path.GetPtr()[n - 1]);
            if (IsSep(element[0])) {
                if (lastSep)
                    path.Truncate(n - 1);
            } else if (!lastSep) {
                path.Append(u"/");
            }
        }
        path.Append(element);
    }
    MakeSlashes(path);
}

const wchar16* Path::FindExtension(const wchar16* text)
{
    if (!text)
        return kEmpty;
    int32 i = ExtensionDot(text);
    return i >= 0 ? text + i + 1 : kEmpty;
}

const wchar16* Path::SkipCommonPrefix(const wchar16* base, const wchar16* path)
{
    if (!base || !path || base[0] != path[0] || !path[0])
        return kEmpty;
    uint32 i = 0;
    while (base[i] && path[i] && base[i] == path[i])
        ++i;
    return path + i;
}

StringW Path::GetLastFolderName(const wchar16* path)
{
    StringW s(path ? path : kEmpty);
    uint32 n = s.GetLength();
    if (n && IsSep(s.GetPtr()[n - 1]))
        s.Truncate(--n);
    int32 i = LastSeparator(s.GetPtr());
    if (i < 0)
        return StringW();
    s.Delete(0, static_cast<uint32>(i + 1));
    return s;
}

int32 Path::CompareNoCase(const wchar16* a, const wchar16* b)
{
    return WcsICmp(a ? a : kEmpty, b ? b : kEmpty);
}

bool Path::IsAbsolute(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    return !QDir::isRelativePath(QString::fromUtf16(path, static_cast<int>(Len(path))));
}

StringW Path::ToQtPath(const wchar16* path)
{
    if (!path)
        return StringW();
    static const wchar16 kPrefix[] = u"qrc:/";
    for (uint32 i = 0; i < 5; ++i)
        if (path[i] != kPrefix[i])
            return StringW(path);
    // "qrc:" and every '/' after it become ":/".
    const wchar16* rest = path + 4;
    while (*rest == u'/')
        ++rest;
    StringW s(u":/");
    s.Append(rest);
    return s;
}

bool Path::IsResourcePath(const wchar16* path)
{
    if (!path)
        return false;
    if (path[0] == u':' && path[1] == u'/')
        return true;
    static const wchar16 kPrefix[] = u"qrc:/";
    for (uint32 i = 0; i < 5; ++i)
        if (path[i] != kPrefix[i])
            return false;
    return true;
}

} // namespace zp
