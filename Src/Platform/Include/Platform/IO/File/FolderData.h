#pragma once

// FolderData: the listing of one folder: its path (always ending with '/'), its subfolders as
// FolderData objects of their own and its file entries (absolute path, last-modified time,
// size), each list with a cursor. Listings go through Qt and keep the file system's order until
// Sort is asked for. Symbolic links are never listed, so walks cannot loop or leave the tree;
// hidden files and folders are not listed either.
//
// Threads: no lock. One thread fills and reads an object; share it only once complete.

#include "Platform/DateTime/Time.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class StringA;

enum SortKey : int32 {
    SortByName = 0,      // file name, without case
    SortByExtension = 1, // text after the last '.', then the whole path, without case
    SortByDate = 2,
    SortByNameDate = 3, // file name, equal names by time
    SortByPathDate = 4, // path relative to its root, equal ones by time
    SortByPath = 5,
};

struct FolderEntry
{
    StringW m_path;
    Time m_time;
    int64 m_size = 0;
};

class FolderData : public zpAlloc
{
public:
    explicit FolderData(const wchar16* path);
    virtual ~FolderData();
    FolderData(const FolderData&) = delete;
    FolderData& operator=(const FolderData&) = delete;

    const StringW& GetFolder() const { return m_folder; }
    void SetFolder(const wchar16* path);
    Time GetFolderTime() const { return m_time; }
    void SetFolderTime(Time t) { m_time = t; }

    void Clear();
    // Subfolders matching mask (a Qt wildcard, case ignored); false when memory failed.
    bool AddSubfolders(const wchar16* mask);
    void AddFiles(const wchar16* mask);
    // Appends the files whose names match a UTF-8 regular expression (PCRE); a pattern that
    // does not compile is logged and appends nothing.
    void GetFileDataFiltered(const char* pattern);
    void ListFiltered(const char* pattern);
    bool ListFiles(const wchar16* mask, bool keep);
    // The files of the folder (and, recursive, of the tree below, depth-first pre-order).
    bool Open(const wchar16* mask, bool recursive);
    // A tree of FolderData objects, each with its own subfolders and files (fileMask null: none).
    bool ListTree(const wchar16* fileMask, const wchar16* folderMask, bool recursive);
    // All files, then only those whose file name's extension is in the list ("\njpg\npng\n").
    bool ListByExtensions(const wchar16* extensions);
    static void AppendExtension(StringW& list, const wchar16* extension);
    // Appends to pattern the regular expression of a wildcard mask ('*' and '?'; every other
    // character is matched literally).
    static void MaskToPattern(StringA& pattern, const char* mask);
    void AppendFrom(const shared_ptr<FolderData>& other);

    // The same relative folder under the resources root and the data root, in that order (each
    // folder once). unique keeps only the newest copy of each file name (recursive: of each
    // relative path).
    static bool ScanStandardFolders(shared_ptr<FolderData>& out, const wchar16* path,
                                    const wchar16* mask, bool unique, bool recursive);
    static bool ScanStandardSubfolders(shared_ptr<FolderData>& out, const wchar16* path,
                                       const wchar16* folderMask, bool recursive);

    // --- Cursors and lookups ---
    void Reset() { m_entryCursor = 0; }
    void Next();
    const wchar16* GetPath() const;
    const Time* GetTime() const;
    int64 GetValue() const;
    int32 GetIndex() const;
    void SetIndex(int32 index);
    const wchar16* GetPathAt(int32 index) const;
    const Time* GetTimeAt(int32 index) const;
    uint64 GetEntryCount() const { return m_entries.size(); }
    uint64 GetSubfolderCount() const { return m_subfolders.size(); }
    void ResetSubfolders() { m_subfolderCursor = 0; }
    void NextSubfolder();
    FolderData* GetSubfolder() const;
    const Time* GetSubfolderTime() const;
    int32 FindEntry(const wchar16* path, const Time* time) const;
    int32 FindEntryByMask(const wchar16* mask, const Time* time, int32 start) const;
    void RemoveEntry(int32 index);
    void Sort(int32 subfolderOrder, int32 entryOrder, int32 key, bool recursive);

private:
    bool TreeWalk(const wchar16* mask);
    bool CheckEntries();

    StringW m_folder;
    deque<shared_ptr<FolderData>> m_subfolders;
    deque<FolderEntry> m_entries;
    uint64 m_subfolderCursor = 0;
    uint64 m_entryCursor = 0;
    Time m_time;
};

// A FolderData with its counts in one block; empty when memory fails.
shared_ptr<FolderData> MakeFolderData(const wchar16* path);

} // namespace zp
