// NMEA reader: the whole log is read into lines first, then GGA, RMC, GSA and GSV sentences of
// the GPS talker become waypoints. Content never fails the read and refusals are ignored.

#include "DecoderCommon.h"
#include "GeoParser/GeographicFileDecoder.h"

#include "Platform/Math/DoubleToInt.h"

namespace geoparser {

namespace {

using zp::StringA;

struct TLine
{
    StringA text;
    double progress = 0; // percent of the input read at the line's end
};

// One field of a sentence: a view into the line.
struct TField
{
    const char* text;
    uint32 length;
};

class TSentence
{
public:
    // Splits at every comma and asterisk; empty fields between separators count, nothing follows
    // a separator that ends the line.
    explicit TSentence(const StringA& line)
    {
        const char* p = line.GetPtr();
        const uint32 n = line.GetLength();
        uint32 start = 0;
        for (uint32 i = 0; i < n; ++i) {
            if (p[i] == ',' || p[i] == '*') {
                m_fields.push_back(TField{p + start, i - start});
                start = i + 1;
            }
        }
        if (start < n)
            m_fields.push_back(TField{p + start, n - start});
    }

    uint32 Count() const { return uint32(m_fields.size()); }
    // A field beyond the last counts as empty.
    bool Empty(uint32 i) const { return i >= Count() || m_fields[i].length == 0; }
    StringA Text(uint32 i) const
    {
        return i < Count() ? StringA(m_fields[i].text, m_fields[i].length) : StringA();
    }
    int32 Int(uint32 i) const { return Text(i).ToInt(); }
    double Number(uint32 i) const { return Text(i).ToDouble(); }
    int32 FirstChar(uint32 i) const { return Empty(i) ? 0 : int32(uint8(m_fields[i].text[0])); }

private:
    zp::vector<TField> m_fields;
};

// XOR of the bytes after a leading '$' up to the first '*'; passes when its two lower-case hex
// digits occur anywhere after the first character, in either letter case.
bool ChecksumPasses(const StringA& line)
{
    const char* p = line.GetPtr();
    uint32 i = p[0] == '$' ? 1 : 0;
    uint32 c = 0;
    for (; p[i] && p[i] != '*'; ++i)
        c ^= uint8(p[i]);
    StringA hex;
    hex.Format("%02x", c);
    return line.FindNoCase(hex.GetPtr(), 0) > 0;
}

// One half of a position from ddmm.mmmm / dddmm.mmmm and its indicator; false when missing.
bool ReadHalf(const TSentence& s, uint32 value, uint32 indicator, char negative, double& degrees)
{
    if (s.Empty(value) || s.Empty(indicator))
        return false;
    const double v = s.Number(value);
    const int32 d = zp::DoubleToInt32(v) / 100;
    degrees = d + (v - 100.0 * d) * 0.0166666666666667;
    if (s.FirstChar(indicator) == negative)
        degrees = -degrees;
    return true;
}

bool ReadPosition(const TSentence& s, uint32 first, TTrackPoint& point)
{
    double lat = 0;
    double lon = 0;
    return ReadHalf(s, first, first + 1, 'S', lat) && ReadHalf(s, first + 2, first + 3, 'W', lon) &&
           SetPosition(point, lon, lat);
}

class InternalNmeaDecoder
{
public:
    InternalNmeaDecoder(const DecodeCallback& cb, const TDecodeOptions& opts)
        : m_callback(cb), m_options(opts)
    {
    }

    bool ReadLines(zp::Stream& input, double& lastProgress);
    void Interpret();

private:
    void Gga(const TLine& line);
    void Rmc(const TLine& line);
    void Gsa(const TLine& line);
    void Gsv(const TLine& line);
    void Deliver(const TLine& line, TGenericPoint& record);

    zp::vector<TLine> m_lines;
    TWaypointList m_waypoints;
    DecodeCallback m_callback;
    TDecodeOptions m_options;
};

bool InternalNmeaDecoder::ReadLines(zp::Stream& input, double& lastProgress)
{
    const int64 size = input.GetSize();
    if (!input.SeekStart())
        return false;
    constexpr uint32 KBlock = 65536;
    zp::ScratchBuffer buffer(KBlock);
    if (!buffer.Get())
        return false;
    const char* block = reinterpret_cast<const char*>(buffer.Get());
    StringA pending; // a line that continues into the next block
    int64 position = 0;
    auto finish = [&](int64 end) {
        TLine line;
        line.text = std::move(pending);
        pending = StringA();
        line.progress = double(end) * 100.0 / double(size);
        lastProgress = line.progress;
        if (line.text.GetLength() == 0)
            return true; // a line that held only a NUL byte
        if (m_lines.size() == m_lines.capacity() &&
            !m_lines.reserve(m_lines.capacity() < 64 ? 64 : m_lines.capacity() * 2))
            return false;
        return m_lines.push_back(std::move(line));
    };
    for (;;) {
        const zp::uint64 got = input.Read(buffer.Get(), KBlock);
        if (got == 0)
            break;
        zp::uint64 start = 0;
        for (zp::uint64 i = 0; i < got; ++i) {
            if (block[i] != '\r' && block[i] != '\n')
                continue;
            if (i > start || pending.GetLength()) {
                if (i > start && !pending.Append(block + start, int32(i - start)))
                    return false;
                if (!finish(position + int64(i)))
                    return false;
            }
            start = i + 1;
        }
        if (got > start && !pending.Append(block + start, int32(got - start)))
            return false;
        position += int64(got);
    }
    if (pending.GetLength() && !finish(position))
        return false;
    return true;
}

void InternalNmeaDecoder::Interpret()
{
    for (const TLine& line : m_lines) {
        const char* p = line.text.GetPtr();
        if (__builtin_strncmp(p, "$GPGGA", 6) == 0)
            Gga(line);
        else if (__builtin_strncmp(p, "$GPRMC", 6) == 0)
            Rmc(line);
        else if (__builtin_strncmp(p, "$GPGSV", 6) == 0)
            Gsv(line);
        else if (__builtin_strncmp(p, "$GPGSA", 6) == 0)
            Gsa(line);
    }
    if (m_options.emitWaypointList)
        m_callback(EGTWaypointList, static_cast<void*>(&m_waypoints), int32(100));
}

void InternalNmeaDecoder::Deliver(const TLine& line, TGenericPoint& record)
{
    record.origin = 1;
    if (m_options.emitWaypoints) {
        const int32 progress = line.progress < 1 ? 1 : zp::DoubleToInt32Round(line.progress);
        m_callback(EGTPoint, static_cast<void*>(&record), progress); // the answer is ignored
    }
    if (m_options.emitWaypointList)
        AppendPoint(m_waypoints.points, record.point);
}

void InternalNmeaDecoder::Gga(const TLine& line)
{
    TSentence s(line.text);
    if (s.Count() != 16 || !ChecksumPasses(line.text))
        return;
    TGenericPoint record;
    if (!ReadPosition(s, 2, record.point))
        return;
    if (m_options.readDetails) {
        auto dop = zp::make_shared<PointOfDillution>();
        auto extra = zp::make_shared<ExtraData>();
        auto desc = zp::make_shared<PointDescription>();
        if (!dop || !extra || !desc)
            return;
        desc->sentence = s.Text(0);
        if (!s.Empty(1))
            extra->utcTime = s.Text(1);
        if (!s.Empty(6))
            extra->fixQuality = s.Int(6);
        if (!s.Empty(7))
            extra->satelliteCount = s.Int(7);
        if (!s.Empty(8))
            dop->hdop = s.Number(8);
        if (!s.Empty(9))
            extra->ele = s.Number(9);
        if (!s.Empty(10))
            extra->eleUnit = "M";
        if (!s.Empty(11))
            extra->geoidHeight = s.Number(11);
        if (!s.Empty(12))
            extra->geoidHeightUnit = s.Text(12);
        record.point.dilution = dop;
        record.point.extra = extra;
        record.point.description = desc;
    }
    Deliver(line, record);
}

void InternalNmeaDecoder::Rmc(const TLine& line)
{
    TSentence s(line.text);
    if (s.Count() > 15 || !ChecksumPasses(line.text))
        return;
    TGenericPoint record;
    if (!ReadPosition(s, 3, record.point))
        return;
    if (m_options.readDetails) {
        auto extra = zp::make_shared<ExtraData>();
        auto desc = zp::make_shared<PointDescription>();
        if (!extra || !desc)
            return;
        desc->sentence = s.Text(0);
        if (!s.Empty(1))
            extra->utcTime = s.Text(1);
        if (!s.Empty(2))
            extra->status = s.FirstChar(2);
        if (!s.Empty(7))
            extra->speed = s.Number(7) * 0.514444; // knots to m/s
        if (!s.Empty(8))
            extra->course = s.Number(8);
        if (!s.Empty(9))
            extra->date = s.Text(9);
        if (!s.Empty(10))
            extra->magvar = s.Number(10);
        if (!s.Empty(11))
            extra->magvarDirection = s.FirstChar(11);
        record.point.extra = extra;
        record.point.description = desc;
    }
    Deliver(line, record);
}

void InternalNmeaDecoder::Gsa(const TLine& line)
{
    TSentence s(line.text);
    if (s.Count() != 19 || !ChecksumPasses(line.text))
        return;
    TGenericPoint record;
    record.point.coordinate = {KUnsetInt, KUnsetInt};
    if (m_options.readDetails) {
        auto dop = zp::make_shared<PointOfDillution>();
        auto desc = zp::make_shared<PointDescription>();
        if (!dop || !desc)
            return;
        desc->sentence = s.Text(0);
        if (!s.Empty(1))
            desc->gsaMode = s.FirstChar(1);
        if (!s.Empty(2))
            desc->gsaFixType = s.Int(2);
        for (uint32 i = 3; i <= 14; ++i)
            if (!s.Empty(i))
                record.point.satellitesUsed.push_back(s.Int(i));
        if (!s.Empty(15))
            dop->pdop = s.Number(15);
        if (!s.Empty(16))
            dop->hdop = s.Number(16);
        if (!s.Empty(17))
            dop->vdop = s.Number(17);
        record.point.dilution = dop;
        record.point.description = desc;
    }
    Deliver(line, record);
}

void InternalNmeaDecoder::Gsv(const TLine& line)
{
    TSentence s(line.text);
    if (s.Count() != 21 || !ChecksumPasses(line.text))
        return;
    TGenericPoint record;
    record.point.coordinate = {KUnsetInt, KUnsetInt};
    if (m_options.readDetails) {
        auto desc = zp::make_shared<PointDescription>();
        if (!desc)
            return;
        desc->sentence = s.Text(0);
        if (!s.Empty(1))
            desc->gsvMessageCount = s.Int(1);
        if (!s.Empty(2))
            desc->gsvMessageNumber = s.Int(2);
        for (uint32 k = 0; k < 4; ++k) {
            auto sat = zp::make_shared<GPGSVFields>();
            if (!sat)
                return;
            // Converted even when empty: an empty field gives 0.
            sat->prn = s.Int(4 + 4 * k);
            sat->elevation = s.Int(5 + 4 * k);
            sat->azimuth = s.Int(6 + 4 * k);
            sat->snr = s.Int(7 + 4 * k);
            record.point.satellitesInView.push_back(sat);
        }
        record.point.description = desc;
    }
    Deliver(line, record);
}

} // namespace

bool NMEADecoder::Decode(zp::Stream& input, zp::StringA* error)
{
    if (!input.IsOpen() || input.GetSize() == 0)
        return false;
    InternalNmeaDecoder decoder(callback, options);
    if (!decoder.ReadLines(input, m_progress))
        return false; // memory exhausted while holding the lines
    decoder.Interpret();
    return true;
}

} // namespace geoparser
