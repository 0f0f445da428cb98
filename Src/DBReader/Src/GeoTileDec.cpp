#include "DBReader/GeoTileDec.h"

namespace tb {

bool TGeoTileDec::OnStructBegin(bool& skip)
{
    skip = false;
    return true;
}

bool TGeoTileDec::OnStructEnd(uint32 /*endTag*/)
{
    return true;
}

bool TGeoTileDec::RegisterFields(zp::StructDecoder& decoder)
{
    if (!emplace_back()) {
        clear_alloc_failed();
        return false;
    }
    TGeoTileFeature& f = back();
    return decoder.AddField(1, &f.id) && decoder.AddField(2, &f.code) &&
           decoder.AddStruct(3, &f.box, RegisterBoxFields) &&
           decoder.AddStructArray(4, &f.points, RegisterSerialPointFields) &&
           decoder.AddField(5, &f.shortValues) && decoder.AddField(6, &f.keys) &&
           decoder.AddField(7, &f.values) &&
           decoder.AddStruct(8, &f.position, RegisterPositionFields);
}

bool TGeoTileDec::RegisterBoxFields(zp::StructDecoder& decoder, CBox& box)
{
    return decoder.AddFieldCast<zp::int32>(1, &box.m_left) &&
           decoder.AddFieldCast<zp::int32>(2, &box.m_top) &&
           decoder.AddFieldCast<zp::int32>(3, &box.m_right) &&
           decoder.AddFieldCast<zp::int32>(4, &box.m_bottom);
}

bool TGeoTileDec::RegisterSerialPointFields(zp::StructDecoder& decoder, TSerialPoint& point)
{
    return decoder.AddFieldCast<zp::int32>(3, &point.x) &&
           decoder.AddFieldCast<zp::int32>(4, &point.y) && decoder.AddField(5, &point.flag);
}

bool TGeoTileDec::RegisterPositionFields(zp::StructDecoder& decoder, zp::Vec2<double>& position)
{
    return decoder.AddFieldCast<zp::int32>(1, &position.x) &&
           decoder.AddFieldCast<zp::int32>(2, &position.y);
}

bool LocateTileParts(zp::Stream& stream, float formatVersion, int64& extraPosition,
                     uint64& extraLength, int64& messagePosition, uint64& messageLength)
{
    extraPosition = 0;
    extraLength = 0;
    messagePosition = 0;
    messageLength = 0;
    if (!stream.SeekStart())
        return false;
    const int64 size = stream.GetSize();
    if (formatVersion < 2.0f) {
        messageLength = size > 0 ? static_cast<uint64>(size) : 0;
        return true;
    }
    // Each length is checked against what the stream still holds before it is used.
    uint64 a = 0, b = 0;
    if (!stream.Read(a) || a > static_cast<uint64>(size - stream.Tell()))
        return false;
    extraLength = a;
    if (!stream.Skip(static_cast<int64>(a)) || !stream.Read(b) ||
        b > static_cast<uint64>(size - stream.Tell()))
        return false;
    messageLength = b;
    messagePosition = stream.Tell();
    return true;
}

} // namespace tb
