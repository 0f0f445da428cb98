#pragma once

// The route part of a link record decoded (TLinkRoutingData), the parse state the link readers
// share, and the routing holder bound to a reader (TLinkRoutingDataEx).
//
// A link is named by its tile id and the byte offset of its record in the tile's link section.
// The holder's arrays are fixed so that reading a link allocates nothing; a search keeps one
// holder and reuses it from link to link (every parse overwrites what it sets). A holder is used
// by one thread at a time.

#include "DBReader/Decoders.h"
#include "DBReader/TileHeader.h"

#include "Platform/Math/WgsTypes.h"
#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace DBReader {

class CDBReader;
class CMapBaseValues;

using zp::int16;
using zp::int32;
using zp::int64;

constexpr uint32 kLinkMaxConnections = 60; // both groups together
constexpr uint32 kLinkMaxCdms = 30;
constexpr uint32 kCdmMaxTimes = 30;
constexpr uint32 kLinkMaxTimeSpeeds = 30;
constexpr uint8 kNoSpeed = 255;
constexpr uint8 kNoLanes = 255;
constexpr uint16 kLinkRequestPosition = 0x100; // fill rcPosition and the end nodes

struct TLinkConnection
{
    uint32 dwRef = 0;    // record reference of the connected link (its offset + 1 in the writer)
    uint32 dwTileId = 0; // tile of the connected link; always a real tile id
    uint8 nbExtra = 0;   // the connected link's route class when the record carries extra bits
    uint8 nbTurn = 0;    // twice the connection's turn value
};

// Six 16-bit values (0xFFFF = absent), then two bytes (0xFF = absent), in file order.
struct TCdmTime
{
    uint16 aValues[6];
    uint8 aBytes[2];
};

struct TLinkCdm
{
    int32 dwValue = 0;
    uint32 dwTileId = 0; // tile of the link dwValue names
    int32 dwViaRef = -1;
    uint32 dwViaTileId = 0;
    uint16 wKind = 0;
    uint8 nbTimeCount = 0;
    TCdmTime aTimes[kCdmMaxTimes];
};

// A time-dependent speed entry; start and end in minutes.
struct TTimeSpeed
{
    uint8 nbA = 0;
    uint8 nbKind = 0;
    uint8 nbC = 0;
    uint8 nbZero = 0;
    int16 wStart = 0;
    int16 wEnd = 0;
};

struct TLinkRoutingData
{
    uint32 dwLinkOffset = 0; // the link id; set by the per-link reads of the map queries
    uint32 dwLinkTileId = 0;
    int32 rcPosition[4] = {0, 0, 0, 0};
    int32 dwUnifiedId = -1;
    uint32 dwOffset = 0;
    uint32 dwLength = 0; // metres
    TLinkConnection aConnections[kLinkMaxConnections]; // start group, then end group
    TLinkCdm aCdms[kLinkMaxCdms];
    TTimeSpeed aTimeSpeeds[kLinkMaxTimeSpeeds];
    uint8 nbTimeSpeeds = 0;
    uint32 dwRouteFlags = 0; // kLRF_ set
    int16 wCdmCount = 0;
    uint8 nbStartConnections = 0;
    uint8 nbEndConnections = 0;
    uint8 nbRouteClass = 0;
    uint8 nbSpeedFwd = kNoSpeed;
    uint8 nbSpeedBwd = kNoSpeed;
    uint8 nbDrawType = 0;
    uint8 nbMaster = 0;
    uint8 nbConnExtra = 0;
    uint8 nbUnifiedNibble = 0;
    uint8 nbTerrainB = kNoSpeed;
    uint8 nbSurface = kNoSpeed; // routing's speed class, 255 = none
    uint8 nbTerrainC = kNoSpeed;
    uint32 dwElvCapacity = 0; // floats pElevation holds; samples above it refuse the record
    // The first and last own point of the link's chain; filled with kLinkRequestPosition.
    zp::WgsPoint aEndNodes[2];
    float* pElevation = nullptr; // LINK_MAX_SHAPE_POINTS samples, owned by the holder
    uint16 unElvSampleCount = 0;
};

// What the route and road parsers share while reading one record.
struct TLinkParseState
{
    uint32 dwOffset = 0;
    uint32 dwTileId = 0;
    uint16 wRequest = 0;
    uint8 nbBorder = 0;
    uint8 nbTable = 0;
    uint8 nbDrawType = 0;
    uint8 nbRouteClass = 0;
    uint8 nbContent = 0;
    uint16 wRouteFlags = 0;
    uint16 wExtFlags = 0;
    uint16 wChainPoints = 0;
    uint16 wSlavePos = 0;
    uint32 dwStringTile = 0;
    bool bReadsItself = false;
    bool bMaster = false;
    bool bInverted = false;
    bool bMasterLookup = false;
    // from the header
    uint8 nbKind = 0;
    uint8 nbVariant = 0;
    uint8 nbScheme = 0;
    uint32 dwSpanBase = 0;          // record offset of the cursor data's first byte
    uint32 dwMasterAt = 0xFFFFFFFFu; // out: a slave's master lies before the data, here
    uint16 wSlaveCount = 0;     // during a master lookup: the slave's point count
    bool bSlaveInverted = false; // during a master lookup: the slave's F bit 7
    uint64 qwAddressBit = ~uint64(0); // out: bit position of the record's address block
    uint16 wRoadFlags = 0; // out: the road flag word R of the master read (a slave's: its master's)
    uint16 wRoadFlags2 = 0; // out: the second road flag word (F bit 3, else 0), likewise
};

// Name parts of a link's name text: "0Main,,2B12" gives Main (kind 0) and B12 (kind 2). Kind 0
// parts go to the front, the others follow in order.
struct TLinkName
{
    zp::StringW strName;
    zp::StringW strPhoneme; // empty unless the text came with a tagged phoneme
    int32 nKind = 0;
    // The name's route priority (lowest first), set by its reader (route descriptions rank a
    // link's names by it); 255 when none is known.
    uint8 nbPriority = 255;
};
// withPhoneme: text is a name read with its phoneme (the tag text, "P[...](phoneme)" or
// "S[...]", follows the name's terminator); each part then gets 'S' (kind 0) or 'R' (other
// kinds), the tag up to its last ']' and the part's text, and kind 0 parts of a "P" tag also
// control character 8 and the whole tag text.
bool SplitLinkNames(const zp::wchar16* text, zp::vector<TLinkName>& out,
                    bool withPhoneme = false);

// A link record read field by field in either encoding: byte-coded (no decoder; the position
// counts bytes, kept as bits here) or bit-coded through the links decoder. Every read is bounded
// by the span and fails at its end.
class TLinkCursor
{
public:
    TLinkCursor(const TBitSpan& span, uint64 bitPos, const CLinksDecoder* decoder)
        : m_Span(span), m_Pos(bitPos), m_pDecoder(decoder)
    {
    }
    bool IsBitCoded() const { return m_pDecoder != nullptr; }
    const TBitSpan& Span() const { return m_Span; }
    uint64& Pos() { return m_Pos; }
    uint64 GetBitPos() const { return m_Pos; }
    void SetBitPos(uint64 pos) { m_Pos = pos; }
    // The whole bytes consumed from the record start given.
    uint32 BytesSince(uint64 startBit) const
    {
        return static_cast<uint32>((m_Pos - startBit + 7) / 8);
    }

    bool Byte(uint8& out);                    // 1 byte | 8 raw bits
    bool Small(uint8& out);                   // 1 byte | prefix-coded < 256
    bool Word(uint16& out);                   // 2 bytes LE | aligned varint <= 0xFFFF
    bool Word16(uint16& out);                 // varint kept to 16 bits | prefix-coded <= 0xFFFF
    bool U24(uint32& out);                    // 3 bytes LE | 24 raw bits
    bool Varint(uint32& out);                 // LEB128 | prefix-coded
    bool AVarint(uint32& out);                // LEB128 | aligned varint
    bool Signed(int32& out);                  // zigzag LEB128 | prefix-coded sign and magnitude
    bool SignedAVarint(int32& out);           // zigzag LEB128 | aligned varint, sign in bit 0
    bool Bits(uint32 n, uint32& out);         // bit-coded only
    bool Leb128(uint32& out);                 // plain bytes whatever the encoding (byte aligned)
    // Past count prefix-coded values (bit-coded only): as many Varint / Signed reads would move.
    bool SkipCodes(uint64 count)
    {
        return m_pDecoder && m_pDecoder->SkipValues(m_Span, m_Pos, count);
    }
    // A slave record's place in its master's chain: the first point's index (from 1) and the
    // point count (at least 2), after the master distance.
    bool SlavePlacement(uint32& position, uint32& count);

private:
    bool SignedBytes(int32& out);
    bool Word16Bytes(uint16& out);
    bool Leb128Slow(uint32& out); // byte by byte, near the end of the span

    TBitSpan m_Span;
    uint64 m_Pos;
    const CLinksDecoder* m_pDecoder;
};

inline bool TLinkCursor::Bits(uint32 n, uint32& out)
{
    return ReadBits32(m_Span, m_Pos, n, out);
}

// Nearly every field of a byte-coded record is one: inline, from one 64-bit load while the span
// holds one past the position. Consumes the bytes read up to the failing one, as Leb128Slow.
inline bool TLinkCursor::Leb128(uint32& out)
{
    if (m_Span.m_LimitBits < 64 || m_Pos > m_Span.m_LimitBits - 64)
        return Leb128Slow(out);
    uint64 w = 0;
    std::memcpy(&w, m_Span.m_pData + (m_Pos >> 3), sizeof(w));
    w >>= (m_Pos & 7); // at least 57 bits left: the five bytes a value may take
    uint64 value = 0;
    for (uint32 i = 0; i < 5; ++i) {
        const uint32 b = static_cast<uint32>(w >> (8 * i)) & 0xFFu;
        value |= static_cast<uint64>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            m_Pos += 8 * (i + 1);
            if (value > 0xFFFFFFFFull)
                return false;
            out = static_cast<uint32>(value);
            return true;
        }
    }
    m_Pos += 40;
    return false;
}

inline bool TLinkCursor::SignedBytes(int32& out)
{
    uint32 v = 0;
    if (!Leb128(v))
        return false;
    out = static_cast<int32>(v >> 1) ^ -static_cast<int32>(v & 1);
    return true;
}

inline bool TLinkCursor::Byte(uint8& out)
{
    uint32 v = 0;
    if (!ReadBits32(m_Span, m_Pos, 8, v))
        return false;
    out = static_cast<uint8>(v);
    return true;
}

// The prefix-coded fields inline: nearly every field of a bit-coded record is one.
inline bool TLinkCursor::Small(uint8& out)
{
    return m_pDecoder ? m_pDecoder->ReadUInt8(m_Span, m_Pos, out) : Byte(out);
}

inline bool TLinkCursor::Word16(uint16& out)
{
    return m_pDecoder ? m_pDecoder->ReadUInt16(m_Span, m_Pos, out) : Word16Bytes(out);
}

inline bool TLinkCursor::Varint(uint32& out)
{
    return m_pDecoder ? m_pDecoder->ReadValue(m_Span, m_Pos, out) : Leb128(out);
}

inline bool TLinkCursor::AVarint(uint32& out)
{
    return m_pDecoder ? m_pDecoder->ReadVarint(m_Span, m_Pos, out) : Leb128(out);
}

inline bool TLinkCursor::Signed(int32& out)
{
    return m_pDecoder ? m_pDecoder->ReadSigned(m_Span, m_Pos, true, out) : SignedBytes(out);
}

constexpr uint32 kLinkMaxRefs = 30; // named references, related links, speed limit intervals

// A link reference of a related link or a named reference: -1 = none.
struct TRelatedLink
{
    int32 dwRef = -1;
    uint32 dwTileId = 0;
    uint16 wValue = 0;
    uint8 nbFlag = 0;
};

struct TNamedLinkRef
{
    int32 dwRef = -1;
    uint32 dwTileId = 0;
    uint16 wValue = 0;
    uint32 dwNameOffset = 0xFFFFFFFFu; // the name string of the string tile
    zp::StringW strName;               // its text, read with strings (request 0x1000)
    zp::StringW strPhoneme;            // its phoneme, read with request 0x4 as well
};

// The road part of a link record decoded. The points belong to the caller (the holder): null
// reads no points (the end points of the link are still found).
// The map's default speed in km/h of each draw type (0 to 27), for links whose travel time no
// routing data gives.
constexpr zp::uint8 kSpeedLimitForDrawType[28] = {110, 80, 60, 40, 30, 20, 20, 20, 110, 80,
                                                   60,  40, 30, 5,  5,  5,  40, 200, 20, 5,
                                                   29,  10, 5,  5,  5,  30, 80, 1};

struct TLinkAllData
{
    uint32 dwUniqueLinkID = 0; // record offset
    uint32 dwNameOffset = 0xFFFFFFFFu;
    uint32 dwAdminRef = 0xFFFFFFFFu;
    uint32 dwSquare = 0; // tile id
    int32 nNumPoints = 0;
    zp::WgsPoint* pPoints = nullptr;
    uint32 dwPointCapacity = 0; // points pPoints holds; a longer chain refuses the record
    TNamedLinkRef aNamedRefs[kLinkMaxRefs];
    TRelatedLink aRelatedLinks[kLinkMaxRefs];
    uint32 dwDrawFlags = 0;  // kLDF_ set
    uint32 dwRouteFlags = 0; // kLRF_ set
    uint16 wLaneFwd = 0, wLaneBwd = 0, wLaneFwd2 = 0, wLaneBwd2 = 0;
    uint8 nbSpeedLimitFwd = 0xFF, nbSpeedLimitBwd = 0xFF; // km/h
    TTimeSpeed aSpeedLimitIntervals[kLinkMaxRefs];
    uint8 nbSpeedLimitIntervals = 0;
    int32 bRoadBit13 = 0, bRoadBit12 = 0, bRoadBit6 = 0;
    int32 bHasAddresses = 0;
    uint8 nbLinkDrawType = 0;
    uint8 nbNamedRefs = 0;
    uint8 nbRelatedLinks = 0;
    int16 wCountry = 255; // country number of the admin area; 255 when unknown
    // The per-direction words and the state word of the link's draw data. No section of the
    // map files carries them, so a read leaves them 0.
    uint32 dwForwardWord = 0, dwBackwardWord = 0, dwStateWord = 0;
    // From the second road flag word (request 0x400): bit 0 traffic keeps left; with bit 1 the
    // lane counts per direction in bits 2-6 (start to end) and 7-11 (end to start), else none.
    int32 bLeftHandTraffic = 0;
    uint8 nbLanesFwd = kNoLanes, nbLanesBwd = kNoLanes; // 0-31; kNoLanes without lane data
    // Written by the map queries that project a position onto the link; never read from it.
    zp::WgsPoint ptQuery;
    double dQuery1 = 0, dQuery2 = 0;
    int32 nQuerySide = 0;
    uint32 dwQueryTile = 0;
    // ISO 3166 alpha-3 code of the country (request 0x20 with strings); empty when unknown.
    zp::wchar16 wszCountryISO3[5] = {};
    // The first and last own point of the link in link direction.
    zp::WgsPoint aEndNodes[2];
    // The name's parts (SplitLinkNames), kind 0 first; filled by ReadLinkDraw on request.
    zp::vector<TLinkName> vNames;
};

// House numbers of a link (its address block): labelled points and numbered ranges, the
// coordinates in integer WGS units.
struct TAddressPoint
{
    int32 x = 0;
    int32 y = 0;
    zp::StringW strLabel;  // the label text (a number label: its decimal digits)
    zp::StringW strSecond; // left to the caller
    uint32 nNumber = 0;    // a number label's number; 0 for text labels
};

struct TAddressRange
{
    zp::WgsPoint aPoints[2];
    uint32 nPointCount = 2;
    uint32 nFirst1 = 0, nLast1 = 0; // side 1
    uint32 nFirst2 = 0, nLast2 = 0; // side 2
    uint32 nFirst0 = 0, nLast0 = 0; // a third pair, left to the caller
};

// What ReadLinkDraw fills with request kRoadRequestAddresses: every point and range stored.
struct TAddressOutput
{
    zp::vector<TAddressPoint> vPoints;
    zp::vector<TAddressRange> vRanges;
};

// The number of a house-number point: a number label's number, else its text read as a
// decimal number (0 when it starts with none).
uint32 GetAddressNumber(const TAddressPoint& point);
// Whether number lies on a side of the range, tried in the order side 1, side 2, the third
// pair, each only when its first number's parity is the number's; when all three first numbers
// share a parity the number lacks, parityMismatch is set and every side is tried. side: 1, 2 or
// 0 (the third pair); ratio: where the number lies from the side's first number (0) to its last
// (1), taken from the other end for a side whose numbers run downwards.
bool MatchAddressRange(const TAddressRange& range, uint32 number, int32& side, bool& parityMismatch,
                       double& ratio);

// Link records the caller already holds: the bytes of record offsets dwBase to dwBase + dwSize - 1
// of a tile's link section (record offsets count from the section's first record, after the
// group words). Every read of a record and of a slave's master stays inside them.
struct TLinkRecordData
{
    const zp::uint8* pData = nullptr;
    uint32 dwSize = 0;
    uint32 dwBase = 0;
};

// Where a composed link's route records lie: its (UF level) tile, the absolute offset its
// tile's records start at and the link offset their offset deltas count from.
struct TUFLocation
{
    uint32 dwTileId = 0;
    uint32 dwBaseOffset = 0;
    uint32 dwBaseLinkOffset = 0;
};

// Request bits of the road parser (wRequest of the parse state).
constexpr uint16 kRoadRequestNamedRefs = 0x8;
constexpr uint16 kRoadRequestRelated = 0x10;
constexpr uint16 kRoadRequestFlags = 0x400;
constexpr uint16 kRoadRequestNameText = 0x1; // with kRoadRequestStrings: vNames
constexpr uint16 kRoadRequestPhoneme = 0x4;  // as 0x1, with the names' phonemes
constexpr uint16 kRoadRequestStrings = 0x1000;
constexpr uint16 kRoadRequestCountry = 0x20;    // wCountry; with strings also wszCountryISO3
constexpr uint16 kRoadRequestAddresses = 0x800; // the address block into the caller's output

// Decodes the route part of detailed link records (fields 1-16) with the map's base values.
// Stateless apart from the position-scale cache; one object per thread.
class CLinkRouteParser
{
public:
    CLinkRouteParser(const CMapBaseValues& values, const CLinksDecoder* decoder)
        : m_Values(values), m_pDecoder(decoder)
    {
    }
    ~CLinkRouteParser();
    CLinkRouteParser(const CLinkRouteParser&) = delete;
    CLinkRouteParser& operator=(const CLinkRouteParser&) = delete;
    // Reads the header (fields 1-4) into the state: kind, variant, scheme and the connection
    // counts. False on a short record.
    bool ReadHeader(TLinkCursor& c, TLinkParseState& st, uint8& n1, uint8& n2) const;
    // The route part into link (null: read and discarded). tile gives the link's tile id and
    // rectangle. On success the cursor stands after field 16.
    bool Parse(TLinkCursor& c, TLinkRoutingData* link, TLinkParseState& st,
               const TTileHeader& tile, uint32 speedProfile) const;
    // Parse, then with kLinkRequestPosition the road part for the link's end points
    // (aEndNodes); the cursor then stands after the whole record.
    bool ParseWithEndNodes(TLinkCursor& c, TLinkRoutingData& link, TLinkParseState& st,
                           const TTileHeader& tile, uint32 speedProfile) const;
    // One CDM record into link->aCdms[link->wCdmCount] (raw values).
    bool ParseCdm(TLinkCursor& c, TLinkRoutingData& link, uint32 recordOffset) const;
    // The per-profile speed block (mask and bytes), outputs of the requested profile.
    bool ParseSpeeds(TLinkCursor& c, bool plainBytes, uint8& fwd, uint8& bwd,
                     uint32 profile) const;
    bool ReadTerrainProfile(TLinkRoutingData* link, TLinkCursor& c, bool surfaceOnly) const;
    // The road part (field 17 on) after Parse on the same cursor and state. A slave's points
    // come from its master, found D bytes before the record in the cursor's data (the data
    // starts with the section's first record). Fills road.aEndNodes always, road.pPoints when
    // given. On success the cursor stands after the record.
    bool ParseRoad(TLinkCursor& c, TLinkAllData& road, TLinkParseState& st,
                   const TTileHeader& tile, uint32 speedProfile) const;
    // Point i of a run of points as offsets (u, v) from the tile's left and top edges: the first
    // unsigned, then deltas (bit-coded: second-order deltas from the third point on). pu, pv
    // keep the point before; offsets leaving 32 bits refuse the record.
    bool ReadPointOffset(TLinkCursor& c, uint32 i, int64& u, int64& v, int64& pu, int64& pv) const;
    // count chain points; out (when given) receives them all, ends chain points first and last.
    bool ReadChain(TLinkCursor& c, const TTileHeader& tile, uint32 count, zp::WgsPoint* out,
                   uint32 first, uint32 last, zp::WgsPoint ends[2]) const;
    // A master's name value (nameValue, 0xFFFFFFFF when absent), admin value and speed limits
    // (field 17 after the points) into road.
    bool ReadNameAdminLimits(TLinkCursor& c, TLinkAllData& road, const TLinkParseState& st,
                             uint32 profile, uint32& nameValue) const;
    // Fields 18-21; addressBit (when given) receives the bit position of the address block,
    // ~0 when there is none.
    bool ReadRoadTail(TLinkCursor& c, TLinkAllData& road, const TLinkParseState& st,
                      uint64* addressBit = nullptr) const;
    // For callers that parse a section's records in order from data that stays unchanged while
    // the parser lives: ParseRoad then keeps the last master's chain (with its name, admin value
    // and speed limits) and gives the slaves after it their points from there instead of
    // parsing the master again. Off by default.
    void KeepMasterChains(bool keep)
    {
        m_KeepMasters = keep;
        m_Master.valid = false;
    }
    // A related or named link reference: 0x3FFFFFFF none; bit 0 set: tile delta in bits 1-8.
    static bool DecodeLinkRef(uint32 v, uint32 ownTile, int32& ref, uint32& tileId);

    // A composed (UF) route record, always plain bytes (the cursor must have no decoder). tileId
    // and rect: the composed link's tile; table: the UF table (1-3); baseLinkOffset is added to
    // the record's offset delta. Connection and CDM references become value * 4 | table.
    bool ParseUf(TLinkCursor& c, TLinkRoutingData& link, TLinkParseState& st, uint32 tileId,
                 const qttools::TTileRect& rect, uint32 baseLinkOffset, uint32 speedProfile) const;
    // A composed member list: count, then per member column and row offset bytes and a record
    // offset. out receives tile id << 32 | record offset per member (room for limit members);
    // the member count, or -1 when the list is longer than limit or runs past size.
    // Members lie in tiles of memberLevel (the map's finest level).
    static int32 DecodeUFMembers(const uint8* data, uint32 size, uint32 composedTile,
                                 uint32 levelShift, uint32 memberLevel, uint32 limit,
                                 uint64* out, uint32& consumed);

    // The elevation at a position on a link (points: its polyline; length in metres; samples at
    // 0, step, 2 step, ... metres, the last at the link's end). -32640 when unknown: no points
    // or samples, a zero length, or a position on no segment (farther than 1 unit).
    static float ElevationAtPosition(const zp::WgsPoint& position, const zp::WgsPoint* points,
                                     uint32 pointCount, uint32 length, const float* samples,
                                     uint32 sampleCount, uint32 step);

    // With kRoadRequestFlags: the kLDF_ set, the kLRF_ set and the road bits of the record's W,
    // W2 and draw type (st) and the road flag word r (a slave's: its master's, whose chain and
    // attributes it shares).
    static void SetRoadFlags(TLinkAllData& road, const TLinkParseState& st, uint16 r);
    // The kLRF_ set of W, W2 and the draw type.
    static uint32 BuildRouteFlags(uint16 w, uint16 w2, uint8 drawType);
    // The tile dc columns and dr rows away at the same level. Columns wrap around the world; a
    // row outside it has no tile (false).
    static bool OffsetTile(uint32 tileId, int32 dc, int32 dr, uint32& out);
    // The neighbour of tile at the same level by the 4-bit rule (bit 0 column + 1, else bit 1
    // column - 1; bit 2 row + 1, else bit 3 row - 1).
    static uint32 NeighbourTile(uint32 tileId, uint32 bits);
    // The kLDF_ set and the kLRF_ set (without the draw-type bits) of the words W, W2 and R.
    static void PackLinkFlags(uint16 w, uint16 w2, uint16 r, uint32& drawFlags, uint32& routeFlags);
    // Draw types 0-4 and 8-12 by importance (0, 8, 1, 9, 2, 10, ... 12 give 0 to 9); others 255.
    static uint8 GetDrawTypeRank(uint8 drawType);
    // The position bytes' scale for a tile width (form 0: detailed links, width / 255; form 1:
    // composed links, (width + 1000) / 65535); the last width of each form is cached.
    double PositionScale(uint32 form, int64 width) const;

private:
    bool ReadConnections(TLinkCursor& c, TLinkRoutingData& link, const TLinkParseState& st,
                         uint8 n1, uint8 n2) const;
    bool ReadCdms(TLinkCursor& c, TLinkRoutingData& link, const TLinkParseState& st) const;
    bool ReadProfileEntries(TLinkCursor& c, TTimeSpeed* out, uint8& outCount, uint32 profile) const;
    bool ReadSpeedsTurnsPosition(TLinkCursor& c, TLinkRoutingData& link,
                                 const TLinkParseState& st, const TTileHeader& tile,
                                 uint32 profile) const;

    const CMapBaseValues& m_Values;
    const CLinksDecoder* m_pDecoder;
    // The holder Parse decodes into when the caller gives none (about 14 KiB, made on first
    // use and kept for the parser's next records).
    mutable TLinkRoutingData* m_pScratch = nullptr;
    // The last master with slaves (KeepMasterChains): where it was read and what slaves take.
    struct TMasterChain
    {
        bool valid = false;
        const uint8* data = nullptr;
        uint64 limit = 0;
        uint32 offset = 0, base = 0, tile = 0;
        int32 x0 = 0, y1 = 0;           // the tile rectangle's corner the points were placed from
        zp::vector<zp::WgsPoint> chain; // stored order
        uint32 nameOffset = 0, adminRef = 0;
        uint16 roadFlags = 0, roadFlags2 = 0;
        uint8 limitFwd = 0xFF, limitBwd = 0xFF, intervals = 0;
        TTimeSpeed aIntervals[kLinkMaxRefs];
    };
    bool m_KeepMasters = false;
    mutable TMasterChain m_Master;
    mutable int64 m_ScaleWidth[2] = {-1, -1};
    mutable double m_Scale[2] = {0, 0};
};

// A routing holder bound to a reader: a strong reference and an elevation array of
// LINK_MAX_SHAPE_POINTS floats from the reader's record buffer pool. The buffer goes back to the
// pool it came from, whatever reader the holder is attached to later.
class TLinkRoutingDataEx : public TLinkRoutingData, public zp::zpAlloc
{
public:
    explicit TLinkRoutingDataEx(CDBReader* reader);
    explicit TLinkRoutingDataEx(const zp::shared_ptr<CDBReader>& reader);
    ~TLinkRoutingDataEx();
    TLinkRoutingDataEx(const TLinkRoutingDataEx&) = delete;
    TLinkRoutingDataEx& operator=(const TLinkRoutingDataEx&) = delete;

    bool AttachReader(CDBReader* reader);
    bool AttachReader(const zp::shared_ptr<CDBReader>& reader);
    void DetachReader();
    const zp::shared_ptr<CDBReader>& GetReader() const { return m_Reader; }
    bool IsBound() const { return m_Reader && pElevation; }

private:
    void ReturnBuffer();

    zp::shared_ptr<CDBReader> m_Reader;
    zp::shared_ptr<CDBReader> m_BufferOwner; // keeps the pool alive while the buffer is out
};

// A road holder bound to a reader: a strong reference and a point array of
// LINK_MAX_SHAPE_POINTS points from the reader's record buffer pool, returned to the pool it came
// from whatever reader the holder is attached to later. Used by one thread at a time.
class TLinkAllDataEx : public TLinkAllData, public zp::zpAlloc
{
public:
    explicit TLinkAllDataEx(CDBReader* reader);
    explicit TLinkAllDataEx(const zp::shared_ptr<CDBReader>& reader);
    ~TLinkAllDataEx();
    TLinkAllDataEx(const TLinkAllDataEx&) = delete;
    TLinkAllDataEx& operator=(const TLinkAllDataEx&) = delete;

    bool AttachReader(CDBReader* reader);
    bool AttachReader(const zp::shared_ptr<CDBReader>& reader);
    void DetachReader();
    const zp::shared_ptr<CDBReader>& GetReader() const { return m_Reader; }
    bool IsBound() const { return m_Reader && pPoints; }

private:
    void ReturnBuffer();

    zp::shared_ptr<CDBReader> m_Reader;
    zp::shared_ptr<CDBReader> m_BufferOwner;
};

} // namespace DBReader
