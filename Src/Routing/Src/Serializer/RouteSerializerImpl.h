#pragma once

// The route serializer's inside: CRouteSerializer over the struct decoder, the callback holder
// TSerializer (one bool callback trio per record type of the format: begin, setup, end) and the
// decoding context that the compact route-link encoding carries from one link to the next.
// Main thread of the owning route object only.
//
// Records whose engine members are private or of another width than the format's value are
// decoded into scratch values here and written through the objects' setters by their end
// callback; every other field goes straight into its member.

#include "Routing/Serializer/RouteSerializer.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_allocator_block.h"
#include "Platform/STL/stl_map.h"

namespace zp {

// What the compact route-link encoding refers back to. Emptied at the start of every route and
// of every route description, so that nothing in it (the link map above all) outlives the links
// it points into.
struct TRouteDecodeContext
{
    static constexpr int32 KNoAltitude = -32640;

    StringA m_sLastText;                    // text code of the last link that sent one
    vector<DBReader::TLinkName> m_lastNames; // names of the last link that sent them
    BinMem m_linkBytes;                     // the compact bytes of the link being decoded
    int32 m_nPrevLon = 0;                   // integer WGS units: delta base of the next point
    int32 m_nPrevLat = 0;
    int32 m_nPrevAltitude = 0; // altitude units of the map; KNoAltitude after a link without
    // Links of this description that later ones copy by id. Its nodes live in an arena of their
    // own, given back whole when the map is replaced by Reset.
    using TLinkMap = map<uint64, CRDRouteLink*, less<uint64>, block_allocator>;
    TLinkMap m_linkMap;
    uint32 m_nLastLinkValue = 0xFFFFFFFFu;

    // From the state's map when it has one: altitude units per metre (0 read as 1) and the
    // terrain profile's sample step in metres.
    uint8 m_ucAltitudeScale = 1;
    uint16 m_usProfileStep = 0;

    void Reset();
};

class CRouteSerializer;

class TRouteSerializerCallbacks
{
public:
    template <class T> using Setup = function<bool, StructDecoder&, T&>;
    template <class T> using End = function<bool, T&>;
    template <class T> using Begin = function<bool, T&, bool&>;

    using WaypointPtr = shared_ptr<IRouteWaypoint>;
    using RoutePtr = shared_ptr<IBaseRoute>;
    using SegmentPtr = shared_ptr<IRDSegment>;
    using ElementPtr = shared_ptr<IRDRouteElement>;
    using LinkPtr = shared_ptr<IRDRouteLink>;
    using AlertPtr = shared_ptr<IRDPTAlert>;
    using TranslationPtr = shared_ptr<IRDPTTranslation>;
    using PartPtr = shared_ptr<zpAlloc>;

    // Preferences are private members reached through the preferences module's setters: the
    // record is read into this copy and applied at its end.
    struct TPreferences
    {
        uint8 ucCalculationType = 0;
        uint32 uiAuxiliaryIndex = 0;
        uint8 ucTransportMode = 0;
        uint8 ucRouteType = 0;
        bool bAvoid[3] = {};
        bool bTrackSearch = true;
        uint8 ucTrafficMode = 0;
        uint8 ucAvoidUnpaved = 0;
        uint8 ucAvoidCarpool = 0;
        uint8 ucAvoidTurnAround = 0;
        uint64 ullContextValue = 0;
        uint8 ucContextFlag = 0;
        uint32 uiContextNumber = 0;
    };
    // A waypoint's members as the format sends them.
    struct TWaypoint
    {
        CCoordinate position;
        CCoordinate matched;
        StringW sName;
        uint64 ullPresetLink = 0;
        uint32 uiCustomFlags = 0;
        uint8 ucKind = 0;
        uint64 ullLink = 0;
        double dLinkPosition = 0.0;
        double dHeading = 0.0;
        uint8 ucMatchValue = 0;
        uint32 uiListIndex = 0;
        bool bFlagA = false;
        bool bFlagB = false;
    };
    // A coordinate record's four values.
    struct TCoordinate
    {
        double dLatitude = 0.0;
        double dLongitude = 0.0;
        double dAltitude = CCoordinate::KNoAltitude;
        uint8 ucFlags = 0;
    };

    TRouteSerializerCallbacks(CRouteSerializer& owner, TRouteDecodeContext& context)
        : m_owner(owner), m_pContext(&context)
    {
    }

    // Makes every callback anew for the next route. A callback whose binder finds no memory stays
    // empty (and then counts as success).
    void Bind();
    // The top-level fields (request kind, preferences, waypoints, route collection).
    bool AddTopLevelFields(StructDecoder& decoder);

    TRouteStateVector* m_pStateVector = nullptr;

private:
    // --- request and collection ---
    bool BeginPreferences(CRoutePreferencesData& p, bool& skip);
    bool SetupPreferences(StructDecoder& d, CRoutePreferencesData& p);
    bool EndPreferences(CRoutePreferencesData& p);
    bool BeginWaypointData(CRouteWaypointData& w, bool& skip);
    bool SetupWaypointData(StructDecoder& d, CRouteWaypointData& w);
    bool EndWaypointData(CRouteWaypointData& w);
    bool BeginWaypoint(WaypointPtr& w, bool& skip);
    bool SetupWaypoint(StructDecoder& d, WaypointPtr& w);
    bool EndWaypoint(WaypointPtr& w);
    bool BeginCoordinate(CCoordinate& c, bool& skip);
    bool SetupCoordinate(StructDecoder& d, CCoordinate& c);
    bool EndCoordinate(CCoordinate& c);
    bool BeginCollection(CRouteCollectionData& c, bool& skip);
    bool SetupCollection(StructDecoder& d, CRouteCollectionData& c);
    bool EndCollection(CRouteCollectionData& c);
    bool BeginRoute(RoutePtr& r, bool& skip);
    bool SetupRoute(StructDecoder& d, RoutePtr& r);
    bool EndRoute(RoutePtr& r);

    // --- description, segments, elements ---
    bool SetupDescription(StructDecoder& d, CRouteDescription& r);
    bool EndDescription(CRouteDescription& r);
    bool SetupTerrain(StructDecoder& d, BinMem& bytes);
    bool BeginSegment(SegmentPtr& s, bool& skip);
    bool SetupSegment(StructDecoder& d, SegmentPtr& s);
    bool EndSegment(SegmentPtr& s);
    bool BeginElement(ElementPtr& e, bool& skip);
    bool SetupElement(StructDecoder& d, ElementPtr& e);
    bool BeginTimeDistance(CRDTimeDistance& t, bool& skip);
    bool SetupTimeDistance(StructDecoder& d, CRDTimeDistance& t);
    bool EndTimeDistance(CRDTimeDistance& t);
    bool SetupEnvelope(StructDecoder& d, Envelope<int32>& e);

    // --- route links ---
    bool BeginLink(LinkPtr& l, bool& skip);
    bool SetupLink(StructDecoder& d, LinkPtr& l);
    bool EndLink(LinkPtr& l);
    bool BeginAttributes(CRDRouteLinkAttributes& a, bool& skip);
    bool SetupAttributes(StructDecoder& d, CRDRouteLinkAttributes& a);
    bool EndAttributes(CRDRouteLinkAttributes& a);
    bool SetupLinkName(StructDecoder& d, DBReader::TLinkName& n);

    // --- guidance, signs, public transport ---
    bool SetupGuidance(StructDecoder& d, CRDGuidance& g);
    bool SetupSigns(StructDecoder& d, CRDSigns& s);
    bool BeginSign(CRDSign*& s, bool& skip);
    bool SetupSign(StructDecoder& d, CRDSign*& s);
    bool SetupGeometry(StructDecoder& d, CRDAbstractGeometry& g);
    bool BeginGeometryItem(CRDAbstractGeometryItem*& i, bool& skip);
    bool SetupGeometryItem(StructDecoder& d, CRDAbstractGeometryItem*& i);
    bool BeginPTBase(CRDPTInformationBase& p, bool& skip);
    bool SetupPTBase(StructDecoder& d, CRDPTInformationBase& p);
    bool EndPTBase(CRDPTInformationBase& p);
    bool BeginPTInformation(CRDPTInformation& p, bool& skip);
    bool SetupPTInformation(StructDecoder& d, CRDPTInformation& p);
    bool EndPTInformation(CRDPTInformation& p);
    bool BeginAlert(AlertPtr& a, bool& skip);
    bool SetupAlert(StructDecoder& d, AlertPtr& a);
    bool BeginTranslation(TranslationPtr& t, bool& skip);
    bool SetupTranslation(StructDecoder& d, TranslationPtr& t);
    bool BeginTicket(PartPtr& t, bool& skip);
    bool SetupTicket(StructDecoder& d, PartPtr& t);
    bool EndTicket(PartPtr& t);

    void BindRequest();
    void BindDescription();
    void BindLinks();
    void BindGuidance();

    CRouteSerializer& m_owner;
    TRouteDecodeContext* m_pContext;

    // The callbacks, made by Bind for each route.
    Begin<CRoutePreferencesData> m_beginPreferences;
    Setup<CRoutePreferencesData> m_setupPreferences;
    End<CRoutePreferencesData> m_endPreferences;
    Begin<CRouteWaypointData> m_beginWaypointData;
    Setup<CRouteWaypointData> m_setupWaypointData;
    End<CRouteWaypointData> m_endWaypointData;
    Begin<WaypointPtr> m_beginWaypoint;
    Setup<WaypointPtr> m_setupWaypoint;
    End<WaypointPtr> m_endWaypoint;
    Begin<CCoordinate> m_beginCoordinate;
    Setup<CCoordinate> m_setupCoordinate;
    End<CCoordinate> m_endCoordinate;
    Begin<CRouteCollectionData> m_beginCollection;
    Setup<CRouteCollectionData> m_setupCollection;
    End<CRouteCollectionData> m_endCollection;
    Begin<RoutePtr> m_beginRoute;
    Setup<RoutePtr> m_setupRoute;
    End<RoutePtr> m_endRoute;
    Setup<CRouteDescription> m_setupDescription;
    End<CRouteDescription> m_endDescription;
    Setup<BinMem> m_setupTerrain;
    Begin<SegmentPtr> m_beginSegment;
    Setup<SegmentPtr> m_setupSegment;
    End<SegmentPtr> m_endSegment;
    Begin<ElementPtr> m_beginElement;
    Setup<ElementPtr> m_setupElement;
    Begin<CRDTimeDistance> m_beginTimeDistance;
    Setup<CRDTimeDistance> m_setupTimeDistance;
    End<CRDTimeDistance> m_endTimeDistance;
    Setup<Envelope<int32>> m_setupEnvelope;
    Begin<LinkPtr> m_beginLink;
    Setup<LinkPtr> m_setupLink;
    End<LinkPtr> m_endLink;
    Begin<CRDRouteLinkAttributes> m_beginAttributes;
    Setup<CRDRouteLinkAttributes> m_setupAttributes;
    End<CRDRouteLinkAttributes> m_endAttributes;
    Setup<DBReader::TLinkName> m_setupLinkName;
    Setup<CRDGuidance> m_setupGuidance;
    Setup<CRDSigns> m_setupSigns;
    Begin<CRDSign*> m_beginSign;
    Setup<CRDSign*> m_setupSign;
    Setup<CRDAbstractGeometry> m_setupGeometry;
    Begin<CRDAbstractGeometryItem*> m_beginGeometryItem;
    Setup<CRDAbstractGeometryItem*> m_setupGeometryItem;
    Begin<CRDPTInformationBase> m_beginPTBase;
    Setup<CRDPTInformationBase> m_setupPTBase;
    End<CRDPTInformationBase> m_endPTBase;
    Begin<CRDPTInformation> m_beginPTInformation;
    Setup<CRDPTInformation> m_setupPTInformation;
    End<CRDPTInformation> m_endPTInformation;
    Begin<AlertPtr> m_beginAlert;
    Setup<AlertPtr> m_setupAlert;
    Begin<TranslationPtr> m_beginTranslation;
    Setup<TranslationPtr> m_setupTranslation;
    Begin<PartPtr> m_beginTicket;
    Setup<PartPtr> m_setupTicket;
    End<PartPtr> m_endTicket;

    // Scratch values of the record being decoded (records of one kind never nest, so one set
    // each is enough; they live here so that a record may stop at a block's end).
    uint32 m_nRequestKind = 0;
    TPreferences m_preferences;
    TWaypoint m_waypoint;
    TCoordinate m_coordinate;
    int64 m_nWaypointTime = 0;   // core time ticks
    int64 m_nCollectionTime = 0; // core time ticks
    uint8 m_ucCollectionStatus = 1;
    uint8 m_ucRouteByte = 0;
    uint32 m_uiRouteValue = 0;
    uint32 m_uiRouteCostDifference = 0;
    uint32 m_unWPIndexDeparture = 0xFFFFFFFFu;
    uint32 m_unWPIndexDestination = 0xFFFFFFFFu;
    uint32 m_timeDistance[6] = {}; // time, distance of parts 0, 1, 2
    bool m_attributeFlags[12] = {}; // flag byte 1 bits 0-7, flag byte 2 bits 0-3
    double m_dSpeedLimit = -1.0;
    StringA m_sAttributeText;
    int32 m_nPTSeconds[2] = {}; // seconds from 1970 of the two times of a public-transport record
    BinMem m_terrainBytes;      // the terrain profile of the current route description
    BinMem m_ticketBytes;
};

class CRouteSerializer : public IRouteSerializer
{
public:
    explicit CRouteSerializer(int32 formatNumber);
    ~CRouteSerializer() override;
    CRouteSerializer(const CRouteSerializer&) = delete;
    CRouteSerializer& operator=(const CRouteSerializer&) = delete;

    bool Serialize(const shared_ptr<TRouteStateVector>& state, Stream& output) override;
    bool Attach(const shared_ptr<TRouteStateVector>& state) override;
    bool Deserialize(const uint8* data, uint32 size) override;
    bool Detach() override;

    // The main decoder's hooks: every route starts by binding the callbacks anew and emptying
    // the decoding context; then the top-level fields are registered.
    bool OnDecodeBegin(bool& skip);
    bool RegisterFieldDecoders(StructDecoder& decoder);

    // The bytes decoded so far end exactly at the end of a route (a response that stops inside
    // one is incomplete, whatever the blocks answered).
    bool IsRouteComplete() const
    {
        return m_pDecoder && m_pDecoder->GetState() == StructDecoder::StateDone;
    }
    TRouteDecodeContext& GetContext() { return m_context; }
    TRouteStateVector* GetTarget() const { return m_pTarget; }
    int32 GetFormatNumber() const { return m_nFormatNumber; }

    // The compact bytes in the context's link buffer into link. False when they are malformed.
    bool DecodeCompactLink(CRDRouteLink& link);

private:
    // After a failed block: the state's waypoints and routes go, nothing half-filled stays.
    void EmptyTarget();

    TRouteStateVector* m_pTarget = nullptr; // not owned
    TRouteSerializerCallbacks m_callbacks;
    _CBMainStructDecoderRef<CRouteSerializer>* m_pDecoder = nullptr; // owned
    int32 m_nFormatNumber;
    TRouteDecodeContext m_context;
};

} // namespace zp
