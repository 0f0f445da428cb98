#pragma once

// The cairo drawing manager: one cairo image surface and context over the 32-bit pixels of an
// offscreen, and the drawing, transformation, colour and gradient operations the vector image
// elements use. CCairoMgrEx draws one stored colour as another (recoloured images).
//
// Colours are 0x00RRGGBB. Colour order 0 hands red = bits 16-23 and blue = bits 0-7 to cairo,
// order 1 exchanges the two; any other order sets no colour. Coordinates are user units.
// Threads: one thread at a time (the renderer's lock).

#include "Platform/Types.h"

#include <cairo.h>

namespace zp {

struct TCairoColorStop
{
    float offset;
    uint32 color;
    float opacity;
};

struct TCairoPoint
{
    float x;
    float y;
};

class CCairoMgr
{
public:
    CCairoMgr() = default;
    virtual ~CCairoMgr();
    CCairoMgr(const CCairoMgr&) = delete;
    CCairoMgr& operator=(const CCairoMgr&) = delete;

    // A fresh surface and context over the caller's pixels (never freed here). Format 0 (cairo's
    // ARGB32) only; width and height 0..32767 and a stride cairo accepts for them. On failure
    // nothing is left: no surface, no context.
    bool Init(void* pixels, int32 format, int32 colorOrder, int32 width, int32 height,
              int32 stride);
    // The source becomes the colour with alpha = opacity.
    virtual void SetColor(uint32 color, float opacity);

    void Rectangle(float x, float y, float width, float height);
    void Circle(float cx, float cy, float r);
    void Ellipse(float cx, float cy, float rx, float ry);
    void Line(float x1, float y1, float x2, float y2);
    void Polygon(const TCairoPoint* points, uint32 count);
    void PolyLine(const TCairoPoint* points, uint32 count);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void RelMoveTo(float x, float y);
    void RelLineTo(float x, float y);
    void HorizontalLineTo(float x);
    void VerticalLineTo(float y);
    void RelHorizontalLineTo(float dx);
    void RelVerticalLineTo(float dy);
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void RelCurveTo(float x1, float y1, float x2, float y2, float x3, float y3);

    void Translate(float tx, float ty);
    void Scale(float sx, float sy);
    // Radians about (cx, cy); a plain rotation when both are exactly 0.
    void Rotate(float angle, float cx, float cy);
    void Transform(const cairo_matrix_t& matrix);
    void Skew(float angle);

    static void MatrixInitIdentity(cairo_matrix_t& matrix);
    static bool MatrixInvert(cairo_matrix_t& matrix);
    static void MatrixMultiply(cairo_matrix_t& matrix, const cairo_matrix_t& other);
    static void MatrixTranslate(float tx, float ty, cairo_matrix_t& matrix);
    static void MatrixScale(float sx, float sy, cairo_matrix_t& matrix);
    static void MatrixRotate(float angle, float cx, float cy, cairo_matrix_t& matrix);

    // Gradients: null when cairo reports an error; the caller owns (destroys) the pattern.
    cairo_pattern_t* CreateLinearGradient(float x1, float y1, float x2, float y2,
                                          const TCairoColorStop* stops, uint32 count);
    cairo_pattern_t* CreateRadialGradient(float cx, float cy, float r,
                                          const TCairoColorStop* stops, uint32 count);
    void AddColorStops(cairo_pattern_t* pattern, const TCairoColorStop* stops, uint32 count);
    // The pattern's unit square is laid on the bounds (x0, y0, x1, y1).
    void SetPatternBoundingBox(cairo_pattern_t* pattern, const float bounds[4]);
    void MultiplyPatternMatrix(cairo_pattern_t* pattern, const cairo_matrix_t& matrix);

    void SetLineCap(int32 cap);
    void SetLineJoin(int32 join);
    void Stroke();
    // Path state used by the elements: fill rule (even-odd or nonzero winding), pen width in
    // user units, fill keeping the path, a fresh empty path, closing the subpath, the current
    // point ((0, 0) when there is none) and a pattern as the source (the context takes its own
    // reference).
    void SetFillRule(bool evenOdd);
    void SetLineWidth(float width);
    void FillPreserve();
    void NewPath();
    void ClosePath();
    void GetCurrentPoint(double& x, double& y) const;
    void SetSource(cairo_pattern_t* pattern);

    int32 GetColorOrder() const { return m_colorOrder; }
    int32 GetFormat() const { return m_format; }
    cairo_t* GetContext() const { return m_context; }
    cairo_surface_t* GetSurface() const { return m_surface; }

protected:
    // Sets the source from the colour's channels in this manager's order (no recolouring).
    void SetPlainColor(uint32 color, float opacity);
    bool SplitColor(uint32 color, double& r, double& g, double& b) const;

private:
    void Release();

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_context = nullptr;
    int32 m_format = 0;
    int32 m_colorOrder = 0;
};

class CCairoMgrEx : public CCairoMgr
{
public:
    // A colour equal to from (all 32 bits) is drawn as to; gradient stops are not recoloured.
    void SetColor(uint32 color, float opacity) override;
    void SetColors(uint32 from, uint32 to)
    {
        m_from = from;
        m_to = to;
    }
    uint32 GetFrom() const { return m_from; }
    uint32 GetTo() const { return m_to; }

private:
    uint32 m_from = 0;
    uint32 m_to = 0;
};

} // namespace zp
