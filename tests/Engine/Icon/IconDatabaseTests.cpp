// The icon database over the generated built-in "Icon.db" and a read-write file made by the
// test: the empty read-write file of the first start, adds with CRC uids (twice: -5), stored but
// unrenderable GIF and TGA images, the render cache's pixel limit, removal, import, and icons
// rendered from Icon.db against Qt's own decoding of the same PNG bytes.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/DataBufferImpl.h"
#include "Engine/ApiImpl/IconImpl.h"
#include "Engine/Icon/IconService.h"
#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Icon/StreamIconImpl.h"
#include "Engine/Icon/SymbolIconServices.h"
#include "Engine/Icon/ProtofileIcon.h"

#include "Platform/Graphics/Offscreen.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/IO/File/Files.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using namespace icon;

class TestBitmap : public tev::IBitmap
{
public:
    TestBitmap(int32_t w, int32_t h, int32_t format = 3)
        : m_w(w), m_h(h), m_format(format), m_pixels(size_t(w * h), 0)
    {
    }
    int32_t GetPixelFormat() const override { return m_format; }
    void* GetPixels() override { return m_pixels.data(); }
    tev::TBitmapSize GetSize() const override { return {m_w, m_h}; }
    int32_t m_w, m_h, m_format;
    std::vector<uint32_t> m_pixels;
};

std::u16string W(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16())); }

QByteArray Png(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1 x 1 GIF and a 2 x 1 uncompressed 24-bit TGA, written by hand.
QByteArray Gif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
        ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}
QByteArray Tga()
{
    QByteArray b(18, '\0');
    b[2] = 2;  // uncompressed true colour
    b[12] = 2; // width 2
    b[14] = 1; // height 1
    b[16] = 24;
    b[17] = 0x20; // top-down
    b.append("\x10\x20\x30\x40\x50\x60", 6);
    return b;
}

class IconDatabaseTest : public enginetest::SdkTest
{
protected:
    void SetUp() override
    {
        enginetest::SdkTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        roPath = QString(TARVUNE_RESOURCE_DIR) + "/Data/Res/Icon.db";
        rwPath = dir.path() + "/RWIcon.db";
        service.reset(new Service());
        ASSERT_EQ(service->GetDB().Open(W(roPath).c_str(), true), 0);
        ASSERT_EQ(service->GetDB().Open(W(rwPath).c_str(), false), 0);
    }
    void TearDown() override
    {
        service.reset();
        enginetest::SdkTest::TearDown();
    }
    zp::int32 Add(const QByteArray& bytes, zp::int32 format, zp::int32* uid = nullptr)
    {
        tev::IIcon* icon = nullptr;
        const zp::int32 code = service->AddIcon(icon, bytes.constData(), zp::uint32(bytes.size()), format);
        if (uid)
            *uid = icon ? icon->GetUid() : 0;
        if (icon)
            icon->Release();
        return code;
    }

    QTemporaryDir dir;
    QString roPath, rwPath;
    std::unique_ptr<Service> service;
};

constexpr zp::int32 kBuiltInCount = 11;

} // namespace

TEST_F(IconDatabaseTest, TheFirstStartCreatesAnEmptyReadWriteFile)
{
    EXPECT_TRUE(QFile::exists(rwPath));
    EXPECT_EQ(service->GetIconCount(), kBuiltInCount);
    tev::IIcon* icon = nullptr;
    ASSERT_EQ(service->GetIconByIndex(icon, 0), 0);
    EXPECT_EQ(icon->GetUid(), 4095);
    icon->Release();
    EXPECT_EQ(service->GetIconByIndex(icon, kBuiltInCount), -12);
    EXPECT_EQ(service->GetIconByIndex(icon, -1), -12);
    ASSERT_EQ(service->GetIcon(icon, 2147483647), 0);
    EXPECT_EQ(icon->GetUid(), 2147483647);
    icon->Release();
    ASSERT_EQ(service->GetIcon(icon, 54003), 0);
    icon->Release();
    EXPECT_EQ(service->GetIcon(icon, 12345), KIconNotFound);
    // Reopened, the table and its extension read back.
    DB again;
    EXPECT_EQ(again.Open(W(rwPath).c_str(), false), 0);
    EXPECT_EQ(again.Count(), 0u);
    DB missing;
    EXPECT_EQ(missing.Open(W(dir.path() + "/none.db").c_str(), true), -36);
    QFile junk(dir.path() + "/junk.db");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, not at all");
    junk.close();
    EXPECT_EQ(missing.Open(W(junk.fileName()).c_str(), true), -6);
    EXPECT_FALSE(missing.HasFile(true));
}

TEST_F(IconDatabaseTest, AddingTheSameBytesTwiceGivesTheSameUid)
{
    const QByteArray png = Png(20, 10, qRgb(10, 200, 30));
    zp::int32 first = 0, second = 0;
    ASSERT_EQ(Add(png, 3, &first), 0);
    EXPECT_EQ(IconUidUtils::GetKind(first), 5u);
    EXPECT_EQ(IconUidUtils::GetId(first),
              zp::uint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData()), uInt(png.size()))) &
                  IconUidUtils::ICON_ID_MASK);
    EXPECT_EQ(Add(png, 3, &second), -5);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Add(png, 6, &second), -5); // detected as PNG
    EXPECT_EQ(service->GetIconCount(), kBuiltInCount + 1);
    zp::int32 w = 0, h = 0;
    EXPECT_EQ(service->GetIconSize(first, w, h), 0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(Add(QByteArray("garbage bytes"), 3), -15);
    EXPECT_EQ(Add(png, 5), -15); // no such public format
    EXPECT_EQ(service->RemoveIcon(54003), KIconNotFound);
    EXPECT_EQ(service->RemoveIcon(first), 0);
    EXPECT_EQ(service->GetDB().Contains(first), -11);
    EXPECT_EQ(service->GetIconCount(), kBuiltInCount);
}

TEST_F(IconDatabaseTest, ThePublicSlotAddsTheDataBuffersBytes)
{
    const QByteArray png = Png(12, 4, qRgb(1, 2, 3));
    const struct
    {
        const char* name;
        QByteArray bytes;
        zp::int32 format;
        zp::int32 code;
    } cases[] = {
        {"png", png, 3, 0},
        {"again, detected", png, 6, -5},
        {"tga", Tga(), 4, 0},
        {"garbage", QByteArray("garbage bytes"), 3, -15},
        {"unknown format", png, 5, -15},
    };
    for (const auto& c : cases) {
        tevImpl::CDataBuffer data(c.bytes.constData(), zp::uint64(c.bytes.size()));
        tev::IIcon* icon = nullptr;
        tev::IIconDatabase& database = *service;
        EXPECT_EQ(database.AddIcon(icon, data, c.format), c.code) << c.name;
        EXPECT_EQ(icon != nullptr, c.code == 0 || c.code == -5) << c.name;
        if (!icon)
            continue;
        const zp::uint32 crc = zp::uint32(
            crc32(0, reinterpret_cast<const Bytef*>(c.bytes.constData()), uInt(c.bytes.size())));
        EXPECT_EQ(icon->GetUid(), IconUidUtils::Make(5, crc)) << c.name;
        icon->Release();
    }
    tevImpl::CDataBuffer empty;
    tev::IIcon* icon = nullptr;
    EXPECT_LT(static_cast<tev::IIconDatabase&>(*service).AddIcon(icon, empty, 3), 0);
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(service->GetIconCount(), kBuiltInCount + 2);
}

TEST_F(IconDatabaseTest, GifAndTgaAreStoredButNotRendered)
{
    zp::int32 gif = 0, tga = 0;
    ASSERT_EQ(Add(Gif(), 2, &gif), 0);
    ASSERT_EQ(Add(Tga(), 4, &tga), 0);
    zp::int32 w = 0, h = 0;
    EXPECT_EQ(service->GetIconSize(tga, w, h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    TestBitmap target(8, 8);
    EXPECT_EQ(service->RenderIcon(gif, target), KIconUnsupported);
    EXPECT_EQ(service->RenderIcon(tga, target), KIconUnsupported);
    EXPECT_EQ(service->RenderIcon(IconUidUtils::Make(1, 5), target), KIconUnsupported);
}

TEST_F(IconDatabaseTest, BuiltInIconsEqualQtsDecodingPixelForPixel)
{
    zp::BinMem bytes;
    zp::int32 type = -1;
    ASSERT_TRUE(service->GetDB().GetImage(54003, bytes, type));
    EXPECT_EQ(type, DB::KTypePNG);
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(bytes.GetData(), int(bytes.GetSize()), "PNG"));
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    for (int size : {16, 48}) {
        const QImage scaled = size == 16 ? expected : expected.scaled(size, size);
        TestBitmap target(size, size);
        ASSERT_EQ(service->RenderIcon(54003, target), 0) << size;
        int mismatches = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                mismatches += (target.m_pixels[size_t(y * size + x)] & 0xFFFFFF) !=
                              (scaled.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(mismatches, 0) << size;
    }
    // Through the icon object.
    IconImpl icon(54003);
    TestBitmap target(16, 16);
    EXPECT_EQ(icon.Render(target), 0);
    EXPECT_EQ(target.m_pixels[0] & 0xFFFFFF, expected.pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(icon.GetSize().m_width, 16);
}

TEST_F(IconDatabaseTest, TheRenderCacheHoldsOnlyTargetsUnder4096Pixels)
{
    TestBitmap big(64, 64);
    ASSERT_EQ(service->RenderIcon(54003, big), 0);
    EXPECT_EQ(service->GetCachedRenderCount(), 0u);
    TestBitmap small(63, 64);
    ASSERT_EQ(service->RenderIcon(54003, small), 0);
    EXPECT_EQ(service->GetCachedRenderCount(), 1u);
    TestBitmap again(63, 64);
    ASSERT_EQ(service->RenderIcon(54003, again), 0);
    EXPECT_EQ(again.m_pixels, small.m_pixels);
    EXPECT_EQ(service->GetCachedRenderCount(), 1u);
    TestBitmap otherOrder(63, 64, 6);
    ASSERT_EQ(service->RenderIcon(54003, otherOrder), 0);
    EXPECT_EQ(service->GetCachedRenderCount(), 2u);
    // A failed rendering leaves no entry.
    TestBitmap missing(8, 8);
    EXPECT_EQ(service->RenderIcon(54999, missing), KIconNotFound);
    EXPECT_EQ(service->GetCachedRenderCount(), 2u);
    service->SetCacheBypass(true);
    TestBitmap bypassed(10, 10);
    ASSERT_EQ(service->RenderIcon(54003, bypassed), 0);
    EXPECT_EQ(service->GetCachedRenderCount(), 2u);
}

TEST_F(IconDatabaseTest, ImportCountsOnlyNewIcons)
{
    {
        Service other;
        ASSERT_EQ(other.GetDB().Open(W(roPath).c_str(), true), 0);
        ASSERT_EQ(other.GetDB().Open(W(dir.path() + "/other.db").c_str(), false), 0);
        tev::IIcon* icon = nullptr;
        const QByteArray a = Png(4, 4, qRgb(1, 2, 3)), b = Png(5, 5, qRgb(4, 5, 6));
        ASSERT_EQ(other.AddIcon(icon, a.constData(), zp::uint32(a.size()), 3), 0);
        icon->Release();
        ASSERT_EQ(other.AddIcon(icon, b.constData(), zp::uint32(b.size()), 3), 0);
        icon->Release();
        ASSERT_EQ(Add(a, 3), 0); // already here
    }
    IService::Set(service.get());
    EXPECT_EQ(service->ImportIcons(W(dir.path() + "/other.db").c_str()), 1);
    EXPECT_EQ(service->GetIconCount(), kBuiltInCount + 2);
    EXPECT_EQ(service->ImportIcons(W(dir.path() + "/none.db").c_str()), -36);
}

TEST_F(IconDatabaseTest, StreamIconsAreStoredByTheirImage)
{
    const QByteArray png = Png(7, 3, qRgb(9, 99, 199));
    StreamIconImpl stream(2, png.constData(), zp::uint32(png.size()));
    const zp::int32 uid = service->StoreIcon(stream);
    ASSERT_NE(uid, -1);
    EXPECT_EQ(IconUidUtils::GetKind(uid), 5u);
    EXPECT_EQ(service->StoreIcon(stream), uid); // the same image again
    EXPECT_EQ(service->StoreIcon(IconImpl(54003)), 54003); // known to the factory
    EXPECT_EQ(service->StoreIcon(IconImpl(12345)), -1);
    EXPECT_EQ(service->StoreIcon(IconImpl()), -1);
    zp::int32 w = 0, h = 0;
    EXPECT_EQ(service->GetIconSize(uid, w, h), 0);
    EXPECT_EQ(w, 7);
}

namespace {

// A version-0 record (no width and height) under a kind-5 uid, written with the platform's
// B-tree as an older writer did.
class OldTable : public zp::dbtable<zp::dbkey<int, int>, 15>
{
public:
    zp::uint32 ext_size() override { return 22; }
    bool write_ext(zp::Stream& s) override
    {
        return s.Write("quirth", 6) == 6 && s.Write(zp::int32(1)) && s.Write(zp::int32(0)) &&
               s.Write(zp::uint32(0)) && s.Write(zp::uint32(0));
    }
};
class OldRecord : public zp::dbrecord
{
public:
    QByteArray png;
    bool ReadBody(zp::Stream&, void*) override { return false; }
    bool WriteBody(zp::Stream& s, void*) override
    {
        return s.Write(zp::uint8(2)) && s.Write(zp::uint32(png.size())) &&
               s.Write(png.constData(), zp::uint64(png.size())) == zp::uint64(png.size());
    }
};

} // namespace

TEST_F(IconDatabaseTest, AVersionZeroRecordAnswersTheDecodedSize)
{
    const QString path = dir.path() + "/old.db";
    const zp::int32 uid = IconUidUtils::Make(5, 4242);
    {
        zp::dbdatabase<int> db;
        ASSERT_TRUE(db.create(W(path).c_str()));
        OldTable table;
        ASSERT_TRUE(table.create(db, u"icons", 0, true, false, 0, 0, false));
        OldRecord record;
        record.png = Png(9, 4, qRgb(1, 2, 3));
        ASSERT_TRUE(table.Insert(uid, record, nullptr, 0));
        ASSERT_TRUE(db.close(true));
    }
    DB old;
    ASSERT_EQ(old.Open(W(path).c_str(), false), 0);
    zp::int32 w = 0, h = 0;
    ASSERT_EQ(old.GetSize(uid, w, h), 0);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 4);
    zp::Offscreen target;
    ASSERT_TRUE(target.AllocImage(9, 4, 32, zp::clrTypeBGR, 4));
    EXPECT_EQ(old.Render(target, uid), 0);
}

TEST_F(IconDatabaseTest, SymbolsGetBlobsOfResourceIconsAndTheSubstituteFromTheService)
{
    // Only blob icons of the map resources hand their blob to the symbol renderer.
    class Source : public zp::IconBlobDataSource
    {
    public:
        zp::uint8 GetSourceKind() const override { return 60; }
        zp::uint32 GetIdentifier() const override { return 7; }
        zp::shared_ptr<zp::BlobData> ProduceBlob() override
        {
            return zp::shared_ptr<zp::BlobData>();
        }
    };
    const zp::shared_ptr<zp::IconBlobDataSource> source(zp::make_shared<Source>());
    CProtofileIcon blobIcon(zp::Icon(source), 1, 5, 7);
    EXPECT_EQ(SymbolIconBlob(blobIcon).get(), source.get());
    IconImpl stored(54003);
    EXPECT_FALSE(SymbolIconBlob(stored));

    // The substitute is the service's own rendering of the built-in icon, into any target.
    zp::Offscreen substitute, expected;
    ASSERT_TRUE(substitute.AllocImage(24, 24, 32, zp::clrTypeRGB, 4));
    ASSERT_TRUE(expected.AllocImage(24, 24, 32, zp::clrTypeRGB, 4));
    ASSERT_TRUE(RenderSymbolSubstitute(substitute));
    ASSERT_EQ(service->RenderIconToOffscreen(expected, KSymbolSubstituteIcon), 0);
    EXPECT_EQ(std::memcmp(substitute.GetImage(), expected.GetImage(),
                          size_t(expected.GetRowBytes()) * 24),
              0);
    service.reset();
    EXPECT_FALSE(RenderSymbolSubstitute(substitute)); // no icon service
}
