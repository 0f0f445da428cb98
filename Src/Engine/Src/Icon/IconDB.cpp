// The icon files: opening and creating, look-ups, adds with CRC-derived uids, removal, size and
// rendering of the stored images.

#include "Engine/Icon/IconDB.h"

#include "Engine/Icon/IconUidUtils.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/Encodings.h"
#include "Platform/IO/File/Files.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

using namespace zp;

namespace icon {

namespace {

constexpr uint32 kSpaceReserve = 102400;
constexpr int32 kMaxTgaSide = 16384;

using TableBase = dbtable<dbkey<int, int>, 15>;

// The "icons" table with its extension.
class IconTable : public TableBase
{
public:
    uint32 ext_size() override { return 22; }
    bool write_ext(Stream& s) override
    {
        return s.Write("quirth", 6) == 6 && s.Write(int32(1)) && s.Write(int32(0)) &&
               s.Write(uint32(0)) && s.Write(uint32(0));
    }
    bool read_ext(Stream& s) override
    {
        char tag[6];
        int32 version = 0;
        return s.Read(tag, 6) == 6 && std::memcmp(tag, "quirth", 6) == 0 && s.Read(version) &&
               version == 1 && s.Skip(12);
    }
    bool has_holes() override { return false; }
};

// Reads a record: the bytes are kept in a memory stream reused from record to record.
class ReadRecord : public dbrecord
{
public:
    int32 version = 0;
    int32 type = -1;
    int32 width = 0;
    int32 height = 0;
    BinMem bytes;

    bool ReadBody(Stream& s, void*) override
    {
        uint8 head = 0;
        if (!s.Read(head))
            return false;
        version = head >> 4;
        type = head & 15;
        if (version >= 1 && type != DB::KTypeVector) {
            if (!s.Read(width) || !s.Read(height))
                return false;
        }
        uint32 n = 0;
        if (!s.Read(n))
            return false;
        const int64 left = s.GetSize() - s.Tell();
        if (left < 0 || int64(n) > left)
            return false;
        bytes.SetSize(0);
        bytes.SeekStart();
        if (n == 0)
            return true;
        if (!bytes.SetSize(n))
            return false;
        bytes.SeekStart();
        if (s.Read(bytes.GetData(), n) != n)
            return false;
        return true;
    }
    bool WriteBody(Stream&, void*) override { return false; }
};

class WriteRecord : public dbrecord
{
public:
    int32 type = 0;
    int32 width = 0;
    int32 height = 0;
    const uint8* data = nullptr;
    uint32 size = 0;

    bool ReadBody(Stream&, void*) override { return false; }
    bool WriteBody(Stream& s, void*) override
    {
        if (!s.Write(uint8((1 << 4) | (type & 15))))
            return false;
        if (type != DB::KTypeVector && (!s.Write(width) || !s.Write(height)))
            return false;
        return s.Write(size) && (size == 0 || s.Write(data, size) == size);
    }
};

bool SameBytes(BinMem& stored, Stream& image, int64 start, int64 length)
{
    if (stored.GetSize() != length)
        return false;
    BinMem probe;
    if (length > 0 && !probe.SetSize(length))
        return false;
    image.Seek(start, 0);
    const bool read = length == 0 || image.Read(probe.GetData(), uint64(length)) == uint64(length);
    image.Seek(start, 0);
    return read && (length == 0 || std::memcmp(probe.GetData(), stored.GetData(), size_t(length)) == 0);
}

// The decoded image as a bitmap of the target's depth and channel order.
bool Decode(ReadRecord& r, int32 depth, uint16 colorType, Offscreen& out)
{
    r.bytes.SeekStart();
    return out.LoadImageAs(r.bytes, r.type + 1, true, depth, colorType, 4);
}

// Copies (same size) or draws scaled (filter 5; bilinear for 16-bit targets).
int32 Blit(Offscreen& target, const Offscreen& image)
{
    const int32 w = target.GetWidth(), h = target.GetHeight();
    if (image.GetWidth() == w && image.GetHeight() == h &&
        image.GetColorDepth() == target.GetColorDepth()) {
        const uint32 rowBytes = uint32(w) * uint32(target.GetColorDepth()) / 8;
        for (int32 y = 0; y < h; ++y)
            std::memcpy(target.GetImage() + size_t(y) * target.GetRowBytes(),
                        image.GetImage() + size_t(y) * image.GetRowBytes(), rowBytes);
        return 0;
    }
    const int32 filter = target.GetColorDepth() >= 24 ? 5 : 1;
    return target.StretchBlit(0, 0, w, h, image, 0, 0, image.GetWidth(), image.GetHeight(), filter)
               ? 0
               : -1;
}

} // namespace

struct DB::TFile : public zpAlloc
{
    dbdatabase<int> db;
    IconTable table;
    ReadRecord record;
    StringW path;

    ~TFile()
    {
        table.Close();
        db.close(true);
    }
    // Reads the record of uid into `record`: 0, -11 not found, -6 unreadable.
    int32 Read(int32 uid)
    {
        TableBase::cursor c = table.Find(uid);
        if (c.empty())
            return -11;
        return table.read_record(c, record, nullptr) ? 0 : -6;
    }
};

DB::~DB()
{
    delete m_files[1];
    delete m_files[0];
}

int32 DB::Open(const wchar16* path, bool readOnly)
{
    TFile*& slot = m_files[readOnly ? 0 : 1];
    const bool exists = path && Files::GetFileSize(path) >= 0;
    if (!exists && readOnly)
        return -36;
    delete slot;
    slot = new TFile();
    if (!slot)
        return -14;
    slot->path.Set(path ? path : u"");
    bool ok;
    if (exists) {
        ok = slot->db.open(path, nullptr, readOnly) &&
             slot->table.open(slot->db, u"icons", 0, false);
    } else {
        ok = slot->db.create(path) &&
             slot->table.create(slot->db, u"icons", 0, true, false, 0, 0, false) &&
             slot->db.flush(false, true);
    }
    if (!ok) {
        delete slot;
        slot = nullptr;
        return -6;
    }
    return 0;
}

DB::TFile* DB::Find(int32 uid, int32& code)
{
    const uint32 kind = IconUidUtils::GetKind(uid);
    if (kind != 0 && kind != 5) {
        code = -11;
        return nullptr;
    }
    code = -11;
    for (int32 i = (kind == 0 ? 0 : 1); i < 2; ++i) {
        TFile* f = m_files[i];
        if (!f)
            continue;
        if (!f->table.Find(uid).empty()) {
            code = 0;
            return f;
        }
    }
    if (kind == 5 && !m_files[1])
        code = -17;
    return nullptr;
}

int32 DB::Contains(int32 uid)
{
    const uint32 kind = IconUidUtils::GetKind(uid);
    if (kind != 0 && kind != 5)
        return -15;
    int32 code = 0;
    return Find(uid, code) ? 0 : -11;
}

uint32 DB::Count()
{
    uint32 n = 0;
    for (TFile* f : m_files)
        if (f)
            n += f->table.header().recs_count;
    return n;
}

int32 DB::GetUidAt(uint32 index)
{
    for (TFile* f : m_files) {
        if (!f)
            continue;
        const uint32 count = f->table.header().recs_count;
        if (index >= count) {
            index -= count;
            continue;
        }
        TableBase::cursor c = f->table.First();
        for (uint32 i = 0; i < index && !c.empty(); ++i)
            c = f->table.Next(c);
        return c.empty() ? -1 : c.key();
    }
    return -1;
}

int32 DB::Add(Stream& image, int32 type, int32& uid)
{
    uid = 0;
    TFile* f = m_files[1];
    if (!f)
        return -17;
    if (type < KTypeBMP || type > KTypeVector)
        return -15;
    const int64 start = image.Tell();
    const int64 length = image.GetSize() - start;
    if (length <= 0 || length > 0x7FFFFFFF)
        return -15;
    uint32 crc = StreamCrc32(image, 0);
    int32 candidate = IconUidUtils::Make(5, crc);
    for (uint32 probes = 0; probes < 0x8000000u; ++probes) {
        if (f->Read(candidate) != 0)
            break; // free (or unreadable: the insert below then fails)
        if (f->record.type == type && SameBytes(f->record.bytes, image, start, length)) {
            uid = candidate;
            return -5;
        }
        ++crc;
        candidate = IconUidUtils::Make(5, crc);
    }
    WriteRecord record;
    record.type = type;
    if (type == KTypeTGA) {
        // The platform reads TGA from files only: the size comes from the header, checked and
        // capped before anything relies on it.
        uint8 header[18];
        image.Seek(start, 0);
        const bool read = image.Read(header, sizeof(header)) == sizeof(header);
        image.Seek(start, 0);
        const uint8 kind = header[2];
        record.width = read ? header[12] | (header[13] << 8) : 0;
        record.height = read ? header[14] | (header[15] << 8) : 0;
        const bool known = kind == 1 || kind == 2 || kind == 3 || kind == 9 || kind == 10 ||
                           kind == 11;
        if (!read || !known || record.width < 1 || record.height < 1 ||
            record.width > kMaxTgaSide || record.height > kMaxTgaSide)
            return -15;
    } else if (type != KTypeVector) {
        Offscreen decoded;
        image.Seek(start, 0);
        const bool ok = decoded.LoadImageAs(image, type + 1, true, 32, clrTypeBGR, 4);
        image.Seek(start, 0);
        if (!ok)
            return -15;
        record.width = decoded.GetWidth();
        record.height = decoded.GetHeight();
    }
    BinMem bytes;
    if (!bytes.SetSize(length))
        return -14;
    image.Seek(start, 0);
    if (image.Read(bytes.GetData(), uint64(length)) != uint64(length))
        return -6;
    image.Seek(start, 0);
    record.data = bytes.GetData();
    record.size = uint32(length);
    if (!f->table.Insert(candidate, record, nullptr, record.size + kSpaceReserve) ||
        !f->table.Flush())
        return -6;
    uid = candidate;
    return 0;
}

int32 DB::Remove(int32 uid)
{
    if (IconUidUtils::GetKind(uid) != 5)
        return -15;
    TFile* f = m_files[1];
    if (!f)
        return -17;
    if (f->table.header().keys_count == 0 || f->db.is_read_only())
        return -6;
    if (!f->table.Remove(uid) || !f->db.flush(false, true))
        return -6;
    return 0;
}

int32 DB::Render(Offscreen& target, int32 uid)
{
    int32 code = 0;
    TFile* f = Find(uid, code);
    if (!f)
        return code;
    if ((code = f->Read(uid)) != 0)
        return code;
    ReadRecord& r = f->record;
    switch (r.type) {
    case KTypeBMP:
    case KTypeJPEG:
    case KTypePNG: {
        Offscreen decoded;
        if (!Decode(r, target.GetColorDepth(), target.GetColorType(), decoded))
            return -6;
        return Blit(target, decoded);
    }
    case KTypeVector: {
        VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
        r.bytes.SeekStart();
        return renderer && renderer->DrawFitted(r.bytes, target, target.GetWidth(),
                                                target.GetHeight(), false)
                   ? 0
                   : -6;
    }
    default:
        return -4;
    }
}

int32 DB::GetSize(int32 uid, int32& width, int32& height)
{
    int32 code = 0;
    TFile* f = Find(uid, code);
    if (!f)
        return code;
    if ((code = f->Read(uid)) != 0)
        return code;
    ReadRecord& r = f->record;
    if (r.type == KTypeVector) {
        VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
        float w = 0.0f, h = 0.0f;
        r.bytes.SeekStart();
        if (!renderer || !renderer->GetNaturalSize(r.bytes, w, h))
            return -11;
        width = DoubleToIntRound<int32>(w);
        height = DoubleToIntRound<int32>(h);
        return 0;
    }
    if (r.type > KTypeTGA)
        return -4;
    if (r.version >= 1) {
        width = r.width;
        height = r.height;
        return 0;
    }
    // A version-0 record carries no size: the decoded image's.
    Offscreen decoded;
    if (!Decode(r, 32, clrTypeBGR, decoded))
        return -6;
    width = decoded.GetWidth();
    height = decoded.GetHeight();
    return 0;
}

bool DB::GetImageAt(uint32 index, BinMem& out, int32& type)
{
    type = -1;
    for (TFile* f : m_files) {
        if (!f)
            continue;
        const uint32 count = f->table.header().recs_count;
        if (index >= count) {
            index -= count;
            continue;
        }
        TableBase::cursor c = f->table.First();
        for (uint32 i = 0; i < index && !c.empty(); ++i)
            c = f->table.Next(c);
        return !c.empty() && f->Read(c.key()) == 0 && CopyOut(f, out, type);
    }
    return false;
}

bool DB::GetImage(int32 uid, BinMem& out, int32& type)
{
    type = -1;
    int32 code = 0;
    TFile* f = Find(uid, code);
    if (!f || f->Read(uid) != 0)
        return false;
    return CopyOut(f, out, type);
}

bool DB::CopyOut(TFile* f, BinMem& out, int32& type)
{
    out.SetSize(0);
    out.SeekStart();
    if (f->record.bytes.GetSize() > 0 &&
        out.Write(f->record.bytes.GetData(), uint64(f->record.bytes.GetSize())) !=
            uint64(f->record.bytes.GetSize()))
        return false;
    out.SeekStart();
    type = f->record.type;
    return true;
}

} // namespace icon
