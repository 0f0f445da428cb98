#pragma once

// Support of the offline map provider tests: the map tile cache fixture (a platform per test,
// the writer's grid world map behind a map tile cache on demand), a name table that stands in
// for the map's strings and counts its reads, and records built by hand in a tile's arena.

#include "../Platform/Utils/LogCapture.h"
#include "MapCacheTestSupport.h"

#include "DataProvider/MapTileProvider.h"

#include <map>
#include <string>

namespace mptest {

using namespace mctest;
using zp::uint16;
using zp::wchar16;

inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline std::string Narrow(const wchar16* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(char(*text));
    return out;
}

// Texts by (string tile, offset); every read is counted, misses answer null.
class FakeStrings : public dp::IMapStrings
{
public:
    const wchar16* ReadString(uint32 offset, uint32 tile, zp::int32 selector) override
    {
        ++m_reads;
        m_selectors.push_back(selector);
        auto it = m_texts.find({tile, offset});
        if (it == m_texts.end())
            return nullptr;
        m_buffer = it->second + (selector == 2 ? U16("'") : std::u16string());
        return m_buffer.c_str();
    }
    const wchar16* ReadString2Langs(uint32 offset, uint32 tile,
                                    const zp::TLanguageCode languages[2],
                                    const wchar16* format) override
    {
        ++m_reads;
        auto it = m_texts.find({tile, offset});
        if (it == m_texts.end())
            return nullptr;
        zp::StringA a, b;
        languages[0].GetString(a);
        languages[1].GetString(b);
        m_buffer = U16(a.GetPtr()) + U16("|") + U16(b.GetPtr()) + U16("|") + it->second +
                   std::u16string(format);
        return m_buffer.c_str();
    }
    zp::TLanguageCode GetMapLanguage() override
    {
        zp::TLanguageCode code("deu");
        code.NormalizeLanguage(0);
        return code;
    }
    void Put(uint32 tile, uint32 offset, const std::string& text)
    {
        m_texts[{tile, offset}] = U16(text);
    }

    std::map<std::pair<uint32, uint32>, std::u16string> m_texts;
    std::u16string m_buffer;
    int m_reads = 0;
    std::vector<zp::int32> m_selectors;
};

// n points from the allocator: (x0 + i * dx, y0 + i * dy).
inline zp::WgsPoint* Points(DBReader::IAllocator& a, uint32 n, int32 x0, int32 y0, int32 dx,
                            int32 dy)
{
    auto* p = static_cast<zp::WgsPoint*>(a.Allocate(sizeof(zp::WgsPoint) * n));
    for (uint32 i = 0; p && i < n; ++i) {
        p[i].x = x0 + int32(i) * dx;
        p[i].y = y0 + int32(i) * dy;
    }
    return p;
}

inline zp::WgsPoint* Points(DBReader::IAllocator& a, const std::vector<std::pair<int, int>>& xy)
{
    auto* p = static_cast<zp::WgsPoint*>(a.Allocate(sizeof(zp::WgsPoint) * xy.size()));
    for (size_t i = 0; p && i < xy.size(); ++i) {
        p[i].x = xy[i].first;
        p[i].y = xy[i].second;
    }
    return p;
}

inline dp::TRect Rect(int32 x0, int32 y0, int32 x1, int32 y1)
{
    dp::TRect r;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    return r;
}

class MapProviderTest : public MapCacheTest
{
protected:
    void SetUp() override
    {
        MapCacheTest::SetUp();
        m_Strings = zp::make_shared<FakeStrings>();
    }
    zp::shared_ptr<dp::IMapStrings> Strings() { return zp::shared_ptr<dp::IMapStrings>(m_Strings); }
    static bool Logged(const std::string& part) { return !zptest::LinesWith(part).empty(); }

    zp::shared_ptr<FakeStrings> m_Strings;
};

} // namespace mptest
