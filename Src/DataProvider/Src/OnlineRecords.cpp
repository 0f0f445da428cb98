// The records of the online tile protocol, read with the platform's struct decoder and written
// with its struct encoder.

#include "DataProvider/OnlineRecords.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Internet/StructEncoder.h"

#include <cstring>

namespace dp {

namespace {

struct TInfoFields
{
    static constexpr bool kFixedFieldDecoders = true;
    zp::uint64 timeMs = 0;
    zp::uint32 validity = 0;
    zp::StructInfoDecoder block;
    bool sendHashes = false;
    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddField(1, &timeMs) && d.AddField(2, &validity) && d.AddField(3, &block) &&
               d.AddField(4, &sendHashes);
    }
};

struct TStatusFields
{
    zp::uint64 timeMs = 0;
    zp::uint32 value2 = 0;
    zp::vector<zp::uint64>* unchanged = nullptr;
    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddField(1, &timeMs) && d.AddField(2, &value2) && d.AddField(3, unchanged);
    }
};

// The tile record and the foreign-data entry share their fields: id, hash, data.
struct TTileFields
{
    static constexpr bool kFixedFieldDecoders = true;
    zp::uint64 tileId = 0;
    zp::BinMem hash;
    zp::StructInfoDecoder data;
    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddField(1, &tileId) && d.AddField(2, &hash) && d.AddField(3, &data);
    }
};

// One main message from the stream's position, bounded by the stream's end.
template <class T> bool DecodeOne(zp::BinMem& stream, T& fields)
{
    zp::_CBMainStructDecoderRef<T> decoder(fields);
    if (!decoder.IsReady())
        return false;
    zp::CBInput in(stream);
    return decoder.Step(in) == zp::CBDone;
}

} // namespace

bool DecodeInfo(zp::BinMem& reply, TInfo& out)
{
    TInfoFields f;
    if (!DecodeOne(reply, f))
        return false;
    out.timeMs = f.timeMs;
    out.validity = f.validity;
    out.blockOffset = f.block.m_position;
    out.blockSize = f.block.m_size;
    out.sendHashes = f.sendHashes;
    return true;
}

namespace dec {

bool TData::HasHash() const
{
    for (zp::uint32 i = 0; i < 8; ++i)
        if (hash[i] != 0)
            return true;
    return false;
}

bool DecodeStatus(const zp::uint8* data, zp::uint32 length, TStatus& out)
{
    zp::BinMem part(data, length, false);
    TStatusFields f;
    out.unchanged.clear();
    f.unchanged = &out.unchanged;
    if (!DecodeOne(part, f))
        return false;
    out.timeMs = f.timeMs;
    out.value2 = f.value2;
    return out.GetStamp() != 0;
}

bool DecodeData(zp::BinMem& record, TData& out)
{
    TTileFields f;
    if (!DecodeOne(record, f) || f.data.m_size == 0 || f.hash.GetSize() > KHashSize)
        return false;
    out.tileId = f.tileId;
    std::memset(out.hash, 0, sizeof(out.hash));
    if (f.hash.GetSize() > 0)
        std::memcpy(out.hash, f.hash.GetData(), size_t(f.hash.GetSize()));
    out.payloadOffset = f.data.m_position;
    out.payloadSize = f.data.m_size;
    return true;
}

bool EncodeData(zp::BinMem& out, zp::uint64 tileId, const zp::uint8* hash, const void* payload,
                zp::uint32 size)
{
    zp::StructEncoder e(&out);
    if (!e.Begin() || !e.WriteUnsignedField(1, tileId))
        return false;
    if (hash && (!e.WriteTag(2, zp::StructEncoder::KLength) || !e.WriteVarint32(KHashSize) ||
                 e.WriteBytes(hash, KHashSize) != true))
        return false;
    return e.WriteTag(3, zp::StructEncoder::KLength) && e.WriteVarint32(size) &&
           (size == 0 || e.WriteBytes(payload, size)) && e.Finish();
}

} // namespace dec

namespace online {

bool DecodeTilesData(zp::BinMem& reply, zp::vector<TTileEntry>& out)
{
    out.clear();
    TTileFields f;
    zp::_CBMainStructDecoderRef<TTileFields> decoder(f);
    if (!decoder.IsReady())
        return false;
    zp::CBInput in(reply);
    while (reply.GetRemaining() > 0) {
        f.tileId = 0;
        f.hash.SetSize(0);
        f.data = zp::StructInfoDecoder();
        decoder.SetTarget(f);
        if (decoder.Step(in) != zp::CBDone || f.hash.GetSize() > dec::KHashSize)
            break;
        TTileEntry entry;
        entry.tileId = f.tileId;
        entry.hasHash = f.hash.GetSize() > 0;
        if (entry.hasHash)
            std::memcpy(entry.hash, f.hash.GetData(), size_t(f.hash.GetSize()));
        entry.dataOffset = f.data.m_position;
        entry.dataSize = f.data.m_size;
        if (!out.push_back(entry))
            return false;
    }
    return !out.empty();
}

} // namespace online
} // namespace dp
