// KML reader: placemark points (point pass) and line string vertices (line pass) of plain KML or
// of the first ".kml" entry of a KMZ archive. Before each geometry the placemark's name and
// description go out as a TDocumentInfo.

#include "DecoderCommon.h"
#include "GeoParser/GeographicFileDecoder.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Strings/StrOps.h"

namespace geoparser {

namespace {

using zp::ExpatParser;
using zp::StringA;
using zp::XMLParser;

enum EPass : int32 { KPointPass, KLinePass };

// The number at the start of [b, e) (leading white space skipped, trailing text ignored), 0 when
// there is none.
double NumberAt(const char* b, const char* e)
{
    char local[64];
    const zp::uint64 n = zp::uint64(e - b);
    if (n < sizeof(local)) {
        __builtin_memcpy(local, b, n);
        local[n] = 0;
        return zp::StrToDouble(local);
    }
    return StringA(b, uint32(n)).ToDouble();
}

// Splits [b, e) at any of the separator characters, empty pieces skipped.
template <class F> void ForEachPiece(const char* b, const char* e, const char* separators, F f)
{
    const char* start = b;
    for (const char* p = b;; ++p) {
        if (p == e || __builtin_strchr(separators, *p)) {
            if (p > start)
                f(start, p);
            if (p == e)
                return;
            start = p + 1;
        }
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An entry whose name ends in a dot and "kml", in any letter case.
bool IsKmlEntry(const zp::wchar16* name)
{
    const zp::wchar16* dot = nullptr;
    for (const zp::wchar16* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    if (!dot)
        return false;
    const zp::wchar16* ext = dot + 1;
    auto lower = [](zp::wchar16 c) { return c >= u'A' && c <= u'Z' ? zp::wchar16(c + 32) : c; };
    return lower(ext[0]) == u'k' && lower(ext[1]) == u'm' && lower(ext[2]) == u'l' && ext[3] == 0;
}

class InternalKmlDecoder : public XMLParser
{
public:
    InternalKmlDecoder(const DecodeCallback& cb, const TDecodeOptions& opts)
        : m_callback(cb), m_options(opts)
    {
    }

    // One pass; false with the error text in GetMessage().
    bool RunPass(zp::Stream& input, EPass pass);
    bool DeliverCollections(EPass pass);

    void OnCharacterData(const char* text, int32 length) override;

private:
    void Register(EPass pass);
    bool GeometryStart(void* node, EPass pass);
    void CoordinatesEnd();
    void PointEnd();
    void LineEnd();
    bool MakePoint(const char* b, const char* e, bool trim, TTrackPoint& point);
    bool Deliver(EGenericType kind, void* record) { return m_callback(kind, record, m_progress); }
    bool RunPlain(zp::Stream& input);
    bool RunArchive(zp::Stream& input);

    TTrack m_track;
    TWaypointList m_waypoints;
    int32 m_progress = 0;
    int64 m_size = 0;
    StringA m_pointText;
    StringA m_lineText;
    StringA m_descriptionText;
    StringA m_nameText;
    // The text of the "coordinates" element being read. Collected here rather than by the node
    // reader, whose text appends measure the whole text each time (long line strings arrive in
    // thousands of pieces).
    zp::vector<char> m_coordinates;
    bool m_inCoordinates = false;
    bool m_coordinatesOfLine = false;
    DecodeCallback m_callback;
    TDecodeOptions m_options;
};

void InternalKmlDecoder::OnCharacterData(const char* text, int32 length)
{
    if (!m_inCoordinates) {
        XMLParser::OnCharacterData(text, length);
        return;
    }
    if (length <= 0)
        return;
    const zp::uint64 need = m_coordinates.size() + zp::uint64(length);
    if (need > m_coordinates.capacity()) {
        zp::uint64 room = m_coordinates.capacity() < 256 ? 256 : m_coordinates.capacity() * 2;
        if (room < need)
            room = need;
        if (!m_coordinates.reserve(room)) {
            m_coordinates.clear_alloc_failed();
            Abort(true, "Out of memory");
            return;
        }
    }
    const zp::uint64 at = m_coordinates.size();
    m_coordinates.resize(need); // within the room reserved above
    __builtin_memcpy(m_coordinates.data() + at, text, zp::uint64(length));
}

void InternalKmlDecoder::Register(EPass pass)
{
    TNodeBase* kml = AddNode(nullptr, "kml");
    if (!kml)
        return;
    StartCallback placemarkStart = [this, pass](void* node, const ExpatParser::TAttrsList&) {
        TNodeBase* placemark = static_cast<TNodeBase*>(node);
        AddNode(placemark, "name", &m_nameText);
        AddNode(placemark, "description", &m_descriptionText);
        if (pass == KPointPass)
            AddNode(placemark, "Point",
                    StartCallback([this](void* n, const ExpatParser::TAttrsList&) {
                        return GeometryStart(n, KPointPass);
                    }),
                    EndCallback([this] { PointEnd(); }));
        else
            AddNode(placemark, "LineString",
                    StartCallback([this](void* n, const ExpatParser::TAttrsList&) {
                        return GeometryStart(n, KLinePass);
                    }),
                    EndCallback([this] { LineEnd(); }));
        return true;
    };
    for (const char* container : {"Document", "Folder"}) {
        TNodeBase* parent = AddNode(kml, container);
        if (parent)
            AddNode(parent, "Placemark", placemarkStart);
    }
}

bool InternalKmlDecoder::GeometryStart(void* node, EPass pass)
{
    TDocumentInfo info;
    zp::StripTags(m_nameText, true);
    zp::StripTags(m_descriptionText, true);
    info.name = m_nameText;
    info.description = m_descriptionText;
    if (!Deliver(EGTDocumentInfo, &info))
        Abort(true, nullptr);
    m_coordinatesOfLine = pass == KLinePass;
    AddNode(static_cast<TNodeBase*>(node), "coordinates",
            StartCallback([this](void*, const ExpatParser::TAttrsList&) {
                m_coordinates.clear();
                m_inCoordinates = true;
                return true;
            }),
            EndCallback([this] { CoordinatesEnd(); }));
    return true;
}

void InternalKmlDecoder::CoordinatesEnd()
{
    m_inCoordinates = false;
    StringA& target = m_coordinatesOfLine ? m_lineText : m_pointText;
    if (!target.Set(m_coordinates.data(), uint32(m_coordinates.size())))
        Abort(true, "Out of memory");
    m_coordinates.clear();
}

bool InternalKmlDecoder::MakePoint(const char* b, const char* e, bool trim, TTrackPoint& point)
{
    const char* pieces[3][2] = {};
    int32 count = 0;
    ForEachPiece(b, e, ",", [&](const char* pb, const char* pe) {
        if (count < 3) {
            if (trim) {
                while (pb < pe && IsBlank(*pb))
                    ++pb;
                while (pe > pb && IsBlank(pe[-1]))
                    --pe;
            }
            pieces[count][0] = pb;
            pieces[count][1] = pe;
        }
        ++count;
    });
    if (count < 2)
        return false;
    if (!SetPosition(point, NumberAt(pieces[0][0], pieces[0][1]),
                     NumberAt(pieces[1][0], pieces[1][1])))
        return false;
    if (m_options.readDetails && count == 3) {
        point.extra = zp::make_shared<ExtraData>();
        if (point.extra) {
            point.extra->ele = NumberAt(pieces[2][0], pieces[2][1]);
            point.extra->eleUnit = "M";
        }
    }
    return true;
}

void InternalKmlDecoder::PointEnd()
{
    m_progress = ProgressPercent(GetCurrentByteIndex(), m_size);
    TGenericPoint record;
    record.origin = 1;
    const char* text = m_pointText.GetPtr();
    if (!MakePoint(text, text + m_pointText.GetLength(), true, record.point))
        return;
    if (m_options.emitWaypoints && !Deliver(EGTPoint, &record))
        Abort(true, nullptr);
    if (m_options.emitWaypointList && !AppendPoint(m_waypoints.points, record.point))
        Abort(true, "Out of memory");
}

void InternalKmlDecoder::LineEnd()
{
    m_progress = ProgressPercent(GetCurrentByteIndex(), m_size);
    const char* text = m_lineText.GetPtr();
    ForEachPiece(text, text + m_lineText.GetLength(), "\n ", [&](const char* b, const char* e) {
        TGenericPoint record;
        record.origin = 0;
        if (!MakePoint(b, e, false, record.point))
            return;
        // After a refusal the remaining tuples are still processed.
        if (m_options.emitTrackPoints && !Deliver(EGTPoint, &record))
            Abort(true, nullptr);
        if (m_options.emitTracks && !AppendPoint(m_track.points, record.point))
            Abort(true, "Out of memory");
    });
}

bool InternalKmlDecoder::RunPlain(zp::Stream& input)
{
    if (!input.SeekStart())
        return false;
    m_size = input.GetSize();
    return ParseRepaired(*this, input);
}

// The first ".kml" entry through one repair filter into one incremental parse: every chunk but
// the last goes to expat as not final, the entry's end completes the document, and the parse's
// result is the pass's.
bool InternalKmlDecoder::RunArchive(zp::Stream& input)
{
    if (!input.SeekStart())
        return false;
    zp::FilterStream::TFilter repair = zp::CreateXMLErrFilter();
    if (repair.empty())
        return false;
    bool goOn = true;
    bool damaged = false;
    bool parseFailed = false;
    zp::uint64 fed = 0;
    auto stage = [&](const void* data, size_t length, zp::Zip::TUnzipStage kind) -> bool {
        switch (kind) {
        case zp::Zip::KStageBegin:
            if (!IsKmlEntry(static_cast<const zp::wchar16*>(data)))
                return false;
            // The size comes from the archive: cap it before anything is read.
            if (length > zp::Zip::KMaxBufferEntry) {
                damaged = true;
                goOn = false;
                return false;
            }
            m_size = int64(length);
            fed = 0;
            return true;
        case zp::Zip::KStageData: {
            fed += length;
            if (fed > zp::uint64(m_size)) {
                damaged = true; // more data than the entry declared
                return false;
            }
            zp::BinMem chunk(data, length, false);
            zp::BinMem* repaired = repair(chunk, zp::FilterStream::KFilterData);
            if (!repaired)
                return false;
            if (!Parse(reinterpret_cast<const char*>(repaired->GetData()),
                       int32(repaired->GetSize()), false)) {
                parseFailed = true;
                return false;
            }
            return true;
        }
        case zp::Zip::KStageEnd:
            goOn = false;
            if (!Parse(nullptr, 0, true)) {
                parseFailed = true;
                return false;
            }
            return true;
        default:
            return goOn;
        }
    };
    const bool walked = zp::Zip::UnzipWithCallback(input, zp::Zip::TUnzipCallback(stage));
    // A walk that ends without a ".kml" entry read nothing and is no failure.
    if (walked && !damaged)
        return true;
    if (!parseFailed && GetMessage().GetLength() == 0)
        GetMessage().Set("Damaged archive");
    StringA text;
    BuildXmlErrorText(*this, text);
    GetMessage() = text;
    return false;
}

bool InternalKmlDecoder::RunPass(zp::Stream& input, EPass pass)
{
    GetMessage().Truncate(0);
    m_inCoordinates = false;
    if (!Create(DoneCallback(), nullptr, nullptr))
        return false;
    Register(pass);
    char magic[2] = {};
    const bool archive =
        input.SeekStart() && input.Read(magic, 2) == 2 && magic[0] == 'P' && magic[1] == 'K';
    const bool ok = archive ? RunArchive(input) : RunPlain(input);
    Destroy();
    return ok;
}

bool InternalKmlDecoder::DeliverCollections(EPass pass)
{
    bool ok = true;
    if (pass == KPointPass && m_options.emitWaypointList && !m_waypoints.points.empty())
        ok = Deliver(EGTWaypointList, &m_waypoints);
    if (pass == KLinePass && m_options.emitTracks && !m_track.points.empty())
        ok = Deliver(EGTTrack, &m_track);
    if (!ok)
        GetMessage().Set("Callback abort");
    return ok;
}

} // namespace

bool KmlDecoder::Decode(zp::Stream& input, zp::StringA* error)
{
    if (!input.IsOpen() || input.GetSize() == 0)
        return false;
    InternalKmlDecoder decoder(callback, options);
    bool ok = true;
    if (options.emitWaypointList || options.emitWaypoints)
        ok = decoder.RunPass(input, KPointPass) && decoder.DeliverCollections(KPointPass);
    if (ok && (options.emitTracks || options.emitTrackPoints))
        ok = decoder.RunPass(input, KLinePass) && decoder.DeliverCollections(KLinePass);
    if (!ok && error)
        *error = decoder.GetMessage();
    return ok;
}

} // namespace geoparser
