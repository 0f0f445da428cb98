#include "Platform/Internet/StructEncoder.h"

#include <cstring>

namespace zp {
namespace {

bool PutVarint(BinMem& m, uint64 v)
{
    uint8 bytes[kMaxVarintBytes];
    uint32 n = EncodeVarint(v, bytes);
    return m.Write(bytes, n) == n;
}

} // namespace

StructEncoder::StructEncoder() : m_out(&m_own) {}

StructEncoder::StructEncoder(BinMem* target) : m_out(target) {}

StructEncoder::StructEncoder(StructEncoder&& other) noexcept
    : m_own(std::move(other.m_own)), m_out(other.m_out == &other.m_own ? &m_own : other.m_out),
      m_parent(other.m_parent), m_field(other.m_field)
{
}

void StructEncoder::Clear()
{
    if (m_out == &m_own) {
        m_own.SetSize(0);
        m_own.SeekStart();
    }
}

bool StructEncoder::WriteVarint64(uint64 v)
{
    return PutVarint(*m_out, v);
}

bool StructEncoder::WriteBytes(const void* data, uint64 n)
{
    return n == 0 || m_out->Write(data, n) == n;
}

bool StructEncoder::WriteTextField(uint32 field, const char* text, uint64 length)
{
    if (length == 0)
        return true;
    return WriteTag(field, KLength) && WriteVarint64(length) && WriteBytes(text, length);
}

bool StructEncoder::WriteBlobField(uint32 field, const BinMem& data)
{
    uint64 n = uint64(data.GetEnd() - data.GetData());
    return WriteTextField(field, reinterpret_cast<const char*>(data.GetData()), n);
}

bool StructEncoder::WriteSignedField(uint32 field, int64 v)
{
    return WriteTag(field, KVarint) && WriteVarint64(ZigZag(v));
}

bool StructEncoder::WriteUnsignedField(uint32 field, uint64 v)
{
    return WriteTag(field, KVarint) && WriteVarint64(v);
}

bool StructEncoder::WriteFloatField(uint32 field, float v)
{
    return WriteTag(field, KFixed32) && WriteBytes(&v, 4);
}

bool StructEncoder::WriteDoubleField(uint32 field, double v)
{
    return WriteTag(field, KFixed64) && WriteBytes(&v, 8);
}

bool StructEncoder::WritePacked(uint32 field)
{
    uint64 n = uint64(m_scratch.GetSize());
    bool ok = WriteTag(field, KLength) && WriteVarint64(n) && WriteBytes(m_scratch.GetData(), n);
    m_scratch.SetSize(0);
    m_scratch.SeekStart();
    return ok;
}

bool StructEncoder::WritePackedSigned(uint32 field, const vector<int64>& values)
{
    if (values.empty())
        return true;
    m_scratch.SetSize(0);
    m_scratch.SeekStart();
    for (int64 v : values)
        if (!PutVarint(m_scratch, ZigZag(v)))
            return false;
    return WritePacked(field);
}

bool StructEncoder::WritePackedUnsigned(uint32 field, const vector<uint64>& values)
{
    if (values.empty())
        return true;
    m_scratch.SetSize(0);
    m_scratch.SeekStart();
    for (uint64 v : values)
        if (!PutVarint(m_scratch, v))
            return false;
    return WritePacked(field);
}

bool StructEncoder::WritePackedFloats(uint32 field, const vector<float>& values)
{
    if (values.empty())
        return true;
    uint64 n = values.size() * 4;
    return WriteTag(field, KLength) && WriteVarint64(n) && WriteBytes(values.data(), n);
}

bool StructEncoder::WritePackedDoubles(uint32 field, const vector<double>& values)
{
    if (values.empty())
        return true;
    m_scratch.SetSize(0);
    m_scratch.SeekStart();
    for (double v : values)
        if (m_scratch.Write(&v, 8) != 8)
            return false;
    return WritePacked(field);
}

bool StructEncoder::WritePackedTexts(uint32 field, const vector<StringA>& values)
{
    if (values.empty())
        return true;
    m_scratch.SetSize(0);
    m_scratch.SeekStart();
    for (const StringA& s : values) {
        uint32 n = s.GetLength();
        if (!PutVarint(m_scratch, n) || (n && m_scratch.Write(s.GetPtr(), n) != n))
            return false;
    }
    return WritePacked(field);
}

bool StructEncoder::Finish()
{
    if (!m_parent)
        return WriteMarker(0x04);
    bool ok = m_parent->WriteBlobField(m_field, m_own);
    Clear();
    return ok;
}

} // namespace zp
