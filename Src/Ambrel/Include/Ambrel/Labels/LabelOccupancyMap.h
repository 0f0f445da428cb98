#pragma once

// LabelOccupancyMap (also known as CLabelMask): the collision state of label placement. One bit
// per screen pixel, set where a placed label, symbol or reserved line covers the screen, and an
// index of the texts placed so far by text hash (or caller key) and position.
//
// Pixel (x, y) is bit x mod 8 (least significant first) of byte y x row bytes + x / 8; the
// coordinates are absolute, so the map's rectangle is expected to start at (0, 0) (the
// labeller's viewport). Rectangles are (x0, y0, x1, y1) with x1 and y1 exclusive. Tests are
// coarse on purpose: rectangles are tested on every row-step'th row plus the last one, paths every
// path step (4 pixels).
//
// Invariants: nothing outside the bits is ever written; without bits every mark does nothing and
// every rectangle test answers free (TestPoint without the inside-only flag still counts a point
// outside the rectangle as occupied).
//
// Threads: none of its own; the labeller serialises all use (render thread).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Math/Envelope.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

class LabelOccupancyMap : public zpAlloc
{
public:
    using TRect = Envelope<int32>;
    using TPoint = Vec2<int32>;

    // One text index entry: screen position and key (-1 = none).
    struct TTextEntry
    {
        int32 x = 0;
        int32 y = 0;
        int32 key = -1;
    };

    LabelOccupancyMap();
    ~LabelOccupancyMap();
    LabelOccupancyMap(const LabelOccupancyMap&) = delete;
    LabelOccupancyMap& operator=(const LabelOccupancyMap&) = delete;

    // h = h x 31 + byte over the UTF-16 text's bytes (low byte first) up to the terminating zero.
    static uint32 TextHash(const wchar16* text);

    // --- Bits ---
    // Stores a changed rectangle and allocates its zeroed bits (none for a zero width or height);
    // false with no bits when the allocation fails. Sets the dirty flag.
    bool SetRect(const TRect& rect);
    void ReleaseBitmap();
    // Row step 2 and path step 4.0 pixels; the argument is ignored.
    void SetSteps(int32 ignored);
    // Zeroes the bits and empties the text index, only when there are bits and something was
    // marked (or the rectangle changed) since the last clear.
    void Clear();

    bool HasBitmap() const { return m_bits != nullptr; }
    const uint8* GetBitmap() const { return m_bits; }
    int32 GetWidth() const { return Abs(m_rect.maxX - m_rect.minX); }
    int32 GetHeight() const { return Abs(m_rect.maxY - m_rect.minY); }
    int32 GetRowBytes() const { return m_rowBytes; }
    const TRect& GetRect() const { return m_rect; }
    bool IsDirty() const { return m_dirty != 0; }

    void MarkRect(const TRect& rect);
    // Fills the polygon clipped to the map; a last point equal to the first is left out.
    void MarkPolygon(const TPoint* points, uint32 count);
    // Each segment widened by width / 2 on both sides, no end caps.
    void MarkPolyline(const TPoint* points, uint32 count, int32 width);
    void SetLineWidth(int32 width) { m_lineWidth = width; }
    void SetSegmentStart(int32 x, int32 y) { m_segmentStart = TPoint(x, y); }
    // MarkPolyline from the stored start to (x, y) with the line width, at least 2 below 3.
    void MarkSegmentTo(int32 x, int32 y);

    // True when occupied; clipped to the map, free outside it or without bits.
    bool TestRect(const TRect& rect) const;
    // False when the rectangle lies entirely outside the map or TestRect finds a set bit.
    bool IsRectFree(const TRect& rect) const;
    // Without insideOnly a point outside the map counts as occupied; else the pixel's bit.
    bool TestPoint(int32 x, int32 y, bool insideOnly) const;
    // Segments (rays) are five floats: start x, start y, direction x, direction y, length.
    // Samples every path step in 16.16 fixed point; true at the first set bit inside the map.
    bool TestRays(const float* rays, uint32 count) const;
    // True on a hit (flags |= 1); a segment whose rounded start or end leaves the map ends the
    // test with false and flags |= 2, whatever the later segments hold.
    bool TestPath(const float* segments, uint32 count, int32& flags) const;

    // --- Text index ---
    // near radius = 75 x factor, far radius = max(width, height).
    void SetTextRadii(int32 factor, int32 width, int32 height);
    int32 GetNearRadius() const { return m_nearRadius; }
    int32 GetFarRadius() const { return m_farRadius; }
    // Inserted after the entries of the same hash; float points are truncated.
    void AddText(uint32 hash, float x, float y, int32 key);
    void AddText(uint32 hash, int32 x, int32 y, int32 key);
    // Radius: near when key != -1 or strict, else far. A match has |dx| < r, |dy| < r and, with
    // strict, key -1 or the given key.
    bool FindNearText(const wchar16* text, int32 x, int32 y, bool strict, int32 key) const;
    bool FindNearText(uint32 hash, int32 x, int32 y, bool strict, int32 key) const;
    // Removes every entry of the hash with |dx| <= 9 and |dy| <= 9.
    void RemoveNear(uint32 hash, int32 x, int32 y);
    void OffsetAll(int32 dx, int32 dy);
    // The other map takes the radii and a copy of this index (its own entries dropped).
    void CopyIndexTo(LabelOccupancyMap& other) const;
    void ClearIndex();
    uint32 GetTextCount() const;

    // 255 where a bit is set, 0 elsewhere (8-bit, rows aligned to 4); null without bits.
    shared_ptr<Offscreen> ToOffscreen() const;

    // --- The same operations under the mask's names ---
    void FillRect(const TRect& rect) { MarkRect(rect); }
    void FillPolygon(const TPoint* points, uint32 count) { MarkPolygon(points, count); }
    void SetRadii(int32 a, int32 b, int32 c) { SetTextRadii(a, b, c); }
    void InsertText(const wchar16* text, int32 x, int32 y, int32 id)
    {
        AddText(TextHash(text), x, y, id);
    }
    void InsertText(const wchar16* text, float x, float y, int32 id)
    {
        AddText(TextHash(text), x, y, id);
    }
    void InsertKey(uint32 key, int32 x, int32 y, int32 id) { AddText(key, x, y, id); }
    void InsertKey(uint32 key, float x, float y, int32 id) { AddText(key, x, y, id); }
    bool FindText(const wchar16* text, int32 x, int32 y, bool strict, int32 id) const
    {
        return FindNearText(text, x, y, strict, id);
    }
    bool FindKey(uint32 key, int32 x, int32 y, bool strict, int32 id) const
    {
        return FindNearText(key, x, y, strict, id);
    }
    bool TestRaysInside(const float* rays, uint32 count, int32& flags) const
    {
        return TestPath(rays, count, flags);
    }

private:
    static int32 Abs(int32 v) { return v < 0 ? -v : v; }
    bool Bit(int32 x, int32 y) const
    {
        return (m_bits[y * m_rowBytes + (x >> 3)] >> (x & 7)) & 1;
    }
    bool InsideMap(int32 x, int32 y) const
    {
        return m_rect.minX <= x && x < m_rect.maxX && m_rect.minY <= y && y < m_rect.maxY;
    }
    // Sets columns x0..x1 (both included) of row y; the caller clips.
    void SetSpan(int32 y, int32 x0, int32 x1);
    // Sets columns c0..c1 (relative, both included) of rows rows starting at row.
    void SetSpans(uint8* row, int32 rows, int32 c0, int32 c1) const;
    // Widens the range of rows (relative) that hold marks since the last clear.
    void NoteRows(int32 row0, int32 row1)
    {
        if (row0 < m_markedRow0)
            m_markedRow0 = row0;
        if (row1 > m_markedRow1)
            m_markedRow1 = row1;
    }
    // Tests columns x0..x1 - 1 of rows y0, y0 + row step, ... and y1; the caller clips.
    bool TestRows(int32 y0, int32 y1, int32 x0, int32 x1) const;

    using TEntries = vector<TTextEntry>;
    map<uint32, TEntries> m_texts;
    int32 m_nearRadius = 0;
    int32 m_farRadius = 0;
    TRect m_rect;
    int32 m_rowBytes = 0;
    uint8 m_dirty = 1;
    uint8* m_bits = nullptr;
    int32 m_rowStep = 2;
    int32 m_pathStep = 0x40000; // 16.16 fixed point
    int32 m_lineWidth = 1;
    TPoint m_segmentStart;
    // Rows (relative) that may hold set bits; empty (KNoRow > -1) after a clear.
    static constexpr int32 KNoRow = 0x7FFFFFFF;
    int32 m_markedRow0 = KNoRow;
    int32 m_markedRow1 = -1;
};

using CLabelMask = LabelOccupancyMap;

} // namespace zp
