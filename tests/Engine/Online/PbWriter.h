#pragma once

// Writes protobuf-wire test data: varints, zigzag varints, counted bytes, nested messages and
// group-framed top-level records, so that tests state replies field by field.

#include <cstdint>
#include <string>

namespace online_test {

class Pb
{
public:
    Pb& U(uint32_t field, uint64_t v)
    {
        Tag(field, 0);
        Varint(v);
        return *this;
    }
    Pb& S(uint32_t field, int64_t v)
    {
        Tag(field, 0);
        Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        return *this;
    }
    Pb& B(uint32_t field, const std::string& bytes)
    {
        Tag(field, 2);
        Varint(bytes.size());
        m_Bytes += bytes;
        return *this;
    }
    Pb& M(uint32_t field, const Pb& nested) { return B(field, nested.m_Bytes); }
    // The record framed as a top-level group.
    std::string Group() const { return "\x03" + m_Bytes + "\x04"; }
    const std::string& Bytes() const { return m_Bytes; }

private:
    void Tag(uint32_t field, uint32_t wire) { Varint(field * 8ull + wire); }
    void Varint(uint64_t v)
    {
        while (v >= 0x80) {
            m_Bytes += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        m_Bytes += static_cast<char>(v);
    }
    std::string m_Bytes;
};

} // namespace online_test
