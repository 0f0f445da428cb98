// "Icon.db": the icon database, written with the platform's paged B-tree: one table "icons" of
// unique icon ids, each record a PNG image. The images are plain placeholders (a filled square
// per id) until the icon artwork has a readable source in the repository.

#include "ResGen.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringW.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace resgen {

namespace {

using Table = zp::dbtable<zp::dbkey<int, int>, 15>;

// The built-in icon ids the engine asks for.
constexpr int32_t kIconIds[] = {4095,  6067,  54000, 54001, 54002, 54003,
                                54004, 54005, 54006, 54007, 54008};
constexpr int32_t kIconSize = 16;

// The icon table: its 22-byte extension is "quirth", the extension version 1 and three zeros.
class IconTable : public Table
{
public:
    zp::uint32 ext_size() override { return 22; }
    bool write_ext(zp::Stream& s) override
    {
        return s.Write("quirth", 6) == 6 && s.Write(zp::int32(1)) && s.Write(zp::int32(0)) &&
               s.Write(zp::uint32(0)) && s.Write(zp::uint32(0));
    }
};

// Version 1, image type 2 (PNG), width, height, byte count, the image's bytes.
class IconRecord : public zp::dbrecord
{
public:
    QByteArray png;
    bool ReadBody(zp::Stream&, void*) override { return false; }
    bool WriteBody(zp::Stream& s, void*) override
    {
        return s.Write(zp::uint8((1 << 4) | 2)) && s.Write(zp::int32(kIconSize)) &&
               s.Write(zp::int32(kIconSize)) && s.Write(zp::uint32(png.size())) &&
               s.Write(png.constData(), zp::uint64(png.size())) == zp::uint64(png.size());
    }
};

QByteArray PlaceholderPng(int32_t id)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(int((uint32_t(id) * 37u) % 360u), 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

bool WriteIconDatabase(const std::string& outPath)
{
    zp::StringW path;
    path.Set(outPath.c_str());
    zp::dbdatabase<int> db;
    if (!db.create(path.GetPtr()))
        return false;
    bool ok;
    {
        IconTable table;
        ok = table.create(db, u"icons", 0, true, false, 0, 0, false);
        for (int32_t id : kIconIds) {
            IconRecord record;
            record.png = PlaceholderPng(id);
            ok = ok && !record.png.isEmpty() && table.Insert(id, record, nullptr, 0);
        }
        ok = db.close(true) && ok;
    }
    return ok;
}

} // namespace resgen
