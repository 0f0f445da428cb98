#pragma once

// Request bodies of the point queries to the search service: contours of areas by their 64-bit
// contour ids, details of a labelled map point, and details of a world-map point of interest by
// its record keys. Each body is one group-framed message (0x03 ... 0x04).
//
// Threads: any (the caller's, before handing the body to the connection pool).

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Utils/LanguageCode.h"

#include <cstdint>

namespace http {

// Contours: ids as low and high words, index by index, with one flag byte each; the count is
// the length of low (high and flags must be at least as long, else false).
bool BuildContourBody(int32_t mapVersion, const zp::vector<uint32_t>& low,
                      const zp::vector<uint32_t>& high, const zp::vector<uint8_t>& flags,
                      zp::BinMem& body);

// Details of a labelled point at (longitude, latitude) in integer WGS.
bool BuildNodeDetailsBody(int32_t mapVersion, const char16_t* text, int32_t longitude,
                          int32_t latitude, bool detail, const zp::TLanguageCode& first,
                          const zp::TLanguageCode& second, zp::BinMem& body);

// Details of a world-map point of interest by the keys of its record.
struct TPoiKeys
{
    uint8_t m_Byte = 0;
    uint16_t m_Word1 = 0;
    uint16_t m_Word2 = 0;
    uint32_t m_Dword1 = 0;
    uint32_t m_Dword2 = 0;
};
bool BuildPoiDetailsBody(int32_t mapVersion, int32_t longitude, int32_t latitude,
                         const TPoiKeys& keys, const zp::TLanguageCode& first,
                         const zp::TLanguageCode& second, zp::BinMem& body);

} // namespace http
