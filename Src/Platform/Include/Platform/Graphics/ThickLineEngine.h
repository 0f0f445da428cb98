#pragma once

// The antialiased wide-line rasteriser. Every segment of a polyline becomes a quadrilateral,
// joints get a round or a mitred filling and the ends half-disc caps; all these polygons are
// scan-converted into sub-pixel edge crossings, radix-sorted and swept into runs of pixels with a
// coverage of 0 to 256 that the depth's engine blends with the line colour. Overlaps saturate,
// so a line has one opacity everywhere.
//
// Fixed point: positions are signed 64-bit 16.16 values. Crossings: each sub-scanline of 1/4
// pixel takes the edge's x at its centre, rounded to 1/16 pixel; a pixel's coverage is the
// covered length over its four sub-scanlines (64 sixteenths) times 4, so a full pixel is 256.
//
// Crossing item (64-bit): bit 0 the direction (1 when the edge runs towards larger y), bits 1 to
// 28 the x position in 1/16 pixel, bits 29 and up the sub-scanline. Sorting the items as
// unsigned numbers orders them by sub-scanline, then x, then direction. Every piece (segment
// quad, cap, join) is entered with one orientation and each sub-scanline is swept with the
// non-zero rule, so overlapping pieces cover their union. The fields are wide enough for any clip
// an offscreen can have (the 32-bit layout of 11-bit rows and 12-bit columns is not used: it would
// corrupt items beyond row 2047 or column 4095).
//
// Threads: the work area is shared by every engine of the process. Each polyline or segment
// draw holds the work area's lock from its first item to its sweep, so wide lines drawn from
// several threads are serialised, never mixed; an engine itself (and its target) is used by one
// thread at a time.

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class Offscreen;

// The scratch size of each of the work area's two item buffers.
uint32 GetThickLineScratchSize();

// The process's work area of the wide-line engines. It owns its two item buffers (taken from the
// memory manager by Init, released by Free), so nothing else ever writes into them.
struct TThickLineData
{
    enum : uint32 { KMaxItems = 65536 };
    enum : int32 { KHalfCircleSteps = 15 };

    TThickLineData();
    ~TThickLineData();
    TThickLineData(const TThickLineData&) = delete;
    TThickLineData& operator=(const TThickLineData&) = delete;

    // Takes the two buffers, reserves room for 64 points and fills the half-circle table; false
    // (nothing held) when memory cannot be had. Again after success: true, nothing changes.
    bool Init();
    // Releases the buffers and the point array. Not while a draw is running.
    void Free();
    bool IsReady() const { return pItems != nullptr; }

    // The work area engines attach to (null until the platform's start-up sets it). Set and
    // cleared by the thread that starts and stops the platform, while no line is drawn.
    static TThickLineData* GetProcessInstance();
    static void SetProcessInstance(TThickLineData* data);

    uint64* pItems = nullptr;   // crossing items, at most KMaxItems
    uint64* pSorted = nullptr;  // the radix sort's second buffer, same capacity
    uint32 Histogram[256] = {}; // byte counts, then running offsets
    Vec2<int64> CapPoints[KHalfCircleSteps + 2];
    Vec2<int64> HalfCircle[KHalfCircleSteps]; // unit vectors 16.16 across the line's end
    vector<Vec2<int64>> Points;               // the polyline being drawn, 16.16
    // One pixel row of the sweep (clip width + 2 cells, zero between rows): partial covered
    // lengths and the running difference of whole pixels.
    vector<int32> Cover;
    vector<int32> Full;
    uint32 nItems = 0;
    ThreadSync Lock; // held by one polyline or segment draw
};

// The depth-independent engine: geometry, crossings, sort and sweep. Spans go to FillSpan.
class _PThickLineEngine
{
public:
    using Point = Vec2<int32>;
    using FPoint = Vec2<int64>; // 16.16

    explicit _PThickLineEngine(Offscreen* target) : m_pTarget(target) {}
    virtual ~_PThickLineEngine() = default;

    // Attaches the process's work area; always true (draws do nothing while there is none).
    bool Init();
    // The inclusive clip rectangle, which must lie inside the target; takes the target's row
    // stride and bytes per pixel.
    void SetClipRect(int32 left, int32 top, int32 right, int32 bottom);
    virtual void SetColor(uint32 colour) = 0;
    // count pixels from (x, y) rightwards at coverage 0 to 256.
    virtual void FillSpan(int32 x, int32 y, int32 count, int32 coverage) = 0;

    // Points in pixels; width in pixels. Consecutive equal points are skipped.
    void DrawPolyline(const Point* points, int32 count, int32 width, uint32 colour);
    // The wide segment from `from` to from + fraction x (to - from).
    void DrawPartialLine(const Point& from, const Point& to, float fraction, int32 width,
                         uint32 colour);

    // The work area this engine draws through (tests attach their own).
    void SetWorkArea(TThickLineData* data) { m_pData = data; }

protected:
    struct Quad
    {
        FPoint S1, S2, E1, E2;
    };

    bool AddEdge(const FPoint& p, const FPoint& q);
    bool AddRoundCap(const FPoint& from, const FPoint& centre, int64 halfWidth);
    bool AddMiterJoin(const Quad& previous, const Quad& current, const FPoint& joint);
    bool AddQuad(const Quad& q);
    bool AddPolygon(const FPoint* points, int32 count); // closed: last joins first
    // Items of the segment (pp, prev, cur) with its join; false when the buffer runs full.
    bool AddSegment(const FPoint* pp, const FPoint& prev, const FPoint& cur, int64 hw, int32 width,
                    Quad& quad, const Quad* previous);
    static Quad MakeQuad(const FPoint& prev, const FPoint& cur, int64 hw);
    // Draws points already in 16.16 under the work area's lock.
    void DrawFixed(const FPoint* points, int32 count, int32 width, uint32 colour);
    void SortItems();
    void RenderItems();
    void Flush(); // sort and sweep
    // A run of count pixels from column, cut to the clip's columns.
    void Emit(int64 column, int64 row, int64 count, int32 coverage);

    Offscreen* m_pTarget = nullptr;
    TThickLineData* m_pData = nullptr;
    // clip in sub-pixel units, half-open: [left, right) x [top, bottom)
    int32 m_clipLeft = 0, m_clipRight = 0, m_clipTop = 0, m_clipBottom = 0;
    int32 m_rowBytes = 0;
    int32 m_bytesPerPixel = 0;
    uint8 m_c0 = 0, m_c1 = 0, m_c2 = 0, m_alpha = 0;
    uint32 m_packed = 0;
    uint8 m_translucent = 0;
    uint8* m_pBits = nullptr; // the target's pixels while a draw runs
};

// 24 and 32 bits: the colour's bytes 0 to 2 are written in memory order (byte 3 is left alone).
class _PThickLineEngine24 : public _PThickLineEngine
{
public:
    explicit _PThickLineEngine24(Offscreen* target) : _PThickLineEngine(target) {}
    void SetColor(uint32 colour) override;
    void FillSpan(int32 x, int32 y, int32 count, int32 coverage) override;
};

} // namespace zp
