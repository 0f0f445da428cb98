// MapFile, MemExtension and the shared table of whole-file read-only views.

#include "Platform/IO/MapFileStream.h"

#include "OS/OsMapping.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <map>
#include <mutex>
#include <string>

namespace zp {

// One open file or shared-memory object and, when it is shared through the table, its one
// whole-file view.
class MapFile::PMapFileImpl : public zpAlloc
{
public:
    ~PMapFileImpl() { Close(0, false); }

    bool Create(const wchar16* fileName, int32 mode, int32 shareKind, uint64 size,
                const wchar16* mappingName)
    {
        if (mode != 2 && mode != 4 && mode != 5) {
            System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
        if (shareKind < 0 || shareKind > 3) {
            System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
        m_readOnly = mode == 2;
        int32 err = 0;
        if (fileName) {
            if (!m_object.OpenFile(fileName, mode, &err)) {
                System::SetLastError(3, err, __LINE__, __FILE__, nullptr);
                return false;
            }
            m_name.Set(fileName);
            // A writable file shorter than the size asked for grows to it, so that the
            // mapping can cover it.
            const int64 length = m_object.GetLength();
            if (!m_readOnly && size && length >= 0 && static_cast<uint64>(length) < size &&
                !m_object.SetLength(size)) {
                m_object.Close();
                System::SetLastError(3, 0, __LINE__, __FILE__, nullptr);
                return false;
            }
            return true;
        }
        if (!m_object.CreateMemory(mappingName, size, &err)) {
            System::SetLastError(3, err, __LINE__, __FILE__, nullptr);
            return false;
        }
        return true;
    }

    bool OpenMapping(const wchar16* mappingName, int32 mode)
    {
        if (mode != 2 && mode != 4) {
            System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
        m_readOnly = mode == 2;
        int32 err = 0;
        if (!m_object.OpenMemory(mappingName, m_readOnly, &err)) {
            System::SetLastError(3, err, __LINE__, __FILE__, nullptr);
            return false;
        }
        return true;
    }

    void Close(uint64 newSize, bool cut)
    {
        UnmapShared();
        if (!m_readOnly && (cut || newSize != 0))
            m_object.SetLength(newSize);
        m_object.Close();
    }

    void UnmapShared()
    {
        if (m_sharedView)
            m_object.Unmap(m_sharedView, m_sharedLength);
        m_sharedView = nullptr;
        m_sharedLength = 0;
    }

    os::MappedObject m_object;
    StringW m_name;
    bool m_readOnly = false;
    // The whole-file view shared through the table (null otherwise).
    void* m_sharedView = nullptr;
    uint64 m_sharedLength = 0;
};

// The process-wide table of shared whole-file read-only views: file name (ordinal, cut to 260
// units) to the mapped file. It lives while some MapFile holds it; the weak reference only lets
// the next MapFile find it.
class MapFile::PSharedMapFileData
{
public:
    ~PSharedMapFileData();
    std::map<std::u16string, shared_ptr<PMapFileImpl>> m_entries;
};

namespace {

std::mutex& TableLock()
{
    static std::mutex* lock = new std::mutex(); // kept to the very end of the process
    return *lock;
}

std::weak_ptr<MapFile::PSharedMapFileData>& TableRef()
{
    static std::weak_ptr<MapFile::PSharedMapFileData>* ref =
        new std::weak_ptr<MapFile::PSharedMapFileData>();
    return *ref;
}

std::u16string KeyOf(const StringW& name)
{
    std::u16string key(name.GetPtr());
    if (key.size() > 260)
        key.resize(260);
    return key;
}

} // namespace

MapFile::PSharedMapFileData::~PSharedMapFileData()
{
    // Entries release their mapped files outside the lock (destructors unmap).
}

MapFile::MapFile() : BinMem(-1) {}

MapFile::MapFile(const MapFile& other) : BinMem(-1), m_file(other.m_file), m_table(other.m_table) {}

MapFile::MapFile(MapFile&& other) noexcept
    : BinMem(-1), m_file(std::move(other.m_file)), m_table(std::move(other.m_table))
{
    other.m_file.reset();
    other.m_table.reset();
}

MapFile& MapFile::operator=(const MapFile& other)
{
    if (this != &other) {
        Close();
        m_file = other.m_file;
        m_table = other.m_table;
    }
    return *this;
}

MapFile& MapFile::operator=(MapFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_file = std::move(other.m_file);
        m_table = std::move(other.m_table);
        other.m_file.reset();
        other.m_table.reset();
    }
    return *this;
}

MapFile::~MapFile()
{
    UnmapOwnView();
    BinMem::Detach();
    Release(0);
}

bool MapFile::Writable()
{
    return m_file && !m_file->m_readOnly;
}

bool MapFile::IsReadOnly() const
{
    return !m_file || m_file->m_readOnly;
}

void MapFile::UnmapOwnView()
{
    if (m_view && m_file)
        m_file->m_object.Unmap(m_view, m_viewLength);
    m_view = nullptr;
    m_viewLength = 0;
}

bool MapFile::Create(const wchar16* fileName, int32 mode, int32 shareKind, uint64 size,
                     const wchar16* mappingName)
{
    // The region of the file being replaced goes first: nothing may point into it afterwards.
    Close();
    Release(0);
    m_file = make_shared<PMapFileImpl>();
    if (!m_file)
        return false;
    if (fileName && Path::IsResourcePath(fileName)) {
        if (mode != 2) {
            System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
    }
    return m_file->Create(fileName, mode, shareKind, size, mappingName);
}

bool MapFile::OpenMapping(const wchar16* mappingName, int32 mode)
{
    Close();
    Release(0);
    m_file = make_shared<PMapFileImpl>();
    return m_file && m_file->OpenMapping(mappingName, mode);
}

bool MapFile::Map(uint64 offset, uint64 size)
{
    if (!m_file)
        return false;
    if (IsOpen())
        Close();
    PMapFileImpl& file = *m_file;
    const int64 length = file.m_object.GetLength();
    const bool shared = file.m_readOnly && file.m_name.GetLength() && offset == 0 && length > 0 &&
                        (size == 0 || size == static_cast<uint64>(length));
    if (shared) {
        std::lock_guard<std::mutex> guard(TableLock());
        std::shared_ptr<PSharedMapFileData> table = TableRef().lock();
        if (!table) {
            table = std::make_shared<PSharedMapFileData>();
            TableRef() = table;
        }
        m_table = table;
        const std::u16string key = KeyOf(file.m_name);
        auto it = table->m_entries.find(key);
        if (it == table->m_entries.end()) {
            uint64 mapped = 0;
            void* view =
                file.m_object.Map(0, static_cast<uint64>(length), file.m_readOnly, &mapped);
            if (!view) {
                System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
                m_table.reset();
                return false;
            }
            file.m_sharedView = view;
            file.m_sharedLength = mapped;
            table->m_entries[key] = m_file;
        } else {
            m_file = it->second;
        }
        // Never past what the view covers, even when the file has grown since.
        PMapFileImpl& entry = *m_file;
        uint64 n = entry.m_sharedLength;
        const int64 now = entry.m_object.GetLength();
        if (now >= 0 && static_cast<uint64>(now) < n)
            n = static_cast<uint64>(now);
        BinMem::Release();
        m_pMem = static_cast<uint8*>(entry.m_sharedView);
        m_pEnd = m_pCapEnd = m_pMem + n;
        m_pCursor = m_pMem;
        m_owned = false;
        return IsOpen();
    }
    // A region of our own, never past the end of a file.
    uint64 n = size;
    if (file.m_object.IsFile()) {
        if (length < 0 || offset >= static_cast<uint64>(length))
            return false;
        const uint64 left = static_cast<uint64>(length) - offset;
        if (n == 0 || n > left)
            n = left;
    } else if (n == 0) {
        n = length > 0 ? static_cast<uint64>(length) : 0;
    }
    if (n == 0)
        return false;
    uint64 skip = 0;
    void* view = file.m_object.MapRange(offset, n, file.m_readOnly, &m_viewLength, &skip);
    if (!view) {
        System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    m_view = view;
    m_table.reset();
    BinMem::Release();
    m_pMem = static_cast<uint8*>(view) + skip;
    m_pEnd = m_pCapEnd = m_pMem + n;
    m_pCursor = m_pMem;
    m_owned = false;
    return IsOpen();
}

void MapFile::Close()
{
    if (!m_file) {
        BinMem::Detach();
        return;
    }
    BinMem::Detach();
    UnmapOwnView();
    if (m_table) {
        // Keep a file of our own open for the next Map; the shared entry goes when only the
        // table still holds it.
        const StringW name(m_file->m_name);
        shared_ptr<PMapFileImpl> fresh = make_shared<PMapFileImpl>();
        shared_ptr<PMapFileImpl> old = m_file;
        m_file = fresh;
        if (fresh)
            fresh->Create(name.GetPtr(), 2, 1, 0, nullptr);
        shared_ptr<PMapFileImpl> erased;
        {
            std::lock_guard<std::mutex> guard(TableLock());
            auto it = m_table->m_entries.find(KeyOf(name));
            old.reset();
            if (it != m_table->m_entries.end() && it->second.use_count() == 1) {
                erased = it->second;
                m_table->m_entries.erase(it);
            }
        }
        m_table.reset(); // the table itself may go here (its last holder)
    }
}

bool MapFile::SetSize(int64 nSize)
{
    if (!m_file || nSize < 0)
        return false;
    if (m_file->m_readOnly)
        return true;
    return m_file->m_object.SetLength(static_cast<uint64>(nSize));
}

void MapFile::Release(uint64 newSize)
{
    if (!m_file)
        return;
    UnmapOwnView();
    if (!m_file->m_readOnly) {
        // Handles close only with the last user: copies may still hold regions of it.
        if (m_file.use_count() == 1)
            m_file->Close(newSize, false);
        m_file.reset();
        return;
    }
    if (m_table) {
        const std::u16string key = KeyOf(m_file->m_name);
        m_file.reset();
        shared_ptr<PMapFileImpl> erased;
        {
            std::lock_guard<std::mutex> guard(TableLock());
            auto it = m_table->m_entries.find(key);
            if (it != m_table->m_entries.end() && it->second.use_count() == 1) {
                erased = it->second;
                m_table->m_entries.erase(it);
            }
        }
        m_table.reset();
        return;
    }
    m_file.reset();
}

bool MapFile::Flush(uint64 count)
{
    if (!m_file)
        return false;
    if (m_file->m_readOnly || !m_pMem)
        return true;
    // The region from its first byte, never beyond it.
    const uint64 length = static_cast<uint64>(m_pCapEnd - m_pMem);
    if (count == 0 || count > length)
        count = length;
    int32 err = 0;
    if (!os::MappedObject::Sync(m_pMem, count, &err)) {
        System::SetLastError(6, err, __LINE__, __FILE__, nullptr);
        return false;
    }
    return true;
}

bool MapFile::Lock(uint64 offset, uint64 size)
{
    if (!m_file || !m_pMem)
        return false;
    int32 err = 0;
    if (!os::MappedObject::LockPages(m_pMem + offset, size, &err)) {
        ZP_LOG(Log::Error, "<%s><%s> Error locking size %I64u: %d", "Platform",
               "MapFile::PMapFileImpl::Lock", size, err);
        return false;
    }
    return true;
}

bool MapFile::Unlock(uint64 offset, uint64 size)
{
    if (!m_file || !m_pMem)
        return false;
    return os::MappedObject::UnlockPages(m_pMem + offset, size, nullptr);
}

bool MapFile::LockAddress(const void* address, uint64 size)
{
    return os::MappedObject::LockPages(address, size, nullptr);
}

bool MapFile::UnlockAddress(const void* address, uint64 size)
{
    return os::MappedObject::UnlockPages(address, size, nullptr);
}

const wchar16* MapFile::GetFileName() const
{
    return m_file ? m_file->m_name.GetPtr() : nullptr;
}

bool MapFile::Exists(const wchar16* mappingName)
{
    return os::MappedObject::MemoryExists(mappingName);
}

void MapFile::GetSharedFiles(deque<TSharedFileInfo>& out)
{
    std::lock_guard<std::mutex> guard(TableLock());
    std::shared_ptr<PSharedMapFileData> table = TableRef().lock();
    if (!table)
        return;
    for (const auto& entry : table->m_entries) {
        TSharedFileInfo info;
        info.m_name.Set(entry.first.c_str());
        const int32 count = entry.second.use_count();
        info.m_users = count > 0 ? count - 1 : 0;
        out.push_back(std::move(info));
    }
}

// --- MemExtension ---

MemExtension::~MemExtension()
{
    if (m_createdName.GetLength())
        os::MappedObject::RemoveMemory(m_createdName.GetPtr());
}

void* MemExtension::Create(const wchar16* mappingName, uint64 size)
{
    if (!MapFile::Create(nullptr, 4, 0, size, mappingName) || !Map(0, size)) {
        System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
        Release(0);
        return nullptr;
    }
    m_createdName.Set(mappingName ? mappingName : u"");
    return m_pMem;
}

void* MemExtension::Open(const wchar16* mappingName, uint64 size, bool& created)
{
    bool made = false;
    if (!OpenMapping(mappingName, 4)) {
        if (!MapFile::Create(nullptr, 4, 3, size, mappingName)) {
            System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
            Release(0);
            return nullptr;
        }
        made = true;
    }
    if (!Map(0, size)) {
        System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
        Release(0);
        return nullptr;
    }
    created = made;
    if (made)
        m_createdName.Set(mappingName ? mappingName : u"");
    return m_pMem;
}

} // namespace zp
