// The node providers of a started engine list map POIs under the generic categories of the SDK's
// map scheme; after release the mapping is withdrawn (each test in its own process).

// The data provider headers before Qt's (which defines "slots").
#include "DataProvider/DataProviderController.h"
#include "DataProvider/NodeDataProvider.h"

#include "SdkTestSupport.h"

#include "Platform/Utils/Platform.h"

using namespace sdktest;
using tevImpl::SDK;
using NodeTile = dp::CNodeDataProvider::CNodeTile;

namespace {

class SdkPoiMappingTest : public SdkTest
{
protected:
    tevImpl::TSdkArguments EmbeddedArguments()
    {
        tevImpl::TSdkArguments a = Arguments();
        resourcesText.SetUtf8(":/__TARVUNE_DATA__", -1);
        return a;
    }
};

// A POI node of the given type and map category, as the reader hands it to the tile.
void AddPoi(NodeTile& tile, zp::uint16 type, zp::uint16 category)
{
    DBReader::TDrawNode* node = tile.NewNode();
    ASSERT_NE(node, nullptr);
    DBReader::TReaderCustomization context;
    context.m_pAllocator = &tile;
    const zp::int32 names[3] = {0, 0, 0};
    ASSERT_TRUE(node->Init(type, zp::WgsPoint{10, 20}, 0, category, 0, names, -1, 0, 0, -1, -1, 0,
                           0, zp::WgsPoint(), context, 0, nullptr));
    tile.AddNode(node);
}

TEST_F(SdkPoiMappingTest, NodeProvidersListPoisUnderTheSchemesGenericCategories)
{
    tevImpl::TSdkResult r = SDK::Produce(EmbeddedArguments());
    ASSERT_EQ(r.code, 0);
    {
        // The embedded scheme lists the restaurant (map category 1) under "Food and drink"
        // (1002); category 0 is in no list.
        ASSERT_NE(dp::GetPoiCategoryMapping(), nullptr);
        zp::shared_ptr<dp::CDataProviderController> controller =
            dp::CDataProviderController::GetInstance();
        ASSERT_TRUE(controller);
        zp::shared_ptr<dp::CDataProvider> provider = controller->GetDataProvider(1, 3);
        ASSERT_TRUE(provider);
        ASSERT_NE(dynamic_cast<dp::CNodeDataProvider*>(provider.get()), nullptr);
        dp::CDataProvider::TTilePtr made = provider->CreateTile(0x1234);
        auto* tile = dynamic_cast<NodeTile*>(made.get());
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->Reserve(3));
        AddPoi(*tile, 11, 1);
        AddPoi(*tile, 12, 1);
        AddPoi(*tile, 11, 0);

        const NodeTile::TIndexes* food = tile->FindPoiCategory(11, 1002);
        ASSERT_NE(food, nullptr);
        ASSERT_EQ(food->size(), 1u);
        EXPECT_EQ((*food)[0], 0u);
        ASSERT_NE(tile->FindPoiCategory(12, 1002), nullptr);
        EXPECT_EQ((*tile->FindPoiCategory(12, 1002))[0], 1u);
        // Not under its own map category; the unlisted one under "no category".
        EXPECT_EQ(tile->FindPoiCategory(11, 1), nullptr);
        ASSERT_NE(tile->FindPoiCategory(11, -1), nullptr);
        EXPECT_EQ((*tile->FindPoiCategory(11, -1))[0], 2u);
    }
    r.sdk->Release();
    EXPECT_EQ(dp::GetPoiCategoryMapping(), nullptr);
    EXPECT_EQ(zp::Platform::HasInstance(), nullptr);
}

} // namespace
