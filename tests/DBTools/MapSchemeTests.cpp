// The map scheme resource over fixtures written by the test: framing and field failures, the
// finishing pass (relocation, sorting), keyed look-ups and their defaults, translations and their
// language grades, icon and texture images, and the process-wide instance and creator.

#include "MapResourcesWriter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/MapSchemeData.h"

#include "Platform/Graphics/Offscreen.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

using namespace maptest;
using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

Bytes Png(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.constData(), size_t(bytes.size()));
}

Bytes VectorImage()
{
    std::ifstream in(std::string(TARVUNE_RESGEN_INPUTS) + "/icons/line.cvg", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The blob section's images and their offsets in it.
struct Blobs
{
    Bytes section;
    uint32_t a = 0, png = 0, vector = 0, tooLong = 0;
    Blobs()
    {
        a = uint32_t(section.size());
        section += Image("AAAA");
        png = uint32_t(section.size());
        section += Image(Png(20, 10));
        vector = uint32_t(section.size());
        section += Image(VectorImage());
        tooLong = uint32_t(section.size());
        section += Varint(100000) + "xy"; // a length past the end of the file
    }
};

Bytes DayScheme(const Blobs& b)
{
    Bytes s = Len(1, "day");
    s += Len(5, Len(1, LabelIcon(kNone, 4.0f)) + Len(2, LabelText(0xFF303030, 0x80FFFFFF, 2.5f)));
    s += Len(6, U(1, 5) + Len(2, LabelIcon(b.a, 3.0f)));
    s += Len(6, U(1, 0x80000001u) + Len(2, LabelIcon(b.vector, 3.0f)));
    s += Len(6, U(1, 2)); // only its key: the default's style
    s += Len(6, Len(2, LabelIcon(b.tooLong, 1.0f))); // no key: the default's (0)
    s += Len(7, U(1, 3) + U(2, b.a));
    s += Len(7, U(1, 3) + U(2, b.png));
    s += Len(8, U(1, 1) + U(2, b.a));
    s += Len(10, F(1, 0.8f) + F(2, 0.7f) + F(3, 0.6f) + F(4, 0.5f));
    s += U(2, 7) + U(9, 1) + Len(40, "unknown"); // not registered: skipped
    return s;
}

Bytes Categories()
{
    Bytes c = Len(2, U(1, 0));
    c += Len(2, U(1, 1) + Len(3, U(1, 0)) + Len(3, U(1, 9)) + U(2, 5));
    return c;
}

Bytes Generics(const Blobs& b)
{
    return Len(3, U(1, b.a) + Len(3, Packed({1, 70000})) + U(5, 1000)) + Len(3, U(5, 0) + U(5, 7)) +
           Len(3, Bytes());
}

Bytes Textures(const Blobs& b)
{
    return Len(4, Len(1, "pedestrian") + U(2, b.png)) +
           Len(4, Len(1, "links_round_caps") + U(2, b.vector)) +
           Len(4, Len(1, "links_no_caps") + U(2, b.vector));
}

// 2 schemes, 2 POI categories (1 + 2 subcategories), 3 generic categories: 16 texts.
std::vector<std::string> TextsOf(const std::string& tag)
{
    std::vector<std::string> t;
    for (const char* name : {"scheme-day", "scheme-night", "cat0", "cat0s", "cat1", "cat1s",
                             "sub0", "sub0s", "sub1", "sub1s", "gen0", "gen0s", "gen1", "gen1s",
                             "gen2", "gen2s"})
        t.push_back(tag + ":" + name);
    return t;
}

Bytes Translations()
{
    return SchemeLanguage("eng", TextsOf("eng")) + SchemeLanguage("eng-USA", TextsOf("eng-USA")) +
           SchemeLanguage("deu", TextsOf("deu")) + SchemeLanguage("deu", TextsOf("deu2")) +
           SchemeLanguage("fra", {"short"}) + SchemeLanguage("ita", TextsOf("ita"), true);
}

// Where the blob section stands among the records.
enum class Place { First, Between, Last };

Bytes SampleFile(Place place, bool withTranslations = true)
{
    Blobs b;
    Bytes blobs = Len(6, b.section);
    Bytes top;
    if (place == Place::First)
        top += blobs;
    top += Len(1, DayScheme(b)) + Len(1, Len(1, "night"));
    if (place == Place::Between)
        top += blobs;
    top += Categories() + Generics(b) + Textures(b);
    if (withTranslations)
        top += Len(5, Translations());
    if (place == Place::Last)
        top += blobs;
    return MapSchemeFile(top);
}

// The file position of the blob section's content in a sample file.
uint32_t BlobBase(const Bytes& file)
{
    Blobs b;
    return uint32_t(file.find(b.section));
}

class MapSchemeTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        CMapSchemeResource::ResetCreator();
        zptest::PlatformTest::TearDown();
    }
    zp::StringW Write(const Bytes& bytes, const char* name = "MapScheme.proto")
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path.toStdString(), bytes));
        return zp::StringW(reinterpret_cast<const zp::wchar16*>(path.utf16()));
    }
    static int ErrorLines(const char* text)
    {
        int n = 0;
        std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
        for (const auto& line : zptest::CapturedLines())
            n += line.text.find(text) != std::string::npos;
        return n;
    }
    QTemporaryDir m_dir;
};

std::u16string W(const zp::StringW& s)
{
    return std::u16string(s.GetPtr());
}
std::u16string W(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

TEST_F(MapSchemeTest, DamagedFilesDoNotLoad)
{
    Blobs b;
    const Bytes scheme = Len(1, Len(1, "s"));
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"shorter than the magic", "tv_mapsch"},
        {"another magic", "tv_mapschemX" + Group(scheme)},
        {"no scheme", MapSchemeFile("")},
        {"first varint not 3", "tv_mapscheme" + scheme + "\x04"},
        {"no end of the record", "tv_mapscheme\x03" + scheme},
        {"two top-level records", MapSchemeFile(scheme) + Group(scheme)},
        {"texture without offset", MapSchemeFile(scheme + Len(4, Len(1, "t")))},
        {"uint32 sent as four bytes", MapSchemeFile(Len(1, Len(5, Len(1, F(1, 1.0f)))))},
        {"float sent as varint", MapSchemeFile(Len(1, Len(5, Len(1, U(2, 1)))))},
        {"packed list sent as varint", MapSchemeFile(scheme + Len(3, U(3, 5)))},
        {"unregistered field of wire type 6", MapSchemeFile(scheme + Tag(20, 6) + "\x01")},
        {"end group inside a record", MapSchemeFile(Len(1, Len(1, "s") + "\x04"))},
        {"nested length past its record", MapSchemeFile(Len(1, Tag(1, 2) + Varint(50) + "s"))},
    };
    for (const auto& c : cases) {
        zptest::InstallCapture();
        const zp::StringW path = Write(c.file);
        EXPECT_FALSE(CMapSchemeResource::GetInstance(path.GetPtr())) << c.what;
        EXPECT_EQ(ErrorLines("Error loading map scheme resource"), 1) << c.what;
    }
}

TEST_F(MapSchemeTest, BlobSectionAnywhereRelocatesOffsets)
{
    Blobs b;
    for (Place place : {Place::First, Place::Between, Place::Last}) {
        const Bytes file = SampleFile(place);
        const uint32_t base = BlobBase(file);
        CMapSchemeResource r;
        ASSERT_TRUE(r.Init(Write(file).GetPtr()));
        const TData& d = *r.GetOwnData();
        EXPECT_EQ(r.GetStyleData()->GetPoiLabelInfo(5)->GetIcon()->GetIdentifier(), base + b.a);
        EXPECT_EQ(uint32_t(d.m_genericCategories[0].m_icon), base + b.a);
        EXPECT_EQ(uint32_t(d.m_genericCategories[1].m_icon), kNone); // never relocated
        EXPECT_EQ(d.m_poiCategories[1].m_icon, 1);                    // icon value, as read
        EXPECT_EQ(uint32_t(d.m_textures[2].m_offset), base + b.png); // sorted by name: last
    }
}

TEST_F(MapSchemeTest, WithoutBlobSectionOffsetsAreFilePositions)
{
    CMapSchemeResource r;
    const Bytes s = Len(1, Len(1, "s") + Len(7, U(1, 1) + U(2, 0)) + Len(7, U(1, 2) + U(2, 77)));
    ASSERT_TRUE(r.Init(Write(MapSchemeFile(s)).GetPtr()));
    EXPECT_EQ(r.GetStyleData()->GetChainInfo(1)->HasIcon(), true);
    EXPECT_EQ(r.GetOwnData()->m_schemes[0].m_chains[0].m_icon, 0);
    EXPECT_EQ(r.GetOwnData()->m_schemes[0].m_chains[1].m_icon, 77);
}

TEST_F(MapSchemeTest, KeyedLookUpsAndDefaults)
{
    CMapSchemeResource r;
    ASSERT_TRUE(r.Init(Write(SampleFile(Place::Last)).GetPtr()));
    const mapcustomization::CScheme* day = r.GetStyleData();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(std::string(day->GetName()->GetPtr()), "day");
    EXPECT_EQ(r.GetSchemesCount(), 2u);
    EXPECT_EQ(r.GetScheme(1), r.FindScheme("night"));
    EXPECT_EQ(r.GetScheme(2), nullptr);
    EXPECT_EQ(r.FindScheme("nigh"), nullptr);

    // Sorted by unsigned key: 0 (the element without key), 2, 5, 0x80000001.
    const auto& labels = r.GetOwnData()->m_schemes[0].m_poiLabels;
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].m_id, 0u);
    EXPECT_EQ(labels[3].m_id, 0x80000001u);
    EXPECT_TRUE(day->GetPoiLabelInfo(0x80000001u)->HasIcon());
    // Only a key: the default's style.
    const mapcustomization::CLabelInfo* two = day->GetPoiLabelInfo(2);
    EXPECT_EQ(two->GetId(), 2u);
    EXPECT_FALSE(two->HasIcon());
    EXPECT_EQ(two->GetIconSize(), 4.0f);
    EXPECT_EQ(two->GetTextColor(), 0xFF303030u);
    EXPECT_EQ(two->GetTextOutlineColor(), 0x80FFFFFFu);
    EXPECT_EQ(two->GetTextSize(), 2.5f);
    // Unknown keys: the defaults, never null.
    EXPECT_EQ(day->GetPoiLabelInfo(99), day->GetDefaultPoiLabelInfo());
    EXPECT_EQ(day->GetSettlementLabelInfo(3), day->GetDefaultSettlementLabelInfo());
    EXPECT_FALSE(day->GetChainInfo(0)->HasIcon());
    EXPECT_FALSE(day->GetSignpostIconInfo(9)->HasIcon());
    EXPECT_TRUE(day->GetSignpostIconInfo(1)->HasIcon());
    // Equal chain keys both stay.
    EXPECT_EQ(r.GetOwnData()->m_schemes[0].m_chains.size(), 2u);
    EXPECT_EQ(day->GetChainInfo(3)->GetId(), 3u);
    EXPECT_FLOAT_EQ(day->GetLinkInfo()->GetFirstColorFactor(true), 0.8f);
    EXPECT_FLOAT_EQ(day->GetLinkInfo()->GetSecondColorFactor(true), 0.7f);
    EXPECT_FLOAT_EQ(day->GetLinkInfo()->GetFirstColorFactor(false), 0.6f);
    EXPECT_FLOAT_EQ(day->GetLinkInfo()->GetSecondColorFactor(false), 0.5f);
    // A scheme without link factors leaves colours unchanged.
    EXPECT_FLOAT_EQ(r.GetScheme(1)->GetLinkInfo()->GetFirstColorFactor(true), 1.0f);

    EXPECT_EQ(r.GetPoiCategoriesCount(), 2u);
    EXPECT_EQ(r.GetPoiCategory(2), nullptr);
    EXPECT_EQ(r.GetPoiCategory(0)->GetSubcategoriesCount(), 0u);
    EXPECT_EQ(r.GetPoiCategory(1)->GetSubcategoriesCount(), 2u);
    EXPECT_EQ(r.GetPoiCategory(1)->GetSubcategory(1)->GetIconId(), 9);
    EXPECT_EQ(r.GetPoiCategory(1)->GetSubcategory(2), nullptr);

    EXPECT_EQ(r.GetGenericCategoriesCount(), 3u);
    const mapcustomization::CGenericPoiCategory* g = r.FindGenericCategory(1000);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetPoiCategoryIdsCount(), 2u);
    EXPECT_EQ(g->GetPoiCategoryId(1), uint16_t(70000 & 0xFFFF)); // the low 16 bits
    EXPECT_EQ(r.GetGenericCategory(1)->GetId(), 7);               // the last occurrence
    EXPECT_EQ(r.GetGenericCategory(2)->GetId(), -1);
    EXPECT_EQ(r.GetGenericCategory(3), nullptr);

    EXPECT_NE(r.GetTextureInfo("links_round_caps"), nullptr);
    EXPECT_EQ(r.GetTextureInfo("links"), nullptr);
    EXPECT_EQ(r.GetTextureInfo("zzz"), nullptr);
    EXPECT_EQ(r.GetTextureInfo(""), nullptr);
}

TEST_F(MapSchemeTest, LanguagesPickTheBestGradeAndKeepTheFirstOfEqualGrades)
{
    CMapSchemeResource r;
    ASSERT_TRUE(r.Init(Write(SampleFile(Place::First)).GetPtr()));
    EXPECT_TRUE(r.GetPoiCategory(1)->GetName().GetLength() == 0); // not translated yet
    const struct
    {
        const char* wanted;
        const char* chosen;
    } cases[] = {{"eng-USA", "eng-USA"}, {"eng", "eng"}, {"deu-AUT", "deu"}, {"deu", "deu"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(r.SelectLanguage(zp::TLanguageCode(c.wanted, 2))) << c.wanted;
        const std::string tag = c.chosen;
        EXPECT_EQ(W(r.GetStyleData()->GetDisplayName()), W(tag + ":scheme-day")) << c.wanted;
        EXPECT_EQ(W(r.GetPoiCategory(1)->GetShortName()), W(tag + ":cat1s"));
        EXPECT_EQ(W(r.GetPoiCategory(1)->GetSubcategory(1)->GetName()), W(tag + ":sub1"));
        EXPECT_EQ(W(r.GetGenericCategory(2)->GetShortName()), W(tag + ":gen2s"));
    }
    // No entry grades above 0 (the private-use code); a zlib-wrapped block does not inflate: texts stay, one line each.
    for (const char* wanted : {"qaa", "ita"}) {
        zptest::InstallCapture();
        EXPECT_FALSE(r.SelectLanguage(zp::TLanguageCode(wanted, 2))) << wanted;
        EXPECT_EQ(ErrorLines("Error loading map scheme resource translations"), 1);
        EXPECT_EQ(W(r.GetPoiCategory(1)->GetName()), W(std::string("deu:cat1")));
    }
    // A short block leaves the texts it lacks empty.
    ASSERT_TRUE(r.SelectLanguage(zp::TLanguageCode("fra", 2)));
    EXPECT_EQ(W(r.GetStyleData()->GetDisplayName()), W(std::string("short")));
    EXPECT_EQ(r.GetPoiCategory(1)->GetName().GetLength(), 0u);
}

TEST_F(MapSchemeTest, WithoutTranslationsSectionSelectingFails)
{
    CMapSchemeResource r;
    ASSERT_TRUE(r.Init(Write(SampleFile(Place::Between, false)).GetPtr()));
    EXPECT_FALSE(r.SelectLanguage(zp::TLanguageCode("eng", 2)));
}

TEST_F(MapSchemeTest, IconsAreReadOnDemand)
{
    const Bytes file = SampleFile(Place::Last);
    auto r = CMapSchemeResource::GetInstance(Write(file).GetPtr());
    ASSERT_TRUE(r);
    const uint32_t base = BlobBase(file);
    Blobs b;
    const mapcustomization::CScheme* day = r->GetStyleData();
    auto source = day->GetPoiLabelInfo(5)->GetIcon();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSourceKind(), 50);
    EXPECT_EQ(source->GetIdentifier(), base + b.a);
    auto blob1 = source->ProduceBlob();
    auto blob2 = day->GetChainInfo(3)->GetIcon()->ProduceBlob();
    ASSERT_TRUE(blob1);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(blob1->GetData()), blob1->GetSize()), "AAAA");
    EXPECT_EQ(blob1->GetTag(), zp::BlobData::KKindVector);
    // Two sources of one position: equal, separate blobs (the chain list holds a and png for 3).
    auto again = day->GetPoiLabelInfo(5)->GetIcon()->ProduceBlob();
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), blob1.get());
    EXPECT_EQ(again->GetSize(), blob1->GetSize());
    // No icon; a length past the end of the file.
    auto none = day->GetPoiLabelInfo(2)->GetIcon();
    EXPECT_EQ(none->GetIdentifier(), kNone);
    EXPECT_FALSE(none->ProduceBlob());
    EXPECT_FALSE(day->GetPoiLabelInfo(0)->GetIcon()->ProduceBlob());
    EXPECT_TRUE(r->GetGenericCategory(0)->GetIcon()->ProduceBlob());
}

TEST_F(MapSchemeTest, TexturesDrawPngAtOwnSizeAndVectorsScaled)
{
    auto r = CMapSchemeResource::GetInstance(Write(SampleFile(Place::First)).GetPtr());
    ASSERT_TRUE(r);
    const struct
    {
        const char* name;
        uint32_t size;
        int w, h;
    } cases[] = {{"pedestrian", 32, 20, 10}, {"pedestrian", 0, 20, 10},
                 {"links_round_caps", 32, 32, 16}, {"links_round_caps", 0, 64, 32}};
    for (const auto& c : cases) {
        zp::Offscreen target;
        ASSERT_TRUE(r->GetTextureInfo(c.name)->Render(target, c.size)) << c.name << c.size;
        EXPECT_EQ(target.GetWidth(), c.w) << c.name << c.size;
        EXPECT_EQ(target.GetHeight(), c.h) << c.name << c.size;
    }
}

TEST_F(MapSchemeTest, InstanceAndCreator)
{
    EXPECT_FALSE(CMapSchemeResource::GetInstance());
    EXPECT_EQ(CMapSchemeResource::GetData(), nullptr);
    const zp::StringW path = Write(SampleFile(Place::First));
    int calls = 0;
    zp::shared_ptr<CMapSchemeResource> held;
    CMapSchemeResource::SetCreator([&]() {
        ++calls;
        held = CMapSchemeResource::GetInstance(path.GetPtr());
        return held;
    });
    auto first = CMapSchemeResource::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CMapSchemeResource::GetInstance().get(), first.get());
    EXPECT_EQ(CMapSchemeResource::GetInstance(u"/no/such/file").get(), first.get());
    EXPECT_EQ(CMapSchemeResource::GetData(), first->GetOwnData());
    EXPECT_EQ(calls, 1);
    // A resource that never was the instance leaves the instance and creator alone.
    { CMapSchemeResource other; }
    EXPECT_EQ(CMapSchemeResource::GetInstance().get(), first.get());
    // The last release clears the instance and the creator.
    first = zp::shared_ptr<CMapSchemeResource>();
    held = zp::shared_ptr<CMapSchemeResource>();
    EXPECT_FALSE(CMapSchemeResource::GetInstance());
    EXPECT_EQ(calls, 1);
}

TEST_F(MapSchemeTest, ImagesOutliveTheResource)
{
    zp::shared_ptr<zp::IconBlobDataSource> source;
    {
        auto r = CMapSchemeResource::GetInstance(Write(SampleFile(Place::Last)).GetPtr());
        ASSERT_TRUE(r);
        source = r->GetStyleData()->GetPoiLabelInfo(5)->GetIcon();
    }
    EXPECT_FALSE(CMapSchemeResource::GetInstance());
    auto blob = source->ProduceBlob();
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->GetSize(), 4u);
}

} // namespace

namespace {

// The generated realistic map scheme of the default resource set.
TEST_F(MapSchemeTest, RealisticSchemeOfTheResourceSet)
{
    const std::string path = std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/MapScheme.proto";
    const zp::StringW wide(QString::fromStdString(path).toStdU16String().c_str());
    CMapSchemeResource r;
    ASSERT_TRUE(r.Init(wide.GetPtr()));
    ASSERT_EQ(r.GetSchemesCount(), 2u);
    EXPECT_EQ(std::string(r.GetStyleData()->GetName()->GetPtr()), "default-day");
    EXPECT_EQ(std::string(r.GetScheme(1)->GetName()->GetPtr()), "default-night");
    EXPECT_GE(r.GetPoiCategoriesCount(), 20u);
    EXPECT_EQ(r.GetPoiCategory(1)->GetSubcategoriesCount(), 5u);
    for (const char* name : {"links_round_caps", "links_square_caps", "links_no_caps",
                             "link_construction", "bridge_construction", "pedestrian"}) {
        zp::Offscreen target;
        ASSERT_NE(r.GetTextureInfo(name), nullptr) << name;
        EXPECT_TRUE(r.GetTextureInfo(name)->Render(target, 32)) << name;
    }
    for (const char* language : {"eng", "deu", "fra"})
        EXPECT_TRUE(r.SelectLanguage(zp::TLanguageCode(language, 2))) << language;
    EXPECT_EQ(W(r.GetPoiCategory(1)->GetSubcategory(1)->GetName()), W(std::string("Italienne")));
    EXPECT_EQ(W(r.GetPoiCategory(5)->GetShortName()), W(std::string("Carburant")));
    EXPECT_EQ(r.GetPoiCategory(0)->GetName().GetLength(), 0u);
}

} // namespace

#include <atomic>
#include <thread>

namespace {

// Readers on other threads never see half a name or another image's bytes while the language
// changes and other readers move the shared file's position.
TEST_F(MapSchemeTest, ReadersOnOtherThreadsDuringLanguageChanges)
{
    auto r = CMapSchemeResource::GetInstance(Write(SampleFile(Place::Last)).GetPtr());
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->SelectLanguage(zp::TLanguageCode("eng", 2)));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            const mapcustomization::CScheme* day = r->GetStyleData();
            while (!stop.load()) {
                const std::u16string name = W(r->GetPoiCategory(1)->GetName());
                if (name != W(std::string("eng:cat1")) && name != W(std::string("deu:cat1")))
                    ++bad;
                auto blob = (t % 2 ? day->GetPoiLabelInfo(5) : day->GetPoiLabelInfo(0x80000001u))
                                ->GetIcon()
                                ->ProduceBlob();
                if (!blob || blob->GetSize() != (t % 2 ? 4u : uint32_t(VectorImage().size())))
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(r->SelectLanguage(zp::TLanguageCode(i % 2 ? "eng" : "deu", 2)));
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace

namespace {

// Dense POI ids are looked up through a direct table; ids past it and gaps in it still give the
// default, equal keys one of their entries.
TEST_F(MapSchemeTest, DenseAndSparsePoiKeysAgree)
{
    for (uint32_t far : {4u, 100000u}) {
        Bytes s = Len(1, "s") + Len(5, Len(2, LabelText(7, 7, 1.0f)));
        for (uint32_t id : {3u, 0u, 1u, 3u, far})
            s += Len(6, U(1, id) + Len(3, LabelText(id, id, 2.0f)));
        CMapSchemeResource r;
        ASSERT_TRUE(r.Init(Write(MapSchemeFile(Len(1, s))).GetPtr()));
        const mapcustomization::CScheme* scheme = r.GetStyleData();
        for (uint32_t id : {0u, 1u, 3u, far})
            EXPECT_EQ(scheme->GetPoiLabelInfo(id)->GetTextColor(), id) << far << " " << id;
        for (uint32_t id : {2u, 5u, far + 1, 0xFFFFFFFFu})
            EXPECT_EQ(scheme->GetPoiLabelInfo(id), scheme->GetDefaultPoiLabelInfo())
                << far << " " << id;
        EXPECT_EQ(r.GetOwnData()->m_schemes[0].m_poiSlots.empty(), far == 100000u);
    }
}

} // namespace
