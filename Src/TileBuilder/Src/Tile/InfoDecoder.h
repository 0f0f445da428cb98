#pragma once

// The overlay info stream of an overlay tile package and its decoder (namespace tb).
//
// Stream: sections end to end, each a 4-byte tag (read as a little-endian uint32), a uint64 LE
// payload length and the payload. Tags: "ores" description, "tres" translations, "ires" icons,
// "kres" key and value string pools, "dres" data description, "sres" storage settings. A payload
// is one or more group-framed protobuf-wire messages, decoded by the platform's StructDecoder
// into one record per section kind.
//
// String pools and translation tables hold entries of a uint32 LE byte count and the bytes;
// features refer to pool strings by the offset of the count.
//
// Threads: no lock; one thread at a time uses a decoder (its users serialise access). The
// shared pools and the icon blob are reference counted.

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"
#include "Platform/Types.h"

namespace tb {

using zp::int32;
using zp::int64;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::uint8;

constexpr uint32 MakeSectionTag(char a, char b, char c, char d)
{
    return uint32(uint8(a)) | uint32(uint8(b)) << 8 | uint32(uint8(c)) << 16 |
           uint32(uint8(d)) << 24;
}

constexpr uint32 KTagInfo = MakeSectionTag('o', 'r', 'e', 's');
constexpr uint32 KTagTranslations = MakeSectionTag('t', 'r', 'e', 's');
constexpr uint32 KTagIcons = MakeSectionTag('i', 'r', 'e', 's');
constexpr uint32 KTagKeyValues = MakeSectionTag('k', 'r', 'e', 's');
constexpr uint32 KTagDescriptor = MakeSectionTag('d', 'r', 'e', 's');
constexpr uint32 KTagStorage = MakeSectionTag('s', 'r', 'e', 's');

struct TExtraInfo
{
    zp::StringA name;
    zp::vector<int64> intValues;
    zp::vector<uint64> uintValues;
    zp::vector<double> doubleValues;
    zp::vector<zp::StringA> textValues;
};

// Four int32 in degrees x 3,200,000 (min before max after the conversion from the descriptor).
struct TInfoBox
{
    int32 minX = 0;
    int32 minY = 0;
    int32 maxX = 0;
    int32 maxY = 0;
};

struct TOverlayInfo
{
    uint32 uid = 0;
    zp::StringA name;
    zp::StringA localizedName; // nameText translated
    zp::StringA nameText;      // display name, may be a translation placeholder
    uint8 options1 = 0;
    zp::BinMem image; // the content of the overlay's own icon
    uint8 general7 = 0;
    uint8 options3 = 0;
    uint8 options4 = 0;
    uint16 general6 = 0;
    uint8 flags4 = 0;
    uint8 flags2 = 0;
    uint8 tileLevel = 0;
    uint32 options5 = 0;
    uint32 options6 = 0;
    uint8 general5 = 0;
    uint8 general9 = 0;
    uint8 providerKind = 0;
    zp::StringA general11;
    uint32 numbers1 = 0;
    uint32 numbers2 = 0;
    uint32 numbers3 = 0;
    zp::StringA previewUrlTemplate;
    zp::StringA texts3;
    zp::StringA texts4;
    zp::StringA texts5;
    TInfoBox box;
    zp::vector<uint64> displayKeys;
    zp::vector<uint64> iconKeys;
    zp::vector<TExtraInfo> extraInfos;
};

// The "ores" record.
struct TOverlayInfoDecoder
{
    float version = 0;
    uint32 iconId = 0;
    zp::StringA placeholderPrefix;
    TOverlayInfo info;

    // The payload from its start; false (logged) when it does not decode completely.
    bool DecodeSection(zp::BinMem& payload);
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

// The "kres" record: every message starts two fresh pools; the key lists grow.
struct TDecodeKeyValRes
{
    zp::shared_ptr<zp::BinMem> keyPool;
    zp::shared_ptr<zp::BinMem> valuePool;
    zp::vector<uint64> iconKeys;
    zp::vector<uint64> displayKeys;

    bool OnDecodeBegin(bool& skip);
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

struct TIsoStream
{
    zp::StringA iso;
    zp::BinMem strings;
    void Clear()
    {
        iso.Truncate(0);
        strings.SetSize(0);
    }
};

struct TPlaceholder
{
    uint64 index = 0;
    zp::StringA name;
};

// The "tres" record. ChooseLanguage runs at the end of every message.
struct TDecodeTranslRes
{
    zp::StringA requestedLanguage;
    zp::StringA language;
    zp::BinMem strings; // the chosen language's table
    zp::vector<TIsoStream> isoStreams;
    zp::vector<TPlaceholder> placeholders;
    zp::vector<zp::StringA> texts; // the chosen table split into entries

    // The requested table, else its first three letters, else "eng"; false when none is there.
    // An empty request loads nothing and succeeds.
    bool ChooseLanguage();
    void LoadStrings();
    // The text's translation when it starts with prefix and names a placeholder whose entry
    // exists, else the text itself.
    zp::StringA Translate(const char* text, const char* prefix) const;
    void Clear();

    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
    bool OnDecodeEnd() { return ChooseLanguage(); }
};

struct TIconEntry
{
    uint32 id = 0;
    uint32 size0 = 0;
    uint64 offset0 = 0;
    zp::StringA name; // "<width>x<height>" gives the icon's size
    zp::BinMem content;
    uint32 size1 = 0;
    uint64 offset1 = 0;
};

// The "ires" record: each message is one icon; fields a message lacks keep the previous icon's.
struct TDecodeIconsRes
{
    TIconEntry current;
    zp::vector<TIconEntry> icons;
    zp::shared_ptr<zp::BinMem> blob;

    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
    bool OnDecodeEnd() { return icons.push_back(current); }
    void SortById();
};

struct TGeomStat
{
    uint8 type = 0; // 0 None, 1 Point, 2 Line, 3 Polygon
    uint64 count = 0;
};

struct TValStats
{
    uint64 count = 0;
    zp::StringA value;
};

struct TKeyStats
{
    uint8 valueType = 0;
    uint64 count = 0;
    uint64 valuesSeen = 0; // value messages met, stored or not
    zp::StringA name;
    zp::vector<TValStats> values;
};

// A descriptor box: int64 corners, the empty box by default.
struct TDescrBox
{
    int64 left = 2147483647;
    int64 top = -2147483648LL;
    int64 right = -2147483648LL;
    int64 bottom = 2147483647;
};

// The "dres" record; every message starts from an empty description.
struct TDecodeDescr
{
    uint8 decodeValues = 1;
    uint32 maxValuesPerKey = 100;
    uint32 descrValue5 = 0;
    uint32 descrValue7 = 0;
    uint32 valueCounter = 0;
    zp::StringA descrText6;
    zp::Vec2<double> center{0, 0};
    int32 centerDropped = 0; // the centre's field 3, read and not used
    TDescrBox box;
    zp::vector<TGeomStat> geometryStats;
    zp::vector<TKeyStats> keyStats;

    void Reset();
    bool OnDecodeBegin(bool& skip)
    {
        skip = false;
        Reset();
        return true;
    }
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

struct TDecodeStorageSettings
{
    int64 storageSize = 0;
    int64 storageValue2 = 0;
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

struct TDescrOptions
{
    uint8 decodeValues = 1;
    uint32 maxValuesPerKey = 100;
};

class COverlayInfoDecode
{
public:
    COverlayInfoDecode() = default;
    COverlayInfoDecode(const COverlayInfoDecode&) = delete;
    COverlayInfoDecode& operator=(const COverlayInfoDecode&) = delete;

    // --- Readers (from the stream's current position) ---
    void Clear();
    bool Decode(zp::Stream& info, const char* language);
    bool DecodeProviderInfo(zp::Stream& info, const char* language);
    bool DecodeInfo(zp::Stream& info);
    bool DecodeStorageSettings(zp::Stream& info);
    bool DecodeTranslations(zp::Stream& info, const char* language);
    bool DecodeIcons(zp::Stream& info);
    bool DecodeDescriptors(zp::Stream& info, const TDescrOptions& options);
    // Copies every section but "dres" to out from its start (out is not truncated).
    static bool GetTilesInfoSections(zp::Stream& info, zp::Stream& out);
    // After a tag: the length and exactly that many payload bytes, bounded by the stream; the
    // payload is left at its start.
    static bool GetResourceChunk(zp::Stream& info, zp::BinMem& payload);
    static bool WriteSection(uint32 tag, zp::Stream& out, zp::Stream& payload);
    static bool IsKnownSectionTag(uint32 tag);

    // --- Look-ups ---
    const TOverlayInfo& GetOverlayInfo() const { return m_info.info; }
    const TOverlayInfoDecoder& GetInfoDecoder() const { return m_info; }
    const TDecodeKeyValRes& GetKeyValueResource() const { return m_keyVal; }
    const TDecodeTranslRes& GetTranslations() const { return m_transl; }
    const TDecodeIconsRes& GetIconsResource() const { return m_icons; }
    const TDecodeDescr& GetDescriptor() const { return m_descr; }
    float GetVersion() const { return m_info.version; }
    uint32 GetUid() const { return m_info.info.uid; }
    uint32 GetIconId() const { return m_info.iconId; }
    const zp::StringA& GetName() const;
    const zp::StringA& GetGeneral11() const { return m_info.info.general11; }
    uint32 GetNumbers1() const { return m_info.info.numbers1; }
    uint8 GetFlags2() const { return m_info.info.flags2; }
    uint8 GetTileLevel() const { return m_info.info.tileLevel; }
    uint8 GetOptions1() const { return m_info.info.options1; }
    void GetExtraInfos(zp::vector<TExtraInfo>& out) const { out = m_info.info.extraInfos; }
    const zp::StringA& GetPlaceholderPrefix() const { return m_info.placeholderPrefix; }
    bool HasPlaceholderPrefix() const { return m_info.placeholderPrefix.GetLength() != 0; }
    static const char* GetSourceTitle() { return "Ostrelo Overlay"; }
    static const char* GetFormatName() { return "pbf vector"; }
    const char* GetProviderName() const;
    int64 GetStorageSize() const { return m_storage.storageSize; }
    int64 GetStorageValue2() const { return m_storage.storageValue2; }

    bool TranslateText(const char* text, zp::StringABase& out) const;
    const zp::vector<uint64>& GetIconKeys() const { return m_keyVal.iconKeys; }
    const zp::vector<uint64>& GetDisplayKeys() const { return m_keyVal.displayKeys; }
    bool ReadKeyText(int64 offset, zp::StringABase& out) const;
    bool ReadValueText(int64 offset, zp::StringABase& out) const;
    bool ReadKeyTextTranslated(int64 offset, zp::StringABase& out) const;
    bool ReadValueTextTranslated(int64 offset, zp::StringABase& out) const;

    bool GetIconContentById(uint32 id, zp::BinMem& out, int32 iconKind) const;
    bool GetIconContentByIndex(uint64 index, zp::BinMem& out) const;
    bool GetIconSize(uint32 id, uint32& width, uint32& height) const;

    bool GetExtent(float& left, float& bottom, float& right, float& top) const;
    bool GetCenter(float& x, float& y, int32& z) const;
    uint32 GetDescrValue5() const { return m_descr.descrValue5; }
    uint32 GetDescrValue7() const { return m_descr.descrValue7; }
    const zp::StringA& GetDescrText6() const { return m_descr.descrText6; }
    uint64 GetGeometryTypesCount() const { return m_descr.geometryStats.size(); }
    bool GetGeometryType(uint8 row, zp::StringABase& name, uint64& count) const;
    uint64 GetKeysCount() const { return m_descr.keyStats.size(); }
    zp::StringA GetKey(uint64 idxK) const;
    uint8 GetValuesType(uint64 idxK) const;
    uint64 GetKeyStatCount(uint64 idxK) const { return m_descr.keyStats[idxK].count; }
    uint64 GetKeyValuesSeen(uint64 idxK) const { return m_descr.keyStats[idxK].valuesSeen; }
    uint64 GetValuesCount(uint64 idxK) const { return m_descr.keyStats[idxK].values.size(); }
    zp::StringA GetValue(uint64 idxK, uint64 idxV) const;
    uint64 GetValueStatCount(uint64 idxK, uint64 idxV) const
    {
        return m_descr.keyStats[idxK].values[idxV].count;
    }

private:
    enum EMode { ModeFull, ModeProvider };
    bool DecodeAll(zp::Stream& info, const char* language, EMode mode, const char* function);
    bool DecodeIconsPayload(zp::BinMem& payload, bool replaceBlob);
    bool DecodeTranslPayload(zp::BinMem& payload, const char* language);
    // The single-section readers' walk to the wanted tag; false at the end or at a foreign tag.
    static bool SeekSection(zp::Stream& info, uint32 wanted);
    void FinishBox();
    bool ReadPoolText(const zp::shared_ptr<zp::BinMem>& pool, int64 offset,
                      zp::StringABase& out) const;

    TOverlayInfoDecoder m_info;
    TDecodeKeyValRes m_keyVal;
    TDecodeTranslRes m_transl;
    TDecodeIconsRes m_icons;
    TDecodeDescr m_descr;
    TDecodeStorageSettings m_storage;
};

// The language code a table is asked for: "eng-USA-0" asks for "eng-USA", "ron" for "ron", and a
// code without a region part for its first three characters.
zp::StringA RequestedLanguage(const char* language);

} // namespace tb
