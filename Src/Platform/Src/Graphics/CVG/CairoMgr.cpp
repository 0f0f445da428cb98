// The cairo drawing manager: which cairo calls each operation makes, with which values.

#include "Graphics/CVG/CairoMgr.h"

#include <cmath>

namespace zp {

namespace {
constexpr int32 KMaxSide = 32767; // cairo's image surfaces take 16-bit signed sides
constexpr double KTwoPi = 6.283185307179586476925286766559;
// Largest radius, in device pixels, that an arc is drawn with. cairo's fixed-point coordinates
// end near 2^23 anyway, and it splits an arc into segments by its device radius: an image with a
// radius of 1e38 would keep it busy for minutes.
constexpr double KMaxArcRadius = 8388608.0;

// Whether the arc of radii (rx, ry) in user units stays within KMaxArcRadius on the device.
bool ArcFits(cairo_t* context, double rx, double ry)
{
    double x1 = rx, y1 = 0.0, x2 = 0.0, y2 = ry;
    cairo_user_to_device_distance(context, &x1, &y1);
    cairo_user_to_device_distance(context, &x2, &y2);
    const double r = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    return r <= KMaxArcRadius; // false for NaN too
}

// Widest pen, in device pixels, that a stroke is drawn with: four times cairo's largest image
// side. cairo builds round pens and joins with a vertex count that grows with the width, so a
// width of 1e30 would keep it busy for minutes; a stroke that wide cannot be an image's intent.
constexpr double KMaxStrokeWidth = 4.0 * 32768.0;
} // namespace

CCairoMgr::~CCairoMgr()
{
    Release();
}

void CCairoMgr::Release()
{
    // The surface first, then the context (the context holds its own reference).
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (m_context)
        cairo_destroy(m_context);
    m_context = nullptr;
}

bool CCairoMgr::Init(void* pixels, int32 format, int32 colorOrder, int32 width, int32 height,
                     int32 stride)
{
    m_format = format;
    m_colorOrder = colorOrder;
    Release();
    if (format != CAIRO_FORMAT_ARGB32 || !pixels || width < 0 || height < 0 ||
        width > KMaxSide || height > KMaxSide || stride < 0 || stride > KMaxSide)
        return false;
    if (stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        return false;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface); // the nil surface: destroying it is harmless
        return false;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        return false;
    }
    m_surface = surface;
    m_context = context;
    return true;
}

bool CCairoMgr::SplitColor(uint32 color, double& r, double& g, double& b) const
{
    const double hi = static_cast<double>((color >> 16) & 0xFF) / 255.0;
    const double lo = static_cast<double>(color & 0xFF) / 255.0;
    g = static_cast<double>((color >> 8) & 0xFF) / 255.0;
    if (m_colorOrder == 0) {
        r = hi;
        b = lo;
        return true;
    }
    if (m_colorOrder == 1) {
        r = lo;
        b = hi;
        return true;
    }
    return false;
}

void CCairoMgr::SetPlainColor(uint32 color, float opacity)
{
    double r = 0, g = 0, b = 0;
    if (m_context && SplitColor(color, r, g, b))
        cairo_set_source_rgba(m_context, r, g, b, opacity);
}

void CCairoMgr::SetColor(uint32 color, float opacity)
{
    SetPlainColor(color, opacity);
}

void CCairoMgrEx::SetColor(uint32 color, float opacity)
{
    SetPlainColor(color == m_from ? m_to : color, opacity);
}

void CCairoMgr::Rectangle(float x, float y, float width, float height)
{
    cairo_rectangle(m_context, x, y, width, height);
}

void CCairoMgr::Circle(float cx, float cy, float r)
{
    cairo_move_to(m_context, static_cast<double>(cx) + r, cy);
    if (ArcFits(m_context, r, r))
        cairo_arc(m_context, cx, cy, r, 0.0, KTwoPi);
}

void CCairoMgr::Ellipse(float cx, float cy, float rx, float ry)
{
    // The scaling is undone before any stroke, so the pen keeps an even width.
    if (!ArcFits(m_context, rx, ry))
        return;
    cairo_save(m_context);
    cairo_translate(m_context, cx, cy);
    cairo_scale(m_context, rx, ry);
    cairo_arc(m_context, 0.0, 0.0, 1.0, 0.0, KTwoPi);
    cairo_restore(m_context);
}

void CCairoMgr::Line(float x1, float y1, float x2, float y2)
{
    cairo_move_to(m_context, x1, y1);
    cairo_line_to(m_context, x2, y2);
}

void CCairoMgr::Polygon(const TCairoPoint* points, uint32 count)
{
    if (count > 0) {
        cairo_move_to(m_context, points[0].x, points[0].y);
        for (uint32 i = 1; i < count; ++i)
            cairo_line_to(m_context, points[i].x, points[i].y);
    }
    cairo_close_path(m_context);
}

void CCairoMgr::PolyLine(const TCairoPoint* points, uint32 count)
{
    if (count == 0)
        return;
    cairo_move_to(m_context, points[0].x, points[0].y);
    for (uint32 i = 1; i < count; ++i)
        cairo_line_to(m_context, points[i].x, points[i].y);
}

void CCairoMgr::MoveTo(float x, float y)
{
    cairo_move_to(m_context, x, y);
}

void CCairoMgr::LineTo(float x, float y)
{
    cairo_line_to(m_context, x, y);
}

// Relative steps without a current point start from (0, 0): cairo would otherwise put the
// context into an error state that spoils every later element of the image.
void CCairoMgr::RelMoveTo(float x, float y)
{
    if (!cairo_has_current_point(m_context)) {
        cairo_move_to(m_context, x, y);
        return;
    }
    cairo_rel_move_to(m_context, x, y);
}

void CCairoMgr::RelLineTo(float x, float y)
{
    if (!cairo_has_current_point(m_context)) {
        cairo_line_to(m_context, x, y);
        return;
    }
    cairo_rel_line_to(m_context, x, y);
}

void CCairoMgr::HorizontalLineTo(float x)
{
    double cx = 0, cy = 0;
    cairo_get_current_point(m_context, &cx, &cy);
    cairo_line_to(m_context, x, cy);
}

void CCairoMgr::VerticalLineTo(float y)
{
    double cx = 0, cy = 0;
    cairo_get_current_point(m_context, &cx, &cy);
    cairo_line_to(m_context, cx, y);
}

void CCairoMgr::RelHorizontalLineTo(float dx)
{
    if (!cairo_has_current_point(m_context)) {
        cairo_line_to(m_context, dx, 0.0);
        return;
    }
    cairo_rel_line_to(m_context, dx, 0.0);
}

void CCairoMgr::RelVerticalLineTo(float dy)
{
    if (!cairo_has_current_point(m_context)) {
        cairo_line_to(m_context, 0.0, dy);
        return;
    }
    cairo_rel_line_to(m_context, 0.0, dy);
}

void CCairoMgr::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    cairo_curve_to(m_context, x1, y1, x2, y2, x3, y3);
}

void CCairoMgr::RelCurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (!cairo_has_current_point(m_context)) {
        cairo_curve_to(m_context, x1, y1, x2, y2, x3, y3);
        return;
    }
    cairo_rel_curve_to(m_context, x1, y1, x2, y2, x3, y3);
}

void CCairoMgr::Translate(float tx, float ty)
{
    cairo_translate(m_context, tx, ty);
}

void CCairoMgr::Scale(float sx, float sy)
{
    cairo_scale(m_context, sx, sy);
}

void CCairoMgr::Rotate(float angle, float cx, float cy)
{
    if (cx == 0.0f && cy == 0.0f) {
        cairo_rotate(m_context, angle);
        return;
    }
    cairo_translate(m_context, cx, cy);
    cairo_rotate(m_context, angle);
    cairo_translate(m_context, -static_cast<double>(cx), -static_cast<double>(cy));
}

void CCairoMgr::Transform(const cairo_matrix_t& matrix)
{
    cairo_transform(m_context, &matrix);
}

void CCairoMgr::Skew(float)
{
    // Skews are not drawn: the stored images never depend on them.
}

void CCairoMgr::MatrixInitIdentity(cairo_matrix_t& matrix)
{
    cairo_matrix_init_identity(&matrix);
}

bool CCairoMgr::MatrixInvert(cairo_matrix_t& matrix)
{
    cairo_matrix_t copy = matrix;
    if (cairo_matrix_invert(&copy) != CAIRO_STATUS_SUCCESS)
        return false;
    matrix = copy;
    return true;
}

void CCairoMgr::MatrixMultiply(cairo_matrix_t& matrix, const cairo_matrix_t& other)
{
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &matrix, &other);
    matrix = result;
}

void CCairoMgr::MatrixTranslate(float tx, float ty, cairo_matrix_t& matrix)
{
    cairo_matrix_translate(&matrix, tx, ty);
}

void CCairoMgr::MatrixScale(float sx, float sy, cairo_matrix_t& matrix)
{
    cairo_matrix_scale(&matrix, sx, sy);
}

void CCairoMgr::MatrixRotate(float angle, float cx, float cy, cairo_matrix_t& matrix)
{
    if (cx == 0.0f && cy == 0.0f) {
        cairo_matrix_rotate(&matrix, angle);
        return;
    }
    cairo_matrix_translate(&matrix, cx, cy);
    cairo_matrix_rotate(&matrix, angle);
    cairo_matrix_translate(&matrix, -static_cast<double>(cx), -static_cast<double>(cy));
}

cairo_pattern_t* CCairoMgr::CreateLinearGradient(float x1, float y1, float x2, float y2,
                                                 const TCairoColorStop* stops, uint32 count)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x1, y1, x2, y2);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    AddColorStops(pattern, stops, count);
    return pattern;
}

cairo_pattern_t* CCairoMgr::CreateRadialGradient(float cx, float cy, float r,
                                                 const TCairoColorStop* stops, uint32 count)
{
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, r);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    AddColorStops(pattern, stops, count);
    return pattern;
}

void CCairoMgr::AddColorStops(cairo_pattern_t* pattern, const TCairoColorStop* stops,
                              uint32 count)
{
    for (uint32 i = 0; i < count; ++i) {
        double r = 0, g = 0, b = 0;
        if (!SplitColor(stops[i].color, r, g, b))
            return;
        cairo_pattern_add_color_stop_rgba(pattern, stops[i].offset, r, g, b, stops[i].opacity);
    }
}

void CCairoMgr::SetPatternBoundingBox(cairo_pattern_t* pattern, const float bounds[4])
{
    cairo_matrix_t matrix;
    cairo_pattern_get_matrix(pattern, &matrix);
    cairo_matrix_translate(&matrix, bounds[0], bounds[1]);
    cairo_matrix_scale(&matrix, std::fabs(static_cast<double>(bounds[2]) - bounds[0]),
                       std::fabs(static_cast<double>(bounds[3]) - bounds[1]));
    // A box of zero width or height cannot be inverted: the pattern is left as it was rather
    // than given a matrix cairo refuses (which would put the pattern in an error state).
    if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_pattern_set_matrix(pattern, &matrix);
}

void CCairoMgr::MultiplyPatternMatrix(cairo_pattern_t* pattern, const cairo_matrix_t& matrix)
{
    cairo_matrix_t current, result;
    cairo_pattern_get_matrix(pattern, &current);
    cairo_matrix_multiply(&result, &current, &matrix);
    cairo_pattern_set_matrix(pattern, &result);
}

void CCairoMgr::SetLineCap(int32 cap)
{
    static const cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                             CAIRO_LINE_CAP_SQUARE};
    if (cap >= 0 && cap < 3)
        cairo_set_line_cap(m_context, kCaps[cap]);
}

void CCairoMgr::SetLineJoin(int32 join)
{
    static const cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                               CAIRO_LINE_JOIN_BEVEL};
    if (join >= 0 && join < 3)
        cairo_set_line_join(m_context, kJoins[join]);
}

void CCairoMgr::Stroke()
{
    const double width = cairo_get_line_width(m_context);
    double x1 = width, y1 = 0.0, x2 = 0.0, y2 = width;
    cairo_user_to_device_distance(m_context, &x1, &y1);
    cairo_user_to_device_distance(m_context, &x2, &y2);
    if (!(std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2) <= 2 * KMaxStrokeWidth)) {
        cairo_new_path(m_context); // as a stroke would leave it
        return;
    }
    cairo_stroke(m_context);
}

void CCairoMgr::SetFillRule(bool evenOdd)
{
    cairo_set_fill_rule(m_context, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void CCairoMgr::SetLineWidth(float width)
{
    cairo_set_line_width(m_context, width);
}

void CCairoMgr::FillPreserve()
{
    cairo_fill_preserve(m_context);
}

void CCairoMgr::NewPath()
{
    cairo_new_path(m_context);
}

void CCairoMgr::ClosePath()
{
    cairo_close_path(m_context);
}

void CCairoMgr::GetCurrentPoint(double& x, double& y) const
{
    x = 0.0;
    y = 0.0;
    cairo_get_current_point(m_context, &x, &y);
}

void CCairoMgr::SetSource(cairo_pattern_t* pattern)
{
    cairo_set_source(m_context, pattern);
}

} // namespace zp
