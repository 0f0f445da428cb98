// A region of the OpenStreetMap sample written for the embedded world map (byte profile, its
// version, region header format 1), installed at run time into the maps folder: the world map's
// listeners hear of it, the storage reloads and the map queries find the sample's roads; deleted,
// the roads are gone again.

#include "SdkTestSupport.h"

#include "DBReader/LinkData.h"
#include "DBTools/DBTools.h"
#include "Engine/MapRes/WorldMapDB.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#if TARVUNE_HAVE_OSM

using namespace sdktest;
using tevImpl::SDK;

namespace {

struct UpdateTypes : public DBReader::IUpdateListener
{
    UpdateTypes() : DBReader::IUpdateListener(true, false) {}
    void OnUpdate(TUpdType type) override { types.push_back(int(type)); }
    std::vector<int> types;
};

struct SampleLink
{
    zp::uint32 tile = 0;
    zp::uint32 offset = 0;
    zp::WgsPoint end;
};

// The first link of the writer's graph whose end meets no other link: its end point has only
// that link nearest.
SampleLink DeadEnd(const QString& graphPath)
{
    QFile file(graphPath);
    SampleLink out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QJsonObject link = QJsonDocument::fromJson(file.readLine()).object();
        if (!link.value("end_links").toArray().isEmpty())
            continue;
        out.tile = zp::uint32(link.value("tile").toDouble());
        out.offset = zp::uint32(link.value("offset").toInt());
        const QJsonArray end = link.value("end").toArray();
        out.end.x = end.at(0).toInt();
        out.end.y = end.at(1).toInt();
        break;
    }
    return out;
}

} // namespace

TEST_F(SdkTest, SampleRegionInstalledAtRunTime)
{
    WriteResources(dir.path()); // the embedded world map
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    tevImpl::CWorldMapDB* world = r.sdk->GetWorldMapDB();
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    ASSERT_EQ(reader.get(), world);
    zp::shared_ptr<DBTools::CDBTools> tools = DBTools::CDBTools::Create(4, reader);
    ASSERT_TRUE(tools);
    const QString sample = QString(TARVUNE_SAMPLE_REGION) + "/";
    const SampleLink link = DeadEnd(sample + "graph.jsonl");
    ASSERT_NE(link.tile, 0u);
    auto nearest = [&](DBReader::TLinkAllDataEx& out) {
        zp::int32 distance = 0, segment = 0;
        EXPECT_TRUE(tools->FindNearestMapObjects(link.end, &out, distance, segment, 0x402, -1, 0,
                                                 DBTools::CDBTools::TLinkFilter()));
        return distance;
    };
    {
        DBReader::TLinkAllDataEx out(reader);
        EXPECT_EQ(nearest(out), 2147483647); // no roads yet
    }

    const QString maps = dir.path() + "/Data/Maps/";
    ASSERT_TRUE(QDir().mkpath(maps));
    ASSERT_TRUE(QFile::copy(sample + "Data/Maps/a.cmap", maps + "a.cmap"));
    UpdateTypes listener;
    world->NewMapStorage(1, false);
    EXPECT_EQ(listener.types, (std::vector<int>{5, 1}));
    ASSERT_EQ(world->GetStorage()->GetInstalledMaps()->GetCount(), 1u);
    EXPECT_TRUE(world->GetExpiredMaps().empty());
    {
        DBReader::TLinkAllDataEx out(reader);
        EXPECT_LE(nearest(out), 1);
        EXPECT_EQ(out.dwSquare, link.tile);
        EXPECT_EQ(out.dwUniqueLinkID, link.offset);
    }

    listener.types.clear();
    const zp::int32 id = world->GetStorage()->GetInstalledMaps()->GetRegion(0)->m_RegionId;
    EXPECT_TRUE(world->DeleteFromDBStorage(zp::uint32(id)));
    EXPECT_EQ(listener.types, (std::vector<int>{6, 1}));
    EXPECT_EQ(world->GetStorage()->GetInstalledMaps()->GetCount(), 0u);
    {
        DBReader::TLinkAllDataEx out(reader);
        EXPECT_EQ(nearest(out), 2147483647);
    }
    tools.reset();
    reader.reset();
    r.sdk->Release();
}

#endif
