// BinFile: the Stream over a QFile, with suspension and the open-file registry.

#include "Platform/IO/FileStream.h"

#include "OS/OsSystem.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Math/RandomInt.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/OpenFileRegistry.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace zp {

namespace {

constexpr uint64 kCopyChunk = 0x40000; // 256 KiB per CopyTo step
constexpr uint64 kMoveChunk = 0x20000; // 128 KiB per MoveData step

const wchar16* OpenStringOf(int32 mode)
{
    switch (mode) {
    case FileRead:
        return u"rb";
    case FileWrite:
        return u"wb";
    case FileUpdate:
    case FileUpdateOrCreate:
        return u"r+b";
    case FileAppend:
        return u"ab";
    default:
        return u"w+b";
    }
}

void Fail(int32 category, int32 line)
{
    System::SetLastError(category, errno, line, __FILE__, nullptr);
}

QString ToQ(const wchar16* s)
{
    return QString::fromUtf16(s);
}

QIODevice::OpenMode QtModeOf(const wchar16* path, const wchar16* mode)
{
    // Unbuffered: every transfer reaches the file at once, so short writes and errors are seen
    // by the call that caused them, and the descriptor's position is the device's.
    QIODevice::OpenMode m = QIODevice::Unbuffered;
    const bool plus = mode[0] && mode[1] == u'+';
    switch (mode[0]) {
    case u'a':
        return m | QIODevice::Append | QIODevice::WriteOnly;
    case u'r':
        return m |
               ((plus && QFile::exists(ToQ(path))) ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    case u'w':
        return m | (plus ? (QIODevice::ReadWrite | QIODevice::Truncate)
                         : (QIODevice::WriteOnly | QIODevice::Truncate));
    default:
        return m | QIODevice::ReadOnly;
    }
}

QFile* TryOpen(const wchar16* path, const wchar16* mode)
{
    QFile* f = new QFile(ToQ(path));
    if (f->open(QtModeOf(path, mode)))
        return f;
    delete f;
    return nullptr;
}

} // namespace

// --- The C-style device layer ---

QFile* OpenFileDevice(const wchar16* path, const wchar16* mode)
{
    if (!path || !mode)
        return nullptr;
    if (QFile* f = TryOpen(path, mode))
        return f;
    if (Path::IsResourcePath(path) && path[0] == u'q')
        return TryOpen(Path::ToQtPath(path).GetPtr(), mode);
    return nullptr;
}

QFile* OpenFileDevice(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    return OpenFileDevice(StringW(path).GetPtr(), StringW(mode).GetPtr());
}

void CloseFileDevice(QFile* device)
{
    delete device;
}

int32 FlushFileDevice(QFile* device)
{
    return device && device->flush() ? 0 : -1;
}

int64 SetFileDevicePosition(QFile* device, int64 offset, int32 origin)
{
    if (!device)
        return -1;
    int64 base;
    switch (origin) {
    case SeekFromStart:
        base = 0;
        break;
    case SeekFromCurrent:
        base = device->pos();
        break;
    case SeekFromEnd:
        base = device->size();
        break;
    default:
        return -1;
    }
    const int64 target = base + offset;
    if (target < 0 || !device->seek(target))
        return -1;
    return target;
}

int32 SeekFileDevice(QFile* device, int64 offset, int32 origin)
{
    return SetFileDevicePosition(device, offset, origin) < 0 ? -1 : 0;
}

int64 TellFileDevice(QFile* device)
{
    return device ? device->pos() : -1;
}

int32 ResizeFileDevice(QFile* device, int64 size)
{
    return device && device->resize(size) ? 0 : -1;
}

int64 ReadFileDevice(void* data, uint64 size, uint64 count, QFile* device)
{
    if (!device)
        return 0;
    return device->read(static_cast<char*>(data), static_cast<qint64>(size * count));
}

int64 WriteFileDevice(const void* data, uint64 size, uint64 count, QFile* device)
{
    if (!device)
        return 0;
    return device->write(static_cast<const char*>(data), static_cast<qint64>(size * count));
}

bool FileDeviceAtEnd(QFile* device)
{
    return !device || device->atEnd();
}

bool LockFileDevice(QFile* device, uint64 length)
{
    return device && device->handle() >= 0 && os::LockRange(device->handle(), 0, length, true);
}

bool UnlockFileDevice(QFile* device, uint64 length)
{
    return device && device->handle() >= 0 && os::UnlockRange(device->handle(), 0, length);
}

// --- BinFile ---

BinFile::BinFile() = default;

BinFile::BinFile(const wchar16* path, int32 mode)
{
    Open(path, mode);
}

BinFile::BinFile(BinFile&& other) noexcept
{
    std::swap(m_device, other.m_device);
    std::swap(m_qtDevice, other.m_qtDevice);
    std::swap(m_reopenMode, other.m_reopenMode);
    std::swap(m_savedPosition, other.m_savedPosition);
    std::swap(m_mode, other.m_mode);
}

BinFile& BinFile::operator=(BinFile&& other) noexcept
{
    if (this != &other) {
        Close();
        std::swap(m_device, other.m_device);
        std::swap(m_qtDevice, other.m_qtDevice);
        std::swap(m_reopenMode, other.m_reopenMode);
        std::swap(m_savedPosition, other.m_savedPosition);
        std::swap(m_mode, other.m_mode);
    }
    return *this;
}

BinFile::~BinFile()
{
    BinFile::Close();
}

int32 BinFile::ReopenModeOf(int32 mode)
{
    switch (mode) {
    case FileWrite:
        return FileAppend; // append rather than truncate again
    case FileReadWrite:
    case FileTemporary:
        return FileUpdate; // a temporary file stops being deleted on close
    default:
        return mode;
    }
}

bool BinFile::Open(const wchar16* path, int32 mode, uint64, int32)
{
    if (!path || !path[0])
        return false;
    const uint32 length = str_detail::Length(path);
    if (path[length - 1] == u'/')
        return false;
    const int32 previous = m_mode;
    if (m_device || m_mode == FileSuspended) {
        // Close clears the saved position; a reopen brings its own.
        const int64 saved = m_savedPosition;
        Close();
        m_savedPosition = saved;
    }
    if (mode < FileRead || mode > FileTemporary) {
        System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    if (m_path.Compare(path) != 0)
        m_path.Set(path);
    m_mode = mode;
    m_reopenMode = 0;
    m_qtDevice = true;
    m_device = OpenFileDevice(path, OpenStringOf(mode));
    if (!m_device && mode == FileUpdateOrCreate)
        m_device = OpenFileDevice(path, u"w+b");
    if (m_device) {
        Platform::RegisterOpenFile(this);
        m_registered = true;
        return true;
    }
    Fail(3, __LINE__);
    if (previous == FileSuspended) {
        m_savedPosition = -1;
        m_reopenMode = ReopenModeOf(mode);
        m_mode = FileSuspended;
    } else {
        m_mode = FileClosed;
    }
    if (mode >= FileWrite && System::GetFreeDiskSpace(path) == 0)
        System::SetDiskFull();
    return false;
}

void BinFile::Close()
{
    if (m_mode != FileSuspended && m_device) {
        delete m_device;
        m_device = nullptr;
        if (m_mode == FileTemporary)
            Files::DeleteFile(m_path.GetPtr());
    }
    if (m_registered) {
        Platform::UnregisterOpenFile(this);
        m_registered = false;
    }
    m_device = nullptr;
    m_mode = FileClosed;
    m_savedPosition = -1;
    if (m_cFile) {
        std::fclose(m_cFile);
        m_cFile = nullptr;
    }
}

bool BinFile::ResumeOnUse()
{
    if (m_mode != FileSuspended)
        return true;
    const int64 saved = m_savedPosition;
    if (!Open(m_path.GetPtr(), m_reopenMode))
        return false;
    if (saved >= 0 && !Seek(saved, SeekFromStart)) {
        Suspend();
        m_savedPosition = -1;
        return false;
    }
    return true;
}

bool BinFile::Flush()
{
    if (!ResumeOnUse())
        return false;
    return m_device && m_device->flush();
}

int64 BinFile::GetSize()
{
    if (!ResumeOnUse() || !m_device) {
        Fail(4, __LINE__);
        return -1;
    }
    return m_device->size();
}

bool BinFile::SetSize(int64 nSize)
{
    ZP_ASSERT(nSize >= 0, "zp::BinFile::SetSize");
    if (!ResumeOnUse() || !m_device)
        return false;
    if (!BinFile::Seek(nSize, SeekFromStart))
        return false;
    if (!m_device->resize(nSize)) {
        Fail(4, __LINE__);
        return false;
    }
    return true;
}

bool BinFile::Seek(int64 offset, int32 origin)
{
    if (!ResumeOnUse())
        return false;
    if (origin < SeekFromStart || origin > SeekFromEnd) {
        System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
        return false;
    }
    if (SetFileDevicePosition(m_device, offset, origin) < 0) {
        Fail(4, __LINE__);
        return false;
    }
    return true;
}

bool BinFile::SeekStart()
{
    return BinFile::Seek(0, SeekFromStart);
}

bool BinFile::SeekEnd()
{
    return BinFile::Seek(0, SeekFromEnd);
}

int64 BinFile::Tell()
{
    if (!ResumeOnUse() || !m_device) {
        Fail(4, __LINE__);
        return -1;
    }
    return m_device->pos();
}

bool BinFile::Skip(int64 n)
{
    return Seek(n, SeekFromCurrent);
}

uint64 BinFile::Read(void* data, uint64 n)
{
    if (!ResumeOnUse() || n == 0 || !m_device)
        return 0;
    const qint64 got = m_device->read(static_cast<char*>(data), static_cast<qint64>(n));
    return static_cast<uint64>(got); // a device error (-1) is passed on
}

uint64 BinFile::Write(const void* data, uint64 n)
{
    if (!ResumeOnUse() || n == 0)
        return 0;
    if (!m_device)
        return 0;
    const qint64 put = m_device->write(static_cast<const char*>(data), static_cast<qint64>(n));
    if (put >= 0 && static_cast<uint64>(put) < n)
        System::SetDiskFull();
    return static_cast<uint64>(put);
}

bool BinFile::ReadRaw(void* data, uint64 n)
{
    if (!ResumeOnUse() || !m_device)
        return false;
    return m_device->read(static_cast<char*>(data), static_cast<qint64>(n)) ==
           static_cast<qint64>(n);
}

bool BinFile::WriteRaw(const void* data, uint64 n)
{
    bool ok = ResumeOnUse() && m_device &&
              m_device->write(static_cast<const char*>(data), static_cast<qint64>(n)) ==
                  static_cast<qint64>(n);
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BinFile::Write(const StringWBase& s)
{
    bool ok = ResumeOnUse() && Stream::Write(s);
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BinFile::Write(const StringABase& s)
{
    bool ok = ResumeOnUse() && Stream::Write(s);
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BinFile::Write(const wchar16* s)
{
    bool ok = ResumeOnUse() && Stream::Write(s);
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BinFile::Write(const char* s)
{
    bool ok = ResumeOnUse() && Stream::Write(s);
    if (!ok)
        System::SetDiskFull();
    return ok;
}

bool BinFile::IsOpen()
{
    return m_device != nullptr || m_mode == FileSuspended;
}

bool BinFile::IsEOF()
{
    return !m_device || m_device->atEnd();
}

bool BinFile::CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    void* block = CoreAlloc(kCopyChunk);
    if (!block)
        return false;
    bool ok = Seek(sourceOffset, SeekFromStart) && target.Seek(targetOffset, SeekFromStart);
    if (ok && length == 0) {
        const int64 size = GetSize();
        length = size > sourceOffset ? static_cast<uint64>(size - sourceOffset) : 0;
    }
    while (ok && length) {
        const uint64 n = length < kCopyChunk ? length : kCopyChunk;
        ok = Read(block, n) == n && target.Write(block, n) == n;
        length -= n;
    }
    FreeAndNull(block);
    return ok;
}

bool BinFile::CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    return source.CopyTo(*this, sourceOffset, targetOffset, length);
}

bool BinFile::Suspend()
{
    if (m_mode == FileSuspended)
        return true;
    if (m_device) {
        m_savedPosition = Tell();
        delete m_device;
    } else {
        m_savedPosition = -1;
    }
    m_device = nullptr;
    if (m_cFile) {
        std::fclose(m_cFile);
        m_cFile = nullptr;
    }
    m_reopenMode = ReopenModeOf(m_mode);
    m_mode = FileSuspended;
    return true;
}

bool BinFile::Resume(const wchar16* newPath)
{
    if (newPath)
        m_path.Set(newPath);
    if (m_mode != FileSuspended)
        return true;
    return ResumeOnUse();
}

bool BinFile::Delete()
{
    Close();
    return Files::DeleteFile(m_path.GetPtr());
}

bool BinFile::Rename(const wchar16* newPath)
{
    const bool wasOpen = IsOpen();
    Close();
    const bool ok = Files::RenameFile(m_path.GetPtr(), newPath, true);
    if (wasOpen) {
        StringW target(ok ? newPath : m_path.GetPtr());
        Open(target.GetPtr(), FileRead);
    }
    return ok;
}

bool BinFile::Lock()
{
    if (!ResumeOnUse() || !m_device)
        return false;
    return LockFileDevice(m_device, static_cast<uint64>(GetSize()));
}

bool BinFile::Unlock()
{
    if (!ResumeOnUse() || !m_device)
        return false;
    return UnlockFileDevice(m_device, static_cast<uint64>(GetSize()));
}

bool BinFile::MoveData(int64 target, int64 source, uint64 count)
{
    if (count == 0 || target == source)
        return true;
    ScratchBuffer buffer(kMoveChunk);
    uint8* p = buffer.Get();
    if (!p)
        return false;
    const uint64 chunk = buffer.GetSize() < kMoveChunk ? buffer.GetSize() : kMoveChunk;
    const bool forward = target < source || target >= source + static_cast<int64>(count);
    uint64 done = 0;
    while (done < count) {
        const uint64 n = count - done < chunk ? count - done : chunk;
        // Front to back when moving down, back to front when the ranges overlap moving up.
        const int64 at = forward ? static_cast<int64>(done) : static_cast<int64>(count - done - n);
        if (!Seek(source + at, SeekFromStart) || Read(p, n) != n ||
            !Seek(target + at, SeekFromStart) || Write(p, n) != n)
            return false;
        done += n;
    }
    return true;
}

bool BinFile::InsertGap(int64 offset, uint64 length)
{
    const int64 size = GetSize();
    if (size < 0 || offset > size)
        return false;
    return MoveData(offset + static_cast<int64>(length), offset,
                    static_cast<uint64>(size - offset));
}

bool BinFile::RemoveRange(int64 offset, uint64 length)
{
    const int64 size = GetSize();
    if (size < 0 || offset + static_cast<int64>(length) > size)
        return false;
    const int64 from = offset + static_cast<int64>(length);
    return MoveData(offset, from, static_cast<uint64>(size - from)) &&
           SetSize(size - static_cast<int64>(length));
}

bool BinFile::Fill(int64 offset, uint64 count, int32 byte)
{
    ScratchBuffer buffer(Platform::GetThreadBufferSize(1));
    uint8* p = buffer.Get();
    if (!p || !buffer.GetSize())
        return false;
    std::memset(p, byte, buffer.GetSize());
    if (!Seek(offset, SeekFromStart))
        return false;
    while (count) {
        const uint64 n = count < buffer.GetSize() ? count : buffer.GetSize();
        if (Write(p, n) != n)
            return false;
        count -= n;
    }
    return true;
}

FILE* BinFile::GetCFile()
{
    if (m_cFile)
        return m_cFile;
    if (!ResumeOnUse() || !m_device || m_device->handle() < 0)
        return nullptr;
    int fd = ::dup(m_device->handle());
    if (fd < 0)
        return nullptr;
    const char* mode = "r";
    switch (m_mode) {
    case FileWrite:
        mode = "w";
        break;
    case FileUpdate:
    case FileUpdateOrCreate:
        mode = "r+";
        break;
    case FileReadWrite:
    case FileTemporary:
        mode = "w+";
        break;
    case FileAppend:
        mode = "a";
        break;
    default:
        break;
    }
    m_cFile = ::fdopen(fd, mode);
    if (!m_cFile) {
        ::close(fd);
        return nullptr;
    }
    ::fseeko(m_cFile, static_cast<off_t>(m_device->pos()), SEEK_SET); // 64-bit offsets
    return m_cFile;
}

} // namespace zp

namespace zp_test {

zp::uint64 BinFile_WriteFail::Write(const void* data, zp::uint64 n)
{
    if (n && zp::RandomInt(1, m_rate * m_rate) % m_rate == 0) {
        const zp::int32 top = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<zp::int32>(n);
        n = static_cast<zp::uint64>(zp::RandomInt(1, top));
    }
    return zp::BinFile::Write(data, n);
}

} // namespace zp_test
