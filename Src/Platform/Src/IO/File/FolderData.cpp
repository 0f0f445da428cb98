#include "Platform/IO/File/FolderData.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Strings/SString.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <pcre.h>

#include <algorithm>
#include <vector>

namespace zp {

namespace {

QString ToQ(const wchar16* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

StringW FromQ(const QString& s)
{
    return StringW(reinterpret_cast<const wchar16*>(s.utf16()), static_cast<uint32>(s.size()));
}

Time TimeOf(const QFileInfo& info)
{
    Time t;
    t.FromUnixMilliseconds(static_cast<uint64>(info.lastModified().toMSecsSinceEpoch()));
    return t;
}

// Never symbolic links (no loops, nothing outside the tree), never hidden entries.
QFileInfoList List(const StringW& folder, const wchar16* mask, QDir::Filters kind)
{
    QDir dir(ToQ(folder.GetPtr()));
    QStringList filters;
    if (mask && mask[0])
        filters << ToQ(mask);
    return dir.entryInfoList(filters, kind | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
}

const wchar16* NameOf(const wchar16* path)
{
    const wchar16* name = path;
    for (const wchar16* p = path; *p; ++p)
        if (*p == u'/')
            name = p + 1;
    return name;
}

const wchar16* LastDot(const wchar16* path)
{
    const wchar16* dot = nullptr;
    for (const wchar16* p = path; *p; ++p)
        if (*p == u'.')
            dot = p;
    return dot;
}

// The path relative to its root: the resources root when the path begins with it, else as many
// characters as the data root has.
const wchar16* Relative(const wchar16* path, const StringW& resRoot, const StringW& dataRoot)
{
    uint32 n = resRoot.GetLength();
    bool underRes = n != 0;
    for (uint32 i = 0; underRes && i < n; ++i)
        if (path[i] != resRoot.GetPtr()[i])
            underRes = false;
    uint32 cut = underRes ? n : dataRoot.GetLength();
    uint32 len = str_detail::Length(path);
    return path + (cut <= len ? cut : len);
}

// First index of needle in hay ignoring case, -1 when it does not occur.
int32 FindNoCase(const wchar16* hay, const wchar16* needle)
{
    const uint32 n = str_detail::Length(needle);
    const uint32 h = str_detail::Length(hay);
    for (uint32 i = 0; n <= h && i <= h - n; ++i)
        if (WcsNICmp(hay + i, needle, n) == 0)
            return static_cast<int32>(i);
    return -1;
}

struct Roots
{
    StringW res;
    StringW data;
};

// Three-way comparison of two entries by a key.
int32 CompareBy(const FolderEntry& a, const FolderEntry& b, int32 key, const Roots* roots)
{
    auto byTime = [&]() -> int32 {
        return a.m_time < b.m_time ? -1 : (b.m_time < a.m_time ? 1 : 0);
    };
    switch (key) {
    case SortByName:
        return WcsICmp(NameOf(a.m_path.GetPtr()), NameOf(b.m_path.GetPtr()));
    case SortByExtension: {
        const wchar16* da = LastDot(a.m_path.GetPtr());
        const wchar16* db = LastDot(b.m_path.GetPtr());
        if (da && db) {
            int32 c = WcsICmp(da, db);
            if (c)
                return c;
        }
        return WcsICmp(a.m_path.GetPtr(), b.m_path.GetPtr());
    }
    case SortByDate:
        return byTime();
    case SortByNameDate: {
        int32 c = WcsICmp(NameOf(a.m_path.GetPtr()), NameOf(b.m_path.GetPtr()));
        return c ? c : byTime();
    }
    case SortByPathDate: {
        int32 c = WcsICmp(Relative(a.m_path.GetPtr(), roots->res, roots->data),
                          Relative(b.m_path.GetPtr(), roots->res, roots->data));
        return c ? c : byTime();
    }
    case SortByPath:
    default:
        return WcsICmp(a.m_path.GetPtr(), b.m_path.GetPtr());
    }
}

// Joins a root and a relative folder with one separator, '/' throughout, ending with '/'.
StringW JoinRoot(const StringW& root, const wchar16* relative)
{
    StringW folder(root);
    Path::Append(folder, relative);
    Path::AddTrailingSlash(folder);
    return folder;
}

bool StartsWith(const wchar16* path, const StringW& root)
{
    uint32 n = root.GetLength();
    if (!n || !path)
        return false;
    for (uint32 i = 0; i < n; ++i)
        if (path[i] != root.GetPtr()[i])
            return false;
    return true;
}

// What both scans of the two standard roots start from.
struct StandardScan
{
    StringW roots[2];
    const wchar16* relative = u""; // the path with a leading root taken off
    shared_ptr<FolderData> scratch;
};

// Makes or empties out, reads the roots and makes the scratch listing; false when a listing
// cannot be made.
bool StartStandardScan(shared_ptr<FolderData>& out, const wchar16* path, StandardScan& scan)
{
    if (!out) {
        out = MakeFolderData(u"");
        if (!out)
            return false;
    } else {
        out->Clear();
    }
    System::GetPath(1, scan.roots[0]);
    System::GetPath(2, scan.roots[1]);
    scan.relative = path ? path : u"";
    if (StartsWith(scan.relative, scan.roots[0]))
        scan.relative += scan.roots[0].GetLength();
    else if (StartsWith(scan.relative, scan.roots[1]))
        scan.relative += scan.roots[1].GetLength();
    scan.scratch = MakeFolderData(u"");
    return scan.scratch != nullptr;
}

} // namespace

shared_ptr<FolderData> MakeFolderData(const wchar16* path)
{
    return make_shared<FolderData>(path);
}

FolderData::FolderData(const wchar16* path)
{
    SetFolder(path);
}

FolderData::~FolderData()
{
    Clear();
}

void FolderData::SetFolder(const wchar16* path)
{
    m_folder.Set(path ? path : u"");
    Path::AddTrailingSlash(m_folder);
}

void FolderData::Clear()
{
    m_subfolders.clear();
    m_entries.clear();
    m_subfolderCursor = 0;
    m_entryCursor = 0;
}

bool FolderData::CheckEntries()
{
    if (!m_entries.alloc_failed())
        return true;
    m_entries.clear_alloc_failed();
    System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
    Clear();
    return false;
}

bool FolderData::AddSubfolders(const wchar16* mask)
{
    const QFileInfoList list = List(m_folder, mask, QDir::Dirs);
    for (const QFileInfo& info : list) {
        shared_ptr<FolderData> sub = MakeFolderData(FromQ(info.absoluteFilePath()).GetPtr());
        if (!sub || !m_subfolders.push_back(sub)) {
            m_subfolders.clear_alloc_failed();
            System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
            Clear();
            return false;
        }
        sub->m_time = TimeOf(info);
    }
    return true;
}

void FolderData::AddFiles(const wchar16* mask)
{
    const QFileInfoList list = List(m_folder, mask, QDir::Files);
    for (const QFileInfo& info : list) {
        FolderEntry entry;
        entry.m_path = FromQ(info.absoluteFilePath());
        entry.m_time = TimeOf(info);
        entry.m_size = info.size();
        m_entries.push_back(std::move(entry));
        if (!CheckEntries())
            return;
    }
    m_entryCursor = 0;
}

void FolderData::GetFileDataFiltered(const char* pattern)
{
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pattern ? pcre_compile(pattern, 0, &error, &offset, nullptr) : nullptr;
    if (!re) {
        ZP_LOG(Log::Error, "<%s><%s> pcre error: %s", "Platform",
               "zp::FolderData::GetFileDataFiltered", error ? error : "null pattern");
        return;
    }
    const QFileInfoList list = List(m_folder, nullptr, QDir::Files);
    for (const QFileInfo& info : list) {
        const QByteArray name = info.fileName().toUtf8();
        int vector[10];
        if (pcre_exec(re, nullptr, name.constData(), name.size(), 0, 0, vector, 10) < 0)
            continue;
        FolderEntry entry;
        entry.m_path = FromQ(info.absoluteFilePath());
        entry.m_time.FromUnixSeconds(
            static_cast<int32>(info.lastModified().toMSecsSinceEpoch() / 1000));
        entry.m_size = info.size();
        m_entries.push_back(std::move(entry));
        if (!CheckEntries())
            break;
    }
    pcre_free(re);
    m_entryCursor = 0;
}

void FolderData::ListFiltered(const char* pattern)
{
    Clear();
    GetFileDataFiltered(pattern);
}

bool FolderData::ListFiles(const wchar16* mask, bool keep)
{
    if (!keep)
        Clear();
    AddFiles(mask);
    return true;
}

bool FolderData::Open(const wchar16* mask, bool recursive)
{
    Clear();
    AddFiles(mask);
    if (!recursive)
        return true;
    if (!AddSubfolders(u"*"))
        return false;
    StringW saved(m_folder);
    bool ok = TreeWalk(mask);
    m_folder = saved;
    m_entryCursor = 0;
    return ok;
}

bool FolderData::TreeWalk(const wchar16* mask)
{
    deque<shared_ptr<FolderData>> taken;
    taken.swap(m_subfolders);
    m_subfolderCursor = 0;
    for (uint64 i = 0; i < taken.size(); ++i) {
        m_folder = taken[i]->m_folder;
        AddFiles(mask);
        if (!AddSubfolders(u"*") || !TreeWalk(mask))
            return false;
    }
    return true;
}

bool FolderData::ListTree(const wchar16* fileMask, const wchar16* folderMask, bool recursive)
{
    Clear();
    if (!AddSubfolders(folderMask))
        return false;
    if (fileMask)
        AddFiles(fileMask);
    if (!recursive)
        return true;
    for (uint64 i = 0; i < m_subfolders.size(); ++i)
        if (!m_subfolders[i]->ListTree(fileMask, folderMask, true))
            return false;
    return true;
}

bool FolderData::ListByExtensions(const wchar16* extensions)
{
    Clear();
    AddFiles(u"*");
    const StringWS list(extensions ? extensions : u"");
    StringW framed;
    for (uint64 i = 0; i < m_entries.size();) {
        // The extension of the file name only: a dot in a folder name is not an extension.
        const wchar16* dot = LastDot(NameOf(m_entries[i].m_path.GetPtr()));
        bool keep = true;
        if (dot) {
            framed.Set(u"\n");
            framed.Append(dot + 1);
            framed.Append(u"\n");
            keep = list.Find(framed.GetPtr()) >= 0;
        }
        if (keep)
            ++i;
        else
            m_entries.erase(m_entries.begin() + static_cast<int64>(i));
    }
    m_entryCursor = 0;
    return true;
}

void FolderData::AppendExtension(StringW& list, const wchar16* extension)
{
    if (!list.GetLength())
        list.Append(u"\n");
    list.Append(extension ? extension : u"");
    list.Append(u"\n");
}

void FolderData::MaskToPattern(StringA& pattern, const char* mask)
{
    if (!mask || !mask[0])
        return;
    if (pattern.GetLength())
        pattern.Append("|");
    pattern.Append("(");
    const char* p = mask;
    if (*p == '*')
        ++p;
    else
        pattern.Append("^");
    for (; *p; ++p) {
        char c = *p;
        if (c == '*') {
            pattern.Append(".*");
        } else if (c == '?') {
            pattern.Append(".?");
        } else if (std::strchr("\\^$.|+()[]{}", c)) {
            // A file name character, not an operator.
            char escaped[3] = {'\\', c, 0};
            pattern.Append(escaped);
        } else {
            char one[2] = {c, 0};
            pattern.Append(one);
        }
    }
    size_t n = std::strlen(mask);
    if (mask[n - 1] != '*')
        pattern.Append("$");
    pattern.Append(")");
}

void FolderData::AppendFrom(const shared_ptr<FolderData>& other)
{
    if (!other)
        return;
    for (uint64 i = 0; i < other->m_subfolders.size(); ++i)
        m_subfolders.push_back(other->m_subfolders[i]);
    for (uint64 i = 0; i < other->m_entries.size(); ++i) {
        m_entries.push_back(other->m_entries[i]);
        if (!CheckEntries())
            return;
    }
    m_entryCursor = 0;
}

bool FolderData::ScanStandardFolders(shared_ptr<FolderData>& out, const wchar16* path,
                                     const wchar16* mask, bool unique, bool recursive)
{
    StandardScan scan;
    if (!StartStandardScan(out, path, scan))
        return false;
    const StringW* previous = nullptr;
    for (const StringW& root : scan.roots) {
        if (!root.GetLength() || (previous && root.Compare(previous->GetPtr()) == 0))
            continue;
        previous = &root;
        scan.scratch->SetFolder(JoinRoot(root, scan.relative).GetPtr());
        scan.scratch->Open(mask, recursive);
        out->AppendFrom(scan.scratch);
    }
    if (unique && out->m_entries.size()) {
        const int32 key = recursive ? SortByPathDate : SortByNameDate;
        out->Sort(0, 2, key, false);
        Roots r;
        System::GetAppResBasePathNS(r.res, 0, false);
        System::GetAppResBasePathNS(r.data, 1, false);
        for (uint64 i = 1; i < out->m_entries.size();) {
            const FolderEntry& a = out->m_entries[i - 1];
            const FolderEntry& b = out->m_entries[i];
            bool same = recursive
                            ? WcsICmp(Relative(a.m_path.GetPtr(), r.res, r.data),
                                      Relative(b.m_path.GetPtr(), r.res, r.data)) == 0
                            : WcsICmp(NameOf(a.m_path.GetPtr()), NameOf(b.m_path.GetPtr())) == 0;
            if (same)
                out->m_entries.erase(out->m_entries.begin() + static_cast<int64>(i));
            else
                ++i;
        }
    }
    out->m_entryCursor = 0;
    return true;
}

bool FolderData::ScanStandardSubfolders(shared_ptr<FolderData>& out, const wchar16* path,
                                        const wchar16* folderMask, bool recursive)
{
    StandardScan scan;
    if (!StartStandardScan(out, path, scan))
        return false;
    for (int32 i = 0; i < 2; ++i) {
        if (i == 1 && scan.roots[1].Compare(scan.roots[0].GetPtr()) == 0)
            continue;
        StringW folder = scan.roots[i].GetLength() ? JoinRoot(scan.roots[i], scan.relative)
                                                   : StringW(scan.relative);
        Path::AddTrailingSlash(folder);
        scan.scratch->SetFolder(folder.GetPtr());
        scan.scratch->ListTree(nullptr, folderMask, recursive);
        out->AppendFrom(scan.scratch);
    }
    out->m_subfolderCursor = 0;
    return true;
}

void FolderData::Next()
{
    if (m_entryCursor < m_entries.size())
        ++m_entryCursor;
}

const wchar16* FolderData::GetPath() const
{
    return m_entryCursor < m_entries.size() ? m_entries[m_entryCursor].m_path.GetPtr() : nullptr;
}

const Time* FolderData::GetTime() const
{
    return m_entryCursor < m_entries.size() ? &m_entries[m_entryCursor].m_time : nullptr;
}

int64 FolderData::GetValue() const
{
    return m_entryCursor < m_entries.size() ? m_entries[m_entryCursor].m_size : 0;
}

int32 FolderData::GetIndex() const
{
    return m_entryCursor < m_entries.size() ? static_cast<int32>(m_entryCursor) : 0;
}

void FolderData::SetIndex(int32 index)
{
    if (static_cast<uint64>(static_cast<uint32>(index)) < m_entries.size())
        m_entryCursor = static_cast<uint32>(index);
}

const wchar16* FolderData::GetPathAt(int32 index) const
{
    if (index < 0 || static_cast<uint64>(index) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<uint64>(index)].m_path.GetPtr();
}

const Time* FolderData::GetTimeAt(int32 index) const
{
    if (index < 0 || static_cast<uint64>(index) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<uint64>(index)].m_time;
}

void FolderData::NextSubfolder()
{
    if (m_subfolderCursor < m_subfolders.size())
        ++m_subfolderCursor;
}

FolderData* FolderData::GetSubfolder() const
{
    return m_subfolderCursor < m_subfolders.size() ? m_subfolders[m_subfolderCursor].get()
                                                   : nullptr;
}

const Time* FolderData::GetSubfolderTime() const
{
    return m_subfolderCursor < m_subfolders.size() ? &m_subfolders[m_subfolderCursor]->m_time
                                                   : nullptr;
}

int32 FolderData::FindEntry(const wchar16* path, const Time* time) const
{
    for (uint64 i = 0; i < m_entries.size(); ++i) {
        const FolderEntry& e = m_entries[i];
        if (WcsICmp(e.m_path.GetPtr(), path ? path : u"") == 0 && (!time || e.m_time == *time))
            return static_cast<int32>(i);
    }
    return -1;
}

int32 FolderData::FindEntryByMask(const wchar16* mask, const Time* time, int32 start) const
{
    if (!mask || !mask[0] || start < 0)
        return -1;
    deque<StringW> pieces = StringW(mask).Split(u"*", true);
    const uint32 maskLength = str_detail::Length(mask);
    const bool leadingStar = mask[0] == u'*';
    const bool trailingStar = mask[maskLength - 1] == u'*';
    for (uint64 i = static_cast<uint64>(start); i < m_entries.size(); ++i) {
        const FolderEntry& e = m_entries[i];
        if (time && !(e.m_time == *time))
            continue;
        StringW name(NameOf(e.m_path.GetPtr()));
        int32 end = 0;
        bool ok = true;
        for (uint64 k = 0; ok && k < pieces.size(); ++k) {
            // Each piece is searched from the start of the name (so "a*a" misses "aba").
            int32 at = FindNoCase(name.GetPtr(), pieces[k].GetPtr());
            if (at < 0 || at < end || (k == 0 && !leadingStar && at != 0))
                ok = false;
            else
                end = at + static_cast<int32>(pieces[k].GetLength());
        }
        if (ok && (trailingStar || end == static_cast<int32>(name.GetLength())))
            return static_cast<int32>(i);
    }
    return -1;
}

void FolderData::RemoveEntry(int32 index)
{
    if (index >= 0 && static_cast<uint64>(index) < m_entries.size())
        m_entries.erase(m_entries.begin() + index);
    m_entryCursor = 0;
}

void FolderData::Sort(int32 subfolderOrder, int32 entryOrder, int32 key, bool recursive)
{
    if (subfolderOrder != 0 && m_subfolders.size() > 1) {
        std::vector<shared_ptr<FolderData>> v(m_subfolders.begin(), m_subfolders.end());
        const bool up = subfolderOrder == 1;
        std::stable_sort(v.begin(), v.end(), [up](const auto& a, const auto& b) {
            int32 c = WcsICmp(a->m_folder.GetPtr(), b->m_folder.GetPtr());
            return up ? c < 0 : c > 0;
        });
        for (uint64 i = 0; i < v.size(); ++i)
            m_subfolders[i] = v[i];
    }
    if (entryOrder != 0) {
        if (key < SortByName || key > SortByPath) {
            System::Assert(false, "false", "zp::FolderData::Sort", __FILE__, __LINE__);
        } else if (m_entries.size() > 1) {
            Roots roots;
            if (key == SortByPathDate) {
                System::GetAppResBasePathNS(roots.res, 0, false);
                System::GetAppResBasePathNS(roots.data, 1, false);
            }
            std::vector<FolderEntry> v;
            v.reserve(m_entries.size());
            for (uint64 i = 0; i < m_entries.size(); ++i)
                v.push_back(std::move(m_entries[i]));
            const bool up = entryOrder == 1;
            // A merge sort: the extension key is not a strict order (it falls back to whole paths),
            // which a merge tolerates without ever leaving the range.
            std::stable_sort(v.begin(), v.end(), [&](const FolderEntry& a, const FolderEntry& b) {
                int32 c = CompareBy(a, b, key, &roots);
                return up ? c < 0 : c > 0;
            });
            for (uint64 i = 0; i < v.size(); ++i)
                m_entries[i] = std::move(v[i]);
        }
    }
    if (recursive)
        for (uint64 i = 0; i < m_subfolders.size(); ++i)
            m_subfolders[i]->Sort(subfolderOrder, entryOrder, key, true);
}

} // namespace zp
