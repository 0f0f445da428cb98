#pragma once

// DrawContext: the drawing interface of the graphics layer. Pixels, lines, rectangles, ellipses
// and polygons, offscreen copies, a stack of drawing states (pen, brush, fill rule) and a clip
// rectangle; what each operation does in pixels is the implementation's (SoftDrawContext).
//
// Colour values hold red in bits 0-7, green 8-15, blue 16-23; bits 24-31 are the opacity byte:
// 0 and 255 both mean opaque, 1 to 254 blend the colour over the pixel with that weight.
//
// Overloads taking a point, two points or a rectangle unpack them and call the integer form
// through the virtual table, so an implementation overrides only the integer forms.
// Threads: a context is used by one thread at a time.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Envelope.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Types.h"

namespace zp {

class Offscreen;
class StringABase;
class StringWBase;
class PlatformBitmap;
struct DeviceContext;

enum BrushStyle : uint32 { bsNull = 0, bsSolid = 1, bsTexture = 8 };
enum PenStyle : uint32 { psNull = 0, psSolid = 1, psDash = 3 };
enum DrawQuality : int32 { dqPlain = 0, dqAntialiased = 1, dqDraft = 2 };

class DrawContext : public zpAlloc
{
public:
    using Point = Vec2<int32>;
    using Rect = Envelope<int32>; // minX left, minY top, maxX right, maxY bottom

    virtual ~DrawContext() = default;

    virtual DeviceContext* GetDeviceContext() = 0;
    virtual void ReleaseDeviceContext(DeviceContext* handle) = 0;
    virtual bool SaveState() = 0;
    virtual bool RestoreState(int32 count) = 0;
    virtual bool SetBrush(uint32 style, uint32 colour) = 0;
    virtual bool SetTextureBrush(Offscreen* texture) = 0;
    virtual bool SetPen(uint32 style, uint32 width, uint32 colour) = 0;
    virtual void Reserved1() = 0;
    virtual bool Reserved2() = 0;
    virtual bool Reserved3() = 0;
    virtual bool SetOffscreen(Offscreen* offscreen) = 0;
    virtual uint32 GetBrushColor() = 0;
    virtual uint32 GetBrushStyle() = 0;
    virtual uint32 GetPenColor() = 0;
    virtual uint32 GetPenWidth() = 0;
    virtual uint32 GetPenStyle() = 0;
    virtual void Reserved4() = 0;
    virtual bool Reserved5() = 0;
    virtual bool Reserved6() = 0;
    virtual bool Reserved7() = 0;
    virtual bool SetAuxValue(uint32 value) = 0;
    virtual uint32 GetAuxValue() = 0;
    virtual bool Reserved8() = 0;
    virtual uint64 Reserved9() = 0;
    virtual bool Reserved10() = 0;
    virtual bool Reserved11() = 0;
    virtual bool SetPolyFillMode(int32 mode) = 0;
    virtual int32 GetPolyFillMode() = 0;
    virtual bool Reserved12() = 0;
    virtual bool SetDrawQuality(int32 quality) = 0;
    virtual bool SetStretchQuality(int32 value) = 0;
    virtual int32 GetDrawQuality() = 0;
    virtual int32 GetStretchQuality() = 0;
    virtual bool Reserved13() = 0;
    virtual uint32 SetPixel(const Point& p, uint32 colour) { return SetPixel(p.x, p.y, colour); }
    virtual uint32 SetPixel(int32 x, int32 y, uint32 colour) = 0;
    virtual uint32 GetPixel(const Point& p) { return GetPixel(p.x, p.y); }
    virtual uint32 GetPixel(int32 x, int32 y) = 0;
    virtual bool MoveTo(const Point& p) { return MoveTo(p.x, p.y); }
    virtual bool MoveTo(int32 x, int32 y) = 0;
    virtual bool Line(const Point& a, const Point& b) { return Line(a.x, a.y, b.x, b.y); }
    virtual bool Line(int32 x1, int32 y1, int32 x2, int32 y2) = 0;
    virtual bool LineTo(const Point& p) { return LineTo(p.x, p.y); }
    virtual bool LineTo(int32 x, int32 y) = 0;
    virtual bool Polyline(const Point* points, uint32 count) = 0;
    virtual bool Reserved14() = 0;
    virtual bool PolyPolyline(const Point* points, const uint32* counts, uint32 n) = 0;
    virtual bool Rectangle(const Rect& r) { return Rectangle(r.minX, r.minY, r.maxX, r.maxY); }
    virtual bool Rectangle(const Point& a, const Point& b) { return Rectangle(a.x, a.y, b.x, b.y); }
    virtual bool Rectangle(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual bool FillRect(const Rect& r) { return FillRect(r.minX, r.minY, r.maxX, r.maxY); }
    virtual bool FillRect(const Point& a, const Point& b) { return FillRect(a.x, a.y, b.x, b.y); }
    virtual bool FillRect(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual bool FillSolidRect(const Rect* r, uint32 colour) = 0;
    virtual bool Ellipse(const Rect& r) { return Ellipse(r.minX, r.minY, r.maxX, r.maxY); }
    virtual bool Ellipse(const Point& a, const Point& b) { return Ellipse(a.x, a.y, b.x, b.y); }
    virtual bool Ellipse(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual bool Circle(const Point& c, int32 radius) { return Circle(c.x, c.y, radius); }
    virtual bool Circle(int32 x, int32 y, int32 radius) = 0;
    virtual bool RoundRect(const Rect& r, int32 a, int32 b)
    {
        return RoundRect(r.minX, r.minY, r.maxX, r.maxY, a, b);
    }
    virtual bool RoundRect(const Point& p, const Point& q, int32 a, int32 b)
    {
        return RoundRect(p.x, p.y, q.x, q.y, a, b);
    }
    virtual bool RoundRect(int32 left, int32 top, int32 right, int32 bottom, int32 a, int32 b) = 0;
    virtual bool Polygon(const Point* points, uint32 count) = 0;
    virtual bool PolyPolygon(const Point* points, const uint32* counts, uint32 n) = 0;
    virtual void DrawTriangleStrip(const Point* points, uint32 count);
    virtual void DrawTriangleFan(const Point* points, uint32 count);
    virtual bool DrawText(const StringWBase& text, const Point& p) = 0;
    virtual bool DrawText(const wchar16* text, int32 length, const Point& p) = 0;
    virtual bool DrawText(const StringABase& text, const Point& p) = 0;
    virtual bool DrawText(const char* text, int32 length, const Point& p) = 0;
    virtual bool DrawTextEx(const StringWBase& text, int32 flags, const Point& p, const Point& q,
                            const Rect& r) = 0;
    virtual bool DrawTextEx(const wchar16* text, int32 length, int32 flags, const Point& p,
                            const Point& q, const Rect& r) = 0;
    virtual bool DrawTextEx(const StringABase& text, int32 flags, const Point& p, const Point& q,
                            const Rect& r) = 0;
    virtual bool DrawTextEx(const char* text, int32 length, int32 flags, const Point& p,
                            const Point& q, const Rect& r) = 0;
    virtual bool DrawTextFit(const StringWBase& text, const Point& p, int32 width) = 0;
    virtual bool DrawTextFit(const wchar16* text, int32 length, const Point& p, int32 width) = 0;
    virtual bool DrawTextFit(const StringABase& text, const Point& p, int32 width) = 0;
    virtual bool DrawTextFit(const char* text, int32 length, const Point& p, int32 width) = 0;
    virtual bool TextOut(int32 x, int32 y, const StringWBase& text) = 0;
    virtual bool TextOut(int32 x, int32 y, const wchar16* text, int32 length) = 0;
    virtual bool TextOut(int32 x, int32 y, const StringABase& text) = 0;
    virtual bool TextOut(int32 x, int32 y, const char* text, int32 length) = 0;
    // Base: the destination rectangle's size for both sizes, the source rectangle's origin.
    virtual bool StretchBlt(const Rect& dst, Offscreen& source, const Rect& src);
    virtual bool StretchBlt(const Point& dst, const Point& size, Offscreen& source,
                            const Point& src, const Point& srcSize);
    // Base: the source draws itself into this context (Offscreen::DrawTo).
    virtual bool StretchBlt(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx,
                            int32 sy, int32 sw, int32 sh);
    virtual bool GetClipRect(Rect& out) = 0;
    virtual bool SetClipRect(const Rect* r) = 0;
    virtual bool IntersectClipRect(const Rect& r) = 0;
    virtual bool Reserved15() = 0;
    virtual bool RectVisible(const Rect& r) = 0;
    virtual bool PtVisible(const Point& p) = 0;
    virtual bool Reserved16() = 0;
    virtual void Reserved17() = 0;
    virtual bool Reserved18() = 0;
    virtual bool Reserved19() = 0;
    virtual bool Reserved20() = 0;
    virtual bool BitBltFrom(const Point& p, int32 w, int32 h, Offscreen& source, const Point& s)
    {
        return BitBltFrom(p.x, p.y, w, h, source, s.x, s.y);
    }
    virtual bool BitBltFrom(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx,
                            int32 sy) = 0;
    virtual bool StretchBltFrom(const Point& p, int32 w, int32 h, Offscreen& source, const Point& s,
                                int32 sw, int32 sh)
    {
        return StretchBltFrom(p.x, p.y, w, h, source, s.x, s.y, sw, sh);
    }
    virtual bool StretchBltFrom(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx,
                                int32 sy, int32 sw, int32 sh) = 0;
    virtual void Reserved21() = 0;
    virtual bool IsAntialiased() = 0;
    virtual bool Reserved22() = 0;
    virtual uint64 Reserved23() = 0;
    virtual void Reserved24() = 0;
    virtual bool Reserved25() = 0;
    virtual PlatformBitmap* GetSysOffscreen() = 0;
    virtual void SetViewportOrg(const Point& p) = 0;
    virtual Point GetViewportOrg() = 0;
    virtual bool TransparentBltFrom() = 0;
    virtual void Reserved26() {}

protected:
    Point m_viewportOrg; // (0, 0); no implementation moves it
};

} // namespace zp
