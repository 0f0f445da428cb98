// Icon uids and icon objects: the uid layout, database icons through a fake icon service, image
// blob icons rendered into public bitmaps (checked against the colours Qt encoded), and icon
// containers sharing their held icon.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/DataBufferImpl.h"
#include "Engine/ApiImpl/IconImpl.h"
#include "Engine/Icon/IconContainer.h"
#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Icon/ProtofileIcon.h"
#include "Engine/Icon/StreamIconImpl.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {

using namespace icon;

class TestBitmap : public tev::IBitmap
{
public:
    TestBitmap(int32_t w, int32_t h, int32_t format)
        : m_w(w), m_h(h), m_format(format), m_pixels(size_t(std::max(w, 1) * std::max(h, 1)), 0)
    {
    }
    int32_t GetPixelFormat() const override { return m_format; }
    void* GetPixels() override { return m_pixels.data(); }
    void EndDrawing() override { ++m_ends; }
    tev::TBitmapSize GetSize() const override { return {m_w, m_h}; }
    int32_t m_w, m_h, m_format;
    std::vector<uint32_t> m_pixels;
    int m_ends = 0;
};

class FakeService : public IService
{
public:
    int32_t RenderIcon(int32_t uid, tev::IBitmap&) override
    {
        lastUid = uid;
        return 0;
    }
    bool GetIconSize(int32_t uid, tev::TIconSize& size) override
    {
        if (uid == 404)
            return false;
        size = {100, 50};
        return true;
    }
    int32_t lastUid = 0;
};

// Red left half, blue right half.
QByteArray Png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BlobSource : public zp::IconBlobDataSource
{
public:
    explicit BlobSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    zp::uint8 GetSourceKind() const override { return 60; }
    zp::uint32 GetIdentifier() const override { return 0x0ABCDEF1u; }
    zp::shared_ptr<zp::BlobData> ProduceBlob() override
    {
        if (m_bytes.isEmpty())
            return zp::shared_ptr<zp::BlobData>();
        return zp::make_shared<zp::BlobData>(reinterpret_cast<const zp::uint8*>(m_bytes.data()),
                                             zp::uint64(m_bytes.size()),
                                             zp::uint32(zp::BlobData::KKindPng), false);
    }

private:
    QByteArray m_bytes;
};

zp::Icon Blob(const QByteArray& bytes)
{
    return zp::Icon(zp::shared_ptr<zp::IconBlobDataSource>(zp::make_shared<BlobSource>(bytes)));
}

// An icon that counts its own destruction (freed by the SDK at its last release).
struct CountedIcon : public IconImpl
{
    CountedIcon(uint32_t id, int* deaths) : IconImpl(id), m_deaths(deaths) {}
    ~CountedIcon() override { ++*m_deaths; }
    tev::IIcon* Clone() const override { return new CountedIcon(GetId(), m_deaths); }
    int* m_deaths;
};

class IconObjectTest : public enginetest::SdkTest
{
protected:
    void TearDown() override
    {
        IService::Set(nullptr);
        enginetest::SdkTest::TearDown();
    }
};

} // namespace

TEST_F(IconObjectTest, UidLayout)
{
    using namespace IconUidUtils;
    EXPECT_EQ(CreateCountryFlagIconUid(Iso3Number("DEU")), 0x18000000 | (85 << 16 | 69 << 8 | 68));
    EXPECT_EQ(GetKind(CreateCountryFlagIconUid(Iso3Number("DEU"))), 3u);
    const struct
    {
        zp::uint32 kind, main, sub;
        zp::int32 uid;
        size_t asserts;
    } cases[] = {
        {1, 4095, 4095, (1 << 27) | 0xFFFFFF, 0},
        {4, 17, 0, (4 << 27) | (17 << 12), 0},
        {1, 4096, 0, (1 << 27) | (4096 << 12), 1}, // logged and used unmasked
        {1, 0, 4096, (1 << 27) | 4096, 1},
    };
    for (const auto& c : cases) {
        zptest::ClearCapture();
        const zp::int32 uid = CreateMainAndSubcategoryIconUid(c.kind, c.main, c.sub);
        EXPECT_EQ(uid, c.uid) << c.main << "/" << c.sub;
        EXPECT_EQ(zptest::LinesWith("mainCategoryId <= CATEGORY_ID_MASK").size(), c.asserts);
    }
    const zp::int32 uid = CreateMainAndSubcategoryIconUid(1, 4095, 4095);
    EXPECT_EQ(GetKind(uid), 1u);
    EXPECT_EQ(GetId(uid), 0xFFFFFFu);
    EXPECT_EQ(GetMainCategory(uid), 4095u);
    EXPECT_EQ(GetSubcategory(uid), 4095u);
    EXPECT_EQ(GetKind(Make(31, 5)), 31u);
    EXPECT_EQ(GetKind(-1), 31u);
    EXPECT_EQ(Make(9, 0xFFFFFFFFu), static_cast<zp::int32>(0x4FFFFFFFu));
    zptest::ClearCapture();
    EXPECT_EQ(CreateCountryFlagIconUid(0x08000000u), 0x18000000);
    EXPECT_EQ(zptest::LinesWith("(countryIso3Number & ICON_ID_MASK) == countryIso3Number").size(),
              1u);
    for (zp::int32 anchored : {6008, 6034, 6035, 6036, 6073, 6074, 6075, 54003})
        EXPECT_EQ(GetIconAnchor(anchored), 2);
    for (zp::int32 plain : {0, 6007, 6037, 54002, -1})
        EXPECT_EQ(GetIconAnchor(plain), 0);
}

TEST_F(IconObjectTest, DatabaseIconsGoThroughTheService)
{
    IconImpl icon(1234);
    TestBitmap bad(0, 10, 3);
    EXPECT_EQ(icon.Render(bad), KIconBadTarget);
    EXPECT_EQ(zptest::LinesWith("<Icon><icon::IconImpl::Render> Invalid bmp size: 0, 10").size(),
              1u);
    TestBitmap target(64, 64, 3);
    EXPECT_EQ(icon.Render(target), KIconBadTarget); // no service
    EXPECT_EQ(icon.GetSize().m_width, 50);
    EXPECT_EQ(icon.GetSize().m_height, 50);

    FakeService service;
    IService::Set(&service);
    EXPECT_EQ(icon.Render(target), 0);
    EXPECT_EQ(service.lastUid, 1234);
    EXPECT_EQ(icon.GetSize().m_width, 100);
    float x = 0, y = 0;
    icon.GetAspectRatioF(x, y);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    IconImpl unknown(404);
    EXPECT_EQ(unknown.GetSize().m_height, 50); // the service failed
    IconImpl none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Render(target), KIconBadTarget);
    none.GetAspectRatioF(x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    none.Assign(icon);
    EXPECT_EQ(none.GetUid(), 1234);
    EXPECT_TRUE(none.IsEqual(icon));
    EXPECT_EQ(none.AsIconImpl(), &none);
    EXPECT_EQ(none.AsContainer(), nullptr);
}

TEST_F(IconObjectTest, BlobIconsRenderScaledIntoEitherChannelOrder)
{
    CProtofileIcon icon(Blob(Png(32, 16)), 1, 5, 7);
    EXPECT_EQ(icon.GetUid(), (1 << 27) | (5 << 12) | 7);
    EXPECT_TRUE(icon.IsValid());
    EXPECT_EQ(icon.GetSize().m_width, 32);
    EXPECT_EQ(icon.GetSize().m_height, 16);
    EXPECT_EQ(icon.GetAspectRatio().m_width, 2);
    const struct
    {
        int32_t format;
        uint32_t red, blue;
    } cases[] = {{3, 0xFFFF0000u, 0xFF0000FFu}, {6, 0xFF0000FFu, 0xFFFF0000u}};
    for (const auto& c : cases) {
        TestBitmap target(64, 32, c.format);
        ASSERT_EQ(icon.Render(target), 0) << c.format;
        EXPECT_EQ(target.m_ends, 1);
        EXPECT_EQ(target.m_pixels[10 * 64 + 2] & 0x00FFFFFFu, c.red & 0x00FFFFFFu) << c.format;
        EXPECT_EQ(target.m_pixels[10 * 64 + 61] & 0x00FFFFFFu, c.blue & 0x00FFFFFFu) << c.format;
    }
    TestBitmap bad(5, 0, 3);
    EXPECT_EQ(icon.Render(bad), KIconBadTarget);
    EXPECT_EQ(zptest::LinesWith("<icon::CProtofileIcon::Render> Invalid bmp size: 5, 0").size(),
              1u);
    TestBitmap unknownFormat(4, 4, 9);
    EXPECT_EQ(icon.Render(unknownFormat), KIconBadTarget);

    CProtofileIcon empty(Blob(QByteArray()), 1, 1, 1);
    TestBitmap target(8, 8, 3);
    EXPECT_EQ(empty.Render(target), KIconUnsupported);
    EXPECT_FALSE(CProtofileIcon().IsValid());
    EXPECT_EQ(CProtofileIcon().GetUid(), -1);
}

TEST_F(IconObjectTest, BlobIconUidRules)
{
    const zp::Icon blob = Blob(Png(4, 4));
    const struct
    {
        zp::uint32 kind, main, sub;
        zp::int32 uid;
    } cases[] = {
        {6, 1, 2, 0x0ABCDEF1 & 0x7FFFFFF},
        {11, 1, 2, 0x0ABCDEF1 & 0x7FFFFFF},
        {10, 3, 2, (3 << 16) | 2},
        {10, 0x800, 1, 1},
        {31, 3, 2, (31 << 27) | (3 << 12) | 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProtofileIcon(blob, c.kind, c.main, c.sub).GetUid(), c.uid) << c.kind;
    EXPECT_EQ(CProtofileIcon(blob, "DEU").GetUid(), 0x18000000 | 0x554544);
    zptest::ClearCapture();
    CProtofileIcon(blob, "DE");
    EXPECT_EQ(zptest::LinesWith("length == 3").size(), 1u);
    CProtofileIcon copy;
    copy.Assign(CProtofileIcon(blob, "DEU"));
    EXPECT_EQ(copy.GetUid(), 0x18000000 | 0x554544);
    EXPECT_TRUE(copy.IsValid());
}

TEST_F(IconObjectTest, ContainersShareTheirHeldIcon)
{
    CIconContainer empty;
    TestBitmap target(8, 8, 3);
    EXPECT_EQ(empty.GetUid(), -1);
    EXPECT_EQ(empty.Render(target), KIconNotFound);
    EXPECT_EQ(empty.GetSize().m_width, 0);
    EXPECT_EQ(empty.GetAspectRatio().m_width, 1);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.AsIconImpl(), nullptr);
    EXPECT_EQ(empty.AsContainer(), &empty);

    int deaths = 0;
    {
        CountedIcon original(77, &deaths);
        empty.Assign(original);
        EXPECT_EQ(empty.GetUid(), 77);
        ASSERT_NE(empty.AsIconImpl(), nullptr);
        EXPECT_EQ(empty.AsIconImpl()->GetId(), 77u);
    }
    EXPECT_EQ(deaths, 1); // the original; the held clone lives on
    tev::IIcon* clone = empty.Clone();
    EXPECT_EQ(clone->GetUid(), 77);
    empty.Assign(IconImpl(5)); // the first container lets go; the clone still shares it
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(empty.GetUid(), 5);
    clone->Release();
    EXPECT_EQ(deaths, 2);

    CIconContainer* adopted = CIconContainer::Adopt(new CountedIcon(9, &deaths));
    CIconContainer nested;
    nested.Assign(*adopted); // takes the held icon, not the container
    EXPECT_EQ(nested.AsContainer(), &nested);
    EXPECT_EQ(nested.AsIconImpl()->GetId(), 9u);
    adopted->Release();
    EXPECT_EQ(deaths, 3);
}

TEST_F(IconObjectTest, StreamIconsFromBytesAndBitmaps)
{
    const QByteArray png = Png(4, 2);
    StreamIconImpl a(2, png.constData(), zp::uint32(png.size()));
    StreamIconImpl b(2, png.constData(), zp::uint32(png.size()));
    EXPECT_EQ(IconUidUtils::GetKind(a.GetUid()), 9u);
    EXPECT_EQ(a.GetUid(), b.GetUid());
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_EQ(a.GetSize().m_width, 4);
    EXPECT_EQ(a.GetAspectRatio().m_width, 2);
    EXPECT_EQ(a.AsStreamIcon(), &a);
    const struct
    {
        int32_t format;
        uint32_t red, blue;
    } cases[] = {{3, 0xFF0000u, 0x0000FFu}, {6, 0x0000FFu, 0xFF0000u}, {3, 0xFF0000u, 0x0000FFu}};
    for (const auto& c : cases) { // the bitmap converts once to the other order and back
        TestBitmap target(8, 4, c.format);
        ASSERT_EQ(a.Render(target), 0);
        EXPECT_EQ(target.m_pixels[1 * 8 + 0] & 0xFFFFFFu, c.red) << c.format;
        EXPECT_EQ(target.m_pixels[1 * 8 + 7] & 0xFFFFFFu, c.blue) << c.format;
    }
    tev::IIcon* clone = a.Clone();
    EXPECT_EQ(clone->GetUid(), a.GetUid());
    clone->Release();

    StreamIconImpl broken(2, "not a png", 9);
    TestBitmap target(8, 4, 3);
    EXPECT_EQ(broken.Render(target), KIconBadTarget);
    StreamIconImpl unknown(7, png.constData(), zp::uint32(png.size()));
    EXPECT_EQ(unknown.GetUid(), -1);
    EXPECT_EQ(unknown.Render(target), KIconBadTarget);
    StreamIconImpl vector(5, "\x0AQuirth.cvg", 11);
    EXPECT_EQ(vector.GetSize().m_width, 0);
    EXPECT_EQ(vector.GetAspectRatio().m_width, 1);
    EXPECT_EQ(vector.GetAspectRatio().m_height, 1);

    zp::Offscreen bitmap;
    ASSERT_TRUE(bitmap.AllocImage(3, 3, 32, zp::clrTypeBGR, 4));
    std::memset(bitmap.GetImage(), 0x40, size_t(bitmap.GetRowBytes()) * 3);
    StreamIconImpl fromBitmap(bitmap);
    EXPECT_EQ(IconUidUtils::GetKind(fromBitmap.GetUid()), 9u);
    EXPECT_EQ(IconUidUtils::GetId(fromBitmap.GetUid()),
              zp::uint32(crc32(0, bitmap.GetImage(), uInt(bitmap.GetRowBytes() * 3))) &
                  IconUidUtils::ICON_ID_MASK);
    TestBitmap small(3, 3, 3);
    ASSERT_EQ(fromBitmap.Render(small), 0);
    EXPECT_EQ(small.m_pixels[4], 0x40404040u);
}

// The lazy form fetches its bytes at every render from the four stored values and answers the
// stored size without fetching; a fetch that fails or yields undecodable bytes fails the render.
TEST_F(IconObjectTest, LazyStreamIconsFetchAtRender)
{
    static QByteArray png;
    png = Png(4, 2);
    static int fetches;
    fetches = 0;
    const StreamIconImpl::TFetch fetch([](zp::BinMem& out, zp::uint64 key1, zp::uint32 value1,
                                          zp::uint64 key2, zp::uint32 value2) {
        ++fetches;
        if (key1 != 0x1234500000077ull || value1 != 3 || key2 != 99)
            return false;
        if (value2 == 1)
            return out.Write("garbage", 7) == 7;
        return out.Write(png.constData(), zp::uint32(png.size())) == zp::uint32(png.size());
    });
    const struct
    {
        zp::uint64 key1;
        zp::uint32 value2;
        int32_t result;
    } cases[] = {{0x1234500000077ull, 0, 0},
                 {0x1234500000077ull, 1, KIconBadTarget},
                 {0x1234500000078ull, 0, KIconDrawFailed}};
    for (const auto& c : cases) {
        StreamIconImpl lazy(2, c.key1, 3, 99, c.value2, 40, 20, fetch);
        EXPECT_EQ(lazy.GetUid(), int32_t(zp::uint32(c.key1)));
        EXPECT_EQ(lazy.GetSize().m_width, 40);
        EXPECT_EQ(lazy.GetAspectRatio().m_width, 2);
        EXPECT_EQ(fetches, 0);
        TestBitmap target(8, 4, 3);
        EXPECT_EQ(lazy.Render(target), c.result) << c.key1 << " " << c.value2;
        EXPECT_EQ(fetches, 1);
        if (c.result == 0) {
            EXPECT_EQ(target.m_pixels[1 * 8 + 0] & 0xFFFFFFu, 0xFF0000u);
            tev::IIcon* clone = lazy.Clone();
            ASSERT_EQ(clone->Render(target), 0); // the clone shares the record and fetches again
            EXPECT_EQ(fetches, 2);
            clone->Release();
        }
        fetches = 0;
    }
    StreamIconImpl noFetch(2, 5, 0, 0, 0, 1, 1, StreamIconImpl::TFetch());
    TestBitmap target(8, 4, 3);
    EXPECT_EQ(noFetch.Render(target), KIconDrawFailed);
    TestBitmap empty(0, 4, 3);
    EXPECT_EQ(noFetch.Render(empty), KIconBadTarget);
}

TEST_F(IconObjectTest, IconsFromImageFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.path() + "/" + name;
    };
    const QByteArray png = Png(6, 2);
    const struct
    {
        QString name;
        QByteArray bytes;
        int32_t code;
    } cases[] = {
        {"a.PNG", png, 0},
        {"b.txt", png, KIconUnsupported},
        {"c.png", "garbage", KIconBadTarget},
        {"d.jpeg", "garbage", KIconBadTarget},
    };
    for (const auto& c : cases) {
        const QString path = write(c.name, c.bytes);
        tev::IIcon* out = nullptr;
        tev::StdString text(reinterpret_cast<const char16_t*>(path.utf16()), -1);
        EXPECT_EQ(m_sdk->CreateIconFromFile(out, text), c.code) << c.name.toStdString();
        EXPECT_EQ(out != nullptr, c.code == 0);
        if (out) {
            EXPECT_EQ(out->GetSize().m_width, 6);
            EXPECT_EQ(out->GetUid(),
                      StreamIconImpl(2, png.constData(), zp::uint32(png.size())).GetUid());
            out->Release();
        }
    }
    tev::IIcon* out = nullptr;
    tev::StdString missing(u"/nonexistent/x.png", -1);
    EXPECT_EQ(m_sdk->CreateIconFromFile(out, missing), KIconNotFound);
}

TEST_F(IconObjectTest, IconsFromImageData)
{
    auto encoded = [](const char* format) {
        QImage image(6, 2, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // A 2 x 1 uncompressed 24-bit TGA, top-down.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    tga[17] = 0x20;
    tga.append("\x10\x20\x30\x40\x50\x60", 6);
    const struct
    {
        const char* name;
        QByteArray bytes;
        int32_t format;
        int32_t code;
        int32_t width;
    } cases[] = {
        {"bmp", encoded("BMP"), 0, 0, 6},
        {"jpeg", encoded("JPG"), 1, 0, 6},
        {"png", encoded("PNG"), 3, 0, 6},
        {"tga", tga, 4, 0, 2},
        {"png bytes as bmp", encoded("PNG"), 0, KIconBadTarget, 0},
        {"gif code", encoded("PNG"), 2, KIconUnsupported, 0},
        {"detect code", encoded("PNG"), 6, KIconUnsupported, 0},
        {"garbage", QByteArray("garbage"), 3, KIconBadTarget, 0},
        {"empty", QByteArray(), 3, KIconBadTarget, 0},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty() && c.code == 0) << c.name;
        tevImpl::CDataBuffer data(c.bytes.constData(), zp::uint64(c.bytes.size()));
        tev::IIcon* out = nullptr;
        EXPECT_EQ(m_sdk->CreateIconFromData(out, data, c.format), c.code) << c.name;
        EXPECT_EQ(out != nullptr, c.code == 0) << c.name;
        if (!out)
            continue;
        EXPECT_EQ(out->GetSize().m_width, c.width) << c.name;
        EXPECT_EQ(IconUidUtils::GetKind(out->GetUid()), 9u) << c.name;
        // The uid is the bytes' own: the same image from a file or from memory is one icon.
        const zp::uint32 crc = zp::uint32(
            crc32(0, reinterpret_cast<const Bytef*>(c.bytes.constData()), uInt(c.bytes.size())));
        EXPECT_EQ(out->GetUid(), IconUidUtils::Make(9, crc)) << c.name;
        TestBitmap target(4, 2, 3);
        EXPECT_EQ(out->Render(target), 0) << c.name;
        out->Release();
    }
}
