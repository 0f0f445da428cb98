#include "DecoderCommon.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace geoparser {

namespace {
constexpr zp::uint32 KContextBytes = 32;
constexpr zp::uint32 KChunkSize = 131072;
} // namespace

int32 DegreesToUnits(double degrees)
{
    return zp::DoubleToInt32Round(degrees * KUnitsPerDegree);
}

bool IsValidPosition(double lonDegrees, double latDegrees)
{
    return std::fabs(lonDegrees) <= 180.0 && std::fabs(latDegrees) <= 90.0;
}

bool AppendPoint(TPoints& points, const TTrackPoint& point)
{
    if (points.size() == points.capacity()) {
        const zp::uint64 room = points.capacity() < 16 ? 16 : points.capacity() * 2;
        if (!points.reserve(room)) {
            points.clear_alloc_failed();
            return false;
        }
    }
    if (!points.push_back(point)) {
        points.clear_alloc_failed();
        return false;
    }
    return true;
}

int32 ProgressPercent(int64 index, int64 size)
{
    if (size <= 0)
        return 0;
    return zp::DoubleToInt32Round(double(index) * 100.0 / double(size));
}

bool SetPosition(TTrackPoint& point, double lonDegrees, double latDegrees)
{
    if (!IsValidPosition(lonDegrees, latDegrees))
        return false;
    point.coordinate.lon = DegreesToUnits(lonDegrees);
    point.coordinate.lat = DegreesToUnits(latDegrees);
    return true;
}

void BuildXmlErrorText(const zp::ExpatParser& parser, zp::StringA& out)
{
    zp::uint32 size = 0;
    const char* context = parser.GetCurrentContext(size);
    zp::StringA around;
    if (context && size)
        around.Set(context, size < KContextBytes ? size : KContextBytes);
    // The reason may be the parser's own message: copy it before out (maybe that message) changes.
    zp::StringA reason(parser.GetErrorString());
    out.Format("\"%s\" around here \"%s\"", reason.GetPtr(), around.GetPtr());
}

bool ParseRepaired(zp::XMLParser& parser, zp::Stream& input)
{
    zp::FilterStream filtered;
    zp::FilterStream::TFilters filters;
    zp::FilterStream::TFilter repair = zp::CreateXMLErrFilter();
    if (repair.empty() || !filters.push_back(repair) || !filtered.Open(&input, filters, KChunkSize))
        return false;
    bool ok = parser.Parse(filtered);
    if (filtered.HasFailed()) {
        ok = false;
        if (parser.GetMessage().GetLength() == 0)
            parser.GetMessage().Set("Input repair failed");
    }
    if (!ok) {
        zp::StringA text;
        BuildXmlErrorText(parser, text);
        parser.GetMessage() = text;
    }
    filtered.Close();
    return ok;
}

} // namespace geoparser
