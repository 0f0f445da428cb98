#pragma once

// Helpers of the image input/output tests: little-endian byte builders for bitmap and TGA files
// described in the test, a temporary folder, files written and read back, and wide paths.

#include "OffscreenTestSupport.h"

#include "Platform/Graphics/ImageCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace zptest {

using Bytes = std::vector<zp::uint8>;

inline void Put8(Bytes& b, unsigned v)
{
    b.push_back(static_cast<zp::uint8>(v));
}
inline void Put16LE(Bytes& b, unsigned v)
{
    Put8(b, v);
    Put8(b, v >> 8);
}
inline void Put32LE(Bytes& b, zp::uint32 v)
{
    Put16LE(b, v & 0xFFFF);
    Put16LE(b, v >> 16);
}
inline zp::uint32 Get32LE(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (zp::uint32(b[at + 3]) << 24);
}

// A bitmap file: rows given top to bottom as the image shows them (each without padding);
// stored bottom-up for a positive height. table: B, G, R, 0 entries as 32-bit values.
struct BmpSpec
{
    zp::int32 width = 0;
    zp::int32 height = 0; // > 0 bottom-up, < 0 top-down
    zp::uint32 bits = 24;
    zp::uint32 compression = 0;
    zp::uint32 headerSize = 40;
    zp::uint32 coloursUsed = 0;
    std::vector<zp::uint32> table;
    std::vector<Bytes> rows;
};

inline Bytes MakeBmp(const BmpSpec& s)
{
    const zp::uint32 stride = (static_cast<zp::uint32>(s.width) * s.bits + 31) / 32 * 4;
    const zp::uint32 rows = static_cast<zp::uint32>(s.height < 0 ? -s.height : s.height);
    const zp::uint32 offset = 14 + s.headerSize + 4 * static_cast<zp::uint32>(s.table.size());
    Bytes b;
    Put8(b, 'B');
    Put8(b, 'M');
    Put32LE(b, offset + stride * rows);
    Put32LE(b, 0);
    Put32LE(b, offset);
    Put32LE(b, s.headerSize);
    Put32LE(b, static_cast<zp::uint32>(s.width));
    Put32LE(b, static_cast<zp::uint32>(s.height));
    Put16LE(b, 1);
    Put16LE(b, s.bits);
    Put32LE(b, s.compression);
    for (int i = 0; i < 3; ++i)
        Put32LE(b, 0);
    Put32LE(b, s.coloursUsed);
    Put32LE(b, 0);
    b.resize(14 + s.headerSize, 0);
    for (zp::uint32 e : s.table)
        Put32LE(b, e);
    for (zp::uint32 i = 0; i < rows; ++i) {
        const Bytes& row = s.rows[s.height > 0 ? rows - 1 - i : i];
        Bytes padded = row;
        padded.resize(stride, 0);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

// An 18-byte TGA header followed by the image ID, map and data the test appends.
struct TgaSpec
{
    zp::uint8 idLength = 0;
    zp::uint8 type = 2;
    zp::uint16 mapLength = 0;
    zp::uint8 mapBits = 0;
    zp::uint16 width = 0;
    zp::uint16 height = 0;
    zp::uint8 bits = 24;
    zp::uint8 descriptor = 0;
};

inline Bytes TgaHeader(const TgaSpec& s)
{
    Bytes b;
    Put8(b, s.idLength);
    Put8(b, s.mapLength ? 1 : 0);
    Put8(b, s.type);
    Put16LE(b, 0);
    Put16LE(b, s.mapLength);
    Put8(b, s.mapBits);
    Put16LE(b, 0);
    Put16LE(b, 0);
    Put16LE(b, s.width);
    Put16LE(b, s.height);
    Put8(b, s.bits);
    Put8(b, s.descriptor);
    return b;
}

inline std::u16string Wide(const QString& path)
{
    return path.toStdU16String();
}

// A test's temporary folder with file helpers.
class TempFolder
{
public:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    std::u16string WidePath(const QString& name) const { return Wide(Path(name)); }
    QString Write(const QString& name, const Bytes& bytes) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return Path(name);
    }
    Bytes Read(const QString& name) const
    {
        QFile f(Path(name));
        f.open(QIODevice::ReadOnly);
        const QByteArray a = f.readAll();
        return Bytes(a.begin(), a.end());
    }

private:
    QTemporaryDir m_dir;
};

// The colour value (red low) of pixel (x, y) of a 24- or 32-bit image, whatever its order.
inline zp::uint32 ColourAt(const zp::Offscreen& image, zp::int32 x, zp::int32 y)
{
    const zp::uint8* p = At(image, x, y);
    const zp::uint32 r = image.GetColorType() == zp::clrTypeBGR ? p[2] : p[0];
    const zp::uint32 b = image.GetColorType() == zp::clrTypeBGR ? p[0] : p[2];
    return r | (p[1] << 8) | (b << 16);
}

} // namespace zptest
