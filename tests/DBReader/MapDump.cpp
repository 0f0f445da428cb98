// mapdump: prints the links of one tile of a written map as JSON lines, read through the map
// reader (world-map header, installed region maps, the storage client, the link record parser).
// The checker (check_links.py) compares them with the OpenStreetMap source.
//
//   mapdump ROOT WORLD_MAP_FILE TILE_ID
//
// ROOT holds the world map and Data/Maps/*.cmap; a cache folder is made in a temporary folder.
// Output: one object per link, read with ReadLinkRoute and ReadLinkDraw ({"offset", "start", "end",
// "points", "oneway", "class", "surface", "length", "name", "conn": [start group], "connEnd": [end
// group], "turn" and "turnEnd" (the groups' turn values), "cdm": [[value, tile, kind]], "names":
// [[kind, text]] (the draw read's name parts), "phonemes": [[kind, text, phoneme]] (the parts read
// with their phonemes)}, each connection [tile, reference, extra]; "country", "iso" and the house
// numbers "addr": [points, ranges]; elevations: "elev" (the samples), "pointElev", "allElev", "mid"
// and "midElev" (at the middle of the first segment); the draw loader's record of the link:
// "drawPoints", "drawFlags", "drawType", "drawCountry", "drawName"), one per upper link ({"upper":
// offset, "points", "flags", "drawType", "name"}), one per named point ({"node": kind, "x", "y",
// "name"}), then {"links": count, "nodes": count, "upper": count}. Exit code 1 on any failure.

#include "DumpJson.h"

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/MapDBReader_Link.h"
#include "DBReader/NodeData.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace DBReader;

namespace {

// The map language for the names: the written maps' default (English, any region).
class TLanguages : public ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32*, const char*) override { return false; }
    bool GetCountryName(zp::StringWBase&, zp::uint16) override { return false; }
};

std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

using dumptool::Json;

std::string Connections(const TLinkRoutingData& link, uint32 first, uint32 count)
{
    std::string out = "[";
    for (uint32 i = 0; i < count; ++i) {
        const TLinkConnection& c = link.aConnections[first + i];
        out += (i ? ",[" : "[") + std::to_string(c.dwTileId) + "," + std::to_string(c.dwRef) +
               "," + std::to_string(c.nbExtra) + "]";
    }
    return out + "]";
}

// The turn values (half of nbTurn) of a group's connections, in their order.
std::string Turns(const TLinkRoutingData& link, uint32 first, uint32 count)
{
    std::string out = "[";
    for (uint32 i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(link.aConnections[first + i].nbTurn / 2);
    return out + "]";
}

std::string Cdms(const TLinkRoutingData& link)
{
    std::string out = "[";
    for (int32 i = 0; i < link.wCdmCount; ++i) {
        const TLinkCdm& c = link.aCdms[i];
        out += (i ? ",[" : "[") + std::to_string(c.dwValue) + "," + std::to_string(c.dwTileId) +
               "," + std::to_string(c.wKind) + "]";
    }
    return out + "]";
}

std::string Points(const zp::WgsPoint* p, uint32 n)
{
    std::string out = "[";
    for (uint32 k = 0; k < n; ++k)
        out += (k ? ",[" : "[") + std::to_string(p[k].x) + "," + std::to_string(p[k].y) + "]";
    return out + "]";
}

std::string NameText(CDBReader& reader, uint32 offset, uint32 tileId,
                     const TReaderCustomization& custom)
{
    if (offset == 0xFFFFFFFFu)
        return "null";
    return Json(reinterpret_cast<const char16_t*>(reader.ReadString(offset, tileId, custom, 0)));
}

// A draw loader's consumer and allocator: every record and point array kept until the end.
struct TDrawLoad : ILinksProvider, IAllocator
{
    bool Reserve(uint32) override { return true; }
    TDrawLink* GetLink(uint32) override { return nullptr; }
    TDrawLink* GetStartLink(uint32) override { return nullptr; }
    TDrawLink* NewLink() override
    {
        links.emplace_back();
        return &links.back();
    }
    void AddLinkGroup(uint32, uint32) override {}
    void BeginTile(const TTileHeader&, const uint8*, const TReaderCustomization&) override {}
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(bytes ? bytes : 1);
        return blocks.back().data();
    }
    std::deque<TDrawLink> links;
    std::deque<std::vector<uint8_t>> blocks;
};

// Whether two reads of one link agree on everything the record gives.
bool SameRoad(const TLinkAllData& a, const TLinkAllData& b, const TAddressOutput& pa,
              const TAddressOutput& pb)
{
    if (a.nNumPoints != b.nNumPoints || a.dwNameOffset != b.dwNameOffset ||
        a.dwAdminRef != b.dwAdminRef || a.dwDrawFlags != b.dwDrawFlags ||
        a.dwRouteFlags != b.dwRouteFlags || a.wLaneFwd != b.wLaneFwd ||
        a.wLaneBwd != b.wLaneBwd || a.nbSpeedLimitFwd != b.nbSpeedLimitFwd ||
        a.nbSpeedLimitBwd != b.nbSpeedLimitBwd || a.nbLinkDrawType != b.nbLinkDrawType ||
        a.wCountry != b.wCountry || a.bHasAddresses != b.bHasAddresses ||
        a.nbRelatedLinks != b.nbRelatedLinks || a.nbNamedRefs != b.nbNamedRefs ||
        a.vNames.size() != b.vNames.size() || pa.vPoints.size() != pb.vPoints.size() ||
        pa.vRanges.size() != pb.vRanges.size())
        return false;
    for (int32 k = 0; k < a.nNumPoints; ++k)
        if (a.pPoints[k].x != b.pPoints[k].x || a.pPoints[k].y != b.pPoints[k].y)
            return false;
    for (uint32 k = 0; k < 2; ++k)
        if (a.aEndNodes[k].x != b.aEndNodes[k].x || a.aEndNodes[k].y != b.aEndNodes[k].y)
            return false;
    for (uint32 k = 0; k < a.vNames.size(); ++k)
        if (a.vNames[k].nKind != b.vNames[k].nKind ||
            std::u16string(reinterpret_cast<const char16_t*>(a.vNames[k].strName.GetPtr())) !=
                std::u16string(reinterpret_cast<const char16_t*>(b.vNames[k].strName.GetPtr())))
            return false;
    for (uint32 k = 0; k < pa.vPoints.size(); ++k)
        if (pa.vPoints[k].x != pb.vPoints[k].x || pa.vPoints[k].y != pb.vPoints[k].y ||
            GetAddressNumber(pa.vPoints[k]) != GetAddressNumber(pb.vPoints[k]))
            return false;
    for (uint32 k = 0; k < pa.vRanges.size(); ++k)
        if (pa.vRanges[k].nFirst1 != pb.vRanges[k].nFirst1 ||
            pa.vRanges[k].nLast2 != pb.vRanges[k].nLast2 ||
            pa.vRanges[k].aPoints[1].x != pb.vRanges[k].aPoints[1].x)
            return false;
    return true;
}

// The draw read from the caller's copy of the records must equal the reader's own read: from the
// whole record area, and from a copy of just the record (masters; a slave's master lies outside
// it); a copy one byte short of the record fails.
bool CallerDataAgrees(CDBReader& reader, uint32 tileId, uint32 offset, int32 length,
                      const std::vector<uint8_t>& section, uint32 start, bool master,
                      const TLinkAllData& read, const TAddressOutput& readAddresses,
                      uint16 request, const TReaderCustomization& custom)
{
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(read.dwPointCapacity);
    road->pPoints = points.data();
    road->dwPointCapacity = read.dwPointCapacity;
    TAddressOutput addresses;
    TLinkRecordData whole;
    whole.pData = section.data() + start;
    whole.dwSize = static_cast<uint32>(section.size()) - start;
    if (reader.ReadLinkDraw(tileId, offset, &whole, *road, request, &addresses, custom, 0) !=
            length ||
        !SameRoad(read, *road, readAddresses, addresses))
        return false;
    // copies of their own, so any read past them is caught
    const uint8_t* record = section.data() + start + offset;
    std::vector<uint8_t> exact(record, record + length), cut(record, record + length - 1);
    TLinkRecordData one;
    one.pData = exact.data();
    one.dwSize = static_cast<uint32>(exact.size());
    one.dwBase = offset;
    const int32 got = reader.ReadLinkDraw(tileId, offset, &one, *road, request, &addresses,
                                          custom, 0);
    if (master ? got != length || !SameRoad(read, *road, readAddresses, addresses) : got != -1)
        return false;
    one.pData = cut.empty() ? nullptr : cut.data();
    one.dwSize = static_cast<uint32>(cut.size());
    return reader.ReadLinkDraw(tileId, offset, &one, *road, request, &addresses, custom, 0) == -1;
}

int Dump(const std::string& root, const std::string& world, uint32 tileId)
{
    char pattern[] = "/tmp/mapdump-cache-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string cache = std::string(pattern) + "/";
    struct TRemove
    {
        std::string path;
        ~TRemove() { rmdir(path.c_str()); }
    } removeCache{pattern};
    if (!zp::System::SetPaths(Wide(root + "/").c_str(), false, Wide(root + "/").c_str(), false))
        return 1;
    TLanguages languages;
    auto reader = zp::make_shared<CDBReader>(&languages);
    reader->SetWeakSelf(reader);
    if (!reader->Create(Wide(root + "/" + world).c_str(), nullptr) ||
        !reader->OpenMaps(Wide(cache).c_str())) {
        std::fprintf(stderr, "mapdump: cannot open the map\n");
        return 1;
    }
    TReaderCustomization custom;
    TTileHeader header;
    bool found = false;
    if (!reader->GetTileHeader(tileId, &header, &found, custom) || !found) {
        std::fprintf(stderr, "mapdump: no tile %u\n", tileId);
        return 1;
    }
    const uint32 size = header.m_Sizes[6], start = header.m_Extra;
    std::vector<uint8_t> section(size);
    if (size == 0 || start > size ||
        reader->ReadMapData(tileId, 0, section.data(), size, KMapDataLinks, custom) !=
            static_cast<int32>(size)) {
        std::fprintf(stderr, "mapdump: no link section\n");
        return 1;
    }
    uint32 at = 0;
    uint64 total = 0;
    for (;;) {
        uint64 word = 0;
        for (uint32 shift = 0;; shift += 7) {
            if (at >= start || shift > 28)
                return 1;
            word |= static_cast<uint64>(section[at] & 0x7F) << shift;
            if (!(section[at++] & 0x80))
                break;
        }
        total += word >> 2;
        if (!(word & 1))
            break;
    }
    if (at != start) {
        std::fprintf(stderr, "mapdump: group prefix of %u bytes, tile says %u\n", at, start);
        return 1;
    }
    const CMapBaseValues& values = *reader->GetBaseValues();
    // the same section through the draw loader, by record offset
    TDrawLoad detailed;
    TReaderCustomization drawCustom;
    drawCustom.m_pAllocator = &detailed;
    if (!reader->LoadTileDetailedLinks(header, section.data(), drawCustom, detailed) ||
        detailed.links.size() != total) {
        std::fprintf(stderr, "mapdump: the draw loader refuses the link section\n");
        return 1;
    }
    std::map<uint32, const TDrawLink*> drawn;
    for (const TDrawLink& d : detailed.links)
        drawn[d.m_uiOffset] = &d;
    std::unique_ptr<TLinkRoutingData> link(new TLinkRoutingData());
    std::vector<float> samples(values.LINK_MAX_SHAPE_POINTS < 100000 ? values.LINK_MAX_SHAPE_POINTS
                                                                     : 100000);
    link->pElevation = samples.data();
    link->dwElvCapacity = static_cast<uint32>(samples.size());
    std::unique_ptr<TLinkAllData> road(new TLinkAllData());
    std::vector<zp::WgsPoint> points(values.LINK_MAX_SHAPE_POINTS < 100000
                                         ? values.LINK_MAX_SHAPE_POINTS
                                         : 100000);
    road->pPoints = points.data();
    road->dwPointCapacity = static_cast<uint32>(points.size());
    // Each link through the reader's per-link reads: the route part (with the exact end nodes)
    // and the road part (points, name); the draw read's length leads to the next record.
    TAddressOutput addresses;
    uint32 offset = 0;
    for (uint64 i = 0; i < total; ++i) {
        int32 length = -1;
        if (!reader->ReadLinkRoute(tileId, offset, *link, kLinkRequestPosition, custom, 0) ||
            (length = reader->ReadLinkDraw(tileId, offset, *road,
                                           kRoadRequestFlags | kRoadRequestStrings |
                                               kRoadRequestNameText | kRoadRequestCountry |
                                               kRoadRequestAddresses,
                                           &addresses, custom, 0)) <= 0) {
            std::fprintf(stderr, "mapdump: link at %u does not parse\n", offset);
            return 1;
        }
        auto d = drawn.find(offset);
        if (d == drawn.end()) {
            std::fprintf(stderr, "mapdump: the draw loader has no link at %u\n", offset);
            return 1;
        }
        if (!CallerDataAgrees(*reader, tileId, offset, length, section, start,
                              (d->second->m_uiFlags & 0x80) != 0, *road, addresses,
                              kRoadRequestFlags | kRoadRequestStrings | kRoadRequestNameText |
                                  kRoadRequestCountry | kRoadRequestAddresses,
                              custom)) {
            std::fprintf(stderr, "mapdump: the read from the caller's records differs at %u\n",
                         offset);
            return 1;
        }
        // the country and the house numbers: [[x, y, label, number]], [[x0, y0, x1, y1, first 1,
        // last 1, first 2, last 2]]
        const std::string country = ",\"country\":" + std::to_string(road->wCountry) + ",\"iso\":" +
                                    Json(reinterpret_cast<const char16_t*>(road->wszCountryISO3));
        std::string house = ",\"addr\":[[";
        for (uint32 k = 0; k < addresses.vPoints.size(); ++k) {
            const TAddressPoint& p = addresses.vPoints[k];
            house += (k ? ",[" : "[") + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                     Json(reinterpret_cast<const char16_t*>(p.strLabel.GetPtr())) + "," +
                     std::to_string(GetAddressNumber(p)) + "]";
        }
        house += "],[";
        for (uint32 k = 0; k < addresses.vRanges.size(); ++k) {
            const TAddressRange& r = addresses.vRanges[k];
            house += (k ? ",[" : "[") + std::to_string(r.aPoints[0].x) + "," +
                     std::to_string(r.aPoints[0].y) + "," + std::to_string(r.aPoints[1].x) + "," +
                     std::to_string(r.aPoints[1].y) + "," + std::to_string(r.nFirst1) + "," +
                     std::to_string(r.nLast1) + "," + std::to_string(r.nFirst2) + "," +
                     std::to_string(r.nLast2) + "]";
        }
        house += "]]";
        std::string name = "null";
        if (road->dwNameOffset != 0xFFFFFFFFu)
            name = Json(reinterpret_cast<const char16_t*>(
                reader->ReadString(road->dwNameOffset, tileId, custom, 0)));
        std::string parts = "[";
        for (uint32 k = 0; k < road->vNames.size(); ++k)
            parts += (k ? ",[" : "[") + std::to_string(road->vNames[k].nKind) + "," +
                     Json(reinterpret_cast<const char16_t*>(road->vNames[k].strName.GetPtr())) + "]";
        parts += "]";
        std::string pts = "[";
        for (int32 k = 0; k < road->nNumPoints; ++k)
            pts += (k ? ",[" : "[") + std::to_string(points[k].x) + "," +
                   std::to_string(points[k].y) + "]";
        pts += "]";
        // the same parts read with their phonemes: [[kind, text, phoneme]]
        if (reader->ReadLinkDraw(tileId, offset, *road,
                                 kRoadRequestFlags | kRoadRequestStrings | kRoadRequestPhoneme,
                                 custom, 0) != length) {
            std::fprintf(stderr, "mapdump: link at %u does not parse with phonemes\n", offset);
            return 1;
        }
        std::string spoken = "[";
        for (uint32 k = 0; k < road->vNames.size(); ++k)
            spoken += (k ? ",[" : "[") + std::to_string(road->vNames[k].nKind) + "," +
                      Json(reinterpret_cast<const char16_t*>(road->vNames[k].strName.GetPtr())) +
                      "," +
                      Json(reinterpret_cast<const char16_t*>(
                          road->vNames[k].strPhoneme.GetPtr())) +
                      "]";
        spoken += "]";
        const TDrawLink& dl = *d->second;
        // elevations: the samples, at each draw point, along the whole (chain of the) draw
        // link, and halfway along its first segment
        std::string elevations = ",\"elev\":[";
        for (uint32 k = 0; k < link->unElvSampleCount; ++k)
            elevations += (k ? "," : "") + std::to_string(samples[k]);
        elevations += "],\"pointElev\":[";
        for (uint32 k = 0; k < dl.m_uiNumPoints; ++k) {
            float e = 0;
            reader->GetLinkPointElevation(dl, k, e, custom);
            elevations += (k ? "," : "") + std::to_string(e);
        }
        std::vector<float> all(dl.m_uiChainPoints ? dl.m_uiChainPoints : dl.m_uiNumPoints);
        if (!reader->GetLinkElevations(dl, all.data(), custom)) {
            std::fprintf(stderr, "mapdump: no elevations for the link at %u\n", offset);
            return 1;
        }
        elevations += "],\"allElev\":[";
        for (uint32 k = 0; k < all.size(); ++k)
            elevations += (k ? "," : "") + std::to_string(all[k]);
        zp::WgsPoint mid;
        mid.x = dl.m_pPoints[0].x + (dl.m_pPoints[1].x - dl.m_pPoints[0].x) / 2;
        mid.y = dl.m_pPoints[0].y + (dl.m_pPoints[1].y - dl.m_pPoints[0].y) / 2;
        float midElevation = 0;
        reader->GetLinkPositionElevation(dl, mid, midElevation, custom);
        elevations += "],\"mid\":[" + std::to_string(mid.x) + "," + std::to_string(mid.y) +
                      "],\"midElev\":" + std::to_string(midElevation);
        const std::string drawFields =
            country + house + elevations +
            ",\"drawPoints\":" + Points(dl.m_pPoints, dl.m_uiNumPoints) +
            ",\"drawFlags\":" + std::to_string(dl.m_uiFlags) +
            ",\"turn\":" + Turns(*link, 0, link->nbStartConnections) +
            ",\"turnEnd\":" + Turns(*link, link->nbStartConnections, link->nbEndConnections) +
            ",\"drawType\":" + std::to_string(dl.m_nbDrawType) +
            ",\"drawCountry\":" + std::to_string(dl.m_nbCountry) + ",\"drawName\":" + NameText(*reader, dl.m_uiNameOffset, tileId, custom);
        std::printf(
            "{\"offset\":%u,\"start\":[%d,%d],\"end\":[%d,%d],\"points\":%s,"
            "\"oneway\":%u,\"class\":%u,\"surface\":%u,\"length\":%u,\"name\":%s,\"conn\":%s,"
            "\"connEnd\":%s,\"cdm\":%s,\"names\":%s,\"phonemes\":%s%s}\n",
            offset, link->aEndNodes[0].x, link->aEndNodes[0].y, link->aEndNodes[1].x,
            link->aEndNodes[1].y, pts.c_str(), link->dwRouteFlags & 3u, link->nbRouteClass,
            link->nbSurface, link->dwLength, name.c_str(),
            Connections(*link, 0, link->nbStartConnections).c_str(),
            Connections(*link, link->nbStartConnections, link->nbEndConnections).c_str(),
            Cdms(*link).c_str(), parts.c_str(), spoken.c_str(), drawFields.c_str());
        offset += static_cast<uint32>(length);
    }
    if (offset != size - start) {
        std::fprintf(stderr, "mapdump: records end at %u of %u\n", offset, size - start);
        return 1;
    }
    // the tile's upper links: {"upper": offset, "points", "flags", "drawType", "name"}
    uint64 uppers = 0;
    if (header.HasSection(2)) {
        std::vector<uint8_t> upperData(header.m_Sizes[2]);
        TDrawLoad upper;
        TReaderCustomization upperCustom;
        upperCustom.m_pAllocator = &upper;
        if (reader->ReadMapData(tileId, static_cast<uint32>(header.m_Offsets[2]), upperData.data(),
                                header.m_Sizes[2], KMapDataTile,
                                custom) != static_cast<int32>(header.m_Sizes[2]) ||
            !reader->LoadTileUpperLinks(header, upperData.data(), upperCustom, upper)) {
            std::fprintf(stderr, "mapdump: the upper link section does not load\n");
            return 1;
        }
        for (const TDrawLink& u : upper.links) {
            std::printf("{\"upper\":%u,\"points\":%s,\"flags\":%u,\"drawType\":%u,"
                        "\"name\":%s}\n",
                        u.m_uiOffset, Points(u.m_pPoints, u.m_uiNumPoints).c_str(), u.m_uiFlags,
                        u.m_nbDrawType,
                        NameText(*reader, u.m_uiNameOffset, tileId, custom).c_str());
            ++uppers;
        }
    }
    // the tile's named points: {"node": kind, "x", "y", "name"}
    uint64 nodes = 0;
    if (header.HasSection(3) && header.m_Sizes[3] > 0) {
        struct TArena : IAllocator
        {
            std::vector<std::vector<uint8_t>> blocks;
            void* Allocate(zp::uint64 bytes) override
            {
                blocks.emplace_back(bytes ? bytes : 1);
                return blocks.back().data();
            }
        } arena;
        TReaderCustomization withArena;
        withArena.m_pAllocator = &arena;
        std::vector<uint8_t> nodeData(header.m_Sizes[3]);
        if (reader->ReadMapData(tileId, 0, nodeData.data(), header.m_Sizes[3], KMapDataNodes,
                                custom) != static_cast<int32>(header.m_Sizes[3]))
            return 1;
        CNodeSectionReader nodeReader(values);
        bool ok = nodeReader.EnumerateTileNodes(
            header, nodeData.data(), header.m_Sizes[3], withArena,
            CNodeSectionReader::TNodeCallback([&](TDrawNode& n, uint32) {
                std::string text = "null";
                // Name ids of type 14 are tagged: odd, the string offset shifted left by one;
                // even, a number shown in decimal.
                const uint32 ref = static_cast<uint32>(n.GetNameId(0));
                if (n.GetNameCount() && n.kind == 14 && !(ref & 1)) {
                    const std::string number = std::to_string(ref >> 1);
                    text = Json(std::u16string(number.begin(), number.end()).c_str());
                } else if (n.GetNameCount()) {
                    const uint32 offset = n.kind == 14 ? ref >> 1 : ref;
                    text = Json(reinterpret_cast<const char16_t*>(
                        reader->ReadString(offset, tileId, custom, 0)));
                }
                std::printf("{\"node\":%u,\"x\":%d,\"y\":%d,\"name\":%s}\n", n.kind, n.pos.x,
                            n.pos.y, text.c_str());
                ++nodes;
                return true;
            }),
            1);
        if (!ok) {
            std::fprintf(stderr, "mapdump: node section does not parse\n");
            return 1;
        }
    }
    std::printf("{\"links\":%llu,\"nodes\":%llu,\"upper\":%llu,\"tile\":%u}\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(nodes),
                static_cast<unsigned long long>(uppers), tileId);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mapdump ROOT WORLD_MAP_FILE TILE_ID\n");
        return 2;
    }
    if (!zp::Platform::Init(false))
        return 1;
    int rc = Dump(argv[1], argv[2], static_cast<uint32>(std::strtoul(argv[3], nullptr, 10)));
    zp::Platform::Shutdown(false);
    return rc;
}
