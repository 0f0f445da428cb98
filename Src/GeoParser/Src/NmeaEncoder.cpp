// NMEA 0183 writer: the points of waypoint lists as GGA, RMC, GSA or GSV sentences. A point read
// from a log is written back as the sentence that filled it; other points alternate GGA and RMC
// through one process-wide toggle.

#include "EncoderCommon.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Math/DoubleToInt.h"

#include <atomic>
#include <cmath>
#include <cstdarg>

namespace geoparser {

namespace {

// 0: the next point without a recorded sentence gets GGA; 1: RMC. Flipped atomically, so
// concurrent exports share one alternation without tearing it.
std::atomic<int32> g_fixToggle{0};

class Sentence
{
public:
    explicit Sentence(const char* start) { m_text.Set(start); }

    void Field(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        zp::StringA piece;
        piece.FormatV(format, args);
        va_end(args);
        m_text.Append(",");
        m_text.Append(piece.GetPtr());
    }
    void Empty() { m_text.Append(","); }
    void Text(const zp::StringA& text)
    {
        m_text.Append(",");
        m_text.Append(text.GetPtr());
    }
    void IntOrEmpty(int32 v, bool alsoMinusOne = false)
    {
        if (v == KUnsetInt || (alsoMinusOne && v == -1))
            Empty();
        else
            Field("%d", v);
    }
    void NumberOrEmpty(double v)
    {
        if (IsGiven(v))
            Field("%.3f", v);
        else
            Empty();
    }
    // Degrees as (d)ddmm.mmmm and its direction letter (a value of exactly 0 gets S or W).
    void Position(double v, bool latitude)
    {
        const double a = std::fabs(v);
        const int32 d = zp::DoubleToInt32(a);
        const double m = (a - d) * 60.0;
        Field(latitude ? "%02d%07.4f" : "%03d%07.4f", d, m);
        Field("%c", v > 0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W'));
    }
    void Coordinates(const TTrackPoint& point)
    {
        Position(Degrees(point.coordinate.lat), true);
        Position(Degrees(point.coordinate.lon), false);
    }
    // XOR of the bytes after a leading '$' up to the first '*', as "*%02X\n".
    void WriteTo(TextWriter& out)
    {
        const char* p = m_text.GetPtr();
        zp::uint32 c = 0;
        for (zp::uint32 i = p[0] == '$' ? 1 : 0; p[i] && p[i] != '*'; ++i)
            c ^= zp::uint8(p[i]);
        out.Put(m_text);
        out.Format("*%02X\n", c);
    }

private:
    zp::StringA m_text;
};

void Gga(TextWriter& out, const TTrackPoint& point)
{
    if (!point.extra)
        return;
    const ExtraData& e = *point.extra;
    Sentence s("$GPGGA");
    s.Text(e.utcTime);
    s.Coordinates(point);
    s.IntOrEmpty(e.fixQuality);
    s.IntOrEmpty(e.satelliteCount);
    s.NumberOrEmpty(point.dilution ? point.dilution->hdop : KUnsetDouble);
    s.NumberOrEmpty(e.ele);
    s.Text(e.eleUnit);
    s.NumberOrEmpty(e.geoidHeight);
    s.Text(e.geoidHeightUnit);
    s.Empty();       // age of differential data
    s.Field("0000"); // station
    s.WriteTo(out);
}

void Rmc(TextWriter& out, const TTrackPoint& point)
{
    if (!point.extra)
        return;
    const ExtraData& e = *point.extra;
    Sentence s("$GPRMC");
    s.Text(e.utcTime);
    if (e.status != 0)
        s.Field("%c", char(e.status));
    else
        s.Empty();
    s.Coordinates(point);
    s.NumberOrEmpty(IsGiven(e.speed) ? e.speed * 1.94384 : KUnsetDouble); // m/s to knots
    s.NumberOrEmpty(e.course);
    s.Text(e.date);
    if (IsGiven(e.magvar) && e.magvarDirection != 0) {
        s.Field("%.3f", e.magvar);
        s.Field("%c", char(e.magvarDirection));
    } else {
        s.Empty();
        s.Empty();
    }
    s.WriteTo(out);
}

void Gsv(TextWriter& out, const TTrackPoint& point)
{
    if (point.satellitesInView.empty())
        return;
    const PointDescription& d = *point.description;
    Sentence s("$GPGSV");
    s.IntOrEmpty(d.gsvMessageCount, true);
    s.IntOrEmpty(d.gsvMessageNumber, true);
    s.Empty(); // satellites in view
    for (const auto& sat : point.satellitesInView) {
        const GPGSVFields fields = sat ? *sat : GPGSVFields();
        s.IntOrEmpty(fields.prn);
        s.IntOrEmpty(fields.elevation);
        s.IntOrEmpty(fields.azimuth);
        s.IntOrEmpty(fields.snr);
    }
    s.WriteTo(out);
}

void Gsa(TextWriter& out, const TTrackPoint& point)
{
    const PointDescription& d = *point.description;
    Sentence s("$GPGSA");
    if (d.gsaMode != 0)
        s.Field("%c", char(d.gsaMode));
    else
        s.Empty();
    s.IntOrEmpty(d.gsaFixType);
    for (zp::uint64 i = 0; i < 12; ++i) {
        if (i < point.satellitesUsed.size() && point.satellitesUsed[i] != 0)
            s.Field("%d", point.satellitesUsed[i]);
        else
            s.Empty();
    }
    const PointOfDillution dop = point.dilution ? *point.dilution : PointOfDillution();
    s.NumberOrEmpty(dop.pdop);
    s.NumberOrEmpty(dop.hdop);
    s.NumberOrEmpty(dop.vdop);
    s.WriteTo(out);
}

void WritePoint(TextWriter& out, const TTrackPoint& point)
{
    if (point.description && point.description->sentence.GetLength()) {
        const char* id = point.description->sentence.GetPtr();
        if (__builtin_strncmp(id, "$GPGGA", 6) == 0)
            Gga(out, point);
        else if (__builtin_strncmp(id, "$GPRMC", 6) == 0)
            Rmc(out, point);
        else if (__builtin_strncmp(id, "$GPGSV", 6) == 0)
            Gsv(out, point);
        else if (__builtin_strncmp(id, "$GPGSA", 6) == 0)
            Gsa(out, point);
        return;
    }
    if (!point.extra)
        return; // nothing to write; the toggle keeps its value
    if (g_fixToggle.fetch_xor(1) == 0)
        Gga(out, point);
    else
        Rmc(out, point);
}

} // namespace

bool NmeaEncoder::GetFixToggle()
{
    return g_fixToggle.load() != 0;
}

void NmeaEncoder::SetFixToggle(bool value)
{
    g_fixToggle.store(value ? 1 : 0);
}

bool NmeaEncoder::Encode(const TRecordList& records, zp::Stream& output)
{
    if (records.empty())
        return false;
    if (!output.SeekStart())
        return false;
    TextWriter out(output);
    const zp::StringA* creator = FindCreator(records);
    if (creator && creator->GetLength()) {
        zp::Time today;
        today.SetNowLocal();
        const zp::StringA date(today.FormatLocalized(0));
        zp::StringA header;
        header.Format("$GP_LOG, Generated by %s on %s ", creator->GetPtr(), date.GetPtr());
        Sentence log(header.GetPtr());
        log.WriteTo(out);
        Sentence map("$GPMAP, World, from Dep to Dest ");
        map.WriteTo(out);
    }
    for (const auto& entry : records) {
        if (RecordType(entry) != EGTWaypointList)
            continue;
        for (const TTrackPoint& point : Record<TWaypointList>(entry).points)
            if (point.HasPosition())
                WritePoint(out, point);
    }
    return out.Flush();
}

} // namespace geoparser
