#include "Routing/Description/TerrainProfile.h"

#include "Platform/IO/Stream.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/NumUtils.h"
#include "Platform/Utils/Log.h"

#include <cfloat>
#include <new>

namespace zp {

namespace {

// The smallest normal float marks "no reference elevation yet".
constexpr float kUnset = FLT_MIN;

// Elevation at p from the (elevation, distance) pairs: linear between the first point whose
// distance is greater than p and the one before it.
float ElevationOnLink(const float* points, uint32 n, double p)
{
    if (n == 0)
        return 0.0f;
    uint32 i = 0;
    while (i < n && !(points[2 * i + 1] > p))
        ++i;
    if (i == 0)
        return points[0];
    if (i == n)
        return points[2 * (n - 1)];
    const double h0 = points[2 * (i - 1)], d0 = points[2 * (i - 1) + 1];
    const double h1 = points[2 * i], d1 = points[2 * i + 1];
    if (d1 == d0)
        return static_cast<float>(h0);
    return static_cast<float>(((d1 - p) * h0 + (p - d0) * h1) / (d1 - d0));
}

// The nearest whole centimetre. Truncating instead would lose a centimetre on every store and
// read of most heights (101.6f is 10159.99... cm), so a profile drifts each round trip; any
// whole number of centimetres reads back as itself.
int32 Centimetres(float metres)
{
    const double cm = static_cast<double>(metres) * 100.0;
    return DoubleToInt32(cm < 0 ? cm - 0.5 : cm + 0.5);
}

template <class T> void FreeList(vector<T>*& list)
{
    if (list) {
        list->~vector<T>();
        CoreFree(list);
        list = nullptr;
    }
}

template <class T> vector<T>* NewList()
{
    void* block = CoreAlloc(sizeof(vector<T>));
    return block ? new (block) vector<T>() : nullptr;
}

} // namespace

CTerrainProfile::CTerrainProfile(uint32 stepM, float threshold)
    // A step of 0 would never advance along the route: one metre is the finest grid.
    : m_nStep(stepM != 0 ? stepM : 1), m_fThreshold(threshold), m_fMin(FLT_MAX), m_fMax(-FLT_MAX),
      m_fReference(kUnset)
{
}

CTerrainProfile::~CTerrainProfile()
{
    FreeList(m_pClimb);
    FreeList(m_pSteep);
}

void CTerrainProfile::CountClimb(float h)
{
    if (m_fReference == kUnset) {
        m_fReference = h;
        return;
    }
    const float c = h - m_fReference;
    if (c < -m_fThreshold) {
        m_fTotalDown += -c;
        m_fReference = h;
    } else if (c > m_fThreshold) {
        m_fTotalUp += c;
        m_fReference = h;
    }
}

void CTerrainProfile::AddSamples(uint32 lengthM, double startPct, double endPct,
                                 const float* points, uint32 n)
{
    const float a = static_cast<float>(lengthM * startPct / 100.0);
    const float b = static_cast<float>(lengthM * endPct / 100.0);
    float p = static_cast<float>(m_nSampleOffset) + a;
    while (p < b) {
        const float h = ElevationOnLink(points, n, p);
        const uint32 count = static_cast<uint32>(m_samples.size());
        if (h > m_fMax) {
            m_fMax = h;
            m_nMaxIndex = count;
        }
        if (h < m_fMin) {
            m_fMin = h;
            m_nMinIndex = count;
        }
        CountClimb(h);
        m_samples.push_back(h);
        p += static_cast<float>(m_nStep);
    }
    if (n != 0)
        m_fLast =
            p > static_cast<float>(lengthM) ? points[2 * (n - 1)] : ElevationOnLink(points, n, p);
    m_nSampleOffset = DoubleToUInt32(static_cast<double>(p) - b);
    m_nTotalLength += DoubleToUInt32(static_cast<double>(b) - a);
}

void CTerrainProfile::Finish()
{
    // The final sample takes part in the lowest and highest point like every other sample, so
    // that a finished profile reports what RecomputeStatistics (a stored route) reports.
    const uint32 count = static_cast<uint32>(m_samples.size());
    if (m_fLast > m_fMax) {
        m_fMax = m_fLast;
        m_nMaxIndex = count;
    }
    if (m_fLast < m_fMin) {
        m_fMin = m_fLast;
        m_nMinIndex = count;
    }
    m_samples.push_back(m_fLast);
    m_nSampleOffset = 0;
    const float c = m_fLast - m_fReference;
    if (c < 0.0f)
        m_fTotalDown += -c;
    else
        m_fTotalUp += c;
    const uint64 blocks = (m_samples.size() + Samples::kPerBlock - 1) / Samples::kPerBlock;
    const double kb = (blocks * 512.0 + m_samples._map_size() * 8.0) / 1024.0;
    ZP_LOG(Log::Info, "<%s><%s> Terrain profile mem size: %.2f KB", "Routing",
           "CTerrainProfile::Finish", kb);
}

void CTerrainProfile::RecomputeStatistics()
{
    m_fMin = FLT_MAX;
    m_fMax = -FLT_MAX;
    m_fTotalUp = m_fTotalDown = 0.0f;
    if (m_samples.size() == 0)
        return;
    m_fReference = m_samples[0];
    for (uint64 i = 0; i < m_samples.size(); ++i) {
        const float h = m_samples[i];
        if (h > m_fMax) {
            m_fMax = h;
            m_nMaxIndex = static_cast<uint32>(i);
        }
        if (h < m_fMin) {
            m_fMin = h;
            m_nMinIndex = static_cast<uint32>(i);
        }
        CountClimb(h);
    }
    const float c = m_samples[m_samples.size() - 1] - m_fReference;
    if (c < 0.0f)
        m_fTotalDown += -c;
    else
        m_fTotalUp += c;
}

void CTerrainProfile::Cut(uint32 oldTotalM, uint32 newTotalM)
{
    const uint32 c = m_nSampleOffset + oldTotalM - newTotalM;
    uint64 k = c / m_nStep;
    if (k > m_samples.size())
        k = m_samples.size();
    for (uint64 i = 0; i < k; ++i)
        m_samples.pop_front();
    m_nSampleOffset = c - static_cast<uint32>(k) * m_nStep;
    RecomputeStatistics();
    m_nTotalLength = newTotalM;
}

void CTerrainProfile::Append(CTerrainProfile& other)
{
    const int64 a = m_nStep;
    int64 b = static_cast<int64>(m_nTotalLength) - static_cast<int64>(other.m_nSampleOffset) - a;
    const uint64 count = m_samples.size();
    while (b > 0) {
        const uint64 d = static_cast<uint64>(b / a);
        const int64 r = b % a;
        // Interpolated between samples d and d + 1 of this profile (clamped to its last one).
        const double p0 = d < count ? m_samples[d] : (count ? m_samples[count - 1] : 0.0f);
        const double p1 = d + 1 < count ? m_samples[d + 1] : p0;
        other.m_samples.push_front(static_cast<float>((r * p1 + (a * int64(d + 1) - b) * p0) / a));
        b -= a;
    }
    if (count != 0)
        other.m_samples.push_front(m_samples[0]);
    m_nSampleOffset = static_cast<uint32>(-b);
    m_samples.swap(other.m_samples);
    RecomputeStatistics();
    m_nTotalLength += other.m_nTotalLength;
}

float CTerrainProfile::ElevationAt(uint32 position, uint32 cell) const
{
    const double x = static_cast<double>(position) - static_cast<double>(cell) * m_nStep;
    const double s0 = m_samples[cell];
    const double s1 = cell + 1 < m_samples.size() ? m_samples[cell + 1] : s0;
    return static_cast<float>(((m_nStep - x) * s0 + x * s1) / m_nStep);
}

std::pair<float, float> CTerrainProfile::GetUpDownBetween(uint32 from, uint32 to) const
{
    const uint64 f = static_cast<uint64>(from) + m_nSampleOffset;
    const uint64 t = static_cast<uint64>(to) + m_nSampleOffset;
    const uint64 count = m_samples.size();
    // Both positions must lie in sampled cells: the end at least 1 and at most the last sample.
    if (count == 0 || t == 0 || f > t || t > (count - 1) * m_nStep)
        return {-1.0f, -1.0f};
    const uint32 i = static_cast<uint32>(f / m_nStep);
    const uint32 j = static_cast<uint32>((t - 1) / m_nStep);
    float reference = ElevationAt(static_cast<uint32>(f), i);
    float up = 0.0f, down = 0.0f;
    for (uint32 k = i + 1; k <= j; ++k) {
        const float c = m_samples[k] - reference;
        if (c < -m_fThreshold) {
            down += -c;
            reference = m_samples[k];
        } else if (c > m_fThreshold) {
            up += c;
            reference = m_samples[k];
        }
    }
    const float c = ElevationAt(static_cast<uint32>(t), j) - reference;
    return c >= 0.0f ? std::make_pair(up + c, down) : std::make_pair(up, down - c);
}

const vector<TSteepSection>& CTerrainProfile::GetSteepSections(const vector<float>& boundaries,
                                                               uint32 windowM)
{
    static thread_local vector<TSteepSection> s_none; // only when the list cannot be made
    if (m_pSteep == nullptr && (m_pSteep = NewList<TSteepSection>()) == nullptr) {
        s_none.clear();
        return s_none;
    }
    vector<TSteepSection>& out = *m_pSteep;
    out.clear();
    vector<float> grades;
    for (uint64 i = 1; i < m_samples.size(); ++i)
        grades.push_back((m_samples[i] - m_samples[i - 1]) * 100.0f / static_cast<float>(m_nStep));
    uint32 m = windowM / m_nStep;
    vector<float> smooth;
    if (m < 2) {
        // A window under two samples averages nothing: each gradient stands for itself.
        smooth = grades;
    } else {
        NumUtils::MovingAverage(grades.data(), static_cast<uint32>(grades.size()), smooth, m);
    }
    uint32 pos = 0, start = 0, band = 0;
    float lower = 0.0f, upper = 0.0f;
    const uint64 nb = boundaries.size();
    for (uint64 i = 0; i < smooth.size(); ++i) {
        const float v = smooth[i];
        if (v < lower || v >= upper) {
            uint32 k = 0;
            while (k < nb && boundaries[k] < v)
                ++k;
            lower = k > 0 ? boundaries[k - 1] - 1.0f : -FLT_MAX;
            upper = k < nb ? boundaries[k] + 1.0f : FLT_MAX;
            if (pos > 0 && k != band)
                out.push_back(TSteepSection{start, band}), start = pos;
            band = k;
        }
        pos += m_nStep;
    }
    out.push_back(TSteepSection{start, band});
    return out;
}

bool CTerrainProfile::Serialize(Stream& stream) const
{
    int32 previous = 0;
    for (uint64 i = 0; i < m_samples.size(); ++i) {
        const int32 cm = Centimetres(m_samples[i]);
        const int32 v =
            i == 0 ? cm
                   : static_cast<int32>(static_cast<uint32>(cm) - static_cast<uint32>(previous));
        previous = cm;
        uint32 z = (static_cast<uint32>(v) << 1) ^ static_cast<uint32>(v >> 31);
        do {
            uint8 byte = static_cast<uint8>(z & 0x7F);
            z >>= 7;
            if (z != 0)
                byte |= 0x80;
            if (stream.Write(&byte, 1) != 1)
                return false;
        } while (z != 0);
    }
    return true;
}

bool CTerrainProfile::Deserialize(Stream& stream, uint32 totalLengthM)
{
    int32 previous = 0;
    for (bool first = true;; first = false) {
        uint32 z = 0;
        uint32 shift = 0;
        bool complete = false;
        uint8 byte = 0;
        while (shift < 35 && stream.Read(&byte, 1) == 1) {
            z |= static_cast<uint32>(byte & 0x7F) << shift;
            shift += 7;
            if ((byte & 0x80) == 0) {
                complete = true;
                break;
            }
        }
        if (!complete) {
            if (first)
                return false;
            break; // the data end here
        }
        const int32 v = static_cast<int32>((z >> 1) ^ (0u - (z & 1)));
        const int32 cm =
            first ? v : static_cast<int32>(static_cast<uint32>(previous) + static_cast<uint32>(v));
        previous = cm;
        m_samples.push_back(static_cast<float>(cm / 100.0));
        if (m_samples.alloc_failed()) {
            m_samples.clear_alloc_failed();
            return false;
        }
    }
    m_nSampleOffset = 0;
    m_nTotalLength = totalLengthM;
    RecomputeStatistics();
    const uint64 blocks = (m_samples.size() + Samples::kPerBlock - 1) / Samples::kPerBlock;
    ZP_LOG(Log::Info, "<%s><%s> Terrain profile mem size: %u", "Routing",
           "CTerrainProfile::Deserialize", static_cast<uint32>(blocks * 512));
    return true;
}

const vector<TClimbSection>* CTerrainProfile::GetClimbSections(const IRoutingParameters& params,
                                                               uint32 mode)
{
    if (m_pClimb)
        return m_pClimb;
    m_pClimb = NewList<TClimbSection>();
    if (m_pClimb == nullptr)
        return nullptr;
    const IRoutingParameters::TClimbCategParams* record = nullptr;
    if (mode == 0 || mode == 1)
        record = &params.GetCarParams().climbCateg;
    else if (mode == 2)
        record = &params.GetPedestrianParams().climbCateg;
    else if (mode == 3)
        record = &params.GetBikeParams().climbCateg;
    if (record && !ComputeClimbSections(*record, *m_pClimb)) {
        FreeList(m_pClimb);
        return nullptr;
    }
    return m_pClimb;
}

bool CTerrainProfile::ComputeClimbSections(const IRoutingParameters::TClimbCategParams& params,
                                           vector<TClimbSection>& out) const
{
    const uint32 s = m_nStep;
    const uint32 windowLength = params.uiWindowLength;
    const int32 threshold = static_cast<int32>(params.uiMinGrade);
    const uint32 n = (windowLength > 0 ? (windowLength - 1) / s : 0) + 1;
    const int32 W = static_cast<int32>(n * s);
    struct TRange
    {
        uint32 start, end;
    };
    vector<TRange> sections;
    deque<int32> window; // rises in centimetres
    int32 sum = 0;
    uint32 pos = 0;
    bool open = false;

    auto close = [&](bool final) {
        // Drop rises up to and including the last one above 50 cm.
        uint64 last = window.size();
        for (uint64 k = window.size(); k-- > 0;)
            if (window[k] > 50) {
                last = k;
                break;
            }
        if (last != window.size())
            for (uint64 k = 0; k <= last; ++k) {
                sum -= window[0];
                window.pop_front();
                pos += s;
            }
        TRange& current = sections[sections.size() - 1];
        current.end = final ? m_nTotalLength : pos;
        open = false;
        if (current.end - current.start > windowLength) {
            if (sections.size() >= 2) {
                TRange& earlier = sections[sections.size() - 2];
                if (current.start - earlier.end <= windowLength) {
                    earlier.end = current.end;
                    sections.erase(sections.end() - 1);
                }
            }
        } else {
            sections.erase(sections.end() - 1);
        }
    };

    for (uint64 i = 0; i < m_samples.size(); ++i) {
        const int32 rise =
            i == 0 ? 0 : DoubleToInt32Round((double(m_samples[i]) - m_samples[i - 1]) * 100.0);
        if (!window.push_back(rise))
            return false;
        sum += rise;
        if (window.size() == n) {
            if (open) {
                if (sum / W < threshold)
                    close(false);
            } else if (sum / W >= threshold) {
                while (window.size() != 0 && window[0] <= 50) {
                    sum -= window[0];
                    window.pop_front();
                    pos += s;
                }
                if (!sections.push_back(TRange{pos, pos}))
                    return false;
                open = true;
            }
            if (window.size() == n) {
                sum -= window[0];
                window.pop_front();
                pos += s;
            }
        }
    }
    if (open)
        close(true);

    const uint64 count = m_samples.size();
    for (const TRange& r : sections) {
        const uint32 k0 = r.start / s, k1 = r.end / s;
        float rise = 0.0f;
        for (uint32 k = k0 + 1; k < k1 && k < count; ++k)
            rise += (m_samples[k] - m_samples[k - 1]) * 100.0f;
        const uint32 length = r.end - r.start;
        const float gradient = length ? rise / static_cast<float>(length) : 0.0f;
        const uint32 rounded = static_cast<uint32>(DoubleToInt32Round(gradient));
        for (uint64 c = 0; c < params.arrCriteria.size(); ++c) {
            const auto& criterion = params.arrCriteria[c];
            if (criterion.uiMinGrade <= rounded && criterion.uiMinLength <= length) {
                if (!out.push_back(TClimbSection{r.start, r.end, criterion.uiCategory, gradient}))
                    return false;
                break;
            }
        }
    }
    return true;
}

} // namespace zp
