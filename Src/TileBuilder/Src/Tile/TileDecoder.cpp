// Geo tile to GeoJSON: the header, the feature block, the delta coordinates and the properties.

#include "Tile/TileDecoder.h"

#include "Tile/InfoDecoder.h"

#include "DBReader/GeoTileDec.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/JSON/YajlGen.h"
#include "Platform/Utils/Log.h"

namespace tb {

using namespace zp;

namespace {

const char* const KFunction = "tb::DecodeTileToGeojson";
constexpr double KUnitsPerDegree = 3200000.0;
constexpr int64 KSkippedBytes = 5;

// The tile header: only the position and size of the feature block are used.
struct TData
{
    uint64 value1 = 0;
    vector<uint8> bytes2;
    StructInfoDecoder features;
    uint64 value4 = 0;

    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &value1) && d.AddField(2, &bytes2) && d.AddField(3, &features) &&
               d.AddField(4, &value4);
    }
    // A header without a feature block does not complete.
    bool OnDecodeEnd() { return features.m_size != 0; }
};

struct TConvertedFeature
{
    uint64 id = 0;
    double x = 0; // the first point, degrees
    double y = 0;
    vector<StringA> keys;
    vector<StringA> values;
};

bool WriteCollection(Stream& out, const vector<TConvertedFeature>& features)
{
    YajlGen root;
    if (!root.Create(&out, true))
        return false;
    YajlGen top = root.OpenObject();
    bool ok = top.WriteString("type", 4) && top.WriteString("FeatureCollection", 17) &&
              top.WriteString("features", 8);
    YajlGen list = top.OpenArray();
    for (const TConvertedFeature& f : features) {
        if (!ok)
            break;
        YajlGen feature = list.OpenObject();
        ok = feature.WriteString("type", 4) && feature.WriteString("Feature", 7) &&
             feature.WriteString("id", 2) && feature.WriteInteger(int64(f.id)) &&
             feature.WriteString("geometry", 8);
        {
            YajlGen geometry = feature.OpenObject();
            ok = ok && geometry.WriteString("type", 4) && geometry.WriteString("Point", 5) &&
                 geometry.WriteString("coordinates", 11);
            YajlGen coordinates = geometry.OpenArray();
            ok = ok && coordinates.WriteDouble(f.x) && coordinates.WriteDouble(f.y);
        }
        ok = ok && feature.WriteString("properties", 10);
        YajlGen properties = feature.OpenObject();
        for (uint64 j = 0; ok && j < f.keys.size(); ++j)
            ok = properties.WriteString(f.keys[j].GetPtr(), f.keys[j].GetLength()) &&
                 properties.WriteString(f.values[j].GetPtr(), f.values[j].GetLength());
    }
    return ok;
}

} // namespace

bool DecodeTileToGeojson(Stream& out, Stream& info, uint32 tileId, Stream& tile)
{
    COverlayInfoDecode overlay;
    if (info.GetSize() == 0 || tile.GetSize() == 0) {
        ZP_LOG(Log::Error, "<%s> could not decode tile to geojson", KFunction);
        return false;
    }
    if (!info.SeekStart() || !overlay.DecodeProviderInfo(info, "eng")) {
        ZP_LOG(Log::Error, "<%s> could not decode overlay info", KFunction);
        return false;
    }

    // The header: read to the end of the stream.
    TData header;
    TGeoTileDec features;
    const int64 size = tile.GetSize();
    bool haveHeader = false;
    if (size > KSkippedBytes && tile.Seek(KSkippedBytes, SeekFromStart)) {
        _CBMainStructDecoderRef<TData> decoder(header);
        haveHeader =
            StructDecoder::DecodeSize(decoder, tile, uint64(size - KSkippedBytes)) == CBDone;
    }
    if (haveHeader) {
        // The block lies inside the stream (the decoder bounds every length by it).
        const int64 end = header.features.m_position + int64(header.features.m_size);
        if (tile.Seek(header.features.m_position, SeekFromStart) && tile.SetSize(end) &&
            tile.Seek(header.features.m_position, SeekFromStart)) {
            GeoTileDecoder decoder(features);
            if (StructDecoder::DecodeSize(decoder, tile, header.features.m_size) != CBDone)
                ZP_LOG(Log::Error, "<%s> tile decoding failed", KFunction);
        }
    }

    uint32 sizes[qttools::kLevelCount];
    qttools::InitLevelTileSizes(sizes);
    qttools::TTileRect rect;
    qttools::TileIdToRect(sizes, tileId, rect);
    const double x0 = rect.x0 < rect.x1 ? rect.x0 : rect.x1;
    const double y0 = rect.y0 < rect.y1 ? rect.y0 : rect.y1;

    vector<TConvertedFeature> converted;
    for (TGeoTileFeature& f : features) {
        // A feature without points has no position to write.
        if (f.points.empty())
            continue;
        if (!converted.emplace_back())
            return false;
        TConvertedFeature& c = converted.back();
        c.id = f.id;
        c.x = (f.points[0].x + x0) / KUnitsPerDegree;
        c.y = (f.points[0].y + y0) / KUnitsPerDegree;
        // Only the first point is written; the rest of the deltas need not be added up.
        for (uint64 j = 0; j < f.keys.size() && j < f.values.size(); ++j) {
            StringA key, value;
            // A pair whose key or value cannot be read is dropped.
            if (!overlay.ReadKeyTextTranslated(f.keys[j], key) ||
                !overlay.ReadValueTextTranslated(f.values[j], value))
                continue;
            if (!c.keys.push_back(key) || !c.values.push_back(value))
                return false;
        }
    }
    if (converted.empty())
        return false;
    return WriteCollection(out, converted);
}

} // namespace tb
