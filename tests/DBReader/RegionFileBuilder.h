#pragma once

// Region map files (".cmap") assembled in a test: content header, directory, rectangle and
// sections, with knobs for the corruptions the installed maps list must catch.

#include "HeaderBuilder.h"

#include <map>

namespace dbtest {

struct RegionFile
{
    uint32_t kind = 3;
    uint32_t id = 1;
    int32_t flags = 0;
    uint32_t version = 0;
    bool sizeMatches = true; // stored size = file size
    uint8_t zeroByte = 0;
    int32_t rect[4] = {100, 900, 800, 200}; // min x, max y, max x, min y
    std::vector<std::pair<uint8_t, Bytes>> sections;

    Bytes Build() const
    {
        Writer body;
        uint32_t length = 21 + 5 * static_cast<uint32_t>(sections.size());
        body.U8(zeroByte).U32(length);
        for (const auto& s : sections)
            body.U8(s.first).U32(static_cast<uint32_t>(s.second.size()));
        for (int32_t v : rect)
            body.U32(static_cast<uint32_t>(v));
        for (const auto& s : sections)
            body.b.insert(body.b.end(), s.second.begin(), s.second.end());
        uint64_t total = 64 + body.b.size();
        Writer h;
        h.Raw("T39").U32(kind).U32(id).U32(static_cast<uint32_t>(flags));
        h.U16(version >> 16).U16(version & 0xFFFF);
        uint64_t stored = sizeMatches ? total : total + 1;
        h.U32(static_cast<uint32_t>(stored)).U32(static_cast<uint32_t>(stored >> 32));
        h.b.resize(64, 0);
        h.b.insert(h.b.end(), body.b.begin(), body.b.end());
        return h.b;
    }
};

inline uint32_t ReadU32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

} // namespace dbtest

namespace dbtest {

// A region-form tile: header (id, flags, sizes; section 6 with extra byte 7) and sections 0..6.
inline Bytes MakeTile(uint32_t id, const std::map<int, Bytes>& sections)
{
    Writer w;
    w.U32(id);
    uint32_t flags = 0;
    for (const auto& s : sections)
        flags |= 1u << s.first;
    w.Var(flags);
    for (const auto& s : sections) {
        if (s.first == 6)
            w.U8(7);
        w.Var(s.second.size());
    }
    for (const auto& s : sections)
        w.b.insert(w.b.end(), s.second.begin(), s.second.end());
    return w.b;
}

// A zone block of n tiles: presence bitmap, a varint size per present tile, the tiles' bytes.
inline Bytes ZoneBlock(uint32_t n, const std::map<uint32_t, Bytes>& tiles)
{
    Writer w;
    w.b.assign((n - 1) / 8 + 1, 0);
    for (const auto& t : tiles)
        w.b[t.first / 8] |= static_cast<uint8_t>(1u << (t.first % 8));
    for (const auto& t : tiles)
        w.Var(t.second.size());
    for (const auto& t : tiles)
        w.b.insert(w.b.end(), t.second.begin(), t.second.end());
    return w.b;
}

// A zone list with its blocks (region section 1, world tiles section 10).
inline Bytes ZoneList(const std::vector<std::pair<uint32_t, Bytes>>& zones)
{
    Writer w;
    w.Var(zones.size());
    for (const auto& z : zones)
        w.Var(z.first).Var(z.second.size());
    for (const auto& z : zones)
        w.b.insert(w.b.end(), z.second.begin(), z.second.end());
    return w.b;
}

} // namespace dbtest
