#pragma once

// Writers of overlay info streams for the tests: sections, group-framed payload messages written
// with the platform's StructEncoder, counted string tables.

#include "../Platform/Utils/PlatformFixture.h"

#include "Tile/InfoDecoder.h"

#include "Platform/Internet/StructEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tbtest {

using zp::BinMem;
using zp::StructEncoder;
using Fill = std::function<void(StructEncoder&)>;

// One group-framed message appended to payload.
inline void Message(BinMem& payload, const Fill& fill)
{
    StructEncoder root(&payload);
    ASSERT_TRUE(root.Begin());
    fill(root);
    ASSERT_TRUE(root.Finish());
}

inline void Nested(StructEncoder& parent, zp::uint32 field, const Fill& fill)
{
    StructEncoder nested;
    nested.SetParent(&parent, field);
    fill(nested);
    ASSERT_TRUE(nested.Finish());
}

inline void Text(StructEncoder& e, zp::uint32 field, const std::string& text)
{
    ASSERT_TRUE(e.WriteTextField(field, text.data(), text.size()));
}

inline std::string Bytes(const BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetData()),
                       size_t(m.GetEnd() - m.GetData()));
}

inline void Append(BinMem& out, const std::string& bytes)
{
    out.SeekEnd();
    ASSERT_EQ(out.Write(bytes.data(), bytes.size()), bytes.size());
}

// Tag, uint64 LE length, payload.
inline void Section(BinMem& stream, const char* tag, const std::string& payload)
{
    std::string s(tag, 4);
    const zp::uint64 n = payload.size();
    s.append(reinterpret_cast<const char*>(&n), 8);
    Append(stream, s + payload);
}

inline void Section(BinMem& stream, const char* tag, const BinMem& payload)
{
    Section(stream, tag, Bytes(payload));
}

// Entries of a uint32 LE byte count and the bytes.
inline std::string Counted(const std::vector<std::string>& entries)
{
    std::string s;
    for (const std::string& e : entries) {
        const zp::uint32 n = zp::uint32(e.size());
        s.append(reinterpret_cast<const char*>(&n), 4);
        s += e;
    }
    return s;
}

inline BinMem Blob(const std::string& bytes)
{
    BinMem m;
    m.Write(bytes.data(), bytes.size());
    m.SeekStart();
    return m;
}

// An "ores" payload: version, uid, name, display name, icon id, tile level, provider kind and
// the placeholder prefix.
struct TInfoFields
{
    float version = 1.0f;
    zp::uint32 uid = 42;
    std::string name = "plain";
    std::string nameText = "$title";
    zp::uint32 iconId = 5;
    zp::uint32 tileLevel = 12;
    zp::uint32 providerKind = 1;
    std::string prefix = "$";
};

inline std::string InfoPayload(const TInfoFields& f)
{
    BinMem p;
    Message(p, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteFloatField(1, f.version));
        Nested(e, 2, [&](StructEncoder& d) {
            Nested(d, 1, [&](StructEncoder& g) {
                ASSERT_TRUE(g.WriteUnsignedField(1, f.uid));
                Text(g, 2, f.name);
                Text(g, 3, f.nameText);
                ASSERT_TRUE(g.WriteUnsignedField(4, f.iconId));
            });
            Nested(d, 3, [&](StructEncoder& fl) {
                ASSERT_TRUE(fl.WriteUnsignedField(1, f.providerKind));
                ASSERT_TRUE(fl.WriteUnsignedField(3, f.tileLevel));
            });
        });
        Nested(e, 3, [&](StructEncoder& x) {
            Nested(x, 1, [&](StructEncoder& pr) { Text(pr, 1, f.prefix); });
        });
    });
    return Bytes(p);
}

// A "tres" payload: placeholders (name, index) and tables (iso, entries).
inline std::string
TranslationsPayload(const std::vector<std::pair<std::string, zp::uint64>>& placeholders,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& tables)
{
    BinMem p;
    Message(p, [&](StructEncoder& e) {
        for (const auto& [name, index] : placeholders)
            Nested(e, 1, [&](StructEncoder& ph) {
                Text(ph, 1, name);
                ASSERT_TRUE(ph.WriteUnsignedField(2, index));
            });
        for (const auto& [iso, entries] : tables)
            Nested(e, 2, [&](StructEncoder& t) {
                Text(t, 1, iso);
                ASSERT_TRUE(t.WriteBlobField(2, Blob(Counted(entries))));
            });
    });
    return Bytes(p);
}

// A "kres" payload with the two pools.
inline std::string KeyValuesPayload(const std::string& keys, const std::string& values)
{
    BinMem p;
    Message(p, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteBlobField(2, Blob(keys)));
        ASSERT_TRUE(e.WriteBlobField(3, Blob(values)));
    });
    return Bytes(p);
}

class OverlayInfoTest : public zptest::PlatformTest
{
};

} // namespace tbtest
