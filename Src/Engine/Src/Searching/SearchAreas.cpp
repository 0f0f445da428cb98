#include "Engine/Searching/SearchInput.h"

namespace tevImpl {

uint64_t PackSearchPoint(int32_t longitude, int32_t latitude)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(latitude)) << 32) |
           static_cast<uint32_t>(longitude);
}

bool CSearchRectangleArea::Encode(zp::StructEncoder& nested) const
{
    return nested.WriteUnsignedField(1, PackSearchPoint(m_Lon1, m_Lat1)) &&
           nested.WriteUnsignedField(2, PackSearchPoint(m_Lon2, m_Lat2));
}

bool CSearchCircleArea::Encode(zp::StructEncoder& nested) const
{
    return nested.WriteUnsignedField(1, PackSearchPoint(m_Lon, m_Lat)) &&
           nested.WriteUnsignedField(2, m_Radius);
}

bool CSearchPolygonArea::Encode(zp::StructEncoder& nested) const
{
    zp::vector<zp::uint64> packed;
    for (const auto& v : m_Vertices)
        if (!packed.push_back(PackSearchPoint(v.first, v.second)))
            return false;
    return nested.WritePackedUnsigned(1, packed);
}

bool CSearchTileArea::Encode(zp::StructEncoder& nested) const
{
    zp::vector<zp::uint64> ids;
    for (uint32_t id : m_Tiles)
        if (!ids.push_back(id))
            return false;
    return nested.WritePackedUnsigned(1, ids);
}

} // namespace tevImpl
