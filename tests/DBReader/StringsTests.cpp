// Map strings: every name the writer put into string records reads back equal in every
// language; the language choice of hand-written records; damaged records; OTM contexts.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

using namespace dbtest;

namespace {

constexpr uint32 kTile = 0x97FF2FFE;

std::map<std::string, uint32> LanguageNumbers(const std::string& fixture)
{
    std::map<std::string, uint32> numbers;
    for (const auto& row : ReadTsv(fixture + "/languages.tsv"))
        numbers[row[1]] = static_cast<uint32>(std::atoi(row[0].c_str()));
    return numbers;
}

class Strings : public ReaderTest
{
protected:
    bool Open(const std::string& fixture, const std::string& file, const Bytes* header = nullptr)
    {
        utils.reset(new FakeLanguageUtils(fixture));
        reader = zp::make_shared<CDBReader>(utils.get());
        utils->reader = reader.get();
        std::string path = root.Put(file, header ? *header : ReadFile(fixture + "/" + file));
        return reader->Create(Wide(path).c_str(), nullptr);
    }
    void TearDown() override
    {
        reader.reset();
        ReaderTest::TearDown();
    }
    TReaderCustomization Slot(int32 slot) { return reader->GetReaderCustomization(slot); }

    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
};

TEST_F(Strings, WriterNamesReadBack)
{
    const char* fixtures[][2] = {
        {"grid-byte", "WM_7_271.map"},
        {"grid-bit", "WM_7_409.map"},
#if TARVUNE_HAVE_OSM
        {"oakland-byte", "WM_7_271.map"},
        {"munich-bit", "WM_7_409.map"},
#endif
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        std::string dir = FixtureDir(f[0]);
        ASSERT_TRUE(Open(dir, f[1]));
        TileData()[{kTile, KMapDataStrings}] = ReadFile(dir + "/strings.bin");
        auto numbers = LanguageNumbers(dir);
        // Rows of one record: slot 0 first, then by language code; all-languages output lists
        // slot 0 and then the other slots by language number.
        std::map<uint32, std::vector<std::pair<uint32, std::string>>> records;
        for (const auto& row : ReadTsv(dir + "/strings.tsv"))
            records[static_cast<uint32>(std::atoi(row[0].c_str()))].emplace_back(numbers.at(row[1]),
                                                                                 row[2]);
        ASSERT_FALSE(records.empty());
        size_t names = 0;
        for (auto& entry : records) {
            uint32 offset = entry.first;
            for (const auto& slot : entry.second) {
                int32 selector = static_cast<int32>(slot.first) + 1;
                EXPECT_EQ(Utf8(reader->ReadString(offset, kTile, Slot(0), selector)), slot.second)
                    << offset;
                EXPECT_EQ(Utf8(reader->ReadStringStreamed(offset, kTile, Slot(2), selector)),
                          slot.second)
                    << offset;
                ++names;
            }
            uint32 extra = 99;
            uint8 mask[8] = {};
            const wchar16* all =
                reader->ReadStringAllLanguages(offset, kTile, extra, mask, Slot(1));
            ASSERT_EQ(extra + 1, entry.second.size());
            std::vector<std::pair<uint32, std::string>> expected(entry.second.begin() + 1,
                                                                 entry.second.end());
            std::sort(expected.begin(), expected.end());
            expected.insert(expected.begin(), entry.second[0]);
            uint32 maskSize = reader->GetStringReader()->GetLangMaskSize();
            EXPECT_EQ(mask[maskSize - 1], entry.second[0].first);
            for (const auto& e : expected) {
                EXPECT_EQ(Utf8(all), e.second);
                all += std::char_traits<char16_t>::length(all) + 1;
                if (&e != &expected[0]) {
                    EXPECT_TRUE(mask[(e.first - 1) / 8] & (1u << ((e.first - 1) % 8)));
                }
            }
            EXPECT_EQ(*all, 0);
            // Selector 0 is the current map language (English): its text wins when present.
            for (const auto& slot : entry.second)
                if (slot.first == numbers.at("eng")) {
                    EXPECT_EQ(Utf8(reader->ReadString(offset, kTile, Slot(0), 0)), slot.second);
                }
        }
        EXPECT_GT(names, records.size() / 2);
        EXPECT_TRUE(zptest::LinesWith("<DBReader>").empty());
        reader.reset();
    }
}

// --- hand-written records over a hand-written language table ---

// A record: slots of (language number, text number) and the texts in first-use order.
Bytes Record(const std::vector<std::pair<uint32, uint32>>& slots,
             const std::vector<std::u16string>& texts, bool cutEnd = false)
{
    BitWriter b;
    size_t c = slots.size();
    b.Bit(c > 1);
    if (c > 1) {
        b.Bit(c > 2);
        if (c > 2)
            b.Field(c - 2, kCountBits);
    }
    b.Bit(0);
    b.Field(slots[0].first - 1, kLangBits);
    for (size_t k = 1; k < c; ++k)
        b.Field(slots[k].first - 1, kLangBits).Field(slots[k].second, kLangBits);
    for (size_t t = 0; t < texts.size(); ++t) {
        b.Bit(t & 1); // both dictionaries are literal
        for (char16_t u : texts[t])
            b.Field(u, 16);
        if (!(cutEnd && t + 1 == texts.size()))
            b.Field(0xFFFC, 16);
    }
    return b.b;
}

class HandStrings : public Strings
{
protected:
    void SetUp() override
    {
        Strings::SetUp();
        std::string dir = FixtureDir("grid-byte");
        auto sections = ParseSections(ReadFile(dir + "/WM_7_271.map"));
        Bytes header = BuildHeader({*FindSection(sections, 0),
                                    {1, LanguageTable()},
                                    *FindSection(sections, 2),
                                    {3, LiteralOtm()}});
        ASSERT_TRUE(Open(dir, "hand.map", &header));
    }
    // Puts the records one after another into the tile's string data; their offsets.
    std::vector<uint32> Put(const std::vector<Bytes>& records)
    {
        Bytes data;
        std::vector<uint32> offsets;
        for (const Bytes& r : records) {
            offsets.push_back(static_cast<uint32>(data.size()));
            data.insert(data.end(), r.begin(), r.end());
        }
        TileData()[{kTile, KMapDataStrings}] = data;
        return offsets;
    }
    std::string Read(uint32 offset, const char* current)
    {
        utils->m_language = zp::TLanguageCode(current, 1);
        return Utf8(reader->ReadString(offset, kTile, Slot(0), 0));
    }
};

TEST_F(HandStrings, LanguageChoice)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint32, uint32>> slots;
        std::vector<std::u16string> texts;
        const char* current;
        const char* expected;
    } cases[] = {
        {"exact language wins",
         {{1, 0}, {2, 1}},
         {u"Platz", u"Ploshchad"},
         "rus-ZZZ-Cyrl",
         "Ploshchad"},
        {"Latin first: grade 2 or less never wins",
         {{1, 0}, {2, 1}},
         {u"Platz", u"Ploshchad"},
         "ell-ZZZ-Grek",
         "Platz"},
        {"variant tie keeps the first slot",
         {{3, 0}, {4, 1}},
         {u"Han", u"Pinyin"},
         "kor-ZZZ-Kore",
         "Han"},
        {"variant 0 wins when the first grade drops",
         {{3, 0}, {5, 1}},
         {u"Han", u"Pinyin"},
         "kor-ZZZ-Kore",
         "Pinyin"},
        {"one language", {{2, 0}}, {u"Only"}, "deu-ZZZ-Latn", "Only"},
        {"three slots, the last wins",
         {{2, 0}, {1, 1}, {3, 2}},
         {u"A", u"B", u"C"},
         "zho-ZZZ-Hans",
         "C"},
    };
    std::vector<Bytes> records;
    for (const Case& c : cases)
        records.push_back(Record(c.slots, c.texts));
    std::vector<uint32> offsets = Put(records);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(Read(offsets[i], cases[i].current), cases[i].expected) << cases[i].name;
}

TEST_F(HandStrings, SharedTextsAndEmptyTexts)
{
    // Slots 1 and 2 share text 1; text 0 is empty.
    std::vector<uint32> offsets = Put({Record({{1, 0}, {2, 1}, {3, 1}}, {u"", u"Same"})});
    uint32 extra = 0;
    uint8 mask[2] = {};
    const wchar16* all = reader->ReadStringAllLanguages(offsets[0], kTile, extra, mask, Slot(0));
    EXPECT_EQ(extra, 2u);
    EXPECT_EQ(mask[1], 1);
    EXPECT_EQ(mask[0], 0x6);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(Utf8(all + 1), "Same");
    EXPECT_EQ(Utf8(all + 6), "Same");
    EXPECT_EQ(all[11], 0);
    EXPECT_EQ(Read(offsets[0], "deu-ZZZ-Latn"), "");
}

TEST_F(HandStrings, DamagedRecordsReadAsEmpty)
{
    BitWriter badLanguage; // slot 1 language index 5: number L + 1 is allowed, L + 2 not
    badLanguage.Bit(1).Bit(0).Bit(0).Field(0, kLangBits).Field(6, kLangBits).Field(0, kLangBits);
    struct Case
    {
        const char* name;
        Bytes record;
        const char* message;
    } cases[] = {
        {"language number L + 2", badLanguage.b, "Invalid language index : unLang( 7 )"},
        {"text number not below L", Record({{1, 0}, {2, 5}}, {u"x"}), "ReadString failed"},
        {"text longer than the longest", Record({{1, 0}}, {u"Thirteen char"}), "ReadString failed"},
        {"text without its end", Record({{1, 0}}, {u"cut"}, true), "ReadString failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> offsets = Put({c.record});
        zptest::ClearCapture();
        RemovedTiles().clear();
        EXPECT_EQ(Read(offsets[0], "deu-ZZZ-Latn"), "");
        EXPECT_EQ(zptest::LinesWith(c.message).size(), 1u);
        EXPECT_EQ(RemovedTiles(), std::vector<uint32_t>{kTile});
        uint32 extra = 5;
        uint8 mask[2] = {1, 1};
        reader->ReadStringAllLanguages(offsets[0], kTile, extra, mask, Slot(0));
        EXPECT_EQ(extra, 0u);
        EXPECT_EQ(mask[0] | mask[1], 0);
        EXPECT_EQ(Utf8(reader->ReadStringStreamed(offsets[0], kTile, Slot(0), 0)), "");
    }
    // No data at all: the read failure.
    zptest::ClearCapture();
    EXPECT_EQ(Utf8(reader->ReadString(0, 0x80, Slot(0), 0)), "");
    EXPECT_EQ(zptest::LinesWith("Fail read string from (0) in tile (128)!").size(), 1u);
}

TEST_F(HandStrings, BestLanguageOfAMask)
{
    const CStringReader* sr = reader->GetStringReader();
    uint8 mask[2] = {0x02, 1}; // first language deu, and rus
    EXPECT_EQ(sr->GetBestLanguage(zp::TLanguageCode("rus-ZZZ-Cyrl", 1), mask), 2u);
    EXPECT_EQ(sr->GetBestLanguage(zp::TLanguageCode("ell-ZZZ-Grek", 1), mask), 0u);
    uint8 none[2] = {0x02, 0};
    EXPECT_EQ(sr->GetBestLanguage(zp::TLanguageCode("rus-ZZZ-Cyrl", 1), none), 0u);
    EXPECT_EQ(sr->GetLanguageCode(1).m_language, zp::TLanguageCode::Pack("qaa"));
    EXPECT_EQ(sr->GetLanguageCode(3).m_language, zp::TLanguageCode::Pack("rus"));
    EXPECT_EQ(sr->GetLanguageCode(9).m_language, 0u);
}

// A record with phonemes: slot 0 and the slots whose bit is set carry one after all texts.
Bytes PhonemeRecord(const std::vector<std::pair<uint32, bool>>& slots,
                    const std::vector<std::u16string>& texts,
                    const std::vector<std::u16string>& phonemes)
{
    BitWriter b;
    b.Bit(1).Bit(slots.size() > 2);
    if (slots.size() > 2)
        b.Field(slots.size() - 2, kCountBits);
    b.Bit(1).Field(slots[0].first - 1, kLangBits);
    for (size_t k = 1; k < slots.size(); ++k)
        b.Field(slots[k].first - 1, kLangBits).Field(k, kLangBits).Bit(slots[k].second);
    for (const auto* list : {&texts, &phonemes})
        for (const std::u16string& t : *list) {
            b.Bit(0);
            for (char16_t u : t)
                b.Field(u, 16);
            b.Field(0xFFFC, 16);
        }
    return b.b;
}

std::u16string Units(const wchar16* p, size_t n)
{
    return std::u16string(p, n);
}

TEST_F(HandStrings, Phonemes)
{
    std::vector<uint32> offsets =
        Put({PhonemeRecord({{1, true}, {2, true}}, {u"Platz", u"Ploshchad"}, {u"plats", u"plo"}),
             PhonemeRecord({{1, true}, {2, false}}, {u"Platz", u"Ploshchad"}, {u"plats"}),
             Record({{1, 0}}, {u"Platz"})});
    utils->m_language = zp::TLanguageCode("rus-ZZZ-Cyrl", 1);
    const wchar16* t = reader->ReadStringAndPhoneme(offsets[0], kTile, 0xFF, Slot(0));
    EXPECT_EQ(Units(t, 10), std::u16string(u"Ploshchad\0", 10));
    EXPECT_EQ(std::u16string(t + 10), u"P[rus-ZZZ-Cyrl](plo)");
    // The best slot has no phoneme: the script tag, with the country's code for "ZZZ".
    uint32 deu = reader->FindAdminCountryByIso("DEU");
    t = reader->ReadStringAndPhoneme(offsets[1], kTile, deu, Slot(0));
    EXPECT_EQ(std::u16string(t), u"Ploshchad");
    EXPECT_EQ(std::u16string(t + 10), u"S[rus-DEU-Cyrl]");
    utils->m_language = zp::TLanguageCode("deu-ZZZ-Latn", 1);
    t = reader->ReadStringAndPhoneme(offsets[1], kTile, 0xFF, Slot(0));
    EXPECT_EQ(std::u16string(t), u"Platz");
    EXPECT_EQ(std::u16string(t + 6), u"P[deu-ZZZ-Latn](plats)");
    t = reader->ReadStringAndPhoneme(offsets[2], kTile, 0xFF, Slot(0));
    EXPECT_EQ(std::u16string(t + 6), u"S[deu-ZZZ-Latn]");
}

TEST_F(HandStrings, TwoLanguages)
{
    std::vector<uint32> offsets = Put({Record({{1, 0}, {2, 1}}, {u"Platz", u"Ploshchad"}),
                                       Record({{1, 0}, {2, 1}}, {u"Marienplatz", u" marienplatz"}),
                                       Record({{1, 0}, {2, 1}}, {u"Marienplatz", u"platz"}),
                                       Record({{1, 0}, {2, 1}}, {u"Ring", u"Ringstr"})});
    const zp::TLanguageCode langs[2] = {zp::TLanguageCode("deu-ZZZ-Latn", 1),
                                        zp::TLanguageCode("rus-ZZZ-Cyrl", 1)};
    const char16_t* expected[] = {u"Platz\bPloshchad", u"Marienplatz", u"Marienplatz", u"Ringstr"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(
            std::u16string(reader->ReadString_2Langs(offsets[i], kTile, langs, u"%s\b%s", Slot(0))),
            expected[i])
            << i;
}

TEST_F(HandStrings, QueryChoosesTheLanguage)
{
    std::vector<uint32> offsets = Put({Record({{1, 0}, {2, 1}}, {u"Bahnhof", u"Vokzal Glav"}),
                                       Record({{1, 0}, {2, 1}}, {u"\x07Markt", u"Rynok"})});
    utils->m_language = zp::TLanguageCode("deu-ZZZ-Latn", 1);
    struct Case
    {
        uint32 record;
        const char16_t* query;
        const char16_t* text;
        bool matched;
        int32 selector;
    } cases[] = {
        {0, u"vokzal", u"Vokzal Glav", true, 3}, // another script: a match
        {0, u"\tglav\0vokzal\0", u"Vokzal Glav", true, 3},
        {0, u"bahnhof", u"Bahnhof", false, 2}, // the reader's own script
        {0, u"nothing", u"Bahnhof", false, 0},
        {1, u"", u"Markt", false, 0}, // U+0007 dropped
    };
    for (const Case& c : cases) {
        bool matched = !c.matched;
        int32 selector = -9;
        bool same = false;
        const wchar16* t = reader->ReadStringAutoLang(offsets[c.record], kTile, c.query, 0, matched,
                                                      selector, Slot(0), KMapDataStrings, &same);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::u16string(t), c.text) << Utf8(c.query);
        EXPECT_EQ(matched, c.matched) << Utf8(c.query);
        EXPECT_EQ(selector, c.selector) << Utf8(c.query);
    }
}

// An OTM dictionary with order-1 and order-2 contexts, decoded directly.
TEST(OtmContexts, EscapesThroughContextsToLiterals)
{
    ASSERT_TRUE(zp::Platform::Init(false));
    {
        const uint16_t a = 'a';
        Writer w;
        w.U32(3).U32(0).U32(uint32_t(a) << 16).U32(uint32_t(a) << 16 | a);
        w.U16(2).U16(2).U16(3).U16(a).U16(0xFFFB);      // context 0: a, escape
        w.U16(2).U16(2).U16(3).U16(a).U16(0xFFFC);      // after "a": a, end
        w.U16(2).U16(2).U16(3).U16(0xFFFC).U16(0xFFFB); // after "aa": end, escape
        zp::BinMem s(w.b.data(), w.b.size(), false);
        COtmDictionary d;
        ASSERT_TRUE(d.Load(s));
        EXPECT_EQ(d.GetContextCount(), 3u);
        // "aaX": a (0), a (0), X escaped in "aa" (1) and in context 0 (1) then 16 bits; the end
        // after X (no context) escapes in context 0 (1) and follows as a literal.
        BitWriter b;
        b.Bit(0).Bit(0).Bit(1).Bit(1).Field('X', 16).Bit(1).Field(0xFFFC, 16);
        TSpanBits bits(TBitSpan(b.b.data(), b.b.size()));
        wchar16 out[8];
        uint32 length = 0;
        ASSERT_TRUE(d.DecodeText(bits, out, 8, length));
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(std::u16string(out), u"aaX");
        // A first symbol of the end gives the empty text... through context 0's escape here.
        BitWriter e;
        e.Bit(1).Field(0xFFFC, 16);
        TSpanBits empty(TBitSpan(e.b.data(), e.b.size()));
        ASSERT_TRUE(d.DecodeText(empty, out, 8, length));
        EXPECT_EQ(length, 0u);
        // The same bits cut short fail at the limit.
        TSpanBits cut(TBitSpan(b.b.data(), 2));
        EXPECT_FALSE(d.DecodeText(cut, out, 8, length));
    }
    zp::Platform::Shutdown(false);
}

} // namespace
