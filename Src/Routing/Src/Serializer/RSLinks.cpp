// Route links of a serialised route: the link record (one bytes field holding the compact
// encoding), the compact decoder with its back references (previous point, last text code,
// names and link value, earlier links by id), and the field form of link attributes and names
// that guidance records use.

#include "Serializer/RouteSerializerImpl.h"

#include "Platform/Internet/Varint.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

namespace zp {

namespace {

using CB = TRouteSerializerCallbacks;

// Bits of a link's compact flag word.
enum ELinkBits : uint64 {
    kLBDirectionWord = 1u << 0,   // flag byte 2, bit 3
    kLBStateZero = 1u << 1,       // the attributes' state is 0 (else 1)
    kLBAltitudes = 1u << 2,       // the shape points carry altitudes
    kLBOneWay = 1u << 3,          // flag byte 1, bit 6
    kLBSecondFlag = 1u << 4,      // the link is travelled against its shape order
    kLBFirstFlag = 1u << 5,       // the link is plain
    kLBSameNames = 1u << 6,       // names of the last link that sent names
    kLBSameText = 1u << 7,        // text code of the last link that sent one
    kLBMultiLane = 1u << 8,       // flag byte 1, bit 1
    kLBCopy = 1u << 9,            // attributes, shape and sums of an earlier link with this id
    kLBManoeuvre = 1u << 10,      // flag byte 2, bits 0, 1, 2 (bits 10 to 12)
    kLBMultiply = 1u << 13,       // flag byte 1, bit 0
    kLBRamp = 1u << 14,           // flag byte 1, bits 2 to 5 (bits 14 to 17)
    kLBRoundabout = 1u << 18,     // flag byte 1, bit 7
    kLBRestriction = 1u << 19,    // the restriction word follows
    kLBFirstPoint = 1u << 20,     // the first shape point is sent (else the previous point)
    kLBLinkValue = 1u << 21,      // the link value follows (else the last one sent)
    kLBSpeedLimits = 1u << 22,    // a speed-limit list instead of a single limit
};

// Entries of a speed-limit list: the default and up to 29 time intervals.
constexpr uint32 kMaxSpeedLimitEntries = 30;
// A name takes at least two 4-byte lengths and two one-byte varints; a sent point at least two
// one-byte varints. Counts above what the bytes can hold are refused before any allocation.
constexpr uint64 kMinNameBytes = 10;
constexpr uint64 kMinPointBytes = 2;

// Reads the compact bytes of one link; every read is bounded by the end of the bytes.
class TCompactReader
{
public:
    TCompactReader(const uint8* p, const uint8* end) : m_p(p), m_end(end) {}

    uint64 Remaining() const { return static_cast<uint64>(m_end - m_p); }

    bool Varint(uint64& out)
    {
        uint64 v = 0;
        for (uint32 i = 0; i < kMaxVarintBytes; ++i) {
            if (m_p == m_end)
                return false;
            const uint8 b = *m_p++;
            v |= static_cast<uint64>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) {
                out = v;
                return true;
            }
        }
        return false; // longer than any 64-bit value
    }
    template <class T> bool Unsigned(T& out)
    {
        uint64 v = 0;
        if (!Varint(v))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    bool Signed32(int32& out)
    {
        uint64 v = 0;
        if (!Varint(v))
            return false;
        const uint32 z = static_cast<uint32>(v);
        out = static_cast<int32>((z >> 1) ^ (0u - (z & 1u)));
        return true;
    }
    bool Float(double& out)
    {
        if (Remaining() < 4)
            return false;
        uint32 bits = static_cast<uint32>(m_p[0]) | static_cast<uint32>(m_p[1]) << 8 |
                      static_cast<uint32>(m_p[2]) << 16 | static_cast<uint32>(m_p[3]) << 24;
        m_p += 4;
        float f;
        std::memcpy(&f, &bits, 4);
        out = f;
        return true;
    }
    // Bytes in place: a 32-bit little-endian count and that many bytes.
    bool Text(const char*& text, uint32& length)
    {
        if (Remaining() < 4)
            return false;
        length = static_cast<uint32>(m_p[0]) | static_cast<uint32>(m_p[1]) << 8 |
                 static_cast<uint32>(m_p[2]) << 16 | static_cast<uint32>(m_p[3]) << 24;
        m_p += 4;
        if (length > Remaining())
            return false;
        text = reinterpret_cast<const char*>(m_p);
        m_p += length;
        return true;
    }
    bool Raw(const uint8*& bytes, uint32 n)
    {
        if (Remaining() < n)
            return false;
        bytes = m_p;
        m_p += n;
        return true;
    }

private:
    const uint8* m_p;
    const uint8* m_end;
};

// Time of the first part, its distance, a mask of the further parts sent, and their pairs.
bool ReadCompactTimeDistance(TCompactReader& r, CRDTimeDistance& td)
{
    uint32 time = 0;
    uint32 distance = 0;
    uint8 mask = 0;
    if (!r.Unsigned(time) || !r.Unsigned(distance) || !r.Unsigned(mask))
        return false;
    td.SetTimeS(time, 0);
    td.SetDistanceM(distance, 0);
    for (uint32 part = 1; part < 3; ++part) {
        if ((mask & (1u << (part - 1))) == 0)
            continue;
        if (!r.Unsigned(time) || !r.Unsigned(distance))
            return false;
        td.SetTimeS(time, part);
        td.SetDistanceM(distance, part);
    }
    td.SetValid(true);
    return true;
}

// The flag-word bit of each of the twelve attribute flags: flag byte 1 bits 0-7, then flag byte
// 2 bits 0-3.
constexpr uint8 kFlagBits[12] = {13, 8, 14, 15, 16, 17, 3, 18, 10, 11, 12, 0};

// Copies the speed limit of an earlier link: its plain limit, or its interval list (whose
// entries keep their day mask, minutes and speed).
void CopySpeedLimit(CRDRouteLinkAttributes& to, const CRDRouteLinkAttributes& from)
{
    const vector<TSpeedLimitInterval>* intervals = from.GetSpeedLimitIntervals();
    if (!intervals || intervals->size() == 0) {
        to.SetSpeedLimit(from.GetSpeedLimit(Time::TSystemTime()), nullptr, 0);
        return;
    }
    TSpeedLimitInput entries[kMaxSpeedLimitEntries];
    uint32 n = 0;
    for (uint64 i = 1; i < intervals->size() && n < kMaxSpeedLimitEntries; ++i, ++n) {
        const TSpeedLimitInterval& e = (*intervals)[i];
        entries[n].ucDayMask = static_cast<uint8>(e.GetDayMask());
        entries[n].usStart = static_cast<uint16>(e.GetStart());
        entries[n].usEnd = static_cast<uint16>(e.GetEnd());
        // Back from centimetres per second to the whole km/h they were made from.
        entries[n].ucSpeedKmh = DoubleToIntRound<uint8>(e.usSpeedCmps * 0.036);
    }
    to.SetSpeedLimit((*intervals)[0].usSpeedCmps / 100.0, entries, n);
}

} // namespace

void TRouteSerializerCallbacks::BindLinks()
{
    m_beginLink = Begin<LinkPtr>(this, &CB::BeginLink);
    m_setupLink = Setup<LinkPtr>(this, &CB::SetupLink);
    m_endLink = End<LinkPtr>(this, &CB::EndLink);
    m_beginAttributes = Begin<CRDRouteLinkAttributes>(this, &CB::BeginAttributes);
    m_setupAttributes = Setup<CRDRouteLinkAttributes>(this, &CB::SetupAttributes);
    m_endAttributes = End<CRDRouteLinkAttributes>(this, &CB::EndAttributes);
    m_setupLinkName = Setup<DBReader::TLinkName>(this, &CB::SetupLinkName);
}

// --- The link record ---

bool TRouteSerializerCallbacks::BeginLink(LinkPtr& l, bool&)
{
    shared_ptr<CRDRouteLink> link = make_shared<CRDRouteLink>();
    if (!link)
        return false;
    // A record without its bytes must not decode the previous link's again.
    m_pContext->m_linkBytes.SetSize(0);
    l = link;
    return true;
}

bool TRouteSerializerCallbacks::SetupLink(StructDecoder& d, LinkPtr&)
{
    return d.AddField(25, &m_pContext->m_linkBytes);
}

bool TRouteSerializerCallbacks::EndLink(LinkPtr& l)
{
    return m_owner.DecodeCompactLink(static_cast<CRDRouteLink&>(*l));
}

bool CRouteSerializer::DecodeCompactLink(CRDRouteLink& link)
{
    TRouteDecodeContext& c = m_context;
    BinMem& bytes = c.m_linkBytes;
    if (bytes.GetSize() == 0)
        return false;
    TCompactReader r(bytes.GetData(), bytes.GetEnd());
    CRDRouteLinkAttributes& a = link.m_attributes;

    uint64 linkId = 0;
    uint64 word = 0;
    if (!ReadCompactTimeDistance(r, link.m_timeDistanceToElementEnd) || !r.Varint(linkId) ||
        !r.Unsigned(link.m_nExtraTimeS) || !r.Unsigned(link.m_nPassedSideRoads) ||
        !r.Varint(word))
        return false;
    link.m_nLinkId = static_cast<int64>(linkId);

    a.m_nState = (word & kLBStateZero) ? 0 : 1;
    uint8 flags1 = 0;
    uint8 flags2 = 0;
    for (uint32 i = 0; i < 12; ++i) {
        if ((word & (uint64(1) << kFlagBits[i])) == 0)
            continue;
        if (i < 8)
            flags1 |= static_cast<uint8>(1u << i);
        else
            flags2 |= static_cast<uint8>(1u << (i - 8));
    }
    a.m_ucFlags1 = flags1;
    a.m_ucFlags2 = static_cast<uint8>((a.m_ucFlags2 & 0xF0) | flags2);
    const bool altitudes = (word & kLBAltitudes) != 0;
    link.m_bPlain = (word & kLBFirstFlag) != 0;
    link.m_bReversed = (word & kLBSecondFlag) != 0;
    const bool firstPointSent = (word & kLBFirstPoint) != 0;

    a.m_usRestriction = 0;
    if ((word & kLBRestriction) && !r.Unsigned(a.m_usRestriction))
        return false;

    if (word & kLBCopy) {
        TRouteDecodeContext::TLinkMap::iterator it = c.m_linkMap.find(linkId);
        if (it == c.m_linkMap.end())
            return false;
        const CRDRouteLink& from = *it->second;
        const CRDRouteLinkAttributes& fa = from.m_attributes;
        a.m_nClass = fa.m_nClass;
        a.m_dSpeed = fa.m_dSpeed;
        CopySpeedLimit(a, fa);
        a.m_sText = fa.m_sText;
        a.m_names = fa.m_names;
        a.m_nRouteDataValue = fa.m_nRouteDataValue;
        link.m_timeDistance = from.m_timeDistance;
        link.m_nLinkKind = from.m_nLinkKind;
        link.m_envelope = from.m_envelope;
        for (const CCoordinate* point : from.m_shape)
            if (!link.AppendShapePoint(*point))
                return false;
        return !a.m_names.alloc_failed();
    }

    // Attributes: class, class speed, speed limit, text code, names, link value.
    uint8 linkClass = 0;
    if (!r.Unsigned(linkClass) || !r.Float(a.m_dSpeed))
        return false;
    a.m_nClass = linkClass;
    if (word & kLBSpeedLimits) {
        uint32 n = 0;
        if (!r.Unsigned(n) || n == 0 || n > kMaxSpeedLimitEntries)
            return false;
        TSpeedLimitInput entries[kMaxSpeedLimitEntries];
        double defaultSpeed = 0.0;
        for (uint32 i = 0; i < n; ++i) {
            uint8 qualifier = 0;
            uint16 first = 0;
            uint16 last = 0;
            uint8 kmh = 0;
            if (!r.Unsigned(qualifier) || !r.Unsigned(first) || !r.Unsigned(last) ||
                !r.Unsigned(kmh))
                return false;
            if (i == 0) {
                defaultSpeed = kmh / 3.6;
                continue;
            }
            TSpeedLimitInput& e = entries[i - 1];
            e.ucDayMask = qualifier;
            e.usStart = first;
            e.usEnd = last;
            e.ucSpeedKmh = kmh;
        }
        a.SetSpeedLimit(defaultSpeed, n > 1 ? entries : nullptr, n - 1);
    } else {
        double limit = 0.0;
        if (!r.Float(limit))
            return false;
        a.SetSpeedLimit(limit, nullptr, 0);
    }
    if (word & kLBSameText) {
        a.m_sText = c.m_sLastText;
    } else {
        const uint8* code = nullptr;
        if (!r.Raw(code, 3) || !a.m_sText.Set(reinterpret_cast<const char*>(code), 3))
            return false;
        c.m_sLastText = a.m_sText;
    }
    if (word & kLBSameNames) {
        a.m_names = c.m_lastNames;
    } else {
        uint32 count = 0;
        if (!r.Unsigned(count) || count > r.Remaining() / kMinNameBytes)
            return false;
        a.m_names.clear();
        if (!a.m_names.resize(count))
            return false;
        for (uint32 i = 0; i < count; ++i) {
            DBReader::TLinkName& name = a.m_names[i];
            const char* text = nullptr;
            uint32 length = 0;
            uint8 kind = 0;
            if (!r.Text(text, length) || !name.strName.Set(text, length) ||
                !r.Text(text, length) || !name.strPhoneme.Set(text, length) ||
                !r.Unsigned(kind) || !r.Unsigned(name.nbPriority))
                return false;
            name.nKind = kind;
        }
        c.m_lastNames = a.m_names;
    }
    if (a.m_names.alloc_failed() || c.m_lastNames.alloc_failed())
        return false;
    if (word & kLBLinkValue) {
        if (!r.Unsigned(a.m_nRouteDataValue))
            return false;
        c.m_nLastLinkValue = a.m_nRouteDataValue;
    } else {
        a.m_nRouteDataValue = c.m_nLastLinkValue;
    }

    // Sums, kind, rectangle, shape.
    uint8 kind = 0;
    if (!ReadCompactTimeDistance(r, link.m_timeDistance) || !r.Unsigned(kind))
        return false;
    link.m_nLinkKind = kind;
    if (kind == 1 || kind == 2) {
        int32 v1 = 0;
        int32 v2 = 0;
        if (!r.Signed32(v1) || !r.Signed32(v2))
            return false;
        link.m_nAuxValue1 = static_cast<uint32>(v1);
        link.m_nAuxValue2 = static_cast<uint32>(v2);
    } else {
        // The first link of an id stays the one later links copy. Hinted at the end: a route's
        // links mostly come in rising id order, and then no search is needed.
        c.m_linkMap.insert(c.m_linkMap.end(),
                           TRouteDecodeContext::TLinkMap::value_type(linkId, &link));
        if (c.m_linkMap.alloc_failed()) {
            c.m_linkMap.clear_alloc_failed();
            return false;
        }
    }
    int32 minLat = 0;
    int32 minLon = 0;
    uint32 lonExtent = 0;
    uint32 latExtent = 0;
    if (!r.Signed32(minLat) || !r.Signed32(minLon) || !r.Unsigned(lonExtent) ||
        !r.Unsigned(latExtent))
        return false;
    link.m_envelope.minX = minLon;
    link.m_envelope.minY = minLat;
    link.m_envelope.maxX = static_cast<int32>(static_cast<uint32>(minLon) + lonExtent);
    link.m_envelope.maxY = static_cast<int32>(static_cast<uint32>(minLat) + latExtent);

    uint32 points = 0;
    if (!r.Unsigned(points) || points > r.Remaining() / kMinPointBytes + 1)
        return false;
    if (!link.m_shape.reserve(link.m_shape.size() + points))
        return false;
    const double scale = c.m_ucAltitudeScale ? c.m_ucAltitudeScale : 1;
    CCoordinate* block = link.NewShapeBlock(points);
    for (uint32 i = 0; i < points; ++i) {
        if (i != 0 || firstPointSent) {
            int32 dLon = 0;
            int32 dLat = 0;
            if (!r.Signed32(dLon) || !r.Signed32(dLat))
                return false;
            c.m_nPrevLon = static_cast<int32>(static_cast<uint32>(c.m_nPrevLon) +
                                              static_cast<uint32>(dLon));
            c.m_nPrevLat = static_cast<int32>(static_cast<uint32>(c.m_nPrevLat) +
                                              static_cast<uint32>(dLat));
            if (altitudes) {
                int32 dAlt = 0;
                if (!r.Signed32(dAlt))
                    return false;
                c.m_nPrevAltitude = static_cast<int32>(static_cast<uint32>(c.m_nPrevAltitude) +
                                                       static_cast<uint32>(dAlt));
            }
        }
        if (!altitudes)
            c.m_nPrevAltitude = TRouteDecodeContext::KNoAltitude;
        CCoordinate* point = block ? block + i : new CCoordinate();
        if (!point)
            return false;
        point->SetFromIntPosition(Vec2<int32>(c.m_nPrevLon, c.m_nPrevLat));
        if (altitudes)
            point->SetAltitude(c.m_nPrevAltitude / scale);
        if (!link.m_shape.push_back(point)) { // cannot fail: reserved above
            if (!block)
                delete point;
            link.m_shape.clear_alloc_failed();
            return false;
        }
    }
    return true;
}

// --- Link attributes in field form (the road after a manoeuvre) ---

bool TRouteSerializerCallbacks::BeginAttributes(CRDRouteLinkAttributes& a, bool&)
{
    for (uint32 i = 0; i < 8; ++i)
        m_attributeFlags[i] = (a.m_ucFlags1 & (1u << i)) != 0;
    for (uint32 i = 0; i < 4; ++i)
        m_attributeFlags[8 + i] = (a.m_ucFlags2 & (1u << i)) != 0;
    m_dSpeedLimit = a.GetSpeedLimit(Time::TSystemTime());
    return m_sAttributeText.Set(a.m_sText.GetPtr());
}

bool TRouteSerializerCallbacks::SetupAttributes(StructDecoder& d, CRDRouteLinkAttributes& a)
{
    a.m_names.clear();
    if (!d.AddFieldCast<uint8>(1, &a.m_nClass) ||
        !d.AddField(2, static_cast<StringABase*>(&m_sAttributeText)) ||
        !d.AddFieldCast<uint8>(3, &a.m_nState))
        return false;
    for (uint32 i = 0; i < 12; ++i)
        if (!d.AddField(4 + i, &m_attributeFlags[i]))
            return false;
    if (!d.AddField(16, &a.m_dSpeed))
        return false;
    // With an interval list the single limit is not a member: field 17 is then not registered
    // (and, registered for an earlier record, not applied at the end).
    if (!a.GetSpeedLimitIntervals() && !d.AddField(17, &m_dSpeedLimit))
        return false;
    return d.AddStructArray(18, &a.m_names, m_setupLinkName) &&
           d.AddField(19, &a.m_usRestriction);
}

bool TRouteSerializerCallbacks::EndAttributes(CRDRouteLinkAttributes& a)
{
    // A text code holds at most four characters.
    if (m_sAttributeText.GetLength() > 4 || !a.m_sText.Set(m_sAttributeText.GetPtr()))
        return false;
    uint8 flags1 = 0;
    uint8 flags2 = 0;
    for (uint32 i = 0; i < 8; ++i)
        if (m_attributeFlags[i])
            flags1 |= static_cast<uint8>(1u << i);
    for (uint32 i = 0; i < 4; ++i)
        if (m_attributeFlags[8 + i])
            flags2 |= static_cast<uint8>(1u << i);
    a.m_ucFlags1 = flags1;
    a.m_ucFlags2 = static_cast<uint8>((a.m_ucFlags2 & 0xF0) | flags2);
    if (!a.GetSpeedLimitIntervals())
        a.SetSpeedLimit(m_dSpeedLimit, nullptr, 0);
    return true;
}

bool TRouteSerializerCallbacks::SetupLinkName(StructDecoder& d, DBReader::TLinkName& n)
{
    return d.AddField(1, static_cast<StringWBase*>(&n.strName)) &&
           d.AddField(2, static_cast<StringWBase*>(&n.strPhoneme)) &&
           d.AddFieldCast<uint8>(3, &n.nKind) && d.AddField(4, &n.nbPriority);
}

} // namespace zp
