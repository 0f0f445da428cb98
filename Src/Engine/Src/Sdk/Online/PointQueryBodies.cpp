#include "Engine/Sdk/Online/PointQueryBodies.h"

#include "Engine/Sdk/Online/SdkHttpFrame.h"

namespace http {

namespace {

constexpr uint8_t KContourQuery = 4;
constexpr uint8_t KPoiDetailsQuery = 8;
constexpr uint8_t KNodeDetailsQuery = 9;

} // namespace

bool BuildContourBody(int32_t mapVersion, const zp::vector<uint32_t>& low,
                      const zp::vector<uint32_t>& high, const zp::vector<uint8_t>& flags,
                      zp::BinMem& body)
{
    if (high.size() < low.size() || flags.size() < low.size())
        return false;
    zp::StructEncoder root(&body);
    CBodyWriter w(root);
    bool ok = root.Begin() && w.U32(2, mapVersion) && w.U8(3, KContourQuery);
    for (uint64_t i = 0; ok && i < low.size(); ++i) {
        zp::StructEncoder contour;
        contour.SetParent(&root, 8);
        CBodyWriter c(contour);
        ok = c.U32(1, high[i]) && c.U32(2, low[i]) && c.U8(3, flags[i]) && contour.Finish();
    }
    return ok && root.Finish();
}

bool BuildNodeDetailsBody(int32_t mapVersion, const char16_t* text, int32_t longitude,
                          int32_t latitude, bool detail, const zp::TLanguageCode& first,
                          const zp::TLanguageCode& second, zp::BinMem& body)
{
    zp::StructEncoder root(&body);
    CBodyWriter w(root);
    return root.Begin() && w.U32(2, mapVersion) && w.U8(3, KNodeDetailsQuery) &&
           w.U32(4, longitude) && w.U32(5, latitude) && w.Text(6, text) &&
           w.U16(11, detail ? 1 : 2) && w.Lang(20, first) && w.Lang(21, second) && root.Finish();
}

bool BuildPoiDetailsBody(int32_t mapVersion, int32_t longitude, int32_t latitude,
                         const TPoiKeys& keys, const zp::TLanguageCode& first,
                         const zp::TLanguageCode& second, zp::BinMem& body)
{
    zp::StructEncoder root(&body);
    CBodyWriter w(root);
    // Fields 14 and 17 carry the second word key in two encodings.
    return root.Begin() && w.U32(2, mapVersion) && w.U8(3, KPoiDetailsQuery) &&
           w.U32(4, longitude) && w.U32(5, latitude) && w.U32(12, keys.m_Byte) &&
           w.U32(13, keys.m_Word1) && w.U32(14, keys.m_Word2) && w.U32(15, keys.m_Dword1) &&
           w.U32(16, keys.m_Dword2) && w.Z32(17, keys.m_Word2) && w.Lang(20, first) &&
           w.Lang(21, second) && root.Finish();
}

} // namespace http
