#pragma once

// StructEncoder: the protobuf-wire writer that matches StructDecoder. A root encoder writes into
// the caller's BinMem and frames its message with the bytes 0x03 (start) and 0x04 (end); a nested
// encoder collects its fields in a buffer of its own and, when finished, appends them to its
// parent as one length-delimited field (nothing when it is empty). Every writer answers false
// when the stream could not grow. One thread.
//
//   varint   base-128 groups of 7 bits, least significant first, high bit on all but the last
//   tag      field number x 8 + wire type (0 varint, 1 fixed64, 2 length-delimited, 5 fixed32)
//   zigzag   (n << 1) ^ (n >> 63)

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/Varint.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class StructEncoder
{
public:
    enum WireType : uint32 { KVarint = 0, KFixed64 = 1, KLength = 2, KFixed32 = 5 };

    // A nested encoder with its own buffer.
    StructEncoder();
    // A root encoder writing into target.
    explicit StructEncoder(BinMem* target);
    StructEncoder(StructEncoder&& other) noexcept;
    StructEncoder(const StructEncoder&) = delete;
    StructEncoder& operator=(const StructEncoder&) = delete;

    void SetParent(StructEncoder* parent, uint32 field)
    {
        m_parent = parent;
        m_field = field;
    }
    StructEncoder* GetParent() const { return m_parent; }
    uint32 GetField() const { return m_field; }
    BinMem* GetOutput() const { return m_out; }
    // Empties a nested encoder's buffer.
    void Clear();

    static uint64 ZigZag(int64 v) { return ZigZag64(v); }

    bool WriteVarint32(uint32 v) { return WriteVarint64(v); }
    bool WriteVarint64(uint64 v);
    bool WriteBytes(const void* data, uint64 n);
    bool WriteMarker(uint8 marker) { return WriteBytes(&marker, 1); }
    bool WriteTag(uint32 field, uint32 wire) { return WriteVarint64((uint64(field) << 3) | wire); }
    // Text as varint length and bytes; nothing for an empty text.
    bool WriteTextField(uint32 field, const char* text, uint64 length);
    bool WriteBlobField(uint32 field, const BinMem& data);
    bool WriteSignedField(uint32 field, int64 v);
    bool WriteUnsignedField(uint32 field, uint64 v);
    bool WriteFloatField(uint32 field, float v);
    bool WriteDoubleField(uint32 field, double v);
    // Packed runs: tag, varint byte count, elements. Nothing for an empty list.
    bool WritePackedSigned(uint32 field, const vector<int64>& values);
    bool WritePackedUnsigned(uint32 field, const vector<uint64>& values);
    bool WritePackedFloats(uint32 field, const vector<float>& values);
    bool WritePackedDoubles(uint32 field, const vector<double>& values);
    bool WritePackedTexts(uint32 field, const vector<StringA>& values);

    // Root: the start byte 0x03.
    bool Begin() { return WriteMarker(0x03); }
    // Nested: appends the content to the parent as a field (nothing when empty) and empties the
    // buffer. Root: the end byte 0x04.
    bool Finish();

private:
    bool WritePacked(uint32 field);

    BinMem m_own;
    BinMem* m_out;
    BinMem m_scratch; // packed runs are built here first: their length goes before them
    StructEncoder* m_parent = nullptr;
    uint32 m_field = 0;
};

} // namespace zp
