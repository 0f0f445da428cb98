// The database container: header, table directory, flush and close.

#include "Platform/Containers/Database/db_database.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/IO/File/Files.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <sys/statvfs.h>

#include <cstring>
#include <new>

namespace zp {

namespace {
const char KMagic[5] = {'A', 'S', 'D', 'B', '1'};
constexpr int32 KErrFlush = 7;
constexpr uint32 KCreateBuffer = 4096;

bool SameName(const wchar16* a, const wchar16* b)
{
    for (uint32 i = 0; i < dbdatabase<int>::DB_TABLE_NAME_LEN; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return true;
}
} // namespace

dbdatabase<int>::~dbdatabase()
{
    close(true);
}

void dbdatabase<int>::release()
{
    if (m_stream) {
        m_stream->~BinFile();
        CoreFree(m_stream);
        m_stream = nullptr;
    }
    m_dir.clear();
    m_state = 0;
    m_dir_changed = false;
    m_work_path = u"";
}

bool dbdatabase<int>::open_stream(const wchar16* file, int32 mode, uint32 buffer_size)
{
    void* mem = CoreAlloc(buffer_size ? sizeof(BuffBinFile) : sizeof(BinFile));
    if (!mem)
        return false;
    BinFile* f = buffer_size ? static_cast<BinFile*>(new (mem) BuffBinFile()) : new (mem) BinFile();
    if (!f->Open(file, mode, buffer_size)) {
        f->~BinFile();
        CoreFree(mem);
        return false;
    }
    m_stream = f;
    m_state = 1;
    return true;
}

bool dbdatabase<int>::create(const wchar16* path, const wchar16* work_path, int32 base)
{
    close(true);
    m_path = path ? path : u"";
    // Buffered: a new database is written in many small pieces (nodes, records, headers).
    if (!open_stream(work_path ? work_path : path, FileReadWrite, KCreateBuffer))
        return false;
    if (work_path)
        m_work_path = work_path;
    m_read_only = false;
    m_base = base;
    bool ok = true;
    if (base > 0)
        ok = m_stream->Grow(base);
    ok = ok && m_stream->Seek(base, SeekFromStart) && m_stream->Write(KMagic, 5) == 5 &&
         m_stream->Write(uint32(0)) && write_extension(*m_stream);
    if (!ok)
        release();
    return ok;
}

bool dbdatabase<int>::open(const wchar16* path, const wchar16* work_path, bool read_only,
                           int32 base, uint32 buffer_size)
{
    close(true);
    m_path = path ? path : u"";
    const wchar16* file = path;
    if (!read_only && work_path) {
        if (!Files::CopyFile(path, work_path, true))
            return false;
        file = work_path;
    }
    if (!open_stream(file, read_only ? FileRead : FileUpdate, buffer_size))
        return false;
    if (file != path)
        m_work_path = file;
    m_read_only = read_only;
    m_base = base;
    char magic[5] = {};
    if (!m_stream->Seek(base, SeekFromStart) || m_stream->Read(magic, 5) != 5 ||
        std::memcmp(magic, KMagic, 5) != 0) {
        release();
        return false;
    }
    return read_directory();
}

bool dbdatabase<int>::read_directory()
{
    uint32 count = 0;
    if (!m_stream->Read(count) || !read_extension(*m_stream))
        return false;
    // Each entry takes 36 bytes of the file: a larger count is damage.
    const int64 size = m_stream->GetSize();
    if (uint64(count) * KEntrySize > uint64(size > 0 ? size : 0))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        TEntry e;
        if (i > 0) {
            int32 link = 0;
            if (!m_stream->Read(link) || !m_stream->Seek(int64(m_base) + link, SeekFromStart))
                return false;
        }
        e.position = int32(m_stream->Tell());
        uint8 raw[32];
        if (m_stream->Read(raw, 32) != 32)
            return false;
        for (uint32 k = 0; k < DB_TABLE_NAME_LEN; ++k)
            e.name[k] = wchar16(raw[2 * k] | raw[2 * k + 1] << 8);
        e.name[DB_TABLE_NAME_LEN] = 0;
        if (!m_dir.push_back(e))
            return false;
    }
    return true;
}

StringW dbdatabase<int>::table_name(uint32 i) const
{
    StringW s;
    if (i < m_dir.size())
        s = m_dir[i].name;
    return s;
}

int32 dbdatabase<int>::_add_table(const wchar16* name, dbtable_base* table, bool new_table)
{
    ZP_ASSERT(!new_table || !m_read_only, "zp::dbdatabase<int>::_add_table");
    uint32 len = 0;
    while (name && name[len])
        ++len;
    ZP_ASSERT(len <= DB_TABLE_NAME_LEN, "zp::dbdatabase<int>::_add_table");
    if (!m_stream || !name)
        return -1;
    wchar16 cut[DB_TABLE_NAME_LEN + 1] = {};
    for (uint32 i = 0; i < len && i < DB_TABLE_NAME_LEN; ++i)
        cut[i] = name[i];
    TEntry* found = nullptr;
    for (uint64 i = 0; i < m_dir.size(); ++i)
        if (SameName(m_dir[i].name, cut))
            found = &m_dir[i];
    if (new_table) {
        if (found || m_read_only || !m_stream->SeekEnd())
            return -1;
        TEntry e;
        e.table = table;
        std::memcpy(e.name, cut, sizeof(cut));
        e.position = int32(m_stream->Tell());
        if (!m_stream->Grow(KEntrySize) || !m_dir.push_back(e))
            return -1;
        m_dir_changed = true;
        return e.position + int32(KEntrySize);
    }
    if (!found)
        return -1;
    ZP_ASSERT(found->table == NULL, "zp::dbdatabase<int>::_add_table");
    found->table = table;
    return found->position + int32(KEntrySize);
}

void dbdatabase<int>::_remove_table(dbtable_base* table)
{
    for (uint64 i = 0; i < m_dir.size(); ++i)
        if (m_dir[i].table == table)
            m_dir[i].table = nullptr;
}

bool dbdatabase<int>::flush(bool closing, bool copy_back)
{
    if (!m_stream && m_dir.empty())
        return false;
    bool ok = m_stream != nullptr;
    if (ok && m_dir_changed && !m_read_only)
        ok = m_stream->Seek(int64(m_base) + 5, SeekFromStart) &&
             m_stream->Write(uint32(m_dir.size()));
    for (uint64 i = 0; i < m_dir.size(); ++i) {
        dbtable_base* t = m_dir[i].table;
        if (t) {
            if (closing)
                t->Close(); // detaches itself from the entry
            else if (!t->Flush())
                ok = false;
        }
        if (m_stream && m_dir_changed && !m_read_only) {
            uint8 raw[32] = {};
            for (uint32 k = 0; k < DB_TABLE_NAME_LEN; ++k) {
                raw[2 * k] = uint8(m_dir[i].name[k]);
                raw[2 * k + 1] = uint8(m_dir[i].name[k] >> 8);
            }
            bool w =
                m_stream->Seek(m_dir[i].position, SeekFromStart) && m_stream->Write(raw, 32) == 32;
            if (w && i + 1 < m_dir.size())
                w = m_stream->Write(int32(m_dir[i + 1].position - m_base));
            ok = ok && w;
        }
    }
    if (m_stream && !m_read_only && !m_stream->Flush())
        ok = false;
    m_dir_changed = false;
    if (ok && m_stream && copy_back && !m_read_only && m_work_path.GetLength()) {
        // The working copy goes back over the database's own path.
        ok = Files::CopyFile(m_work_path.GetPtr(), m_path.GetPtr(), true);
    }
    if (!ok)
        System::SetLastError(KErrFlush, 0, __LINE__, __FILE__, "zp::dbdatabase<int>::flush");
    return ok;
}

bool dbdatabase<int>::close(bool save)
{
    if (!m_stream && m_dir.empty()) {
        release();
        return true;
    }
    if (!save)
        m_dir_changed = false;
    const bool ok = flush(true, save);
    if (m_stream) {
        m_stream->Close();
        if (m_work_path.GetLength())
            Files::DeleteFile(m_work_path.GetPtr());
    }
    release();
    return ok;
}

int64 dbdatabase<int>::free_space() const
{
    char* p = Log::WideArg(m_path.GetPtr());
    if (!p)
        return -1;
    struct statvfs st;
    int64 result = -1;
    if (statvfs(p, &st) == 0)
        result = int64(st.f_bavail) * int64(st.f_frsize);
    CoreFree(p);
    return result;
}

} // namespace zp
