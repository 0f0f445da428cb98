// Replays the icon-file fuzz corpus (written by the build: the generated Icon.db and a file the
// seed writer fills with every image type) through the fuzz target's own entry function, every
// prefix of the small files and about 60 spread over the large ones.

#include "../../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

#include "Engine/Icon/IconService.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using IconDbCorpus = zptest::PlatformTest;

std::u16string W(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16())); }

// A read-write icon file with a PNG, a BMP, a JPEG and a TGA, made through the database itself.
void WriteSeed(const QString& path)
{
    QFile::remove(path);
    icon::DB db;
    ASSERT_EQ(db.Open(W(path).c_str(), false), 0);
    QImage image(6, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 90));
    for (const char* format : {"PNG", "BMP", "JPG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, format));
        zp::BinMem stream(bytes.constData(), zp::uint64(bytes.size()), false);
        const int type = std::string(format) == "PNG" ? 2 : (std::string(format) == "BMP" ? 0 : 1);
        zp::int32 uid = 0;
        ASSERT_EQ(db.Add(stream, type, uid), 0) << format;
    }
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    tga.append("\x10\x20\x30", 3);
    zp::BinMem stream(tga.constData(), zp::uint64(tga.size()), false);
    zp::int32 uid = 0;
    ASSERT_EQ(db.Add(stream, 4, uid), 0);
}

TEST_F(IconDbCorpus, ReplaysEveryFile)
{
    QDir().mkpath(TARVUNE_ICONDB_CORPUS);
    WriteSeed(QString(TARVUNE_ICONDB_CORPUS) + "/all_types.db");
    const auto files = zptest::ReadCorpus(TARVUNE_ICONDB_CORPUS);
    ASSERT_GE(files.size(), 2u);
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::PrefixPlan{1, 600, 60});
}

} // namespace
