// The SDK's map resources end to end on the embedded realistic set: start-up installs the
// loaders, the generic categories come from the map scheme, a map-language change re-reads both
// resources, symbols get the scheme's icons, and release leaves nothing behind (each test in its
// own process).

// The icon service's cache headers before Qt's (which defines "slots").
#include "Engine/Icon/IconService.h"
#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Icon/ProtofileIcon.h"
#include "tev/IIconDatabase.h"

#include "SdkTestSupport.h"

#include "Engine/ApiImpl/GenericCategoriesMapping.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/Utils/Platform.h"

using namespace sdktest;
using mapcustomization::CMapSchemeResource;
using tevImpl::SDK;

namespace {

class SdkMapResourcesTest : public SdkTest
{
protected:
    tevImpl::TSdkArguments EmbeddedArguments()
    {
        tevImpl::TSdkArguments a = Arguments();
        resourcesText.SetUtf8(":/__TARVUNE_DATA__", -1);
        return a;
    }
};

TFixedSizeIso<3> Code(const char* text)
{
    TFixedSizeIso<3> code;
    code.SetIsoFromString(text);
    return code;
}

std::string Name(const char* iso3)
{
    return CCountryDataResource::GetCountryName(Code(iso3)).GetPtr();
}

TEST_F(SdkMapResourcesTest, StartsOnTheEmbeddedSetAndReleasesCleanly)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    // Step 24 loaded the map scheme: the generic categories are its own.
    tevImpl::CGenericCategoriesMapping* mapping = r.sdk->GetGenericCategoriesMapping();
    ASSERT_NE(mapping, nullptr);
    auto scheme = SDK::GetMapScheme();
    ASSERT_TRUE(scheme);
    EXPECT_EQ(mapping->GetCategoriesCount(), scheme->GetGenericCategoriesCount());
    ASSERT_GE(mapping->GetCategoriesCount(), 8u);
    EXPECT_EQ(mapping->GetCategory(0)->id, 1000);
    EXPECT_EQ(std::u16string(mapping->GetCategory(2)->name.GetPtr()), u"Food and drink");
    EXPECT_EQ(mapping->GetGenericCategoryId(1), 1002); // restaurant
    EXPECT_EQ(mapping->GetGenericCategoryId(0), tevImpl::CGenericCategoriesMapping::kNoCategory);
    EXPECT_EQ(std::string(scheme->GetStyleData()->GetName()->GetPtr()), "default-day");
    EXPECT_GE(scheme->GetPoiCategoriesCount(), 20u);
    EXPECT_NE(scheme->GetTextureInfo("links_round_caps"), nullptr);
    EXPECT_TRUE(scheme->GetStyleData()->GetPoiLabelInfo(1)->GetIcon()->ProduceBlob());

    // The country data loads on its first request, in the SDK's language.
    auto countries = SDK::GetCountryDataResource();
    ASSERT_TRUE(countries);
    EXPECT_EQ(countries->GetCountriesCount(), 250u);
    EXPECT_EQ(Name("DEU"), "Germany");
    EXPECT_TRUE(CCountryDataResource::IsLeftDriveSide(Code("GBR")));
    EXPECT_TRUE(countries->GetDefaultShield().IsValid());
    EXPECT_TRUE(countries->GetDefaultFlag().GetSource()->ProduceBlob());
    EXPECT_EQ(sink->Count("Cannot"), 0);
    EXPECT_EQ(sink->Count("failed from"), 0);

    scheme = zp::shared_ptr<CMapSchemeResource>();
    countries = zp::shared_ptr<CCountryDataResource>();
    r.sdk->Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
}

// The uid of a scheme icon: kind << 27 | main << 12 | sub.
int32_t SchemeUid(uint32_t kind, uint32_t main, uint32_t sub)
{
    return static_cast<int32_t>(kind << 27 | main << 12 | sub);
}

// The identifier of the image behind a symbol's icon; 0 for anything but a scheme image.
uint32_t Image(const zp::shared_ptr<tev::IIcon>& icon)
{
    auto* blob = dynamic_cast<icon::CProtofileIcon*>(icon.get());
    return blob && blob->GetBlob().GetSource() ? blob->GetBlob().GetSource()->GetIdentifier() : 0;
}

TEST_F(SdkMapResourcesTest, SymbolsGetTheSchemesIconsByChainCategoryAndSettlement)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    auto scheme = SDK::GetMapScheme();
    ASSERT_TRUE(scheme);
    const mapcustomization::CScheme* style = scheme->GetStyleData();
    // The first chain with an image and a chain id without one.
    const uint32_t none = 0xFFFFFFFFu;
    uint32_t chain = none, noChain = none;
    for (uint32_t id = 0; id < 4096; ++id) {
        const mapcustomization::CChainInfo* c = style->GetChainInfo(id);
        const bool hasChain = c && c->GetId() == id && c->HasIcon();
        if (chain == none && hasChain)
            chain = id;
        if (noChain == none && !hasChain)
            noChain = id;
    }
    ASSERT_NE(chain, none);
    ASSERT_NE(noChain, none);
    const mapcustomization::CLabelInfo* poi = style->GetPoiLabelInfo(1);
    ASSERT_TRUE(poi && poi->GetId() == 1 && poi->HasIcon());

    using zp::CSymbolRenderer;
    zp::shared_ptr<tev::IIcon> icon;
    // A chain's own icon first; without one the POI category's with its subcategory.
    ASSERT_TRUE(CSymbolRenderer::GetNodeIcon(icon, chain, 1, 3));
    EXPECT_EQ(icon->GetUid(), SchemeUid(4, chain, 0));
    EXPECT_EQ(Image(icon), style->GetChainInfo(chain)->GetIcon()->GetIdentifier());
    ASSERT_TRUE(CSymbolRenderer::GetNodeIcon(icon, noChain, 1, 3));
    EXPECT_EQ(icon->GetUid(), SchemeUid(1, 1, 3));
    EXPECT_EQ(Image(icon), poi->GetIcon()->GetIdentifier());
    EXPECT_TRUE(icon->IsValid());
    // Settlement types have an icon exactly when the scheme gives them an image of their own.
    for (uint32_t type = 0; type <= 7; ++type) {
        const mapcustomization::CLabelInfo* s = style->GetSettlementLabelInfo(type);
        const bool has = s && s->GetId() == type && s->HasIcon();
        ASSERT_EQ(CSymbolRenderer::GetCategoryIcon(icon, type), has) << type;
        if (has) {
            EXPECT_EQ(icon->GetUid(), SchemeUid(2, type, 0)) << type;
            EXPECT_EQ(Image(icon), s->GetIcon()->GetIdentifier()) << type;
        }
    }
    // An id the scheme does not know has no icon (not the scheme's default entry's).
    EXPECT_FALSE(CSymbolRenderer::GetCategoryIcon(icon, 0x7FFFF));
    EXPECT_FALSE(icon);
    EXPECT_FALSE(CSymbolRenderer::GetNodeIcon(icon, noChain, 0x7FFFF, 0));

    // Release withdraws the source with the scheme.
    style = nullptr;
    poi = nullptr;
    scheme = zp::shared_ptr<CMapSchemeResource>();
    r.sdk->Release();
    EXPECT_FALSE(CSymbolRenderer::GetNodeIcon(icon, chain, 1, 3));
    EXPECT_FALSE(CSymbolRenderer::GetNodeIcon(icon, noChain, 1, 3));
}

TEST_F(SdkMapResourcesTest, MapLanguageChangeReReadsBothResources)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    auto countries = SDK::GetCountryDataResource();
    auto scheme = SDK::GetMapScheme();
    ASSERT_TRUE(countries && scheme);
    // Another language, set behind the settings' back; a map-language change re-reads both.
    ASSERT_TRUE(countries->SelectLanguage(zp::TLanguageCode("deu", 2)));
    ASSERT_TRUE(scheme->SelectLanguage(zp::TLanguageCode("deu", 2)));
    EXPECT_EQ(Name("DEU"), "Deutschland");
    EXPECT_EQ(std::u16string(scheme->GetGenericCategory(2)->GetName().GetPtr()),
              u"Essen und Trinken");
    auto* settings = static_cast<tevImpl::CSdkSettings*>(r.sdk->GetSdkSettings());
    tevImpl::CGenericCategoriesMapping* mapping = r.sdk->GetGenericCategoriesMapping();
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(std::u16string(mapping->GetCategory(2)->name.GetPtr()), u"Food and drink");
    settings->SetMapLanguageMode(1); // the map's own language: no text grades above 0
    EXPECT_EQ(Name("DEU"), "Deutschland");
    // The generic categories take the scheme's names with every map-language change.
    EXPECT_EQ(std::u16string(mapping->GetCategory(2)->name.GetPtr()), u"Essen und Trinken");
    settings->SetMapLanguageMode(0); // back to the UI language
    EXPECT_EQ(Name("DEU"), "Germany");
    EXPECT_EQ(std::u16string(scheme->GetGenericCategory(2)->GetName().GetPtr()),
              u"Food and drink");
    EXPECT_EQ(std::u16string(mapping->GetCategory(2)->name.GetPtr()), u"Food and drink");
    scheme = zp::shared_ptr<CMapSchemeResource>();
    countries = zp::shared_ptr<CCountryDataResource>();
    r.sdk->Release();
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
}

TEST_F(SdkMapResourcesTest, DamagedResourcesLogAndStartWithoutThem)
{
    WriteResources(dir.path()); // placeholders for both files
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(sink->Count("Cannot load map scheme resource from"), 1);
    EXPECT_EQ(r.sdk->GetGenericCategoriesMapping()->GetCategoriesCount(), 0u);
    EXPECT_FALSE(SDK::GetCountryDataResource());
    EXPECT_EQ(sink->Count("Country data resource loading failed from"), 1);
    // A failed load keeps nothing: the next request tries again.
    EXPECT_FALSE(SDK::GetCountryDataResource());
    EXPECT_EQ(sink->Count("Country data resource loading failed from"), 2);
    r.sdk->Release();
    // Released: no loader is left.
    EXPECT_FALSE(CMapSchemeResource::GetInstance());
}

} // namespace

namespace {

TEST_F(SdkMapResourcesTest, FlagsAndIconsOfTheEmbeddedSetDraw)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    {
        auto countries = SDK::GetCountryDataResource();
        ASSERT_TRUE(countries);
        const zp::Icon flag = countries->GetCountryDataByIso3Code(Code("FRA")).GetFlag();
        int32_t w = 0, h = 0;
        flag.GetSize(w, h);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 16);
        const zp::Icon shield = CCountryDataResource::GetCountryShield(Code("DEU"), 1).GetShield();
        shield.GetSize(w, h);
        EXPECT_EQ(w, 48);
        auto scheme = SDK::GetMapScheme();
        const zp::Icon poi(scheme->GetStyleData()->GetPoiLabelInfo(1)->GetIcon());
        poi.GetSize(w, h);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 24);
    }
    r.sdk->Release();
}

} // namespace

namespace {

class Bitmap32 : public tev::IBitmap
{
public:
    explicit Bitmap32(int32_t side) : m_side(side), m_pixels(size_t(side * side), 0) {}
    int32_t GetPixelFormat() const override { return 3; }
    void* GetPixels() override { return m_pixels.data(); }
    tev::TBitmapSize GetSize() const override { return {m_side, m_side}; }
    int32_t m_side;
    std::vector<uint32_t> m_pixels;
};

// The icon service's factory on the embedded set: flags, POI category icons and built-in icons.
TEST_F(SdkMapResourcesTest, TheIconFactoryMakesFlagsCategoryAndStoredIcons)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    {
        // The SDK's service is the process-wide one.
        auto* service = dynamic_cast<icon::Service*>(icon::IService::Get());
        ASSERT_NE(service, nullptr);
        const zp::int32 flagUid = icon::IconUidUtils::CreateCountryFlagIconUid(
            icon::IconUidUtils::Iso3Number("FRA"));
        const zp::int32 poiUid = icon::IconUidUtils::CreateMainAndSubcategoryIconUid(1, 1, 0);
        for (zp::int32 uid : {flagUid, poiUid, zp::int32(54003)}) {
            tev::IIcon* icon = nullptr;
            ASSERT_EQ(service->GetIcon(icon, uid), 0) << uid;
            EXPECT_EQ(icon->GetUid(), uid);
            Bitmap32 target(16);
            EXPECT_EQ(icon->Render(target), 0) << uid;
            bool drawn = false;
            for (uint32_t p : target.m_pixels)
                drawn = drawn || p != 0;
            EXPECT_TRUE(drawn) << uid;
            EXPECT_EQ(service->StoreIcon(*icon), uid); // known to the factory
            icon->Release();
        }
        tev::IIcon* none = nullptr;
        EXPECT_EQ(service->GetIcon(none, icon::IconUidUtils::CreateCountryFlagIconUid(
                                              icon::IconUidUtils::Iso3Number("QQQ"))),
                  icon::KIconNotFound);
        EXPECT_EQ(service->GetIcon(none, icon::IconUidUtils::Make(4, 4095 << 12)),
                  icon::KIconNotFound);
    }
    r.sdk->Release();
}

} // namespace

// The SDK's public icon database is its icon service: the count of both files, icons by index and
// by uid, an import of another icon file into the read-write file (each image once) and removal
// of added icons only.
TEST_F(SdkMapResourcesTest, IconDatabaseOfThePublicInterface)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    tev::ISdk* sdk = r.sdk;
    tev::IIconDatabase* db = sdk->GetIconDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_NE(dynamic_cast<icon::Service*>(db), nullptr);
    const int32_t count = db->GetIconCount();
    ASSERT_GT(count, 0);

    tev::IIcon* icon = nullptr;
    EXPECT_EQ(db->GetIconByIndex(icon, count), tev::KOutOfRange);
    EXPECT_EQ(icon, nullptr);
    ASSERT_EQ(db->GetIconByIndex(icon, 0), 0);
    ASSERT_NE(icon, nullptr);
    const int32_t builtIn = icon->GetUid();
    EXPECT_EQ(icon::IconUidUtils::GetKind(builtIn), 0u);
    EXPECT_GT(icon->GetSize().m_width, 0);
    icon->Release();
    ASSERT_EQ(db->GetIcon(icon, builtIn), 0);
    EXPECT_EQ(icon->GetUid(), builtIn);
    icon->Release();
    EXPECT_EQ(db->RemoveIcon(builtIn), tev::KNotFound); // built-in icons stay

    // The resources' own icon file imported: its images become added icons, once.
    tev::StdString path;
    const QByteArray file = QByteArray(TARVUNE_RESOURCE_DIR) + "/Data/Res/Icon.db";
    path.SetUtf8(file.constData(), int32_t(file.size()));
    const int32_t added = db->ImportIcons(path);
    ASSERT_GT(added, 0);
    EXPECT_EQ(db->GetIconCount(), count + added);
    EXPECT_EQ(db->ImportIcons(path), 0);
    tev::StdString missing;
    missing.SetUtf8("/nonexistent/Icon.db", -1);
    EXPECT_EQ(db->ImportIcons(missing), -36);

    ASSERT_EQ(db->GetIconByIndex(icon, count), 0);
    const int32_t addedUid = icon->GetUid();
    icon->Release();
    EXPECT_EQ(icon::IconUidUtils::GetKind(addedUid), 5u);
    EXPECT_EQ(db->RemoveIcon(addedUid), 0);
    EXPECT_EQ(db->GetIconCount(), count + added - 1);
    r.sdk->Release();
}
