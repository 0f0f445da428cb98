#include "OS/OsMapping.h"

#include <QByteArray>
#include <QFile>
#include <QResource>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp::os {

namespace {

uint64 Page()
{
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<uint64>(n) : 4096u;
}

// "/tarvune.<name>" with '/' made harmless: names stay in the shared-memory folder.
std::string ShmName(const wchar16* name)
{
    std::string s = "/tarvune.";
    const QByteArray utf8 = QString::fromUtf16(name ? name : u"").toUtf8();
    for (char c : utf8)
        s += (c == '/' || c == '\\') ? '_' : c;
    if (s.size() > 250)
        s.resize(250);
    return s;
}

bool IsResource(const wchar16* p)
{
    if (p[0] == u':' && p[1] == u'/')
        return true;
    return p[0] == u'q' && p[1] == u'r' && p[2] == u'c' && p[3] == u':' && p[4] == u'/';
}

} // namespace

MappedObject::MappedObject() = default;

MappedObject::~MappedObject()
{
    Close();
}

bool MappedObject::OpenFile(const wchar16* path, int32 mode, int32* err)
{
    Close();
    if (IsResource(path)) {
        if (mode != 2) {
            *err = EROFS;
            return false;
        }
        QString q = QString::fromUtf16(path);
        if (q.startsWith(QLatin1String("qrc:"))) {
            int i = 4;
            while (i < q.size() && q[i] == QLatin1Char('/'))
                ++i;
            q = QLatin1String(":/") + q.mid(i);
        }
        QFile f(q);
        if (!f.open(QIODevice::ReadOnly)) {
            *err = ENOENT;
            return false;
        }
        m_resource.reset(new QByteArray(f.readAll()));
        m_isFile = true;
        return true;
    }
    int flags = O_CLOEXEC;
    if (mode == 2)
        flags |= O_RDONLY;
    else if (mode == 4)
        flags |= O_RDWR;
    else
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    const QByteArray local = QFile::encodeName(QString::fromUtf16(path));
    m_fd = ::open(local.constData(), flags, 0644);
    if (m_fd < 0) {
        *err = errno;
        return false;
    }
    m_isFile = true;
    return true;
}

bool MappedObject::CreateMemory(const wchar16* name, uint64 size, int32* err)
{
    Close();
    if (name && name[0])
        m_fd = ::shm_open(ShmName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    else
        m_fd = ::memfd_create("tarvune", MFD_CLOEXEC);
    if (m_fd < 0) {
        *err = errno;
        return false;
    }
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && static_cast<uint64>(st.st_size) < size &&
        ::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        *err = errno;
        Close();
        return false;
    }
    return true;
}

bool MappedObject::OpenMemory(const wchar16* name, bool readOnly, int32* err)
{
    Close();
    if (!name || !name[0]) {
        *err = EINVAL;
        return false;
    }
    m_fd = ::shm_open(ShmName(name).c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (m_fd < 0) {
        *err = errno;
        return false;
    }
    return true;
}

int64 MappedObject::GetLength() const
{
    if (m_resource)
        return m_resource->size();
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

bool MappedObject::SetLength(uint64 length)
{
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(length)) == 0;
}

void* MappedObject::Map(uint64 offset, uint64 length, bool readOnly, uint64* mapped)
{
    uint64 skip = 0;
    uint64 viewLength = 0;
    void* view = MapRange(offset, length, readOnly, &viewLength, &skip);
    if (mapped)
        *mapped = view ? length : 0;
    return view ? static_cast<uint8*>(view) + skip : nullptr;
}

void* MappedObject::MapRange(uint64 offset, uint64 length, bool readOnly, uint64* viewLength,
                             uint64* skip)
{
    if (length == 0)
        return nullptr;
    if (m_resource) {
        if (!readOnly || offset + length > static_cast<uint64>(m_resource->size()))
            return nullptr;
        *skip = 0;
        *viewLength = 0; // nothing to unmap
        return const_cast<char*>(m_resource->constData()) + offset;
    }
    if (m_fd < 0)
        return nullptr;
    const uint64 rem = offset % Page();
    void* view = ::mmap(nullptr, length + rem, readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                        MAP_SHARED, m_fd, static_cast<off_t>(offset - rem));
    if (view == MAP_FAILED)
        return nullptr;
    *skip = rem;
    *viewLength = length + rem;
    return view;
}

void MappedObject::Unmap(void* view, uint64 viewLength)
{
    if (!view || m_resource)
        return;
    // A whole-file view handed out by Map starts on a page; a range view is unmapped from its
    // page boundary.
    uint8* base = static_cast<uint8*>(view);
    const uint64 rem = reinterpret_cast<uintptr_t>(base) % Page();
    ::munmap(base - rem, viewLength + rem);
}

void MappedObject::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_isFile = false;
    m_resource.reset();
}

bool MappedObject::Sync(void* address, uint64 length, int32* err)
{
    uint8* p = static_cast<uint8*>(address);
    const uint64 rem = reinterpret_cast<uintptr_t>(p) % Page();
    if (::msync(p - rem, length + rem, MS_SYNC) == 0)
        return true;
    if (err)
        *err = errno;
    return false;
}

bool MappedObject::LockPages(const void* address, uint64 length, int32* err)
{
    if (::mlock(address, length) == 0)
        return true;
    if (err)
        *err = errno;
    return false;
}

bool MappedObject::UnlockPages(const void* address, uint64 length, int32* err)
{
    if (::munlock(address, length) == 0)
        return true;
    if (err)
        *err = errno;
    return false;
}

bool MappedObject::MemoryExists(const wchar16* name)
{
    if (!name || !name[0])
        return false;
    const int fd = ::shm_open(ShmName(name).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void MappedObject::RemoveMemory(const wchar16* name)
{
    if (name && name[0])
        ::shm_unlink(ShmName(name).c_str());
}

} // namespace zp::os
