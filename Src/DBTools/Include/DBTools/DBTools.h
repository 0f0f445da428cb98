#pragma once

// CDBTools: the map query facade. It owns no map data: every query reads tiles and records
// through the map database reader and answers in plain records. Geometry runs in a local grid of
// half-metre units (the object's LocalScale, set up for an unknown latitude); packed points are
// WGS coordinates in 1/3,200,000 degree, longitude first.
//
// Link identity: a link is its tile id and the byte offset of its record in the tile's link
// records; the 64-bit link id is tile << 32 | offset.
//
// Threads: an object has no lock and serves one thread at a time (its tile id vector and its
// reader customization are per-query scratch). Distinct objects over one reader may run in
// parallel. Callbacks handed to a query run on the calling thread, capture the query's state by
// reference and never outlive the call.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/NodeData.h"
#include "DBTools/LocIndex.h"

#include "Platform/Math/LocalScale.h"
#include "Platform/Math/WgsTypes.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace DBTools {

using DBReader::CDBReader;
using DBReader::TLinkAllData;
using DBReader::TLinkRoutingData;
using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;

class CDBTools : public zp::zpAlloc
{
public:
    // One matched link (or node) position. Distances are local units (half metres) unless the
    // query says metres.
    struct TMapObject
    {
        uint32 linkId = 2147483647u; // record offset in the tile's link records
        uint32 tileId = 0xFFFFFFFFu;
        uint32 uiSegment = 0xFFFFFFFFu;                // first point of the matched segment
        uint32 distance = 0xFFFFFFFFu;                 // compared unsigned
        zp::WgsPoint position{2147483647, 2147483647}; // projected point
        uint32 attributes = 0;                         // the link's kLRF_ route flags
        uint8 drawType = 255;
        double fraction = 0.0;  // position along the link, 0 to 1
        double heading = 0.0;   // bearing of the matched segment, degrees in (-180, 180]
        int32 side = 0;         // 0 on the line, 1 left, 2 right of the directed segment
        uint32 lowPriority = 0; // 1: none of the caller's preferred bits
        zp::WgsPoint firstPoint;
        zp::WgsPoint lastPoint;
        uint32 objectId = 0xFFFFFFFFu;   // a link's admin reference, a node's value field
        uint32 nameOffset = 0xFFFFFFFFu; // a link's name offset, a node's first name id
        uint32 kind = 1; // 1 link, 2 node, 4 node of kind 11 or 12, 16 node of kind 14
    };

    // What the link and node walks hand to their callbacks.
    struct TSearchInfo
    {
        int32 rect[4] = {0, 0, 0, 0}; // packed: min lon, min lat, max lon, max lat
        zp::Vec2<int32> localPosition;
        uint32 tileId = 0;
        // Node walks: packed units (1/3,200,000 degree) beyond which no node is wanted; -1 none.
        int32 bestDistance = -1;
        uint8 incomplete = 0; // a tile of the node walk had no header
    };

    // One request item of FindNearestAddresses.
    struct TAddressRequest
    {
        int32 flags = 0;          // bit 0 streets; 0x16 nodes, wanted groups (flags >> 1) & 0xB
        zp::set<uint32> classes;  // accepted draw types / node A values; empty: all
        uint8 searchWhenFull = 0; // search this item even when the result list is full
    };

    // One result of the path and corridor queries.
    struct TSectionLink
    {
        uint32 linkId = 0;
        uint32 tileId = 0;
        int32 averageDistance = 0; // packed units
        uint32 value = 0;          // path: points after the last matched path segment; corridor 0
        uint8 direction = 0;       // 1 the link runs the way of the path, 0 against it
    };

    using TLinkFilter = zp::function<bool, const TLinkAllData&, const TMapObject*>;
    using TLinkCallback = zp::function<bool, TLinkAllData&, TSearchInfo&>;
    using TNodeCallback = zp::function<bool, DBReader::TDrawNode&, uint32, TSearchInfo&>;
    using TMMLinkCallback = zp::function<bool, uint64, TLinkAllData&, TLinkRoutingData&>;
    using TAppNodeCallback = zp::function<bool, DBReader::TDrawNode&>;

    // --- creation (any thread; the object then belongs to its creator's thread) ---
    static zp::shared_ptr<CDBTools> Create(int32 mapDataId, const zp::weak_ptr<CDBReader>& reader);
    static zp::shared_ptr<CDBTools> Create(int32 mapDataId,
                                           const zp::shared_ptr<CDBReader>& reader);
    // Over the process-wide reader and a custom tile access: null without a current reader.
    static zp::shared_ptr<CDBTools> Create(const zp::shared_ptr<DBReader::ITileAccess>& access,
                                           int32 accessDataId);

    CDBTools();
    ~CDBTools();
    CDBTools(const CDBTools&) = delete;
    CDBTools& operator=(const CDBTools&) = delete;

    const zp::shared_ptr<CDBReader>& GetReader() const { return m_Reader; }
    const DBReader::TReaderCustomization& GetCustomization() const { return m_Customization; }
    zp::LocalScale& GetLocalScale() { return m_Scale; }
    // The tile header from the customization's tile access; null without one, without a
    // header or with a zero flag word.
    const DBReader::TTileHeader* GetTileHeader(uint32 tileId);
    void SetSpeedProfile(int32 value) { m_SpeedProfile = value == 1 ? 1u : 0u; }
    uint32 GetSpeedProfile() const { return m_SpeedProfile; }

    // --- links around a position and the nearest link (DBTools_Nearest.cpp) ---
    // Every link record of the link-level tiles around position (radius metres). False when a
    // read fails or the callback answers false.
    bool CollectLinks(const zp::WgsPoint& position, const TLinkCallback& callback, uint32 radius,
                      zp::uint16 readFlags);
    // distance: metres, 2147483647 without a match (then out is untouched); segment likewise.
    bool FindNearestMapObjects(const zp::WgsPoint& position, TLinkAllData* out, int32& distance,
                               int32& segment, zp::uint16 readFlags, int32 searchFlags,
                               uint32 radius, const TLinkFilter& filter);
    // The nearest link of each of count positions (out: count records the caller emptied;
    // distances in local units).
    bool FindNearestMapObjects(const zp::WgsPoint* positions, uint32 count, TMapObject* out,
                               int32 searchFlags, uint32 radius);
    // Up to count (in: the maximum) distinct candidates, distances in metres.
    bool FindNearestLinkCandidates(const zp::WgsPoint& position, TMapObject* out, uint32& count,
                                   int32 searchFlags, uint32 radius);
    bool VerifyMapObjects(TMapObject* objects, uint32& count, int32 searchFlags, uint32 radius);

    // --- per-link reads (DBTools_LinkData.cpp) ---
    bool ReadLinkRouteData(TLinkRoutingData& out, uint64 linkId);
    // 0, 1 or 2: whether a composed link goes on in a further UF header of its tile.
    int32 VerifyUFLink(const TLinkRoutingData& link, uint64 linkId);
    // The components of a composed link (its member list at dataOffset of UF table table for
    // composedTile) into out as tile << 32 | (offset << 1 | direction), 1 = travelled in the
    // digitised direction; out needs room for m_UFDataLimit entries. The count, or 0xFFFFFFFF
    // when a read fails or a component does not touch the one before.
    uint32 GetUFComponentLinks(uint64 ufLinkId, uint32 dataOffset, uint32 composedTile,
                               uint32 table, uint64* out);
    // readFlags bit 0x2000 also fills wszCountryISO3 (empty without an admin area).
    bool GetLinkDrawData(uint32 linkOffset, TLinkAllData& out, uint32 tileId, zp::uint16 readFlags);
    uint32 ReadLinkPoints(uint32 linkOffset, TLinkAllData& out, uint32 tileId);
    // distance: local units; segment -1 when the link has no segment.
    bool ProjectOnLink(const zp::WgsPoint& position, uint64 linkId, TLinkAllData& out,
                       uint32& distance, int32& segment);

    // --- links around positions, paths and corridors (DBTools_Around.cpp) ---
    bool GetMMLinksAroundPosition(const zp::WgsPoint& position, uint32 radius,
                                  const TMMLinkCallback& callback);
    bool FindMapLinksAroundPath(const zp::WgsPoint* points, uint32 pointCount,
                                const uint32* boundaries, uint32 boundaryCount, uint32 width,
                                bool strictTiles, double headingTolerance, double minShare,
                                uint32 step, zp::vector<zp::vector<TSectionLink>>& out,
                                zp::vector<uint8>& covered);
    bool FindMapLinksAroundCorridor(const zp::WgsPoint* points, uint32 pointCount,
                                    const uint32* boundaries, uint32 boundaryCount, uint32 width,
                                    bool strictTiles, uint32 step,
                                    zp::vector<zp::vector<TSectionLink>>& out);

    // --- nodes and addresses (DBTools_Nodes.cpp) ---
    bool CollectNodes(const zp::WgsPoint& position, const TNodeCallback& callback, uint32 radius,
                      uint32 level, uint32 wantedGroups);
    bool FindNearestAddresses(const zp::WgsPoint& position, zp::vector<TMapObject>& out,
                              uint32 maxCount, uint32 radius, const TAddressRequest* requests,
                              uint32 requestCount);
    // out.distance must be 0xFFFFFFFF (or a bound in metres) on entry.
    bool FindNearestNode(const zp::WgsPoint& position, TMapObject& out, uint32 radius,
                         uint32 highestLevel);
    bool CollectNodesAround(const zp::WgsPoint& position, uint32 radius,
                            const TAppNodeCallback& callback, uint32 wantedGroups, bool planar);

    // --- heading queries and nearest-link lists (DBTools_Heading.cpp) ---
    // A match is present when out.dwSquare is not 0.
    bool FindNearestLinkInHeading(const zp::WgsPoint& position, TLinkAllData& out,
                                  int32 searchFlags, uint32 requiredDrawFlags, uint32 radius,
                                  int32 headingLow, int32 headingHigh);
    bool GetStreetNameInHeading(const zp::WgsPoint& position, float heading, float maxAngle,
                                float radius, zp::StringW& name);
    bool FindStartLinks(const zp::WgsPoint& position, uint32 radius, uint32 maxCount,
                        zp::vector<TMapObject>& out);
    bool FindNearestAddressLinks(const zp::WgsPoint& position, uint32 radius, uint32 maxCount,
                                 zp::vector<TMapObject>& out);

    // --- the location index (DBToolsLocIndex.cpp, DBToolsLocSplit.cpp) ---
    // mapId: an index of the reader's map table; table: the location table (a header part).
    // Results are appended and the whole vector sorted with LocIndexEntryBefore; entries
    // appended before a failure stay. Texts are UTF-16, compared as UTF-8 bytes.
    // mode 1: whole names; other modes: prefixes.
    bool SearchLocIndexTable(uint32 mapId, uint32 table, const zp::StringW& text,
                             zp::vector<TLocIndexEntry>& out, int32 mode);
    bool SearchLocIndexTable_Split(uint32 mapId, uint32 table, const zp::StringW& text,
                                   zp::vector<TLocIndexEntry>& out, bool exact);
    // Compares entry index of the base table with text (UTF-8); comparison < 0: text first.
    bool FillMainEntryInfo(uint64 index, uint32 mapDataId, uint32 table, const char* text,
                           int32 mode, int32& comparison, zp::vector<TLocIndexEntry>& out);
    // Where the data of entry index lies (after its name) and its byte count.
    bool FillPlaceEntryInfo(uint64 index, uint32 mapId, uint32 table, uint64& offset,
                            uint64& length);
    // The data offset of the entry keyed ".x<placeId>" of a split table.
    bool FillPlaceEntryInfo_Split(uint32 placeId, uint32 mapId, uint32 table, uint64& offset);

    // --- the fuzzy location search (DBToolsLocFuzzy.cpp, DBToolsLocFuzzySearch.cpp) ---
    // codeIndex: the table's code index with its closing record (ReadFuzzyCodeIndex); counters
    // and candidates are the caller's scratch. ratio: the share of the word's bigrams a name
    // must have and of its length it may differ by; maxDistance caps the edit distance.
    bool ReadFuzzyCodeIndex(uint32 mapId, uint32 table, zp::vector<TFuzzyCode>& out);
    bool SearchLocIndexTable_Fuzzy(uint32 mapId, uint32 table, const zp::StringW& text,
                                   zp::vector<TLocIndexEntry>& out,
                                   const zp::vector<TFuzzyCode>& codeIndex,
                                   zp::vector<uint32>& counters,
                                   zp::vector<TFuzzyCandidate>& candidates, double ratio,
                                   uint8 maxDistance);
    bool SearchLocIndexTable_Fuzzy_Split(uint32 mapId, bool bitPacked, uint32 table,
                                         const zp::StringW& text, zp::vector<TLocIndexEntry>& out,
                                         const zp::vector<TFuzzyCode>& codeIndex,
                                         zp::vector<uint8>& counters,
                                         zp::vector<TFuzzyCandidate>& candidates, double ratio,
                                         uint8 maxDistance);
    // The steps (n: the index's records without the closing one).
    static bool FormFuzzyCodesMap(const zp::wchar16* word, uint32 length, TFuzzyCodes& codes,
                                  uint32& count);
    static bool AllocateFuzzyMainBuffer(const TFuzzyCodes& codes, uint32 n, const TFuzzyCode* index,
                                        DBReader::TReadBuffer& buffer, uint8*& records,
                                        uint8*& exceptions);
    static bool HasEnoughFuzzyCodes(const TFuzzyCodes& codes, uint32 n, const TFuzzyCode* index,
                                    uint32 threshold);
    bool CollectFuzzyCandidates_ByFrequency(const TFuzzyCodes& codes, uint32 mapId, uint32 table,
                                            const TFuzzyCode* index, uint32 n, uint8* records,
                                            zp::vector<uint32>& counters, uint32 entries,
                                            uint32& remaining, uint32 threshold);
    bool CollectFuzzyCandidates_BySelection(const TFuzzyCodes& codes, uint32 mapId, uint32 table,
                                            const TFuzzyCode* index, uint32 n, uint8* records,
                                            zp::vector<uint32>& counters,
                                            zp::vector<TFuzzyCandidate>& candidates);
    bool CollectFuzzyCandidates_ByFrequency_Split(const TFuzzyCodes& codes, uint32 mapId,
                                                  bool bitPacked, uint32 table,
                                                  const TFuzzyCode* index, uint32 n, uint8* records,
                                                  uint8* exceptions, zp::vector<uint8>& counters,
                                                  uint32 entries, uint32& remaining,
                                                  uint32 threshold);
    bool CollectFuzzyCandidates_BySelection_Split(const TFuzzyCodes& codes, uint32 mapId,
                                                  bool bitPacked, uint32 table,
                                                  const TFuzzyCode* index, uint32 n, uint8* records,
                                                  uint8* exceptions, zp::vector<uint8>& counters,
                                                  zp::vector<TFuzzyCandidate>& candidates);
    bool FillMainEntryInfo_Fuzzy(const TFuzzyCandidate& candidate, uint32 mapId, uint32 table,
                                 const zp::wchar16* text, uint32 length, uint8 bound, uint8* work,
                                 zp::vector<TLocIndexEntry>& out);
    bool FillMainEntryInfo_Fuzzy_Split(uint64 entry, uint32 hits, uint32 mapId, uint32 table,
                                       const zp::wchar16* characters, const zp::wchar16* text,
                                       uint32 length, uint8 bound, uint8* work,
                                       zp::vector<TLocIndexEntry>& out);

    // The candidate the nearest-link query returns: 0 preferred, 1 usable, 2 unusable, from the
    // best distance g and the three candidates' distances (local units, 0xFFFFFFFF empty);
    // -1 when classification is off and there is no candidate 0.
    static int32 ChooseMapObjectType(uint32 g, const TMapObject candidates[3], uint32 preferred,
                                     bool unclassified);

    // The masks the search flags give (-1: classification off).
    struct TSearchMasks
    {
        uint32 preferred = 0;
        uint32 mode = 0;
        uint32 excludedDrawFlags = 0;
        uint32 excludedDrawType = 255;
    };
    static TSearchMasks MasksFromSearchFlags(int32 searchFlags);

    // Reads the link section of a tile (null header: none, the walk goes on) and calls back
    // each link record read with readFlags. Used by the link walks. tileMissing tells the
    // caller that the tile had no header or links.
    bool WalkTileLinks(uint32 tileId, zp::uint16 readFlags, TLinkAllData& link,
                       const zp::function<bool, TLinkAllData&>& callback, const char* function,
                       bool& stop);

    // The route holder the link section reads parse into (made on first use; null when no
    // memory). Per object, like every query's scratch.
    TLinkRoutingData* GetRouteScratch();

    // A tile's header through the tile access, or from the storage without one; false (and
    // found false) without a header or with a zero flag word.
    bool HeaderOf(uint32 tileId, DBReader::TTileHeader& header, bool& found);

    // CollectLinks over a memo of the tiles decoded earlier in the same query: the callback gets
    // a record holding only the link's ids, draw flags, draw type and points (and must not
    // keep it). For walks that repeat over growing squares.
    struct TLinkMemo;
    bool CollectLinksMemo(const zp::WgsPoint& position, const TLinkCallback& callback,
                          uint32 radius, zp::uint16 readFlags, TLinkMemo& memo);

    // --- route geometry to link paths (DBToolsMatch*.cpp) ---
    // A link reference: the record offset with bit 31 set for travel in the digitised
    // direction (entered at its first point), then the tile id.
    using TLinkRef = zp::pair<uint32, uint32>;
    // Matching modes: each forbids links whose route flags carry its access bit (1 cars
    // 0x200, 2 trucks 0x80, 3 bicycles 0x20, 4 pedestrians 0x08); modes 1 and 2 obey one-ways.
    enum EMatchTransportType : int32
    {
        kMatchCar = 1,
        kMatchTruck = 2,
        kMatchBicycle = 3,
        kMatchPedestrian = 4
    };
    using TTileLinkCallback = zp::function<bool, TLinkAllData&, TLinkRoutingData&, TSearchInfo&>;
    // Every link record of the listed tiles (draw record read with readFlags; the route record
    // holds the link's length, flags and connections). False when a read fails or the callback
    // answers false.
    bool CollectLinks(zp::vector<uint32> tileIds, TTileLinkCallback callback, zp::uint16 readFlags);
    // Projects position on the link: fraction along it (0 to 1), bearing of the matched segment
    // (degrees), the matched point and the side (0 on, 1 left, 2 right).
    bool GetWaypointMatchInfo(const zp::WgsPoint& position, int32 linkOffset, int32 tileId,
                              float& fraction, float& bearing, zp::WgsPoint& matched, int32& side);
    // The link within about 3 m of position (link: record offset, tile id; written when found).
    bool GetClosestTranslationLink(const zp::WgsPoint& position, int32 radius,
                                   zp::pair<uint32, uint32>& link);
    // The terrain elevation (metres) on the link nearest to position (radius metres): the
    // sample at the nearest point's share of the link, interpolated between samples spaced by
    // the map's profile step. distance: as the nearest-link search reports it; linkId: tile << 32
    // | offset. All three zeroed first; false without a link or a profile of two samples.
    bool GetElevationAtPosition(const zp::WgsPoint& position, uint32 radius, float& elevation,
                                double& distance, uint64& linkId);
    // The link-level tiles of the square of half side radius metres around position.
    bool GetTilesAroundPosition(const zp::WgsPoint& position, uint32 radius,
                                zp::vector<uint32>& tileIds);
    // Copies points without consecutive duplicates; with both a squared tolerance (units^2) and
    // an index list, simplifies them (Douglas-Peucker) when at least three remain.
    static void PreparePath(const zp::WgsPoint* points, uint32 count,
                            zp::vector<zp::WgsPoint>& out, const uint64* squaredTolerance = nullptr,
                            zp::vector<uint32>* indices = nullptr);
    // Matches path points [range.first, range.second) to a chain of connected links; the range
    // end becomes where the section stopped. 0 matched to the end, 1 stopped early or no start
    // link, 2 a read failed, 3 fewer than two points. Tolerances squared, in units^2. links
    // receives tile << 32 | offset (bit 31 of the offset: travelled in digitised direction),
    // matches per link the path index where it begins (low half first, high half second).
    int32 MatchLinksSection(const zp::vector<zp::WgsPoint>& path, zp::pair<uint64, uint64>& range,
                            int32 mode, zp::deque<uint64>& links,
                            zp::deque<zp::pair<uint32, uint32>>& matches, double& headingLimit,
                            uint64 pointTolerance, uint64 simplificationTolerance);
    // The links a route geometry follows, with directions (tolerances: degrees, metres,
    // metres; the outside routing client passes 18.0, 2.5, 0.5).
    bool GenerateLinkPathFromGeometry(const zp::vector<zp::WgsPoint>& geometry, int32 mode,
                                      zp::deque<TLinkRef>& out, double headingLimit,
                                      double pointTolerance, double simplificationTolerance);
    // The links strictly between previous and next (gap replaced), found best-first within
    // budget metres and maxDepth links.
    bool FillSegmentsGap(const TLinkRef& previous, const TLinkRef& next, int32 mode,
                         uint32 budget, uint32 maxDepth, zp::deque<TLinkRef>& gap);
    // Inserts the crossings of link-level tile borders into the path's segments.
    void SplitPathAtTileBorders(const zp::vector<zp::WgsPoint>& source,
                                zp::vector<zp::WgsPoint>& target);
    // Inserts points so that no segment is longer than maxSegment metres.
    static void DensifyPath(zp::vector<zp::WgsPoint>& path, double maxSegment);
    // The second matcher: the whole path at once over the links around it, with a
    // connectivity check of the result.
    bool ConvertCoordPathToLinkIds(const zp::vector<zp::WgsPoint>& path, zp::deque<TLinkRef>& out);

    // --- link chains and upper-level tiles (DBToolsChains.cpp) ---
    // The high half of linkId becomes the ancestor of tileId at the upper routing level (the
    // detail level less the map's UF level shift); the low half stays.
    bool ToUpperLevelTile(uint32 tileId, uint64& linkId);
    // The square point +- halfSide (local grid units) as packed corners (min x, min y, max x,
    // max y); isWgs: point is packed, else already on the object's local grid.
    void GetLocalSquare(const zp::WgsPoint& point, int32 halfSide, bool isWgs, int32 rect[4]);
    // (link, downstream, digitised: walked in its digitised direction)
    using TChainCallback = zp::function<bool, const TLinkRoutingData&, bool, bool>;
    // Walks from linkId (tile << 32 | offset) in direction 1 digitised or 2 against, downstream
    // (walks bit 0) and upstream (bit 1), while the road goes on without a branching. A ring is
    // walked once; a link never comes twice. False when the start link cannot be read.
    bool WalkLinkChain(uint64 linkId, uint32 direction, uint32 walks,
                       const TChainCallback& callback);
    // The walked links in travel order into chain (tile << 32 | offset * 2 + 1 against
    // digitisation), their lengths (metres) added to length.
    bool CollectLinkChain(uint64 linkId, uint32 direction, uint32 walks, zp::deque<uint64>& chain,
                          uint32& length);
    // The composed (UF) links over a path of detailed links (chain form, in travel order) into
    // ufLinks (UF tile << 32 | composed link id * 2 + 1 against its digitised direction), each
    // once, at the component where the path enters it. A path that starts inside a composed
    // link finds it by walking back from its first link. Links that cannot be read are passed
    // over.
    void ConvertLinksToUFLinks(const zp::deque<uint64>& links, zp::deque<uint64>& ufLinks);
    // Three values of a map's header entry: word index (below 122) of its first and of its
    // second part table (60 part offsets, 60 part sizes, start, total) and its region index.
    // All three 0 for a map or an index out of range.
    void GetMapHeaderValues(uint32 map, uint32 index, uint32& first, uint32& second,
                            uint32& region);
    // Receives the level names of an administrative area: (level bit 16, 8, 4, 2 or 1, name).
    struct TAdminNameReceiver : zp::zpAlloc
    {
        zp::function<void, uint32, const zp::StringW&> onName;
    };
    // The names of the area record (ref, tile) for the level bits of wanted that the record has.
    // False when the record cannot be loaded; nothing is done without a callback.
    bool GetAdminAreaNames(uint32 ref, uint32 tileId,
                           const zp::shared_ptr<TAdminNameReceiver>& receiver, zp::uint16 wanted);

private:
    // Local rectangle P +- d converted back to packed coordinates.
    void LocalRectToPacked(const zp::Vec2<int32>& p, int32 d, int32 rect[4]) const;
    struct TTileOrder
    {
        uint32 tileId;
        int64 distance; // squared, packed units, from the position to the tile's centre
    };
    // The tiles of level over rect, nearest centre first.
    bool TileOrder(const zp::WgsPoint& position, uint32 level, const int32 rect[4],
                   zp::vector<TTileOrder>& order);

    zp::shared_ptr<CDBReader> m_Reader;
    DBReader::TReaderCustomization m_Customization;
    zp::vector<uint32> m_TileIds;
    zp::LocalScale m_Scale;
    zp::shared_ptr<DBReader::ITileAccess> m_TileAccess;
    zp::shared_ptr<CDBReader> m_SearchReader;
    uint32 m_SpeedProfile = 0;
    DBReader::TTileHeader m_HeaderScratch;
    TLinkRoutingData* m_pRouteScratch = nullptr; // a TRouteScratch
};

// --- the queries' small pieces, shared with later queries (DBTools_Helpers.cpp) ---

// Offers a record to a bounded list of the n nearest (n >= 1): appended while below n (a
// max-heap on distance from the moment it holds n), then it replaces the farthest only when
// strictly nearer. Equal distances keep the record kept first.
void PushNearestResult(zp::vector<CDBTools::TMapObject>& list, uint32 n,
                       const CDBTools::TMapObject& record);
// Heap sort by ascending distance.
void SortByDistance(zp::vector<CDBTools::TMapObject>& list);
// The order of the merged link results: a preferred link first unless it is at least 20 away and
// at least 10 farther than the other one.
bool MapObjectBefore(const CDBTools::TMapObject& a, const CDBTools::TMapObject& b);

// The chain key of a link: tile << 32 | (offset * 2 + direction) in 32 bits. forward: append at
// the back with direction !flag; else insert at the front with direction flag. Adds the
// link's weight (its length in metres) to total. False when the deque cannot grow.
bool AppendChainLink(zp::deque<uint64>& chain, uint32& total, const TLinkRoutingData& link,
                     bool forward, bool flag);

struct TSectionCandidate
{
    uint32 linkId = 0;
    uint32 tileId = 0;
    uint32 segmentIndex = 0;
    uint64 squaredDistance = 0;
    float fraction = 0.f;
    uint8 flags = 0;
};
bool SectionCandidateBefore(const TSectionCandidate& a, const TSectionCandidate& b);

struct TPathFillList
{
    uint64 targetDistance = 0; // squared local distance from the last point to the target
};
bool PathFillBefore(const zp::shared_ptr<TPathFillList>& a, const zp::shared_ptr<TPathFillList>& b);

// One box of the path corridor: points [first, end) of the path (end 0xFFFFFFFF while open),
// their envelope grown by the margin once closed (all zero while empty).
struct TCorridorBox
{
    uint32 first = 0;
    uint32 end = 0xFFFFFFFFu;
    int32 bounds[4] = {0, 0, 0, 0}; // min x, min y, max x, max y
};
// Feeds path point index to the section's boxes: a box closes once its larger side reaches
// maxSide or at the section's last point, grown by margin; the next box starts at the closing
// point.
bool AddPathPoint(zp::vector<TCorridorBox>& boxes, const zp::WgsPoint* points, uint32 index,
                  bool last, int32 maxSide, int32 margin);

// The position of a point on segment s of a polyline as a share of the whole length (rounded
// integer distances on the given coordinates); segmentRatio receives its share of segment s.
float PositionRatioOnPolyline(const zp::WgsPoint* points, uint32 count, const zp::WgsPoint& point,
                              uint32 s, float& segmentRatio);

// Local-grid helpers of the queries.
uint32 LocalDistance(const zp::Vec2<int32>& a, const zp::Vec2<int32>& b);
// The point of segment a-b nearest to p (1/1024 steps, rounded half away from zero).
zp::Vec2<int32> ProjectOnSegment(const zp::Vec2<int32>& a, const zp::Vec2<int32>& b,
                                 const zp::Vec2<int32>& p);
// a + (b - a) t in 1/1024 steps (t truncated to 1/1024 in single precision).
zp::WgsPoint InterpolatePacked(const zp::WgsPoint& a, const zp::WgsPoint& b, float t);
// 0 on the line a-b, 1 left, 2 right (x = longitude, y = latitude).
int32 SideOf(const zp::WgsPoint& a, const zp::WgsPoint& b, const zp::WgsPoint& p);
double SegmentBearing(const zp::WgsPoint& a, const zp::WgsPoint& b);

} // namespace DBTools
