#pragma once

// The tests' own writer of the serialised route (the system has none): protobuf-wire records
// with the field numbers of the route format, and route links in their compact byte encoding
// with the same back references as the reader (previous point, last text code, last names, last
// link value, earlier links by id), reset at every route description. Used to build round
// trips, hand-made edge cases and fuzz seeds.

#include "Routing/Module/RouteStateVector.h"
#include "Routing/Serializer/RouteSerializer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rstest {

using namespace zp;

// A protobuf-wire message under construction. Records are always written, empty ones too.
class TWire
{
public:
    std::string bytes;

    TWire& Varint(uint64_t v);
    TWire& Tag(uint32_t field, uint32_t wire) { return Varint(uint64_t(field) << 3 | wire); }
    TWire& U(uint32_t field, uint64_t v) { return Tag(field, 0).Varint(v); }
    TWire& S(uint32_t field, int64_t v)
    {
        return Tag(field, 0).Varint((uint64_t(v) << 1) ^ uint64_t(v >> 63));
    }
    TWire& D(uint32_t field, double v);
    TWire& Bytes(uint32_t field, const void* data, size_t n);
    TWire& Text(uint32_t field, const std::string& s) { return Bytes(field, s.data(), s.size()); }
    TWire& Rec(uint32_t field, const TWire& record)
    {
        return Bytes(field, record.bytes.data(), record.bytes.size());
    }
    TWire& Raw(const std::string& s)
    {
        bytes += s;
        return *this;
    }
};

// A whole route: the start-group byte, the top-level fields, the end-group tag.
std::string Frame(const TWire& top);

// Choices of the writer.
struct TEncodeOptions
{
    // Copy links by id (bit 9) where an earlier link of the description allows it.
    bool copyLinks = true;
    // Altitude units per metre of the map the reader is given.
    uint8_t altitudeScale = 1;
    // A field 15 of junk in each route description, which the reader must skip.
    bool junkField15 = false;
};

class CRouteTestEncoder
{
public:
    explicit CRouteTestEncoder(const TEncodeOptions& options = TEncodeOptions())
        : m_options(options)
    {
    }

    std::string EncodeState(TRouteStateVector& state);

    TWire Preferences(const CRoutePreferencesData& p);
    TWire WaypointData(CRouteWaypointData& w);
    TWire Waypoint(const CRouteWaypoint& w);
    TWire Coordinate(const CCoordinate& c);
    TWire Collection(CRouteCollectionData& c, const IRouteWaypointData::TWaypoints& waypoints);
    TWire Route(CBaseRoute& r, const IRouteWaypointData::TWaypoints& waypoints);
    TWire Description(CRouteDescription& d, const IRouteWaypointData::TWaypoints& waypoints);
    TWire Segment(IRDSegment& s, const IRouteWaypointData::TWaypoints& waypoints);
    TWire Element(IRDRouteElement& e);
    TWire TimeDistance(const IRDTimeDistance& t);
    TWire EnvelopeOf(const Envelope<int32>& e);
    TWire Guidance(const CRDGuidance& g);
    TWire Attributes(const CRDRouteLinkAttributes& a);
    TWire Name(const DBReader::TLinkName& n);
    TWire Signs(const CRDSigns& s);
    TWire Sign(const CRDSign& s);
    TWire Geometry(const CRDAbstractGeometry& g);
    TWire PTBase(const CRDPTInformationBase& p);
    TWire PTInformation(const CRDPTInformation& p);
    TWire Ticket(const IPTBuyTicketData& t);
    // The compact bytes of one link (advances the writer's back references).
    std::string CompactLink(const CRDRouteLink& link);
    // Forgets every back reference, as the reader does at a route description's start.
    void ResetContext();

private:
    TEncodeOptions m_options;
    int32_t m_prevLon = 0;
    int32_t m_prevLat = 0;
    int32_t m_prevAltitude = 0;
    std::string m_lastText;
    bool m_haveLastNames = false;
    std::vector<DBReader::TLinkName> m_lastNames;
    uint32_t m_lastValue = 0xFFFFFFFFu;
    std::map<uint64_t, const CRDRouteLink*> m_links;
};

// UTF-8 of a wide text.
std::string Utf8(const StringW& s);
// Seconds from 1970 of a core time.
int64_t SecondsOf(const Time& t);

} // namespace rstest
