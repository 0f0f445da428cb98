#pragma once
// Writes detailed link records field by field in either encoding, the way the reader's link
// cursor reads them: byte-coded (LEB128, zigzag, little-endian words) or bit-coded (prefix codes
// of order 3 with 16 classes, aligned 8-bit varint groups, raw bit fields).
#include "HeaderBuilder.h"

#include "DBReader/LinkData.h"
#include "DBReader/Storage/Header/MapBaseValues.h"

#include <functional>
#include <vector>

namespace dbtest {

constexpr uint32_t kGolombOrder = 3;
constexpr uint32_t kGolombClasses = 16;

struct RecordWriter
{
    explicit RecordWriter(bool bitCoded) : bit(bitCoded) {}
    bool bit;
    BitWriter w;
    uint32_t widthA = 8, widthB = 16; // the links decoder's two coordinate widths

    void Field(uint64_t v, uint32_t n) { w.Field(v, n); }
    // the next record starts on a byte; its offset
    uint32_t Align()
    {
        w.n = w.b.size() * 8;
        return static_cast<uint32_t>(w.b.size());
    }
    void Byte(uint32_t v) { w.Field(v, 8); }
    void Leb(uint64_t v)
    {
        do {
            uint32_t g = v & 0x7F;
            v >>= 7;
            Byte(g | (v ? 0x80u : 0u));
        } while (v);
    }
    void AVar(uint64_t v)
    {
        do {
            uint32_t g = v & 0x7F;
            v >>= 7;
            Byte(g << 1 | (v ? 1u : 0u));
        } while (v);
    }
    void Golomb(uint64_t v)
    {
        uint32_t k = 0;
        uint64_t base = 0;
        while (v >= base + (uint64_t(1) << (kGolombOrder + k))) {
            base += uint64_t(1) << (kGolombOrder + k);
            ++k;
        }
        for (uint32_t i = 0; i < k; ++i)
            w.Bit(1);
        w.Bit(0);
        w.Field(v - base, kGolombOrder + k);
    }
    static uint64_t SignCode(int64_t v) { return v >= 0 ? 2 * v : -2 * v + 1; }
    static uint64_t ZigZag(int64_t v) { return v >= 0 ? 2 * v : -2 * v - 1; }

    void Small(uint32_t v) { bit ? Golomb(v) : Byte(v); }
    void Word(uint32_t v) { bit ? AVar(v) : Field(v, 16); }
    void Word16(uint32_t v) { bit ? Golomb(v) : Leb(v); }
    void U24(uint32_t v) { Field(v, 24); }
    void Varint(uint64_t v) { bit ? Golomb(v) : Leb(v); }
    void AVarint(uint64_t v) { bit ? AVar(v) : Leb(v); }
    void Signed(int64_t v) { bit ? Golomb(SignCode(v)) : Leb(ZigZag(v)); }
    void SignedA(int64_t v) { bit ? AVar(SignCode(v)) : Leb(ZigZag(v)); }
    // the CDM kind word and time values: 2 bytes, or a prefix code
    void CdmWord(uint32_t v) { bit ? Golomb(v) : Field(v, 16); }
};

struct CdmSpec
{
    uint32_t kind = 0;
    uint32_t value = 0;
    uint32_t via = 0;
    std::vector<std::vector<uint32_t>> times; // flag byte, then the present values in order
};

// The route part of one detailed link record. Defaults: scheme 3 (one connection at each end),
// both directions, draw type 2, route class 1, length 100 m.
struct RouteRecord
{
    std::vector<uint8_t> header = {0x06};
    uint32_t n1 = 1, n2 = 1;
    uint32_t content = 0;
    uint32_t w = 0;
    uint32_t w2 = 0;
    uint32_t cls = 0x22;
    uint32_t unified = 0;
    uint32_t length = 100, border = 0;
    std::vector<uint32_t> connections; // raw values; empty: 1, 2, 3, ...
    std::vector<CdmSpec> cdms;
    int cdmCount = -1; // written count; -1: cdms.size()
    std::function<void(RecordWriter&)> speeds; // empty: one speed byte 50 (or mask 0)
    std::vector<uint32_t> turns; // 4-bit values in file order; empty: zeros where present
    uint32_t a = 0, b = 0;
    std::function<void(RecordWriter&)> terrain; // empty: flags 0 when the map has terrain
};

inline void WriteRoute(RecordWriter& o, const RouteRecord& r, const DBReader::CMapBaseValues& v)
{
    for (uint8_t h : r.header)
        o.Byte(h);
    o.Small(r.content);
    uint32_t variant = (r.header[0] & 1) ? (r.header.size() > 1 ? r.header[1] >> 4 & 3 : 0)
                                         : r.header[0] >> 4 & 3;
    if (variant == 0)
        o.Word(r.w);
    if (r.content & 4)
        o.Word(r.w2);
    o.Small(r.cls);
    if (r.w & 0x800)
        o.U24(r.unified);
    if (o.bit) {
        o.Varint(r.length);
        o.Field(r.border, 2);
    } else {
        o.Leb(uint64_t(r.length) << 2 | r.border);
    }
    for (uint32_t i = 0; i < r.n1 + r.n2; ++i)
        o.AVarint(r.connections.empty() ? i + 1 : r.connections[i]);
    if (r.w & 4) {
        o.Small(r.cdmCount >= 0 ? static_cast<uint32_t>(r.cdmCount)
                                : static_cast<uint32_t>(r.cdms.size()));
        for (const CdmSpec& c : r.cdms) {
            o.CdmWord(c.kind);
            o.AVarint(c.value);
            if (c.kind & 0x240)
                o.AVarint(c.via);
            if (c.kind & 0x100) {
                o.Small(static_cast<uint32_t>(c.times.size()));
                for (const std::vector<uint32_t>& t : c.times) {
                    o.Small(t[0]);
                    size_t k = 1;
                    for (int bit = 7; bit >= 2; --bit)
                        if (t[0] >> bit & 1)
                            o.CdmWord(t[k++]);
                    for (int bit = 1; bit >= 0; --bit)
                        if (t[0] >> bit & 1)
                            o.Small(t[k++]);
                }
            }
        }
    }
    if (r.speeds) {
        r.speeds(o);
    } else if (v.SupportsFeature(10)) {
        o.Varint(0);
        for (uint32_t i = 0; i < v.m_SpeedSlotCount; ++i)
            o.Small(0);
    } else {
        o.Small(50);
    }
    std::vector<uint32_t> turns = r.turns;
    if (turns.empty()) {
        // zeros for every group that carries turn values
        uint32_t direction = r.w & 3;
        if (r.n1 >= 2 && direction != 1)
            turns.resize(r.n1, 0);
        if (r.n2 >= 2 && direction != 2)
            turns.resize(turns.size() + r.n2, 0);
    }
    if (o.bit) {
        for (uint32_t t : turns)
            o.Field(t, 4);
    } else {
        for (size_t i = 0; i < turns.size(); i += 2)
            o.Byte(turns[i] | (i + 1 < turns.size() ? turns[i + 1] << 4 : 0));
    }
    o.Byte(r.a);
    o.Byte(r.b);
    if (v.SupportsFeature(3)) {
        if (r.terrain)
            r.terrain(o);
        else
            o.AVar(0);
    }
}

// The road part: a master with its chain (u, v offsets from the tile's left and top edges) or a
// slave pointing D bytes back; then the tail blocks.
struct RoadRecord
{
    bool master = true;
    uint32_t r = 0;
    uint32_t r2 = 0; // the second road flag word (written with content bit 3)
    std::vector<std::pair<int64_t, int64_t>> chain;
    uint32_t own = 0; // master: own points when slaves follow (0: none follow)
    int64_t name = -1;
    uint32_t g = 0;
    uint32_t limits = 0; // byte-coded G bit 0 value
    uint32_t distance = 0, position = 0, count = 0; // slave
    std::vector<uint32_t> related;                  // raw reference values
    std::vector<std::pair<uint32_t, uint32_t>> named; // named references: B, raw reference
    std::function<void(RecordWriter&)> address;       // the address block (content bit 4)
};

inline void WritePoints(RecordWriter& o, const std::vector<std::pair<int64_t, int64_t>>& pts)
{
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0) {
            for (int64_t c : {pts[0].first, pts[0].second}) {
                if (o.bit) {
                    bool wide = c >> o.widthA != 0;
                    o.Field(wide ? 1 : 0, 1);
                    o.Field(static_cast<uint64_t>(c), wide ? o.widthB : o.widthA);
                } else {
                    o.Leb(static_cast<uint64_t>(c));
                }
            }
            continue;
        }
        int64_t pu = pts[i - 1].first, pv = pts[i - 1].second;
        if (o.bit && i >= 2) {
            pu = 2 * pu - pts[i - 2].first;
            pv = 2 * pv - pts[i - 2].second;
        }
        o.Signed(pts[i].first - pu);
        o.Signed(pts[i].second - pv);
    }
}

inline void WriteRoad(RecordWriter& o, const RoadRecord& r, uint32_t content,
                      const DBReader::CMapBaseValues& v)
{
    if (r.master) {
        o.Word16(r.r);
        if (content & 8)
            o.Word16(r.r2);
        uint32_t total = static_cast<uint32_t>(r.chain.size());
        o.Varint((total - 2) << 1 | (r.own ? 1 : 0));
        if (r.own)
            o.Varint(r.own - 2);
        WritePoints(o, r.chain);
        if (content & 0x20)
            o.AVarint(static_cast<uint64_t>(r.name) << 1);
        o.Varint(r.g);
        const bool profiles = v.SupportsFeature(10);
        if ((r.g & 1) && profiles)
            o.Varint(0); // no limits in any profile
        else if (r.g & 1)
            o.Leb(r.limits);
        if (profiles)
            for (uint32_t i = 0; i < v.m_SpeedSlotCount; ++i)
                o.Small(0); // no limit intervals
    } else {
        o.AVarint(r.distance);
        if (o.bit) {
            o.Varint(r.position - 1);
            o.Varint(r.count - 2);
        } else {
            o.Leb((r.position - 1) << 8 | (r.count - 2) << 1);
        }
    }
    if (content & 2) {
        o.Small(static_cast<uint32_t>(r.related.size()));
        for (uint32_t v : r.related) {
            o.AVarint(v);
            o.Varint(3);
        }
    }
    if (content & 0x40) {
        o.Small(static_cast<uint32_t>(r.named.size()));
        for (const auto& n : r.named) {
            o.Varint(n.first);
            if (n.first & 1)
                o.Varint(77);
            o.AVarint(n.second);
        }
    }
    if ((content & 0x10) && r.address)
        r.address(o);
}

// Base values of a byte-coded map (format 2, no profile speeds, no terrain) or a bit-coded one
// (format 12, version 409: both), three speed profiles.
inline void InitValues(DBReader::CMapBaseValues& v, bool bitCoded)
{
    v.m_Format = bitCoded ? 12 : 2;
    v.m_MapVersion = bitCoded ? (409u << 16 | 7) : (271u << 16 | 7);
    v.m_SpeedSlotCount = 3;
    v.LINK_MAX_SHAPE_POINTS = 2000;
    v.m_ElevationScale = 10;
}

} // namespace dbtest
