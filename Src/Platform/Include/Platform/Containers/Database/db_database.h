#pragma once

// dbdatabase<int>: the single-file keyed database that holds the paged B-tree tables.
//
// File (little-endian, positions are i32, the database starts at `base`):
//   base + 0   "ASDB1" (no terminator), u32 table count, database extension (none here)
//   base + 9   directory entry 0; each entry is 36 bytes: 16 UTF-16LE units of name (zero
//              filled, a 16-unit name has no terminator), then i32 link = next entry - base
//              (written only when a next entry exists)
//   entry + 36 the table's header (dbtable), its nodes and records follow in the file
//
// Walks along the directory are bounded by the file's size, so a damaged file cannot hang them.
// Threads: one thread at a time; the owner serialises every call, tables included.

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class dbtable_base;

template <class Offset> class dbdatabase;

template <> class dbdatabase<int>
{
public:
    using offset_type = int32;
    static constexpr uint32 DB_TABLE_NAME_LEN = 16;
    static constexpr uint32 KEntrySize = 36;

    dbdatabase() = default;
    virtual ~dbdatabase();
    dbdatabase(const dbdatabase&) = delete;
    dbdatabase& operator=(const dbdatabase&) = delete;

    virtual bool read_extension(Stream&) { return true; }
    virtual bool write_extension(Stream&) { return true; }

    // Creates (truncating) work_path, or path when work_path is null.
    bool create(const wchar16* path, const wchar16* work_path = nullptr, int32 base = 0);
    // Writable with a work path: path is copied over work_path and the copy is used.
    bool open(const wchar16* path, const wchar16* work_path, bool read_only, int32 base = 0,
              uint32 buffer_size = 0);
    bool close(bool save = true);
    bool flush(bool closing, bool copy_back);

    // The header position of the table's entry, or -1 (a new table's name exists, an existing
    // one's does not).
    int32 _add_table(const wchar16* name, dbtable_base* table, bool new_table);
    void _remove_table(dbtable_base* table);

    bool is_open() const { return m_stream != nullptr; }
    bool is_read_only() const { return m_read_only; }
    int32 state() const { return m_state; }
    BinFile* stream() const { return m_stream; }
    int32 base() const { return m_base; }
    const StringW& path() const { return m_path; }
    uint32 table_count() const { return uint32(m_dir.size()); }
    // The stored name of directory entry i (UTF-16, up to 16 units).
    StringW table_name(uint32 i) const;
    // Free bytes on the volume of the database's file; -1 when unknown.
    int64 free_space() const;

private:
    struct TEntry
    {
        dbtable_base* table = nullptr;
        wchar16 name[DB_TABLE_NAME_LEN + 1] = {};
        int32 position = 0;
    };
    bool open_stream(const wchar16* file, int32 mode, uint32 buffer_size);
    bool read_directory();
    void release();

    BinFile* m_stream = nullptr;
    int32 m_state = 0;
    bool m_read_only = false;
    bool m_dir_changed = false;
    int32 m_base = 0;
    StringW m_path;
    StringW m_work_path; // empty: the database works on its own file
    vector<TEntry> m_dir;
};

} // namespace zp
