// The SDK on the embedded default resource set (":/__TARVUNE_DATA__", linked into this test as
// into the plugin), and each file of the set checked with the code that reads its format today.

#include "SdkTestSupport.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Platform.h"

#include "tev/Sdk.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace sdktest;
using tevImpl::SDK;

namespace {

const QString kRoot = ":/__TARVUNE_DATA__";

QByteArray Embedded(const QString& name)
{
    QFile f(kRoot + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EmbeddedTest : public SdkTest
{
protected:
    tevImpl::TSdkArguments EmbeddedArguments()
    {
        tevImpl::TSdkArguments a = Arguments();
        resourcesText.SetUtf8(":/__TARVUNE_DATA__", -1);
        return a;
    }
};

// Walks protobuf-wire fields from pos to end; false on a malformed field.
bool WalkFields(const QByteArray& b, int& pos, int end, int depth = 0)
{
    auto varint = [&](uint64_t& v) {
        v = 0;
        for (int shift = 0; pos < end && shift < 64; shift += 7) {
            const uint8_t c = uint8_t(b[pos++]);
            v |= uint64_t(c & 0x7F) << shift;
            if (!(c & 0x80))
                return true;
        }
        return false;
    };
    while (pos < end) {
        uint64_t tag;
        if (!varint(tag))
            return false;
        switch (tag & 7) {
        case 0: {
            uint64_t v;
            if (!varint(v))
                return false;
            break;
        }
        case 1:
            pos += 8;
            break;
        case 2: {
            uint64_t n;
            if (!varint(n) || pos + int64_t(n) > end)
                return false;
            pos += int(n);
            break;
        }
        case 4:
            return depth > 0;
        case 5:
            pos += 4;
            break;
        default:
            return false;
        }
    }
    return pos == end && depth == 0;
}

// A signature, then one top-level group (3 ... 4) that ends exactly at the end of the file.
bool IsFramedResource(const QByteArray& b, const QByteArray& magic)
{
    if (!b.startsWith(magic) || b.size() < magic.size() + 2 || b[magic.size()] != '\x03')
        return false;
    int pos = magic.size() + 1;
    const int end = b.size();
    if (!WalkFields(b, pos, end, 1))
        return false;
    return pos == end && b[end - 1] == '\x04';
}

} // namespace

TEST_F(EmbeddedTest, ProducesTicksReleasesAndProducesAgain)
{
    for (int round = 0; round < 2; ++round) {
        tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
        ASSERT_EQ(r.code, 0) << round;
        EXPECT_EQ(progress->events.back(), "complete:0");
        // The English texts of the embedded translations answer the result texts.
        EXPECT_EQ(std::u16string(r.sdk->ErrorText(-14, false)), u"Not enough memory");
        EXPECT_EQ(std::u16string(r.sdk->ErrorText(5, false)), u"Failed");
        timer->Tick();
        r.sdk->TickNow();
        r.sdk->Release();
        EXPECT_EQ(tev::GetSdk(), nullptr);
        EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
    }
    // Nothing was written into the embedded root; the data root got the folder set.
    EXPECT_TRUE(QDir(dir.path() + "/Data/Temporary/Tiles").exists());
}

TEST(EmbeddedResources, StructEncodedFilesAreCompleteRecords)
{
    struct Case
    {
        const char* file;
        const char* magic;
    } cases[] = {
        {"Data/Res/Translations.proto", ""},          {"Data/Res/Countries.proto", "cdrs"},
        {"Data/Res/MapScheme.proto", "tv_mapscheme"}, {"Data/Res/Traffic.proto", "t39traffic"},
        {"Data/Res/Weather.proto", "tv_weather"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(IsFramedResource(Embedded(c.file), c.magic)) << c.file;

    const QByteArray countries = Embedded("Data/Res/Countries.proto");
    for (const char* code : {"\x0A\x03"
                             "DEU\x12\x02"
                             "DE",
                             "\x0A\x03"
                             "ZZZ\x12\x02"
                             "ZZ"})
        EXPECT_TRUE(countries.contains(code)) << code;
    // "ZZZ" is the last record: its code comes after every other one.
    EXPECT_GT(countries.indexOf("\x0A\x03ZZZ"), countries.indexOf("\x0A\x03ZWE"));

    // The style: the content header (type 6, item 275, the whole size), then the framed body.
    const QByteArray style = Embedded("Data/SceneRes/Basic.style");
    ASSERT_GT(style.size(), 66);
    EXPECT_TRUE(style.startsWith("T39"));
    auto u32 = [&](int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(style[at + i]);
        return v;
    };
    EXPECT_EQ(u32(3), 6u);
    EXPECT_EQ(u32(7), 275u);
    EXPECT_EQ(u32(19), uint32_t(style.size()));
    EXPECT_TRUE(IsFramedResource(style.mid(64), ""));

    // The world map and the trust store are there under their names.
    EXPECT_FALSE(Embedded("Data/Res/WM_7_271.map").isEmpty());
    EXPECT_TRUE(Embedded("Data/Res/cacerts/bundle.pem").contains("BEGIN CERTIFICATE"));
    EXPECT_EQ(Embedded("version.txt"), QByteArray("7.1.23.43 9C0907E7\n"));
}

// "Fonts2.chf" holds one block of ranges per style file of the set, in style order: style 0
// ("Font-2.sys") and style 1 ("Font-Bold2.sys"), each the code points its font has a glyph for.
TEST(EmbeddedResources, FontRangesAreTheFontsCharacterMaps)
{
    const QByteArray chf = Embedded("Data/Res/Renderer/Fonts2.chf");
    ASSERT_GE(chf.size(), 8);
    EXPECT_TRUE(chf.startsWith("CHFF"));
    auto u16 = [&](int at) {
        return uint32_t(uint8_t(chf[at])) | uint32_t(uint8_t(chf[at + 1])) << 8;
    };
    EXPECT_EQ(u16(4), 5u);

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int at = 6;
    for (const char* name : {"Data/Res/Renderer/Font-2.sys", "Data/Res/Renderer/Font-Bold2.sys"}) {
        SCOPED_TRACE(name);
        const QByteArray font = Embedded(name);
        ASSERT_FALSE(font.isEmpty());
        ASSERT_LE(at + 2, chf.size());
        const uint32_t count = u16(at);
        at += 2;
        ASSERT_LE(at + int(4 * count), chf.size());
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.constData()),
                                     font.size(), 0, &face),
                  0);
        // Every code point below U+FFFF is covered exactly when the font has a glyph for it;
        // ranges ascend and never touch.
        std::vector<bool> covered(0x10000, false);
        uint32_t previousEnd = 0;
        for (uint32_t i = 0; i < count; ++i, at += 4) {
            const uint32_t first = u16(at);
            const uint32_t end = u16(at + 2);
            ASSERT_LT(first, end);
            if (i > 0) {
                ASSERT_GT(first, previousEnd);
            }
            previousEnd = end;
            for (uint32_t c = first; c < end; ++c)
                covered[c] = true;
        }
        int mismatches = 0;
        for (uint32_t c = 0; c < 0xFFFF; ++c)
            mismatches += covered[c] != (FT_Get_Char_Index(face, c) != 0);
        EXPECT_EQ(mismatches, 0);
        EXPECT_TRUE(covered['A']);
        FT_Done_Face(face);
    }
    EXPECT_EQ(at, chf.size()); // nothing after the last style's block
    FT_Done_FreeType(library);
}

namespace {

using Table = zp::dbtable<zp::dbkey<int, int>, 15>;

class IconTable : public Table
{
public:
    zp::uint32 ext_size() override { return 22; }
    bool read_ext(zp::Stream& s) override
    {
        char name[6];
        zp::int32 version = 0;
        return s.Read(name, 6) == 6 && std::string(name, 6) == "quirth" && s.Read(version) &&
               version == 1;
    }
};

class IconRecord : public zp::dbrecord
{
public:
    bool ReadBody(zp::Stream& s, void*) override
    {
        zp::int32 w = 0, h = 0;
        zp::uint32 n = 0;
        if (!s.Read(header) || !s.Read(w) || !s.Read(h) || !s.Read(n))
            return false;
        bytes.resize(n);
        width = w;
        return s.Read(bytes.data(), n) == n;
    }
    bool WriteBody(zp::Stream&, void*) override { return false; }
    zp::uint8 header = 0;
    zp::int32 width = 0;
    std::string bytes;
};

} // namespace

TEST(EmbeddedResources, IconDatabaseHoldsTheBuiltInIcons)
{
    ASSERT_TRUE(zp::Platform::Init(false));
    QTemporaryDir dir;
    const QString path = dir.path() + "/Icon.db";
    ASSERT_TRUE(QFile::copy(kRoot + "/Data/Res/Icon.db", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        zp::StringW p;
        p.Set(path.toUtf8().constData());
        zp::dbdatabase<int> db;
        ASSERT_TRUE(db.open(p.GetPtr(), nullptr, true));
        IconTable table;
        ASSERT_TRUE(table.open(db, u"icons", 0, false));
        for (int id : {4095, 6067, 54000, 54008}) {
            Table::cursor c = table.Find(id);
            ASSERT_FALSE(c.empty()) << id;
            IconRecord record;
            ASSERT_TRUE(table.read_record(c, record, nullptr)) << id;
            EXPECT_EQ(record.header, 0x12);
            EXPECT_EQ(record.width, 16);
            EXPECT_EQ(record.bytes.substr(1, 3), "PNG");
        }
        EXPECT_TRUE(table.Find(1).empty());
        table.Close();
        db.close(false);
    }
    zp::Platform::Shutdown(false);
}
