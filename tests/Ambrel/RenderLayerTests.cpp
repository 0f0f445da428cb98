// The render layer base over the counting renderer: level range, order key and filters from the
// style nodes, the per-level style cache and its snapshots, the stash forwarding, the elevation
// layer's programs and the software draw context; the render-type table of the map operations.

#include "LayerTestSupport.h"
#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/MapOperations.h"

#include <memory>

namespace {

using zp::shared_ptr;
using zp::StringW;
using zptest::PlainLayer;

using NodePtr = shared_ptr<zp::CStyleContainer>;

// A style node with the given integer keys (value -1: key absent).
NodePtr Node(int32_t key1, int32_t key53, bool withFilter = false)
{
    NodePtr node = zp::CStyleContainer::Create();
    if (key1 >= 0)
        node->SetIntValue(1, key1);
    if (key53 >= 0)
        node->SetIntValue(53, key53);
    if (withFilter) {
        // "all" of one condition: the object has a "Name".
        NodePtr filter = zp::CStyleContainer::Create();
        filter->SetStringValue(63, StringW("all"));
        NodePtr condition = zp::CStyleContainer::Create();
        condition->SetStringValue(64, StringW("Name"));
        condition->SetStringValue(63, StringW("has"));
        filter->SetChild(1, condition);
        node->SetChild(73, filter);
    }
    return node;
}

shared_ptr<const zp::TLayerStyleList> Styles(std::initializer_list<NodePtr> nodes)
{
    shared_ptr<zp::TLayerStyleList> list = zp::make_shared<zp::TLayerStyleList>();
    for (const NodePtr& n : nodes)
        list->push_back(shared_ptr<const zp::IStyleContainer>(n));
    return list;
}

class RenderLayers : public rtest::RendererTest
{
protected:
    void SetUp() override
    {
        rtest::RendererTest::SetUp();
        ops = std::make_unique<zp::MapOperations>(nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        ops.reset();
        rtest::RendererTest::TearDown();
    }
    std::unique_ptr<zp::MapOperations> ops;
};

TEST_F(RenderLayers, DrawLevelsFollowTheOnlyStyleNode)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> highest; // key 53 per node, -1 absent
        int32_t maxLevel;
    } cases[] = {
        {"one node, 53 = 9", {9}, 9},  {"one node, 53 absent", {-1}, 17},
        {"one node, 53 = 0", {0}, 17}, {"two nodes", {9, 9}, 17},
        {"no node", {}, 17},
    };
    for (const auto& c : cases) {
        shared_ptr<zp::TLayerStyleList> list = zp::make_shared<zp::TLayerStyleList>();
        for (int32_t h : c.highest)
            list->push_back(shared_ptr<const zp::IStyleContainer>(Node(-1, h)));
        PlainLayer layer(rnd, ops.get(), list);
        EXPECT_EQ(layer.m_minLevel, 0) << c.name;
        EXPECT_EQ(layer.m_maxLevel, c.maxLevel) << c.name;
    }
}

TEST_F(RenderLayers, OrderKeyIsTheFirstNonZeroKeyOne)
{
    PlainLayer layer(rnd, ops.get(), Styles({Node(-1, -1), Node(0, -1), Node(7, -1), Node(5, -1)}));
    EXPECT_EQ(layer.m_orderKey, 7);
    PlainLayer none(rnd, ops.get(), Styles({Node(-1, -1), Node(0, -1)}));
    EXPECT_EQ(none.m_orderKey, 0);
}

TEST_F(RenderLayers, FiltersArePerNode)
{
    NodePtr filtered = Node(1, -1, true), open = Node(2, -1);
    PlainLayer layer(rnd, ops.get(), Styles({filtered, open}));
    EXPECT_TRUE(layer.HasFilters());

    zp::TStyleAttributes none, named;
    zp::AttributeValue name;
    name.m_kind = zp::AttributeValue::KString;
    name.m_string = StringW("Main Street");
    named.insert(StringW("Name"), name);

    EXPECT_FALSE(layer.FilterAccepts(none, filtered.get()));
    EXPECT_TRUE(layer.FilterAccepts(named, filtered.get()));
    EXPECT_TRUE(layer.FilterAccepts(none, open.get()));
    EXPECT_TRUE(layer.FilterAccepts(none, nullptr));

    PlainLayer plain(rnd, ops.get(), Styles({open}));
    EXPECT_FALSE(plain.HasFilters());

    // A component handed out judges through the same record, also once the layer is gone.
    zp::IGraphicComponent::TTilePtr unused;
    zptest::PlainLayer* owner = new PlainLayer(rnd, ops.get(), Styles({filtered}));
    PlainLayer::TComponentPtr component;
    owner->GetComponent(component, zptest::Tile(3, 1, 1));
    ASSERT_TRUE(component);
    EXPECT_EQ(component->m_pLayer, owner);
    delete owner;
    EXPECT_FALSE(component->FilterAccepts(filtered.get()));
    component->m_attributes = named;
    EXPECT_TRUE(component->FilterAccepts(filtered.get()));
}

class TestStyle : public zp::ILevelStyle
{
public:
    explicit TestStyle(int32_t v) : value(v) {}
    int32_t value;
};

TEST_F(RenderLayers, StyleCacheHoldsEighteenRecordsPerNode)
{
    NodePtr a = Node(1, -1), b = Node(2, -1), c = Node(3, -1);
    PlainLayer layer(rnd, ops.get(), Styles({a, b, c}));
    layer.ResetStyleCache();
    shared_ptr<const zp::TStyleCache> cache = layer.GetStyleCache();
    ASSERT_EQ(cache->size(), 3u);
    for (auto it = cache->begin(); it != cache->end(); ++it) {
        ASSERT_EQ(it->second.size(), 18u);
        for (const zp::TStyleCacheRecord& r : it->second)
            EXPECT_FALSE(r.m_valid);
    }
}

TEST_F(RenderLayers, StyleCacheFillsOnTheRenderThreadAndKeepsSnapshots)
{
    NodePtr a = Node(1, -1), b = Node(2, -1);
    PlainLayer layer(rnd, ops.get(), Styles({a, b}));
    int resolved = 0;
    const PlainLayer::TStyleResolver resolve([&](const zp::IStyleContainer* node, int32_t level) {
        ++resolved;
        int32_t key = 0;
        node->GetIntValue(1, key);
        return shared_ptr<const zp::ILevelStyle>(zp::make_shared<TestStyle>(key * 100 + level));
    });

    // A job's snapshot taken before the fill sees no record.
    shared_ptr<const zp::TStyleCache> before = layer.GetStyleCache();
    layer.FillStyleCache(5, resolve);
    EXPECT_EQ(resolved, 2);
    EXPECT_EQ(zp::FindCachedStyle(*before, a.get(), 5), nullptr);

    shared_ptr<const zp::TStyleCache> filled = layer.GetStyleCache();
    const auto* style = static_cast<const TestStyle*>(zp::FindCachedStyle(*filled, b.get(), 5));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->value, 205);
    EXPECT_EQ(zp::FindCachedStyle(*filled, b.get(), 6), nullptr);
    EXPECT_EQ(zp::FindCachedStyle(*filled, b.get(), -1), nullptr);
    EXPECT_EQ(zp::FindCachedStyle(*filled, b.get(), 18), nullptr);

    // Filled records are not resolved again; a reset leaves the held snapshot as it was.
    layer.FillStyleCache(5, resolve);
    EXPECT_EQ(resolved, 2);
    layer.ResetStyleCache();
    EXPECT_NE(zp::FindCachedStyle(*filled, a.get(), 5), nullptr);
    EXPECT_EQ(zp::FindCachedStyle(*layer.GetStyleCache(), a.get(), 5), nullptr);

    // Levels outside 0 to 17 fill nothing.
    layer.FillStyleCache(18, resolve);
    layer.FillStyleCache(-1, resolve);
    EXPECT_EQ(resolved, 2);
}

TEST_F(RenderLayers, StashOperationsForward)
{
    PlainLayer bare(rnd, ops.get(), Styles({}), false);
    zp::uint64 found = 12345;
    EXPECT_FALSE(bare.FindCachedTile(zptest::Tile(3, 1, 1), &found));
    EXPECT_EQ(found, 12345u);
    EXPECT_FALSE(bare.IsComponentCurrent(zptest::Tile(3, 1, 1), true));

    PlainLayer layer(rnd, ops.get(), Styles({Node(1, -1)}));
    PlainLayer::TComponentPtr component;
    EXPECT_FALSE(layer.FetchComponent(component, zptest::Tile(3, 1, 1), true));
    EXPECT_FALSE(component);
    layer.GetComponent(component, zptest::Tile(3, 2, 1));
    ASSERT_TRUE(component);
    EXPECT_EQ(component->m_pLayer, &layer);
    EXPECT_EQ(component->m_styles.get(), layer.GetStyles().get());
    EXPECT_EQ(component->m_tileId, zptest::Tile(3, 2, 1));
    EXPECT_TRUE(component->m_rect == dp::TileRect(zptest::Tile(3, 2, 1)));
    EXPECT_FALSE(component->m_bUploaded);
    EXPECT_FALSE(layer.IsComponentCurrent(zptest::Tile(3, 2, 1), false)); // no tile
}

// An elevation layer whose tests hand it programs.
class CountingProgram : public zp::CProgram
{
public:
    explicit CountingProgram(std::vector<std::string>& log, const char* name)
        : m_log(log), m_name(name)
    {
    }
    ~CountingProgram() override { m_log.push_back(std::string("delete ") + m_name); }
    void Release(renderer::IRenderer*) override
    {
        m_log.push_back(std::string("release ") + m_name);
    }
    std::vector<std::string>& m_log;
    const char* m_name;
};

class TestElevationLayer : public zp::IElevationLayer
{
public:
    using IElevationLayer::IElevationLayer;
    void RenderToTexture(int32_t, const TComponentPtr&, zp::C3DCameraView*,
                         zp::CTileRenderData*) override
    {
    }
    bool GetAABox(zp::uint64, int32_t*, int32_t*, zp::uint64*) override { return false; }
    int32_t GetElevation(const int32_t[2], zp::uint32, bool) override { return 0; }
    int32_t GetCachedElevation(const int32_t[2], zp::uint32) override { return 0; }
    int32_t GetTerrainExcess(const zp::Vec3<double>&, const zp::Quat<double>&,
                             const zp::vector<zp::Vec3<double>>&, double) override
    {
        return 0;
    }
    void MakePrograms(std::vector<std::string>& log)
    {
        m_pNormalProgram = new CountingProgram(log, "normal");
        m_pShadowProgram = new CountingProgram(log, "shadow");
    }
};

class ElevationLayers : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        rnd = new zptest::CountingRenderer(gl.Table());
        ASSERT_TRUE(rnd->Init(renderer::TContextPredicate([] { return true; })));
    }
    void TearDown() override
    {
        delete rnd;
        zptest::PlatformTest::TearDown();
    }
    rtest::RecordingGl gl;
    zptest::CountingRenderer* rnd = nullptr;
};

TEST_F(ElevationLayers, ContextResetDeletesEachProgramOnce)
{
    std::vector<std::string> log;
    {
        TestElevationLayer layer(nullptr, rnd, nullptr, nullptr, nullptr, Styles({}));
        EXPECT_EQ(rnd->registered, 1);
        EXPECT_TRUE(layer.m_bTextureEnabled);
        layer.MakePrograms(log);
        layer.ContextReset();
        layer.ContextReset();
        EXPECT_EQ(log, (std::vector<std::string>{"release normal", "delete normal",
                                                 "release shadow", "delete shadow"}));
        // The renderer's own notification does the same; then the destructor deletes them.
        log.clear();
        layer.MakePrograms(log);
        layer.OnResourcesReleased();
        layer.MakePrograms(log);
    }
    EXPECT_EQ(rnd->unregistered, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"release normal", "delete normal", "release shadow",
                                             "delete shadow", "release normal", "delete normal",
                                             "release shadow", "delete shadow"}));
}

TEST_F(ElevationLayers, ContextResetWithoutRendererReportsTheProgramsLeft)
{
    std::vector<std::string> log;
    TestElevationLayer layer(nullptr, nullptr, nullptr, nullptr, nullptr, Styles({}));
    layer.ContextReset(); // no programs: nothing to report
    EXPECT_TRUE(zptest::LinesWith("Hillshade shaders").empty());
    layer.MakePrograms(log);
    layer.ContextReset();
    EXPECT_EQ(zptest::LinesWith("<Ambrel><zp::IElevationLayer::ContextReset> Hillshade shaders "
                                "weren't deleted.")
                  .size(),
              1u);
    EXPECT_EQ(log, (std::vector<std::string>{"delete normal", "delete shadow"}));
}

TEST_F(RenderLayers, DrawContextFollowsTheViewport)
{
    PlainLayer layer(rnd, ops.get(), Styles({}));
    EXPECT_EQ(layer.GetDrawContext(), nullptr);
    const struct
    {
        int32_t width, height;
        zp::uint32 rowBytes;
    } sizes[] = {{800, 600, 1600}, {801, 600, 1604}, {1, 1, 4}, {3, 2, 8}};
    for (const auto& s : sizes) {
        rnd->SetViewport(0, 0, s.width, s.height);
        ASSERT_TRUE(layer.EnsureDrawContext()) << s.width;
        zp::SoftDrawContext16* dc = layer.GetDrawContext();
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dc->GetWidth(), s.width);
        EXPECT_EQ(dc->GetHeight(), s.height);
        EXPECT_EQ(dc->GetColorDepth(), 16);
        EXPECT_EQ(dc->GetRowBytes(), s.rowBytes) << s.width;
        zp::DrawContext::Rect clip;
        ASSERT_TRUE(dc->GetClipRect(clip));
        EXPECT_EQ(clip.maxX, s.width - 1);
        EXPECT_EQ(clip.maxY, s.height - 1);
    }

    // The same size keeps the bitmap and its pixels.
    rnd->SetViewport(0, 0, 800, 600);
    ASSERT_TRUE(layer.EnsureDrawContext());
    zp::SoftDrawContext16* dc = layer.GetDrawContext();
    ASSERT_TRUE(dc->FillPixels(nullptr, 0x1234));
    const zp::uint8* pixels = dc->GetImage();
    ASSERT_TRUE(layer.EnsureDrawContext());
    EXPECT_EQ(layer.GetDrawContext(), dc);
    EXPECT_EQ(dc->GetImage(), pixels);
    zp::uint16 value = 0;
    ASSERT_TRUE(dc->FindNonZeroPixel(nullptr, value));
    EXPECT_EQ(value, 0x1234);
    const auto* last = reinterpret_cast<const zp::uint16*>(dc->GetImage() + 599 * 1600);
    EXPECT_EQ(last[799], 0x1234);
}

TEST_F(RenderLayers, DrawContextWithoutPixelsIsRetried)
{
    PlainLayer layer(rnd, ops.get(), Styles({}));
    // An empty viewport: nothing to draw into.
    rnd->SetViewport(0, 0, 0, 0);
    EXPECT_FALSE(layer.EnsureDrawContext());
    // Pixels that cannot be had (5 GB): the context stays without them and users skip the frame.
    rnd->SetViewport(0, 0, 50000, 50000);
    EXPECT_FALSE(layer.EnsureDrawContext());
    ASSERT_NE(layer.GetDrawContext(), nullptr);
    EXPECT_EQ(layer.GetDrawContext()->GetImage(), nullptr);
    // The next call creates them again.
    rnd->SetViewport(0, 0, 64, 32);
    ASSERT_TRUE(layer.EnsureDrawContext());
    EXPECT_EQ(layer.GetDrawContext()->GetWidth(), 64);
    EXPECT_EQ(layer.GetDrawContext()->GetRowBytes(), 128u);
    // A failed resize of a context with pixels is retried the same way.
    rnd->SetViewport(0, 0, 50000, 50000);
    EXPECT_FALSE(layer.EnsureDrawContext());
    rnd->SetViewport(0, 0, 10, 10);
    ASSERT_TRUE(layer.EnsureDrawContext());
    EXPECT_EQ(layer.GetDrawContext()->GetRowBytes(), 20u);
}

using MapOperationsTable = zptest::PlatformTest;

TEST_F(MapOperationsTable, LookupRenderType)
{
    const zp::MapOperations ops(nullptr, nullptr, nullptr);
    ASSERT_TRUE(ops.IsValid());
    const struct
    {
        const char* type;
        const char* prefix;
        int32_t number;
        int16_t location;
        zp::uint32 dataType;
        bool merge;
    } cases[] = {
        {"polygon", "map", 0, 1, 2, true},
        {"line", "map", 9, 1, 1, true},
        {"linkarrows", "map", 0, 1, 9, true},
        {"country", "map", 0, 1, 8, false},
        {"background", "", 7, 7, 0, false},          // no prefix: no replacement
        {"symbol", "overlay", 1234, 6, 1234, false}, // the overlay id
        {"symbol group", "overlay", 77, 6, 77, false},
        {"raster", "wmts", 5, 11, 5, false}, // the tile-source id
        {"raster", "satelliteExternal", 5, 11, 2, false},
        {"wind", "weather", 3, 5, 31, false},
        {"radar", "weatherforecast", 3, 5, 252, false},
        {"hillshade", "elevation", 0, 2, 4, false},
        {"contourpolygons", "raster", 0, -1, 0, false}, // prefix and type swapped
        {"Polygon", "map", 0, -1, 0, false},            // case-sensitive
        {"polygon", "Map", 0, -1, 0, false},
        {"symbol", "myoverlay", 5, -1, 0, false}, // "overlay" inside: no such key
        {"", "", 0, -1, 0, false},
        {"map:polygon", "", 0, 1, 2, true}, // a whole key as the type
    };
    for (const auto& c : cases) {
        const zp::RenderTypeInfo info =
            ops.LookupRenderType(StringW(c.type), StringW(c.prefix), c.number);
        const std::string label = std::string(c.prefix) + ":" + c.type;
        EXPECT_EQ(info.m_location, c.location) << label;
        EXPECT_EQ(info.m_dataType, c.dataType) << label;
        EXPECT_EQ(info.m_merge, c.merge) << label;
    }
}

TEST_F(MapOperationsTable, TableRowsAndServices)
{
    int texture = 0, margins = 0, poolMark = 0;
    auto* pool = reinterpret_cast<zp::NCFBOPoolMgr*>(&poolMark);
    const zp::MapOperations ops(reinterpret_cast<zp::CMapTexture*>(&texture),
                                reinterpret_cast<zp::CMarginPointsCreator*>(&margins), pool);
    EXPECT_EQ(static_cast<void*>(ops.GetMapTexture()), static_cast<void*>(&texture));
    EXPECT_EQ(static_cast<void*>(ops.GetMarginPointsCreator()), static_cast<void*>(&margins));
    EXPECT_EQ(ops.GetFBOPool(), pool);
    EXPECT_EQ(ops.GetFilterOperators().size(), 13u);
    EXPECT_EQ(ops.GetRenderTypes().size(), 42u);
    // Merged: exactly the eight "map:" types of the vector map's shared providers.
    int merged = 0;
    for (auto it = ops.GetRenderTypes().begin(); it != ops.GetRenderTypes().end(); ++it)
        merged += it->second.m_merge ? 1 : 0;
    EXPECT_EQ(merged, 8);
}

TEST_F(RenderLayers, RenderContainerMakesMapOperationsOverItsPool)
{
    zptest::ManualClock clock;
    zp::RenderContainer container(rnd, nullptr, &clock);
    ASSERT_TRUE(container.pool);
    ASSERT_TRUE(container.mapOperations);
    EXPECT_TRUE(container.mapOperations->IsValid());
    EXPECT_EQ(container.mapOperations->GetFBOPool(), container.pool.get());
    EXPECT_EQ(container.mapOperations->GetMapTexture(), container.mapTexture.get());
    EXPECT_EQ(container.mapOperations->GetMarginPointsCreator(), container.marginPoints.get());
    EXPECT_TRUE(container.mapTexture);
    EXPECT_TRUE(container.marginPoints);
}

} // namespace
