// Overlay info streams: framing, the section records, language choice, icons, descriptor
// statistics, the tiles' section filter and the look-ups.

#include "OverlayInfoTestSupport.h"

namespace tbtest {
namespace {

using tb::COverlayInfoDecode;
using zp::StringA;

TEST_F(OverlayInfoTest, EmptyAndExactlyEndingStreams)
{
    COverlayInfoDecode d;
    BinMem empty;
    EXPECT_FALSE(d.Decode(empty, "eng"));
    EXPECT_EQ(zptest::LinesWith("<tb::COverlayInfoDecode::Decode> pbf info stream is empty").size(),
              1u);
    BinMem s;
    Section(s, "sres", [] {
        BinMem p;
        Message(p, [](StructEncoder& e) { ASSERT_TRUE(e.WriteSignedField(1, 5000)); });
        return Bytes(p);
    }());
    s.SeekStart();
    ASSERT_TRUE(d.Decode(s, "eng"));
    EXPECT_EQ(d.GetStorageSize(), 5000);
    // Positioned at its end: cleared, and nothing left to read is success.
    EXPECT_TRUE(d.Decode(s, "eng"));
    EXPECT_EQ(d.GetStorageSize(), 0);
    EXPECT_FALSE(d.DecodeStorageSettings(s));
    s.SeekStart();
    EXPECT_TRUE(d.DecodeStorageSettings(s));
    EXPECT_EQ(d.GetStorageSize(), 5000);
}

TEST_F(OverlayInfoTest, SectionLengthsAreBoundedByTheStream)
{
    const struct
    {
        zp::uint64 length;
        size_t bytes;
        bool ok;
        const char* log;
    } cases[] = {
        {0, 0, false, "empty resource chunk"},
        {4, 3, false, "error getting resource stream chunk"},
        {4, 4, true, nullptr},
        {~0ull, 4, false, "error getting resource stream chunk"},
    };
    for (const auto& c : cases) {
        BinMem s;
        std::string bytes(reinterpret_cast<const char*>(&c.length), 8);
        bytes += std::string(c.bytes, 'p');
        Append(s, bytes);
        s.SeekStart();
        BinMem payload;
        zptest::ClearCapture();
        EXPECT_EQ(COverlayInfoDecode::GetResourceChunk(s, payload), c.ok) << c.length;
        if (c.ok) {
            EXPECT_EQ(Bytes(payload), "pppp");
            EXPECT_EQ(s.Tell(), s.GetSize());
        } else {
            EXPECT_EQ(zptest::LinesWith(c.log).size(), 1u) << c.length;
        }
    }
    // A foreign tag stops the decode.
    BinMem s;
    Section(s, "xres", "abc");
    s.SeekStart();
    COverlayInfoDecode d;
    EXPECT_FALSE(d.Decode(s, "eng"));
    EXPECT_EQ(zptest::LinesWith("resource marked with 1936028280 not supported.").size(), 1u);
}

TEST_F(OverlayInfoTest, TranslationsBeforeInfoAndPlaceholders)
{
    BinMem s;
    Section(s, "tres",
            TranslationsPayload({{"$title", 2}, {"$big", 3}},
                                {{"deu", {"a", "b", "Titel"}}, {"eng", {"a", "b", "Title"}}}));
    Section(s, "ores", InfoPayload({}));
    s.SeekStart();
    COverlayInfoDecode d;
    ASSERT_TRUE(d.Decode(s, "deu"));
    EXPECT_STREQ(d.GetName().GetPtr(), "Titel");
    EXPECT_STREQ(d.GetTranslations().language.GetPtr(), "deu");
    const auto& t = d.GetTranslations();
    EXPECT_STREQ(t.Translate("$title", "$").GetPtr(), "Titel");
    EXPECT_STREQ(t.Translate("title", "$").GetPtr(), "title");
    EXPECT_STREQ(t.Translate("x$title", "$").GetPtr(), "x$title");
    EXPECT_STREQ(t.Translate("$big", "$").GetPtr(), "$big"); // index past the table
    StringA out("kept");
    EXPECT_TRUE(d.TranslateText("$title", out));
    EXPECT_STREQ(out.GetPtr(), "Titel");
    EXPECT_TRUE(d.TranslateText("plain", out)); // no placeholder: the text itself
    EXPECT_STREQ(out.GetPtr(), "plain");
    // The provider decode translates only when "tres" comes after "ores".
    s.SeekStart();
    ASSERT_TRUE(d.DecodeProviderInfo(s, "deu"));
    EXPECT_STREQ(d.GetName().GetPtr(), "plain");
    EXPECT_EQ(d.GetUid(), 42u);
    EXPECT_EQ(d.GetTileLevel(), 12);
    EXPECT_STREQ(d.GetProviderName(), "Ostrelo");
}

TEST_F(OverlayInfoTest, LanguageChoice)
{
    const struct
    {
        const char* language;
        std::vector<std::string> tables;
        bool ok;
        const char* chosen;
    } cases[] = {
        {"eng-GBR-0", {"eng", "deu"}, true, "eng"},
        {"eng-GBR-0", {"deu", "eng-GBR"}, true, "eng-GBR"},
        {"fr", {"deu", "ita"}, false, ""},
        {"fra", {"deu", "eng"}, true, "eng"},
        {"", {"deu"}, true, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::vector<std::string>>> tables;
        for (const std::string& iso : c.tables)
            tables.push_back({iso, {iso + "-text"}});
        BinMem s;
        Section(s, "tres", TranslationsPayload({{"$title", 0}}, tables));
        s.SeekStart();
        COverlayInfoDecode d;
        EXPECT_EQ(d.Decode(s, c.language), c.ok) << c.language;
        EXPECT_STREQ(d.GetTranslations().language.GetPtr(), c.chosen) << c.language;
    }
    EXPECT_STREQ(tb::RequestedLanguage("eng-USA-0").GetPtr(), "eng-USA");
    EXPECT_STREQ(tb::RequestedLanguage("ron").GetPtr(), "ron");
    EXPECT_STREQ(tb::RequestedLanguage("fr").GetPtr(), "fr");
    EXPECT_STREQ(tb::RequestedLanguage("english").GetPtr(), "eng");
}

std::string IconsPayload(bool withBlob, const std::string& blob)
{
    BinMem p;
    if (withBlob) {
        const zp::uint64 n = blob.size();
        Append(p, std::string(reinterpret_cast<const char*>(&n), 8) + blob);
    }
    Message(p, [](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 7));
        Text(e, 2, "24x32");
        ASSERT_TRUE(e.WriteBlobField(3, Blob("seven")));
        ASSERT_TRUE(e.WriteUnsignedField(4, 3));
        ASSERT_TRUE(e.WriteUnsignedField(5, 1));
    });
    Message(p, [](StructEncoder& e) { // inherits name, content and kind 0 from the first
        ASSERT_TRUE(e.WriteUnsignedField(1, 3));
        ASSERT_TRUE(e.WriteUnsignedField(7, 4));
    });
    Message(p, [](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 5));
        Text(e, 2, "64x");
    });
    return Bytes(p);
}

TEST_F(OverlayInfoTest, IconsInheritAndSort)
{
    BinMem s;
    TInfoFields f;
    f.iconId = 7;
    Section(s, "ores", InfoPayload(f));
    Section(s, "ires", IconsPayload(false, ""));
    s.SeekStart();
    COverlayInfoDecode d;
    ASSERT_TRUE(d.Decode(s, ""));
    const auto& icons = d.GetIconsResource().icons;
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].id, 3u);
    EXPECT_EQ(icons[1].id, 5u);
    EXPECT_EQ(icons[2].id, 7u);
    EXPECT_STREQ(icons[0].name.GetPtr(), "24x32");
    EXPECT_EQ(Bytes(icons[0].content), "seven");
    EXPECT_EQ(icons[0].size0, 3u);
    EXPECT_EQ(icons[0].offset1, 4u);
    EXPECT_EQ(Bytes(d.GetOverlayInfo().image), "seven");
    BinMem out;
    EXPECT_TRUE(d.GetIconContentByIndex(2, out));
    EXPECT_EQ(Bytes(out), "seven");
    EXPECT_FALSE(d.GetIconContentByIndex(3, out));
    // No blob (version 1.0): found, output left alone.
    BinMem kept = Blob("old");
    EXPECT_TRUE(d.GetIconContentById(7, kept, 0));
    EXPECT_EQ(Bytes(kept), "old");
    EXPECT_FALSE(d.GetIconContentById(7, kept, 2));
    EXPECT_EQ(zptest::LinesWith("icon type not supported").size(), 1u);
    EXPECT_FALSE(d.GetIconContentById(9, kept, 0));

    const struct
    {
        zp::uint32 id;
        bool ok;
        zp::uint32 w, h;
    } sizes[] = {{7, true, 24, 32}, {5, true, 64, 0}, {9, false, 0, 0}};
    for (const auto& c : sizes) {
        zp::uint32 w = 0, h = 0;
        EXPECT_EQ(d.GetIconSize(c.id, w, h), c.ok) << c.id;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(OverlayInfoTest, IconBlobOfVersionOnePointOne)
{
    const struct
    {
        std::string blob;
        zp::uint32 kind;
        std::string bytes;
    } cases[] = {
        {"0abcdefg", 0, "abc"},  // offset 1, size 3
        {"0abcdefg", 1, "defg"}, // offset 4, size 0: the rest
        {"", 0, "old"},          // an empty blob: the icons are still read
    };
    for (const auto& c : cases) {
        TInfoFields f;
        f.version = 1.1f;
        BinMem s;
        Section(s, "ores", InfoPayload(f));
        Section(s, "ires", IconsPayload(true, c.blob));
        s.SeekStart();
        COverlayInfoDecode d;
        ASSERT_TRUE(d.Decode(s, "")) << c.blob;
        ASSERT_EQ(d.GetIconsResource().icons.size(), 3u);
        BinMem out = Blob("old");
        EXPECT_TRUE(d.GetIconContentById(3, out, c.kind));
        EXPECT_EQ(Bytes(out), c.bytes) << c.blob << " " << c.kind;
    }
    // A blob length past the payload fails the section.
    TInfoFields f;
    f.version = 1.1f;
    BinMem s;
    Section(s, "ores", InfoPayload(f));
    Section(s, "ires", std::string("\x40\0\0\0\0\0\0\0abc", 11));
    s.SeekStart();
    COverlayInfoDecode d;
    EXPECT_FALSE(d.Decode(s, ""));
    EXPECT_EQ(zptest::LinesWith("error decoding pbf icons resource").size(), 1u);
}

std::string DescriptorPayload(int values)
{
    BinMem p;
    Message(p, [values](StructEncoder& e) {
        Nested(e, 1, [](StructEncoder& b) {
            ASSERT_TRUE(b.WriteSignedField(1, -100));
            ASSERT_TRUE(b.WriteSignedField(2, 50));
            ASSERT_TRUE(b.WriteSignedField(3, 300));
            ASSERT_TRUE(b.WriteSignedField(4, -20));
        });
        Nested(e, 2, [](StructEncoder& c) {
            ASSERT_TRUE(c.WriteSignedField(1, 7));
            ASSERT_TRUE(c.WriteSignedField(2, -9));
            ASSERT_TRUE(c.WriteSignedField(3, 1));
        });
        for (int type : {3, 9})
            Nested(e, 3, [type](StructEncoder& g) {
                ASSERT_TRUE(g.WriteUnsignedField(1, type));
                ASSERT_TRUE(g.WriteUnsignedField(2, 11));
            });
        Nested(e, 4, [values](StructEncoder& k) {
            Text(k, 1, "$amenity");
            ASSERT_TRUE(k.WriteUnsignedField(2, 99));
            ASSERT_TRUE(k.WriteUnsignedField(3, 4));
            for (int i = 0; i < values; ++i)
                Nested(k, 4, [i](StructEncoder& v) {
                    Text(v, 1, "v" + std::to_string(i));
                    ASSERT_TRUE(v.WriteUnsignedField(2, i + 1));
                });
        });
    });
    return Bytes(p);
}

TEST_F(OverlayInfoTest, DescriptorStatistics)
{
    const struct
    {
        zp::uint8 decodeValues;
        int values;
        zp::uint64 stored, seen;
    } cases[] = {{1, 150, 100, 150}, {1, 101, 100, 101}, {1, 3, 3, 3}, {0, 150, 0, 0}};
    for (const auto& c : cases) {
        BinMem s;
        Section(s, "dres", DescriptorPayload(c.values));
        s.SeekStart();
        COverlayInfoDecode d;
        ASSERT_TRUE(d.DecodeDescriptors(s, {c.decodeValues, 100}));
        ASSERT_EQ(d.GetKeysCount(), 1u);
        EXPECT_EQ(d.GetValuesCount(0), c.stored);
        EXPECT_EQ(d.GetKeyValuesSeen(0), c.seen);
    }
    BinMem s;
    Section(s, "ores", InfoPayload({}));
    Section(s, "tres", TranslationsPayload({{"$amenity", 0}}, {{"eng", {"Amenity"}}}));
    Section(s, "dres", DescriptorPayload(2));
    s.SeekStart();
    COverlayInfoDecode d;
    ASSERT_TRUE(d.Decode(s, "eng"));
    EXPECT_STREQ(d.GetKey(0).GetPtr(), "Amenity");
    EXPECT_EQ(d.GetValuesType(0), 4);
    EXPECT_EQ(d.GetKeyStatCount(0), 99u);
    EXPECT_STREQ(d.GetValue(0, 1).GetPtr(), "v1");
    EXPECT_EQ(d.GetValueStatCount(0, 1), 2u);
    StringA name;
    zp::uint64 count = 0;
    EXPECT_TRUE(d.GetGeometryType(0, name, count));
    EXPECT_STREQ(name.GetPtr(), "Polygon");
    EXPECT_EQ(count, 11u);
    EXPECT_FALSE(d.GetGeometryType(1, name, count));
    float l, b, r, t;
    ASSERT_TRUE(d.GetExtent(l, b, r, t));
    EXPECT_EQ(l, -100.f);
    EXPECT_EQ(b, -20.f);
    EXPECT_EQ(r, 300.f);
    EXPECT_EQ(t, 50.f);
    float x, y;
    zp::int32 z = 5;
    d.GetCenter(x, y, z);
    EXPECT_EQ(x, 7.f);
    EXPECT_EQ(y, -9.f);
    EXPECT_EQ(z, 0);
    const tb::TInfoBox& box = d.GetOverlayInfo().box;
    EXPECT_EQ(box.minX, -100);
    EXPECT_EQ(box.maxX, 300);
    EXPECT_EQ(box.minY, -20);
    EXPECT_EQ(box.maxY, 50);
}

TEST_F(OverlayInfoTest, DefaultBoxClampsThroughDefinedConversion)
{
    BinMem s;
    Section(s, "ores", InfoPayload({}));
    s.SeekStart();
    COverlayInfoDecode d;
    ASSERT_TRUE(d.Decode(s, ""));
    const tb::TInfoBox& box = d.GetOverlayInfo().box;
    EXPECT_EQ(box.minX, -2147483647 - 1);
    EXPECT_EQ(box.maxX, 2147483647);
    EXPECT_EQ(box.minY, -2147483647 - 1);
    EXPECT_EQ(box.maxY, 2147483647);
}

TEST_F(OverlayInfoTest, InfoFieldWithWrongWireTypeFails)
{
    BinMem p;
    Message(p, [](StructEncoder& e) { ASSERT_TRUE(e.WriteUnsignedField(1, 1)); });
    BinMem s;
    Section(s, "ores", p);
    s.SeekStart();
    COverlayInfoDecode d;
    EXPECT_FALSE(d.DecodeInfo(s));
    EXPECT_EQ(zptest::LinesWith("could not decode pbf info settings section.").size(), 1u);
}

TEST_F(OverlayInfoTest, TilesSectionsDropTheDescriptor)
{
    const std::string info = InfoPayload({});
    const std::string icons = IconsPayload(false, "");
    BinMem s;
    Section(s, "ores", info);
    Section(s, "dres", DescriptorPayload(1));
    Section(s, "ires", icons);
    BinMem out;
    ASSERT_TRUE(COverlayInfoDecode::GetTilesInfoSections(s, out));
    BinMem expected;
    Section(expected, "ores", info);
    Section(expected, "ires", icons);
    EXPECT_EQ(Bytes(out), Bytes(expected));
}

TEST_F(OverlayInfoTest, PoolTexts)
{
    const std::string keys = Counted({"name", "$amenity"});
    BinMem s;
    Section(s, "ores", InfoPayload({}));
    Section(s, "tres", TranslationsPayload({{"$amenity", 0}}, {{"eng", {"Amenity"}}}));
    Section(s, "kres", KeyValuesPayload(keys, Counted({"x"}) + std::string("\x09\0\0\0ab", 6)));
    s.SeekStart();
    COverlayInfoDecode d;
    ASSERT_TRUE(d.Decode(s, "eng"));
    const struct
    {
        zp::int64 offset;
        bool ok;
        const char* text;
        const char* translated;
    } cases[] = {{0, true, "name", "name"},
                 {8, true, "$amenity", "Amenity"},
                 {-1, false, "", ""},
                 {zp::int64(keys.size()), false, "", ""},
                 {zp::int64(keys.size()) - 2, false, "", ""}};
    for (const auto& c : cases) {
        StringA text, translated;
        EXPECT_EQ(d.ReadKeyText(c.offset, text), c.ok) << c.offset;
        EXPECT_EQ(d.ReadKeyTextTranslated(c.offset, translated), c.ok) << c.offset;
        EXPECT_STREQ(text.GetPtr(), c.text);
        EXPECT_STREQ(translated.GetPtr(), c.translated);
    }
    StringA v;
    EXPECT_TRUE(d.ReadValueText(0, v));
    EXPECT_STREQ(v.GetPtr(), "x");
    EXPECT_FALSE(d.ReadValueText(5, v)); // the count announces more bytes than remain
}

TEST_F(OverlayInfoTest, ConstantsAndProvider)
{
    COverlayInfoDecode d;
    EXPECT_STREQ(d.GetSourceTitle(), "Ostrelo Overlay");
    EXPECT_STREQ(d.GetFormatName(), "pbf vector");
    for (zp::uint32 kind : {0u, 2u}) {
        TInfoFields f;
        f.providerKind = kind;
        BinMem s;
        Section(s, "ores", InfoPayload(f));
        s.SeekStart();
        ASSERT_TRUE(d.DecodeInfo(s));
        EXPECT_STREQ(d.GetProviderName(), "Other");
    }
    StringA out;
    EXPECT_FALSE(d.ReadKeyText(0, out)); // no pools yet
    // Indexes out of range: runtime assertions, and empty results.
    EXPECT_EQ(d.GetKey(0).GetLength(), 0u);
    EXPECT_EQ(d.GetValue(0, 0).GetLength(), 0u);
    EXPECT_EQ(zptest::LinesWith("<tb::COverlayInfoDecode::GetKey> idxK < GetKeysCount()").size(),
              1u);
    EXPECT_EQ(zptest::LinesWith("<tb::COverlayInfoDecode::GetValue> idxK < GetKeysCount() && "
                                "idxV < GetValuesCount( idxK )")
                  .size(),
              1u);
}

} // namespace
} // namespace tbtest
