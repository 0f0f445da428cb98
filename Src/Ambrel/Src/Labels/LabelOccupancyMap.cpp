#include "Ambrel/Labels/LabelOccupancyMap.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

#include <cstring>

namespace zp {

namespace {

// Rows are handled in 64-bit words: with bit x of a row at bit x mod 8 of byte x / 8, a
// little-endian word loaded at byte 8k holds columns 64k .. 64k + 63 in bit order. The bits are
// allocated with KPad spare bytes, so a word starting in the last row's last bytes stays inside.
constexpr uint64 KPad = 8;

inline uint64 Load(const uint8* p)
{
    uint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void Store(uint8* p, uint64 w)
{
    std::memcpy(p, &w, 8);
}

// Columns from c upward within its word, and up to (including) c.
inline uint64 FromMask(int32 c)
{
    return ~uint64(0) << (c & 63);
}

inline uint64 UpToMask(int32 c)
{
    return ~uint64(0) >> (63 - (c & 63));
}

} // namespace

LabelOccupancyMap::LabelOccupancyMap() = default;

LabelOccupancyMap::~LabelOccupancyMap()
{
    CoreFree(m_bits);
}

uint32 LabelOccupancyMap::TextHash(const wchar16* text)
{
    uint32 h = 0;
    if (!text)
        return h;
    for (; *text; ++text) {
        h = h * 31u + uint32(*text & 0xFF);
        h = h * 31u + uint32((*text >> 8) & 0xFF);
    }
    return h;
}

bool LabelOccupancyMap::SetRect(const TRect& rect)
{
    const TRect r(rect.minX, rect.minY, rect.maxX, rect.maxY, true);
    if (r.minX != m_rect.minX || r.minY != m_rect.minY || r.maxX != m_rect.maxX ||
        r.maxY != m_rect.maxY) {
        m_rect = r;
        // The old bits never serve a new rectangle: a zero-sized or failed one has none.
        CoreFree(m_bits);
        m_bits = nullptr;
        m_rowBytes = 0;
        m_markedRow0 = KNoRow;
        m_markedRow1 = -1;
        const int32 w = GetWidth(), h = GetHeight();
        if (w != 0 && h != 0) {
            m_rowBytes = (w - 1) / 8 + 1;
            m_bits = static_cast<uint8*>(CoreCalloc(uint64(h) * uint64(m_rowBytes) + KPad, 1));
            if (!m_bits) {
                m_rowBytes = 0;
                m_dirty = 1;
                return false;
            }
        }
    }
    m_dirty = 1;
    return true;
}

void LabelOccupancyMap::ReleaseBitmap()
{
    CoreFree(m_bits);
    m_bits = nullptr;
    m_rect = TRect();
    m_rowBytes = 0;
    m_markedRow0 = KNoRow;
    m_markedRow1 = -1;
}

void LabelOccupancyMap::SetSteps(int32)
{
    m_rowStep = 2;
    m_pathStep = 0x40000;
}

void LabelOccupancyMap::Clear()
{
    if (!m_bits || !m_dirty)
        return;
    m_dirty = 0;
    // Only the rows marked since the last clear hold set bits.
    if (m_markedRow0 <= m_markedRow1)
        std::memset(m_bits + int64(m_markedRow0) * m_rowBytes, 0,
                    uint64(m_markedRow1 - m_markedRow0 + 1) * uint64(m_rowBytes));
    m_markedRow0 = KNoRow;
    m_markedRow1 = -1;
    m_texts.clear();
}

void LabelOccupancyMap::SetSpan(int32 y, int32 x0, int32 x1)
{
    // Columns relative to the map's left edge (0 for the labeller's viewport).
    const int32 c0 = x0 - m_rect.minX, c1 = x1 - m_rect.minX;
    const int32 row = y - m_rect.minY;
    NoteRows(row, row);
    SetSpans(m_bits + int64(row) * m_rowBytes, 1, c0, c1);
}

void LabelOccupancyMap::SetSpans(uint8* row, int32 rows, int32 c0, int32 c1) const
{
    const int32 w0 = c0 >> 6, w1 = c1 >> 6;
    const uint64 first = FromMask(c0), last = UpToMask(c1);
    // Locals: stores through the bits could alias the members as far as the compiler knows.
    const int64 stride = m_rowBytes;
    uint8* p0 = row + int64(w0) * 8;
    if (w0 == w1) {
        // Read-modify-write of a whole word: bytes past the row keep their values.
        const uint64 m = first & last;
        for (int32 i = 0; i < rows; ++i, p0 += stride)
            Store(p0, Load(p0) | m);
        return;
    }
    const int32 words = w1 - w0;
    for (int32 i = 0; i < rows; ++i, p0 += stride) {
        Store(p0, Load(p0) | first);
        for (int32 k = 1; k < words; ++k)
            Store(p0 + 8 * k, ~uint64(0));
        uint8* pl = p0 + 8 * words;
        Store(pl, Load(pl) | last);
    }
}

bool LabelOccupancyMap::TestRows(int32 y0, int32 y1, int32 x0, int32 x1) const
{
    const int32 c0 = x0 - m_rect.minX, c1 = x1 - 1 - m_rect.minX;
    const int32 w0 = c0 >> 6, w1 = c1 >> 6;
    const uint64 first = FromMask(c0), last = UpToMask(c1);
    const uint8* base = m_bits + int64(w0) * 8;
    const int32 words = w1 - w0;
    const int32 r0 = y0 - m_rect.minY, r1 = y1 - m_rect.minY;
    const int64 stride = m_rowBytes;
    const int32 step = m_rowStep;
    // Rows r0, r0 + step, ... and r1 when the stepping does not land on it. One branch per row:
    // the words of a row are ORed together first.
    const uint64 m0 = words == 0 ? (first & last) : first;
    int32 r = r0;
    for (;;) {
        const uint8* p = base + int64(r) * stride;
        uint64 hit = Load(p) & m0;
        if (words != 0) {
            hit |= Load(p + 8 * words) & last;
            for (int32 k = 1; k < words; ++k)
                hit |= Load(p + 8 * k);
        }
        if (hit)
            return true;
        if (r == r1)
            return false;
        r += step;
        if (r > r1)
            r = r1;
    }
}

void LabelOccupancyMap::MarkRect(const TRect& rect)
{
    if (!m_bits)
        return;
    TRect r = rect;
    const bool overlaps = r.Intersect(m_rect);
    m_dirty = 1;
    if (!overlaps || r.maxX <= r.minX || r.maxY <= r.minY)
        return;
    const int32 row0 = r.minY - m_rect.minY;
    NoteRows(row0, r.maxY - 1 - m_rect.minY);
    SetSpans(m_bits + int64(row0) * m_rowBytes, r.maxY - r.minY, r.minX - m_rect.minX,
             r.maxX - 1 - m_rect.minX);
}

void LabelOccupancyMap::MarkPolygon(const TPoint* points, uint32 count)
{
    if (!m_bits || !points || count == 0)
        return;
    m_dirty = 1;
    if (count > 1 && points[count - 1] == points[0])
        --count;
    TRect box(points, count);
    if (!box.Intersect(m_rect) || box.maxX <= box.minX || box.maxY <= box.minY)
        return;
    if (box.maxY == m_rect.maxY)
        --box.maxY;
    if (box.maxX == m_rect.maxX)
        --box.maxX;
    vector<int32> crossings;
    if (!crossings.reserve(count))
        return;
    for (int32 y = box.minY; y <= box.maxY; ++y) {
        crossings.clear();
        const TPoint* prev = &points[count - 1];
        for (uint32 i = 0; i < count; ++i) {
            const TPoint& cur = points[i];
            if ((prev->y <= y && y < cur.y) || (cur.y <= y && y < prev->y)) {
                const int64 x = int64(cur.x) + (int64(y) - cur.y) * (int64(prev->x) - cur.x) /
                                                   (int64(prev->y) - cur.y);
                crossings.push_back(int32(x));
            }
            prev = &cur;
        }
        const uint64 n = crossings.size();
        if (n == 2) {
            if (crossings[0] > crossings[1]) {
                const int32 t = crossings[0];
                crossings[0] = crossings[1];
                crossings[1] = t;
            }
        } else if (n > 2) {
            for (uint64 i = 1; i < n; ++i) // insertion sort: a handful of crossings per row
                for (uint64 j = i; j > 0 && crossings[j - 1] > crossings[j]; --j) {
                    const int32 t = crossings[j];
                    crossings[j] = crossings[j - 1];
                    crossings[j - 1] = t;
                }
        }
        for (uint64 i = 0; i + 1 < n; i += 2) {
            const int32 a = crossings[i], b = crossings[i + 1];
            if (a > box.maxX)
                break;
            if (b >= box.minX && a < b)
                SetSpan(y, a < box.minX ? box.minX : a, b > box.maxX ? box.maxX : b);
        }
    }
}

void LabelOccupancyMap::MarkPolyline(const TPoint* points, uint32 count, int32 width)
{
    if (!m_bits || !points || count < 2)
        return;
    const int64 h = DoubleToIntRound<int64>(double(width) * 0.5 * 65536.0);
    for (uint32 i = 1; i < count; ++i) {
        const TPoint& s = points[i - 1];
        const TPoint& e = points[i];
        const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        const int64 ux = len > 0 ? DoubleToIntRound<int64>(65536.0 * dx / len) : 0;
        const int64 uy = len > 0 ? DoubleToIntRound<int64>(65536.0 * dy / len) : 0;
        // Offsets in 16.16 of the 16.16 unit vector times the 16.16 half width.
        const int64 ox = (uy * h) >> 16, oy = (ux * h) >> 16;
        const int64 sx = int64(s.x) << 16, sy = int64(s.y) << 16;
        const int64 ex = int64(e.x) << 16, ey = int64(e.y) << 16;
        TPoint quad[4] = {
            TPoint(int32((sx - ox) >> 16), int32((sy + oy) >> 16)),
            TPoint(int32((ex - ox) >> 16), int32((ey + oy) >> 16)),
            TPoint(int32((ex + ox) >> 16), int32((ey - oy) >> 16)),
            TPoint(int32((sx + ox) >> 16), int32((sy - oy) >> 16)),
        };
        MarkPolygon(quad, 4);
    }
}

void LabelOccupancyMap::MarkSegmentTo(int32 x, int32 y)
{
    const TPoint line[2] = {m_segmentStart, TPoint(x, y)};
    MarkPolyline(line, 2, m_lineWidth < 3 ? 2 : m_lineWidth);
}

bool LabelOccupancyMap::TestRect(const TRect& rect) const
{
    if (!m_bits)
        return false;
    TRect r = rect;
    if (!r.Intersect(m_rect) || r.maxX <= r.minX || r.maxY <= r.minY)
        return false;
    return TestRows(r.minY, r.maxY - 1, r.minX, r.maxX);
}

bool LabelOccupancyMap::IsRectFree(const TRect& rect) const
{
    TRect r = rect;
    if (!r.Intersect(m_rect) || r.maxX <= r.minX || r.maxY <= r.minY)
        return false;
    return !TestRect(rect);
}

bool LabelOccupancyMap::TestPoint(int32 x, int32 y, bool insideOnly) const
{
    if (!InsideMap(x, y))
        return !insideOnly;
    if (!m_bits)
        return false;
    return Bit(x - m_rect.minX, y - m_rect.minY);
}

bool LabelOccupancyMap::TestRays(const float* rays, uint32 count) const
{
    if (!m_bits || !rays)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        const float* r = rays + 5 * i;
        const int64 length = DoubleToInt<int64>(double(r[4]) * 65536.0);
        for (int64 d = 0; d <= length; d += m_pathStep) {
            const double t = double(d) / 65536.0;
            const int32 x = DoubleToInt<int32>(r[0] + r[2] * t);
            const int32 y = DoubleToInt<int32>(r[1] + r[3] * t);
            if (InsideMap(x, y) && Bit(x - m_rect.minX, y - m_rect.minY))
                return true;
        }
    }
    return false;
}

bool LabelOccupancyMap::TestPath(const float* segments, uint32 count, int32& flags) const
{
    if (!segments)
        return false;
    const double step = double(m_pathStep) / 65536.0;
    for (uint32 i = 0; i < count; ++i) {
        const float* s = segments + 5 * i;
        const double sx = s[0], sy = s[1], dx = s[2], dy = s[3], length = s[4];
        const int32 x0 = DoubleToIntRound<int32>(sx), y0 = DoubleToIntRound<int32>(sy);
        const int32 x1 = DoubleToIntRound<int32>(sx + length * dx);
        const int32 y1 = DoubleToIntRound<int32>(sy + length * dy);
        if (!InsideMap(x0, y0) || !InsideMap(x1, y1)) {
            flags |= 2;
            return false;
        }
        if (!m_bits)
            continue;
        int32 x = x0, y = y0;
        for (double walked = 0.0; walked <= length;) {
            // Truncation can leave a map that does not start at (0, 0): such points are skipped.
            if (InsideMap(x, y) && Bit(x - m_rect.minX, y - m_rect.minY)) {
                flags |= 1;
                return true;
            }
            walked += step;
            x = DoubleToInt<int32>(sx + walked * dx);
            y = DoubleToInt<int32>(sy + walked * dy);
        }
    }
    return false;
}

void LabelOccupancyMap::SetTextRadii(int32 factor, int32 width, int32 height)
{
    m_nearRadius = 75 * factor;
    m_farRadius = width > height ? width : height;
}

void LabelOccupancyMap::AddText(uint32 hash, float x, float y, int32 key)
{
    AddText(hash, DoubleToInt<int32>(x), DoubleToInt<int32>(y), key);
}

void LabelOccupancyMap::AddText(uint32 hash, int32 x, int32 y, int32 key)
{
    auto it = m_texts.find(hash);
    if (it == m_texts.end()) {
        auto inserted = m_texts.insert(hash, TEntries());
        if (!inserted.second)
            return;
        it = inserted.first;
    }
    TTextEntry e;
    e.x = x;
    e.y = y;
    e.key = key;
    it->second.push_back(e);
}

bool LabelOccupancyMap::FindNearText(const wchar16* text, int32 x, int32 y, bool strict,
                                     int32 key) const
{
    return FindNearText(TextHash(text), x, y, strict, key);
}

bool LabelOccupancyMap::FindNearText(uint32 hash, int32 x, int32 y, bool strict,
                                     int32 key) const
{
    const auto it = m_texts.find(hash);
    if (it == m_texts.end())
        return false;
    const int64 radius = (key != -1 || strict) ? m_nearRadius : m_farRadius;
    for (const TTextEntry& e : it->second) {
        const int64 dx = int64(x) - e.x, dy = int64(y) - e.y;
        if ((dx < 0 ? -dx : dx) < radius && (dy < 0 ? -dy : dy) < radius &&
            (!strict || e.key == -1 || e.key == key))
            return true;
    }
    return false;
}

void LabelOccupancyMap::RemoveNear(uint32 hash, int32 x, int32 y)
{
    const auto it = m_texts.find(hash);
    if (it == m_texts.end())
        return;
    TEntries& entries = it->second;
    for (uint64 i = entries.size(); i-- > 0;) {
        const int64 dx = int64(x) - entries[i].x, dy = int64(y) - entries[i].y;
        if ((dx < 0 ? -dx : dx) <= 9 && (dy < 0 ? -dy : dy) <= 9)
            entries.erase(&entries[i]);
    }
    if (entries.size() == 0)
        m_texts.erase(it);
}

void LabelOccupancyMap::OffsetAll(int32 dx, int32 dy)
{
    for (auto& bucket : m_texts)
        for (TTextEntry& e : bucket.second) {
            e.x += dx;
            e.y += dy;
        }
}

void LabelOccupancyMap::CopyIndexTo(LabelOccupancyMap& other) const
{
    if (&other == this)
        return;
    other.m_nearRadius = m_nearRadius;
    other.m_farRadius = m_farRadius;
    other.m_texts.clear();
    for (const auto& bucket : m_texts)
        for (const TTextEntry& e : bucket.second)
            other.AddText(bucket.first, e.x, e.y, e.key);
}

void LabelOccupancyMap::ClearIndex()
{
    m_texts.clear();
}

uint32 LabelOccupancyMap::GetTextCount() const
{
    uint64 n = 0;
    for (const auto& bucket : m_texts)
        n += bucket.second.size();
    return uint32(n);
}

shared_ptr<Offscreen> LabelOccupancyMap::ToOffscreen() const
{
    if (!m_bits)
        return shared_ptr<Offscreen>();
    shared_ptr<Offscreen> off = make_shared<Offscreen>();
    const int32 w = GetWidth(), h = GetHeight();
    if (!off || !off->AllocImage(w, h, 8, clrTypeRGB, 4))
        return shared_ptr<Offscreen>();
    uint8* pixels = off->GetImage();
    const uint32 stride = off->GetRowBytes();
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            pixels[uint64(y) * stride + uint64(x)] = Bit(x, y) ? 255 : 0;
    return off;
}

} // namespace zp
