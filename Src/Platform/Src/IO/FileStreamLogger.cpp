// The stream-operation logger: protobuf-wire group records, statistics, confined replay.

#include "Platform/IO/FileStreamLogger.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Strings/Printf.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <cstring>
#include <new>

namespace zp {

namespace {

constexpr uint8 KStartGroup = 0x03;
constexpr uint8 KEndGroup = 0x04;
constexpr uint64 KReadPiece = 1u << 20;        // replayed reads go in pieces of 1 MiB
constexpr uint64 KMaxFieldBytes = 64ull << 20; // a length-delimited field above this is damage

void PutVarint(BinMem& m, uint64 v)
{
    uint8 b[10];
    uint32 n = 0;
    while (v >= 0x80) {
        b[n++] = uint8(v | 0x80);
        v >>= 7;
    }
    b[n++] = uint8(v);
    m.Write(b, n);
}

uint64 ZigZag(int64 v)
{
    return (uint64(v) << 1) ^ uint64(v >> 63);
}

int64 UnZigZag(uint64 v)
{
    return int64(v >> 1) ^ -int64(v & 1);
}

void PutTag(BinMem& m, uint32 field, uint32 wire)
{
    PutVarint(m, uint64(field) << 3 | wire);
}

void PutBytes(BinMem& m, uint32 field, const void* data, uint64 n)
{
    PutTag(m, field, 2);
    PutVarint(m, n);
    if (n)
        m.Write(data, n);
}

bool GetVarint(Stream& s, uint64& v)
{
    v = 0;
    for (uint32 shift = 0; shift < 64; shift += 7) {
        uint8 b;
        if (!s.Read(b))
            return false;
        v |= uint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

bool IsWriteMode(int64 mode)
{
    return mode != FileRead;
}

} // namespace

shared_ptr<StreamLogger> StreamLogger::Create(const wchar16* path, bool replay)
{
    StreamLogger* raw = new StreamLogger();
    if (!raw)
        return shared_ptr<StreamLogger>();
    shared_ptr<StreamLogger> logger(raw);
    shared_ptr<BuffBinFile> file = make_shared<BuffBinFile>();
    if (!logger || !file || !file->Open(path, replay ? FileRead : FileReadWrite, 0))
        return shared_ptr<StreamLogger>();
    logger->m_file = file;
    logger->m_replay = replay;
    logger->m_path = path;
    return logger;
}

StreamLogger::~StreamLogger()
{
    if (!m_replay && m_file) {
        m_file->Flush();
        WriteStatistics();
    }
    CloseReplayFiles();
    if (m_file)
        m_file->Close();
}

// --- Recording ---

void StreamLogger::Begin(uint32 id, int32 type, BinMem& rec)
{
    rec.Write(KStartGroup);
    PutTag(rec, 1, 0);
    PutVarint(rec, ZigZag(type));
    PutTag(rec, 2, 0);
    PutVarint(rec, id);
}

void StreamLogger::End(BinMem& rec)
{
    rec.Write(KEndGroup);
    ScopedLock lock(m_lock);
    if (m_file && !m_replay)
        m_file->Write(rec.GetData(), uint64(rec.GetSize())); // failures are not reported
}

void StreamLogger::LogOpen(uint32 id, const wchar16* path, int32 mode, uint64 third, uint32 fourth,
                           uint32 extra)
{
    BinMem rec;
    Begin(id, KOpen, rec);
    int32 n = 0;
    while (path && path[n])
        ++n;
    const int32 len = n ? Utf16ToUtf8(path, n, nullptr, 0, false) : 0;
    BinMem utf8;
    if (len > 0 && utf8.Create(uint64(len) + 1, false))
        Utf16ToUtf8(path, n, reinterpret_cast<char*>(utf8.GetData()), len, true);
    PutBytes(rec, 4, utf8.GetData(), len > 0 ? uint64(len) : 0);
    PutTag(rec, 3, 0);
    PutVarint(rec, ZigZag(mode));
    PutTag(rec, 5, 0);
    PutVarint(rec, third);
    PutTag(rec, 6, 0);
    PutVarint(rec, fourth);
    PutTag(rec, 7, 0);
    PutVarint(rec, extra);
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.opens;
}

void StreamLogger::LogSeek(uint32 id, int64 offset, int32 origin)
{
    BinMem rec;
    Begin(id, KSeek, rec);
    PutTag(rec, 3, 0);
    PutVarint(rec, ZigZag(offset));
    PutTag(rec, 5, 0);
    PutVarint(rec, uint64(uint32(origin)));
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.seeks;
}

void StreamLogger::LogRead(uint32 id, int64 count)
{
    BinMem rec;
    Begin(id, KRead, rec);
    PutTag(rec, 3, 0);
    PutVarint(rec, ZigZag(count));
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.reads;
    m_counters.bytesRead += uint64(count);
}

void StreamLogger::LogWrite(uint32 id, int64 count, const void* data)
{
    BinMem rec;
    Begin(id, KWrite, rec);
    PutTag(rec, 3, 0);
    PutVarint(rec, ZigZag(count));
    if (count > 0 && data)
        PutBytes(rec, 4, data, uint64(count));
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.writes;
    m_counters.bytesWritten += uint64(count);
}

void StreamLogger::LogFlush(uint32 id)
{
    BinMem rec;
    Begin(id, KFlush, rec);
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.flushes;
}

void StreamLogger::LogClose(uint32 id)
{
    BinMem rec;
    Begin(id, KClose, rec);
    End(rec);
    ScopedLock lock(m_lock);
    ++m_counters.closes;
}

void StreamLogger::LogOther(uint32 id, int32 type)
{
    BinMem rec;
    Begin(id, type, rec);
    End(rec);
}

void StreamLogger::WriteStatistics()
{
    StringW stats = Path::WithoutExtension(m_path.GetPtr());
    stats += u".stats.txt";
    BinFile f;
    if (!f.Open(stats.GetPtr(), FileWrite))
        return;
    char line[128];
    const TCounters& c = m_counters;
    auto put = [&](int32 len) { f.Write(line, uint64(len > 0 ? len : 0)); };
    put(SnPrintfA(line, sizeof(line), "Opens: %u\r\n", c.opens));
    put(SnPrintfA(line, sizeof(line), "Closes: %u\r\n", c.closes));
    put(SnPrintfA(line, sizeof(line), "Seeks: %u\r\n", c.seeks));
    put(SnPrintfA(line, sizeof(line), "Reads: %u, %.2f KB\r\n", c.reads,
                  double(c.bytesRead) / 1024.0));
    put(SnPrintfA(line, sizeof(line), "Writes: %u, %.2f KB\r\n", c.writes,
                  double(c.bytesWritten) / 1024.0));
    put(SnPrintfA(line, sizeof(line), "Flushes: %u\r\n", c.flushes));
    f.Close();
}

// --- Replay ---

void StreamLogger::SetReplayRoot(const wchar16* root, bool allowWrites)
{
    m_root = root ? root : u"";
    m_allowWrites = allowWrites;
}

void StreamLogger::CloseReplayFiles()
{
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        it->second->~BinFile();
        CoreFree(it->second);
    }
    m_files.clear();
}

bool StreamLogger::Decode(TRecord& r)
{
    Stream& s = *m_file;
    r.type = 0;
    r.value = 0;
    r.f5 = r.f6 = r.f7 = 0;
    r.data.SetSize(0);
    r.data.SeekStart();
    uint64 tag = 0;
    if (!GetVarint(s, tag) || tag != KStartGroup)
        return false;
    for (;;) {
        if (!GetVarint(s, tag))
            return false;
        if (tag == KEndGroup)
            return true;
        const uint32 field = uint32(tag >> 3), wire = uint32(tag & 7);
        uint64 v = 0;
        if (wire == 0) {
            if (!GetVarint(s, v))
                return false;
            switch (field) {
            case 1:
                r.type = int32(UnZigZag(v));
                break;
            case 2:
                r.id = uint32(v);
                break;
            case 3:
                r.value = UnZigZag(v);
                break;
            case 5:
                r.f5 = v;
                break;
            case 6:
                r.f6 = v;
                break;
            case 7:
                r.f7 = v;
                break;
            default:
                break;
            }
        } else if (wire == 2) {
            if (!GetVarint(s, v) || v > KMaxFieldBytes || int64(v) > s.GetSize() - s.Tell())
                return false;
            if (field == 4) {
                if (!r.data.Create(v ? v : 1, false) || !r.data.SetSize(int64(v)) ||
                    s.Read(r.data.GetData(), v) != v)
                    return false;
            } else if (!s.Skip(int64(v))) {
                return false;
            }
        } else if (wire == 1) {
            if (!s.Skip(8))
                return false;
        } else if (wire == 5) {
            if (!s.Skip(4))
                return false;
        } else {
            return false; // groups inside a record are not part of the format
        }
    }
}

bool StreamLogger::ResolvePath(const BinMem& utf8, StringW& out)
{
    if (m_root.GetLength() == 0)
        return false;
    const int64 n = utf8.GetEnd() - utf8.GetData();
    const char* p = reinterpret_cast<const char*>(utf8.GetData());
    // Only the file-name part of the recorded path counts; the file must be inside the root.
    int64 start = 0;
    for (int64 i = 0; i < n; ++i)
        if (p[i] == '/' || p[i] == '\\')
            start = i + 1;
    const int64 len = n - start;
    if (len <= 0 || (len == 1 && p[start] == '.') ||
        (len == 2 && p[start] == '.' && p[start + 1] == '.'))
        return false;
    for (int64 i = start; i < n; ++i)
        if (p[i] == '*' || p[i] == '?' || p[i] == ':' || p[i] == 0)
            return false;
    wchar16 name[1024];
    const int32 units = Utf8ToUtf16(p + start, int32(len), name, 1023, true);
    if (units <= 0)
        return false;
    out = m_root.GetPtr();
    out += u"/";
    out += name;
    return true;
}

bool StreamLogger::Execute(TRecord& r)
{
    constexpr const char* fn = "zp::StreamLogger::POperationDecoder::Execute";
    if (r.type == KOpen) {
        if (r.f7 != 0) {
            System::Assert(false, "false", fn, __FILE__, __LINE__);
            return false;
        }
        StringW path;
        if (!ResolvePath(r.data, path) || (IsWriteMode(r.value) && !m_allowWrites))
            return false;
        auto it = m_files.find(r.id);
        if (it != m_files.end()) {
            it->second->~BinFile();
            CoreFree(it->second);
            m_files.erase(it);
        }
        void* mem = CoreAlloc(sizeof(BinFile));
        if (!mem)
            return false;
        BinFile* f = new (mem) BinFile();
        if (!m_files.insert(r.id, f).second) {
            f->~BinFile();
            CoreFree(mem);
            return false;
        }
        // The recorded buffer arguments are not taken from the log: a log cannot size our buffers.
        if (!f->Open(path.GetPtr(), int32(r.value)))
            return false;
        ++m_counters.opens;
        return true;
    }
    auto it = m_files.find(r.id);
    if (it == m_files.end())
        return false;
    BinFile* f = it->second;
    switch (r.type) {
    case KSeek:
        if (!f->Seek(r.value, int32(r.f5)))
            return false;
        ++m_counters.seeks;
        return true;
    case KRead: {
        if (r.value < 0)
            return false;
        uint8 buffer[4096];
        uint64 left = uint64(r.value);
        while (left > 0) {
            // The log states the count: never take it as the size of one allocation.
            const uint64 piece = left < sizeof(buffer) ? left : sizeof(buffer);
            if (f->Read(buffer, piece) != piece)
                return false;
            left -= piece;
        }
        ++m_counters.reads;
        m_counters.bytesRead += uint64(r.value);
        return true;
    }
    case KWrite: {
        const uint64 n = uint64(r.data.GetSize());
        if (f->Write(r.data.GetData(), n) != n)
            return false;
        ++m_counters.writes;
        m_counters.bytesWritten += n;
        return true;
    }
    case KFlush:
        if (!f->Flush())
            return false;
        ++m_counters.flushes;
        return true;
    case KClose:
        f->Close();
        ++m_counters.closes;
        return true;
    default:
        System::Assert(false, "false", fn, __FILE__, __LINE__);
        return false;
    }
}

StreamLogger::TReplayStep StreamLogger::ReplayNext()
{
    if (!m_replay || !m_file)
        return {false, false};
    TRecord r;
    const int64 at = m_file->Tell();
    if (!Decode(r)) {
        m_file->Seek(at, SeekFromStart);
        return {true, false};
    }
    if (!Execute(r))
        return {false, false};
    return {true, true};
}

bool StreamLogger::Replay()
{
    if (!m_replay || !m_file || !m_file->SeekStart())
        return false;
    for (;;) {
        const TReplayStep step = ReplayNext();
        if (!step.success)
            return false;
        if (!step.replayed)
            return true;
    }
}

} // namespace zp
