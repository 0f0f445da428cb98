// An overlay end to end: the overlay info and a geo tile, written with the platform's struct
// encoder, are served by the loopback server's scripted tile-protocol routes, downloaded into a
// persistent online cache by the overlay provider's search download, processed into items, and
// their labels and icons are what the test wrote.

#include "OnlineCacheTestSupport.h"

#include "../TileBuilder/OverlayInfoTestSupport.h"

#include "DataProvider/OverlayDataProvider.h"
#include "DataProvider/PersistentOnlineCache.h"

#include "Platform/Graphics/BlobData.h"

using namespace octest;
using dp::COverlayDataProvider;
using dp::cache::CPersistentOnlineCache;
using zp::StructEncoder;

namespace {

class CurrentOverlay : public COverlayDataProvider
{
public:
    bool IsTileOutdated(const TTilePtr&) override { return false; }
};

class OverlayLoopback : public OnlineTest
{
protected:
    void SetUp() override { Start(true); }
    void DropCaches() override
    {
        m_provider.reset();
        zp::weak_ptr<CPersistentOnlineCache> gone(m_cache);
        m_cache.reset();
        EXPECT_TRUE(PumpUntil([&] { return gone.expired(); }, 10));
    }
    zp::shared_ptr<CPersistentOnlineCache> m_cache;
    zp::shared_ptr<CurrentOverlay> m_provider;
};

// Info version 1.1: keys "name" (0) and "icon" (8), values "Main" (0) and "7" (8); label key 0,
// icon key 8; icon 7 whose bytes are the blob.
std::string OverlayInfo(const std::string& iconBytes)
{
    zp::BinMem info;
    tbtest::TInfoFields fields;
    fields.version = 1.1f;
    fields.uid = 42;
    tbtest::Section(info, "ores", tbtest::InfoPayload(fields));
    zp::BinMem kv;
    tbtest::Message(kv, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteBlobField(2, tbtest::Blob(tbtest::Counted({"name", "icon"}))));
        ASSERT_TRUE(e.WriteBlobField(3, tbtest::Blob(tbtest::Counted({"Main", "7"}))));
        zp::vector<zp::uint64> iconKeys, labelKeys;
        iconKeys.push_back(8);
        labelKeys.push_back(0);
        ASSERT_TRUE(e.WritePackedUnsigned(4, iconKeys));
        ASSERT_TRUE(e.WritePackedUnsigned(5, labelKeys));
    });
    tbtest::Section(info, "kres", kv);
    zp::BinMem icons;
    const zp::uint64 n = iconBytes.size();
    tbtest::Append(icons, std::string(reinterpret_cast<const char*>(&n), 8) + iconBytes);
    tbtest::Message(icons, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 7));
        tbtest::Text(e, 2, "24x32");
        ASSERT_TRUE(e.WriteUnsignedField(4, iconBytes.size()));
    });
    tbtest::Section(info, "ires", icons);
    return tbtest::Bytes(info);
}

// One point feature at (5, 6) from the tile's corner with both attributes.
std::string GeoTile()
{
    zp::BinMem out;
    tbtest::Message(out, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 77));
        ASSERT_TRUE(e.WriteSignedField(2, 0));
        tbtest::Nested(e, 4, [&](StructEncoder& p) {
            ASSERT_TRUE(p.WriteSignedField(3, 5));
            ASSERT_TRUE(p.WriteSignedField(4, 6));
        });
        zp::vector<zp::uint64> keys, values;
        keys.push_back(0);
        keys.push_back(8);
        values.push_back(0);
        values.push_back(8);
        ASSERT_TRUE(e.WritePackedUnsigned(6, keys));
        ASSERT_TRUE(e.WritePackedUnsigned(7, values));
    });
    return tbtest::Bytes(out);
}

TEST_F(OverlayLoopback, DownloadedTilesBecomeItemsWithTheirLabelsAndIcons)
{
    const std::string iconBytes = "<svg seven/>";
    const std::string info = OverlayInfo(iconBytes);
    const std::string geo = GeoTile();
    const std::string base = UniquePath("/ovl");
    m_env->SetUrls(ServerPrefix() + base);
    Script(base + "/overlays/info",
           {{200, InfoReply(1700000000, 3600, Bytes(info.begin(), info.end())), {}}});
    Script(base + "/overlays/data",
           {{200,
             Container({StatusPart(uint64(kNowSeconds) * 1000),
                        DataPart(0x81, Bytes(geo.begin(), geo.end()), Hash(1))}),
             {{"X-T39-ENCODING", "Chunked"}}}});

    m_cache = zp::make_shared<CPersistentOnlineCache>(Env(), 6, 0, 1024, 2, 17);
    m_cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(m_cache)));
    m_cache->AddListener(Listener(), 0);
    ASSERT_TRUE(m_cache->Init());
    m_cache->OnTimer();
    ASSERT_TRUE(PumpUntil([&] { return m_cache->IsInfoValid(); }));

    m_provider = dp::MakeProvider<CurrentOverlay>();
    m_provider->SetInfoSource(zp::shared_ptr<dp::cache::ICache>(m_cache));
    ASSERT_EQ(m_provider->DecodeOverlayInfo(false), 0);
    EXPECT_EQ(m_provider->GetOverlayUid(), 42u);

    zp::vector<zp::uint32> ids;
    ids.push_back(0x81);
    const auto download = m_provider->DownloadTiles(ids, zp::function<void, zp::int32>());
    ASSERT_TRUE(bool(download));
    ASSERT_TRUE(PumpUntil([&] {
        zp::ScopedLock lock(download->m_wake.GetSync());
        return !download->m_state.running;
    }));
    EXPECT_EQ(COverlayDataProvider::WaitForDownload(download, zp::function<bool>()), 0);

    zp::BinMem record;
    ASSERT_TRUE(m_cache->GetTile(0x81, 0, record, false));
    const Bytes payload = Rest(record);
    EXPECT_EQ(payload, Bytes(geo.begin(), geo.end()));
    dp::CDataProvider::TTilePtr tile = m_provider->CreateTile(0x81);
    zp::BinMem data(payload.data(), payload.size(), false);
    m_provider->Process(tile, data);
    auto* overlay = dynamic_cast<dp::COverlayTile*>(tile.get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->items.size(), 1u);
    const dp::COverlayItemData& item = *overlay->items[0];
    EXPECT_EQ(item.GetId(), 77u);
    EXPECT_STREQ(zp::StringA(item.GetLabelText()).GetPtr(), "name: Main");
    const COverlayDataProvider::COverlayIcon* icon = item.GetIcon();
    ASSERT_NE(icon, nullptr);
    zp::shared_ptr<zp::BlobData> blob = icon->GetImage().GetSource()->ProduceBlob();
    ASSERT_TRUE(bool(blob));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize()),
              iconBytes);
    EXPECT_EQ(blob->GetTag(), zp::BlobData::KKindVector);
    tile.reset();
}

} // namespace
