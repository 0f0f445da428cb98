// The separable resampler: the filter table, contributor lists and the row pipeline.

#include "Resampler.h"

#include <cmath>
#include <cstring>

namespace zp {

namespace {

constexpr double KPi = 3.14159265358979323846;

double Sinc(double x)
{
    x *= KPi;
    return (x < 0.01 && x > -0.01) ? 1.0 + x * x * (-1.0 / 6.0 + x * x / 120.0) : std::sin(x) / x;
}

// Zeroth-order modified Bessel function of the first kind (series; converges fast for |x| < 20).
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int32 k = 1; k < 50; ++k) {
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// Mitchell-Netravali cubic with parameters b and c (support 2).
double Cubic(double t, double b, double c)
{
    t = std::fabs(t);
    const double t2 = t * t, t3 = t2 * t;
    if (t < 1.0)
        return ((12 - 9 * b - 6 * c) * t3 + (-18 + 12 * b + 6 * c) * t2 + (6 - 2 * b)) / 6.0;
    if (t < 2.0)
        return ((-b - 6 * c) * t3 + (6 * b + 30 * c) * t2 + (-12 * b - 48 * c) * t +
                (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}

// Quadratic family (support 1.5): r = 1 interpolates, 0.5 approximates, 0.8 lies between.
double Quadratic(double t, double r)
{
    t = std::fabs(t);
    if (t < 0.5)
        return -2.0 * r * t * t + 0.5 * (r + 1.0);
    if (t < 1.5)
        return r * t * t + (-2.0 * r - 0.5) * t + 0.75 * (r + 1.0);
    return 0.0;
}

double Lanczos(double t, double a)
{
    return (t > -a && t < a) ? Sinc(t) * Sinc(t / a) : 0.0;
}

struct FilterEntry
{
    float support;
};

constexpr FilterEntry KFilters[Resampler::KFilterCount] = {
    {0.5f}, {1.0f},  {1.5f}, {2.0f},  {2.0f}, {3.0f}, {3.0f}, {4.0f},
    {6.0f}, {12.0f}, {3.0f}, {1.25f}, {2.0f}, {1.5f}, {1.5f}, {1.5f},
};

double Evaluate(int32 filter, double t)
{
    const double a = std::fabs(t);
    switch (filter) {
    case 0: // box
        return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0;
    case 1: // tent
        return a < 1.0 ? 1.0 - a : 0.0;
    case 2: // bell
        if (a < 0.5)
            return 0.75 - a * a;
        return a < 1.5 ? 0.5 * (a - 1.5) * (a - 1.5) : 0.0;
    case 3: // B-spline
        return Cubic(t, 1.0, 0.0);
    case 4: // Mitchell
        return Cubic(t, 1.0 / 3.0, 1.0 / 3.0);
    case 5:
        return Lanczos(t, 3.0);
    case 6: { // Blackman-windowed sinc
        if (a >= 3.0)
            return 0.0;
        const double u = KPi * t / 3.0;
        return Sinc(t) * (0.42659071 + 0.49656062 * std::cos(u) + 0.07684867 * std::cos(2 * u));
    }
    case 7:
        return Lanczos(t, 4.0);
    case 8:
        return Lanczos(t, 6.0);
    case 9:
        return Lanczos(t, 12.0);
    case 10: { // Kaiser-windowed sinc, alpha 4
        if (a >= 3.0)
            return 0.0;
        const double r = t / 3.0;
        return Sinc(t) * BesselI0(4.0 * std::sqrt(1.0 - r * r)) / BesselI0(4.0);
    }
    case 11: // Gaussian, cut at its support
        return a < 1.25 ? std::exp(-2.0 * t * t) * std::sqrt(2.0 / KPi) : 0.0;
    case 12: // Catmull-Rom
        return Cubic(t, 0.0, 0.5);
    case 13:
        return Quadratic(t, 1.0);
    case 14:
        return Quadratic(t, 0.5);
    case 15:
        return Quadratic(t, 0.8);
    default:
        return 0.0;
    }
}

int32 Fold(int32 j, int32 size, int32 boundary)
{
    if (j >= 0 && j < size)
        return j;
    switch (boundary) {
    case Resampler::KBoundaryWrap: {
        const int32 m = j % size;
        return m < 0 ? m + size : m;
    }
    case Resampler::KBoundaryReflect: {
        const int32 period = 2 * size;
        int32 m = j % period;
        if (m < 0)
            m += period;
        return m < size ? m : period - 1 - m;
    }
    default:
        return j < 0 ? 0 : size - 1;
    }
}

} // namespace

float Resampler::FilterValue(int32 filter, float t)
{
    return static_cast<float>(Evaluate(filter, t));
}

float Resampler::FilterSupport(int32 filter)
{
    return filter >= 0 && filter < KFilterCount ? KFilters[filter].support : 0.0f;
}

Resampler::Resampler(int32 srcWidth, int32 srcHeight, int32 dstWidth, int32 dstHeight,
                     int32 boundary, float sampleLow, float sampleHigh, int32 filter,
                     const ContribList* clistX, const ContribList* clistY, float filterScaleX,
                     float filterScaleY, float srcOffsetX, float srcOffsetY)
    : m_srcW(srcWidth), m_srcH(srcHeight), m_dstW(dstWidth), m_dstH(dstHeight),
      m_boundary(boundary), m_filter(filter), m_low(sampleLow), m_high(sampleHigh)
{
    if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 ||
        srcWidth > KMaxDimension || srcHeight > KMaxDimension || dstWidth > KMaxDimension ||
        dstHeight > KMaxDimension || filter < 0 || filter >= KFilterCount ||
        !(filterScaleX > 0.0f) || !(filterScaleY > 0.0f)) {
        m_status = KStatusBadFilter;
        return;
    }
    if (clistX) {
        m_clistX = const_cast<ContribList*>(clistX);
    } else {
        m_clistX = MakeList(srcWidth, dstWidth, filterScaleX, srcOffsetX);
        m_ownX = true;
    }
    if (clistY) {
        m_clistY = const_cast<ContribList*>(clistY);
    } else {
        m_clistY = MakeList(srcHeight, dstHeight, filterScaleY, srcOffsetY);
        m_ownY = true;
    }
    m_lastNeed = static_cast<int32*>(CoreAlloc(sizeof(int32) * uint64(dstHeight)));
    m_firstNeed = static_cast<int32*>(CoreAlloc(sizeof(int32) * uint64(dstHeight)));
    m_rows = static_cast<float**>(CoreCalloc(uint64(srcHeight), sizeof(float*)));
    m_spare = static_cast<float**>(CoreCalloc(uint64(srcHeight), sizeof(float*)));
    m_out = static_cast<float*>(CoreAlloc(sizeof(float) * uint64(dstWidth)));
    if (!m_clistX || !m_clistY || !m_lastNeed || !m_firstNeed || !m_rows || !m_spare || !m_out) {
        m_status = KStatusOutOfMemory;
        return;
    }
    // Which source rows each destination row reads, and from which row on none is read again.
    int32 first = srcHeight;
    for (int32 y = dstHeight - 1; y >= 0; --y) {
        int32 lo = srcHeight, hi = -1;
        const ContribList& c = m_clistY[y];
        for (int32 k = 0; k < c.n; ++k) {
            lo = c.p[k].pixel < lo ? c.p[k].pixel : lo;
            hi = c.p[k].pixel > hi ? c.p[k].pixel : hi;
        }
        first = lo < first ? lo : first;
        m_firstNeed[y] = first;
        m_lastNeed[y] = hi;
    }
}

Resampler::~Resampler()
{
    if (m_ownX)
        FreeList(m_clistX, m_dstW);
    if (m_ownY)
        FreeList(m_clistY, m_dstH);
    if (m_rows)
        for (int32 r = 0; r < m_srcH; ++r)
            CoreFree(m_rows[r]);
    if (m_spare)
        for (int32 r = 0; r < m_spareCount; ++r)
            CoreFree(m_spare[r]);
    CoreFree(m_rows);
    CoreFree(m_spare);
    CoreFree(m_lastNeed);
    CoreFree(m_firstNeed);
    CoreFree(m_out);
}

Resampler::ContribList* Resampler::MakeList(int32 srcSize, int32 dstSize, float filterScale,
                                            float offset)
{
    const double scale = double(dstSize) / srcSize * filterScale;
    // Shrinking widens the filter so that every covered source pixel counts.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = double(KFilters[m_filter].support) * stretch;
    const int32 span = static_cast<int32>(std::ceil(support * 2.0)) + 2;
    auto* list = static_cast<ContribList*>(CoreCalloc(uint64(dstSize), sizeof(ContribList)));
    auto* pool = static_cast<Contrib*>(CoreAlloc(sizeof(Contrib) * uint64(dstSize) * span));
    if (!list || !pool) {
        CoreFree(list);
        CoreFree(pool);
        return nullptr;
    }
    const double ratio = double(srcSize) / dstSize;
    for (int32 i = 0; i < dstSize; ++i) {
        ContribList& c = list[i];
        c.p = pool + static_cast<uint64>(i) * span;
        const double centre = (i + 0.5) * ratio - 0.5 + offset;
        const int32 left = static_cast<int32>(std::floor(centre - support));
        const int32 right = static_cast<int32>(std::ceil(centre + support));
        double total = 0.0;
        for (int32 j = left; j <= right; ++j) {
            const double w = Evaluate(m_filter, (centre - j) / stretch);
            if (w == 0.0)
                continue;
            const int32 pixel = Fold(j, srcSize, m_boundary);
            // Pixels folded onto one another (the border) add up in one entry.
            int32 k = 0;
            while (k < c.n && c.p[k].pixel != pixel)
                ++k;
            if (k == c.n) {
                if (c.n == span)
                    continue; // cannot happen: span covers the support
                c.p[c.n++] = Contrib{pixel, 0.0f};
            }
            c.p[k].weight += static_cast<float>(w);
            total += w;
        }
        if (c.n == 0) { // a filter that misses every pixel: take the nearest one
            c.p[0] = Contrib{
                Fold(static_cast<int32>(std::floor(centre + 0.5)), srcSize, m_boundary), 1.0f};
            c.n = 1;
        } else if (total != 0.0) {
            const float norm = static_cast<float>(1.0 / total);
            for (int32 k = 0; k < c.n; ++k)
                c.p[k].weight *= norm;
        }
    }
    return list;
}

void Resampler::FreeList(ContribList* list, int32 count)
{
    (void)count;
    if (!list)
        return;
    CoreFree(list[0].p); // one pool serves every entry
    CoreFree(list);
}

float* Resampler::TakeRow()
{
    if (m_spareCount > 0)
        return m_spare[--m_spareCount];
    float* row = static_cast<float*>(CoreAlloc(sizeof(float) * uint64(m_dstW)));
    if (row)
        ++m_allocated;
    return row;
}

bool Resampler::put_line(const float* row)
{
    if (m_status != KStatusOkay)
        return false;
    if (m_rowsIn >= m_srcH) {
        m_status = KStatusScanBufferFull;
        return false;
    }
    const int32 r = m_rowsIn++;
    // A row that no remaining destination row reads is not kept.
    if (m_rowsOut >= m_dstH || r < m_firstNeed[m_rowsOut])
        return true;
    float* out = TakeRow();
    if (!out) {
        m_status = KStatusOutOfMemory;
        return false;
    }
    for (int32 i = 0; i < m_dstW; ++i) {
        const ContribList& c = m_clistX[i];
        float sum = 0.0f;
        for (int32 k = 0; k < c.n; ++k)
            sum += row[c.p[k].pixel] * c.p[k].weight;
        out[i] = sum;
    }
    m_rows[r] = out;
    return true;
}

const float* Resampler::NextOutputRow()
{
    if (m_status != KStatusOkay || m_rowsOut >= m_dstH || m_lastNeed[m_rowsOut] >= m_rowsIn)
        return nullptr;
    const ContribList& c = m_clistY[m_rowsOut];
    for (int32 i = 0; i < m_dstW; ++i)
        m_out[i] = 0.0f;
    for (int32 k = 0; k < c.n; ++k) {
        const float* src = m_rows[c.p[k].pixel];
        const float w = c.p[k].weight;
        if (!src)
            continue; // cannot happen: every row a destination row reads is kept
        for (int32 i = 0; i < m_dstW; ++i)
            m_out[i] += src[i] * w;
    }
    for (int32 i = 0; i < m_dstW; ++i)
        m_out[i] = m_out[i] < m_low ? m_low : (m_out[i] > m_high ? m_high : m_out[i]);
    ++m_rowsOut;
    // Rows no later destination row reads go back to the spare list.
    const int32 keepFrom = m_rowsOut < m_dstH ? m_firstNeed[m_rowsOut] : m_srcH;
    for (; m_oldest < keepFrom && m_oldest < m_rowsIn; ++m_oldest)
        if (m_rows[m_oldest]) {
            m_spare[m_spareCount++] = m_rows[m_oldest];
            m_rows[m_oldest] = nullptr;
        }
    return m_out;
}

} // namespace zp
