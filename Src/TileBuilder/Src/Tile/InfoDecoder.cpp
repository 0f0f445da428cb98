// Overlay info stream: section framing, the per-section records and their decoding.

#include "Tile/InfoDecoder.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

#include <utility>

#include <cstring>

namespace tb {

using namespace zp;

namespace {

template <class R> bool DecodePayload(R& record, BinMem& payload)
{
    _CBMainStructDecoderRef<R> decoder(record);
    return StructDecoder::DecodeAll(decoder, payload) == CBDone;
}

// Reads a uint32 LE count and that many bytes from memory at pos; false past the end.
bool ReadCounted(const BinMem& m, uint64 pos, StringABase& out, uint64& next)
{
    const uint64 size = uint64(m.GetEnd() - m.GetData());
    if (pos > size || size - pos < 4)
        return false;
    uint32 n = 0;
    std::memcpy(&n, m.GetData() + pos, 4);
    if (size - pos - 4 < n)
        return false;
    if (!out.Set(reinterpret_cast<const char*>(m.GetData() + pos + 4), n))
        return false;
    next = pos + 4 + n;
    return true;
}

bool CopyBytes(BinMem& to, const uint8* data, uint64 n)
{
    if (!to.SetSize(0) || !to.SeekStart())
        return false;
    if (n && to.Write(data, n) != n)
        return false;
    return to.SeekStart();
}

// --- Field tables ---

bool RegisterExtraInfo(StructDecoder& d, TExtraInfo& e)
{
    return d.AddField(1, &e.name) && d.AddField(2, &e.intValues) && d.AddField(3, &e.uintValues) &&
           d.AddField(4, &e.doubleValues) && d.AddField(5, &e.textValues);
}

bool RegisterGeneral(StructDecoder& d, TOverlayInfoDecoder& o)
{
    TOverlayInfo& i = o.info;
    return d.AddField(1, &i.uid) && d.AddField(2, &i.name) && d.AddField(3, &i.nameText) &&
           d.AddField(4, &o.iconId) && d.AddField(5, &i.general5) && d.AddField(6, &i.general6) &&
           d.AddField(7, &i.general7) && d.AddField(9, &i.general9) &&
           d.AddField(11, &i.general11) && d.AddStructArray(12, &i.extraInfos, RegisterExtraInfo);
}

bool RegisterNumbers(StructDecoder& d, TOverlayInfo& i)
{
    return d.AddField(1, &i.numbers1) && d.AddField(2, &i.numbers2) && d.AddField(3, &i.numbers3);
}

bool RegisterFlags(StructDecoder& d, TOverlayInfo& i)
{
    return d.AddField(1, &i.providerKind) && d.AddField(2, &i.flags2) &&
           d.AddField(3, &i.tileLevel) && d.AddField(4, &i.flags4);
}

bool RegisterTexts(StructDecoder& d, TOverlayInfo& i)
{
    return d.AddField(1, &i.previewUrlTemplate) && d.AddField(3, &i.texts3) &&
           d.AddField(4, &i.texts4) && d.AddField(5, &i.texts5);
}

bool RegisterDescription(StructDecoder& d, TOverlayInfoDecoder& o)
{
    return d.AddStruct(1, &o, RegisterGeneral) && d.AddStruct(2, &o.info, RegisterNumbers) &&
           d.AddStruct(3, &o.info, RegisterFlags) && d.AddStruct(4, &o.info, RegisterTexts);
}

bool RegisterPrefix(StructDecoder& d, TOverlayInfoDecoder& o)
{
    return d.AddField(1, &o.placeholderPrefix);
}

bool RegisterOptions(StructDecoder& d, TOverlayInfo& i)
{
    return d.AddField(1, &i.options1) && d.AddField(3, &i.options3) && d.AddField(4, &i.options4) &&
           d.AddField(5, &i.options5) && d.AddField(6, &i.options6);
}

bool RegisterExtras(StructDecoder& d, TOverlayInfoDecoder& o)
{
    return d.AddStruct(1, &o, RegisterPrefix) && d.AddStruct(2, &o.info, RegisterOptions);
}

bool RegisterPlaceholder(StructDecoder& d, TPlaceholder& p)
{
    return d.AddField(1, &p.name) && d.AddField(2, &p.index);
}

bool RegisterIso(StructDecoder& d, TIsoStream& s)
{
    return d.AddField(1, &s.iso) && d.AddField(2, &s.strings);
}

bool RegisterBox(StructDecoder& d, TDescrBox& b)
{
    return d.AddFieldCast<int32>(1, &b.left) && d.AddFieldCast<int32>(2, &b.top) &&
           d.AddFieldCast<int32>(3, &b.right) && d.AddFieldCast<int32>(4, &b.bottom);
}

bool RegisterGeomStat(StructDecoder& d, TGeomStat& g)
{
    return d.AddField(1, &g.type) && d.AddField(2, &g.count);
}

bool RegisterValStats(StructDecoder& d, TValStats& v)
{
    return d.AddField(1, &v.value) && d.AddField(2, &v.count);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

bool TOverlayInfoDecoder::RegisterFieldDecoders(StructDecoder& d)
{
    return d.AddField(1, &version) && d.AddStruct(2, this, RegisterDescription) &&
           d.AddStruct(3, this, RegisterExtras);
}

bool TOverlayInfoDecoder::DecodeSection(BinMem& payload)
{
    if (payload.SeekStart() && DecodePayload(*this, payload))
        return true;
    ZP_LOG(Log::Error, "<%s> could not decode pbf info settings section.",
           "tb::TOverlayInfoDecoder::DecodeSection");
    return false;
}

bool TDecodeKeyValRes::OnDecodeBegin(bool& skip)
{
    skip = false;
    keyPool = make_shared<BinMem>();
    valuePool = make_shared<BinMem>();
    return keyPool && valuePool;
}

bool TDecodeKeyValRes::RegisterFieldDecoders(StructDecoder& d)
{
    return keyPool && valuePool && d.AddField(2, keyPool.get()) && d.AddField(3, valuePool.get()) &&
           d.AddField(4, &iconKeys) && d.AddField(5, &displayKeys);
}

bool TDecodeTranslRes::RegisterFieldDecoders(StructDecoder& d)
{
    return d.AddStructArray(1, &placeholders, RegisterPlaceholder) &&
           d.AddStructArray(2, &isoStreams, RegisterIso);
}

bool TDecodeTranslRes::ChooseLanguage()
{
    if (requestedLanguage.GetLength() == 0)
        return true;
    const TIsoStream* found = nullptr;
    auto find = [this](const char* code) -> const TIsoStream* {
        for (const TIsoStream& s : isoStreams)
            if (std::strcmp(s.iso.GetPtr(), code) == 0)
                return &s;
        return nullptr;
    };
    StringA chosen;
    if ((found = find(requestedLanguage.GetPtr())) != nullptr) {
        chosen = requestedLanguage;
    } else {
        StringA three(requestedLanguage.GetPtr(), 3);
        if (requestedLanguage.GetLength() > 3 && (found = find(three.GetPtr())) != nullptr) {
            chosen = three;
        } else if ((found = find("eng")) != nullptr) {
            chosen = "eng";
        } else {
            return false;
        }
    }
    language = chosen;
    if (!CopyBytes(strings, found->strings.GetData(),
                   uint64(found->strings.GetEnd() - found->strings.GetData())))
        return false;
    isoStreams.clear();
    LoadStrings();
    return true;
}

void TDecodeTranslRes::LoadStrings()
{
    uint64 pos = 0;
    StringA entry;
    while (ReadCounted(strings, pos, entry, pos))
        texts.push_back(entry);
}

StringA TDecodeTranslRes::Translate(const char* text, const char* prefix) const
{
    // The prefix must stand at the start of the text (an empty prefix always does).
    if (std::strstr(text, prefix) != text)
        return StringA(text);
    for (const TPlaceholder& p : placeholders) {
        if (std::strcmp(p.name.GetPtr(), text) == 0) {
            if (p.index < texts.size())
                return texts[p.index];
            break;
        }
    }
    return StringA(text);
}

void TDecodeTranslRes::Clear()
{
    requestedLanguage.Truncate(0);
    language.Truncate(0);
    strings.SetSize(0);
    isoStreams.clear();
    placeholders.clear();
    texts.clear();
}

bool TDecodeIconsRes::RegisterFieldDecoders(StructDecoder& d)
{
    TIconEntry& c = current;
    return d.AddField(1, &c.id) && d.AddField(2, &c.name) && d.AddField(3, &c.content) &&
           d.AddField(4, &c.size0) && d.AddField(5, &c.offset0) && d.AddField(6, &c.size1) &&
           d.AddField(7, &c.offset1);
}

void TDecodeIconsRes::SortById()
{
    // Entries hold memory streams, which are copied, not assigned: an index order is built and
    // the list rebuilt in it (insertion sort keeps equal ids in their order).
    const uint64 n = icons.size();
    zp::vector<uint64> order;
    for (uint64 i = 0; i < n; ++i) {
        uint64 at = order.size();
        while (at > 0 && icons[order[at - 1]].id > icons[i].id)
            --at;
        order.insert(order.begin() + at, i);
    }
    zp::vector<TIconEntry> sorted;
    for (uint64 i : order)
        sorted.push_back(icons[i]);
    if (sorted.size() == n)
        icons = std::move(sorted);
}

void TDecodeDescr::Reset()
{
    descrValue5 = 0;
    descrValue7 = 0;
    valueCounter = 0;
    descrText6.Truncate(0);
    geometryStats.clear();
    keyStats.clear();
    box = TDescrBox();
}

bool TDecodeDescr::RegisterFieldDecoders(StructDecoder& d)
{
    auto center = [](StructDecoder& c, TDecodeDescr& r) {
        return c.AddFieldCast<int32>(1, &r.center.x) && c.AddFieldCast<int32>(2, &r.center.y) &&
               c.AddField(3, &r.centerDropped);
    };
    auto keyPrepare = [this](StructDecoder& k, TKeyStats& s) {
        if (!(k.AddField(1, &s.name) && k.AddField(2, &s.count) && k.AddField(3, &s.valueType)))
            return false;
        if (!decodeValues)
            return true;
        auto valueBegin = [this](TValStats&, bool& skip) {
            ++valueCounter;
            skip = valueCounter > maxValuesPerKey;
            return true;
        };
        return k.AddStructArray(4, &s.values, RegisterValStats, nullptr, valueBegin);
    };
    auto keyBegin = [this](TKeyStats&, bool& skip) {
        skip = false;
        valueCounter = 0;
        return true;
    };
    auto keyEnd = [this](TKeyStats& s) {
        s.valuesSeen = valueCounter;
        return true;
    };
    return d.AddStruct(1, &box, RegisterBox) && d.AddStruct(2, this, center) &&
           d.AddStructArray(3, &geometryStats, RegisterGeomStat) &&
           d.AddStructArray(4, &keyStats, keyPrepare, keyEnd, keyBegin) &&
           d.AddField(5, &descrValue5) && d.AddField(6, &descrText6) && d.AddField(7, &descrValue7);
}

bool TDecodeStorageSettings::RegisterFieldDecoders(StructDecoder& d)
{
    return d.AddField(1, &storageSize) && d.AddField(2, &storageValue2);
}

StringA RequestedLanguage(const char* language)
{
    // The non-empty pieces between "-".
    const char* s = language ? language : "";
    const uint32 n = uint32(std::strlen(s));
    StringA pieces[2];
    uint32 count = 0;
    for (uint32 i = 0; i < n && count < 2;) {
        uint32 j = i;
        while (j < n && s[j] != '-')
            ++j;
        if (j > i)
            pieces[count++].Set(s + i, j - i);
        i = j + 1;
    }
    if (count < 2)
        return StringA(s, n < 3 ? n : 3);
    StringA out(pieces[0]);
    out += "-";
    out += pieces[1].GetPtr();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Framing

bool COverlayInfoDecode::IsKnownSectionTag(uint32 tag)
{
    return tag == KTagInfo || tag == KTagTranslations || tag == KTagIcons || tag == KTagKeyValues ||
           tag == KTagDescriptor || tag == KTagStorage;
}

bool COverlayInfoDecode::GetResourceChunk(Stream& info, BinMem& payload)
{
    const char* fn = "tb::COverlayInfoDecode::GetResourceChunk";
    uint64 length = 0;
    const int64 size = info.GetSize();
    if (!info.Read(length) || uint64(size - info.Tell()) < length) {
        ZP_LOG(Log::Error, "<%s> error getting resource stream chunk", fn);
        return false;
    }
    if (length == 0) {
        ZP_LOG(Log::Error, "<%s> empty resource chunk", fn);
        return false;
    }
    if (!payload.SetSize(int64(length)) || !payload.SeekStart() ||
        info.Read(payload.GetData(), length) != length) {
        ZP_LOG(Log::Error, "<%s> error getting resource stream chunk", fn);
        return false;
    }
    return payload.SeekStart();
}

bool COverlayInfoDecode::WriteSection(uint32 tag, Stream& out, Stream& payload)
{
    const int64 size = payload.GetSize();
    if (!out.Write(tag) || !out.Write(uint64(size)) || !payload.SeekStart())
        return false;
    uint8 chunk[4096];
    for (int64 left = size; left > 0;) {
        const uint64 want = uint64(left) < sizeof(chunk) ? uint64(left) : sizeof(chunk);
        const uint64 got = payload.Read(chunk, want);
        if (got == 0 || out.Write(chunk, got) != got)
            return false;
        left -= int64(got);
    }
    return true;
}

bool COverlayInfoDecode::GetTilesInfoSections(Stream& info, Stream& out)
{
    const char* fn = "tb::COverlayInfoDecode::GetTilesInfoSections";
    if (info.GetSize() == 0) {
        ZP_LOG(Log::Error, "<%s> pbf info stream is empty", fn);
        return false;
    }
    if (!info.SeekStart() || !out.SeekStart())
        return false;
    while (info.Tell() < info.GetSize()) {
        uint32 tag = 0;
        BinMem payload;
        if (!info.Read(tag) || !GetResourceChunk(info, payload))
            return false;
        if (tag == KTagDescriptor)
            continue;
        if (!IsKnownSectionTag(tag)) {
            ZP_LOG(Log::Error, "<%s> resource marked with %i not supported.", fn, int32(tag));
            return false;
        }
        if (!WriteSection(tag, out, payload))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Readers

void COverlayInfoDecode::Clear()
{
    TOverlayInfo& i = m_info.info;
    i.uid = 0;
    for (StringA* s : {&i.name, &i.localizedName, &i.nameText, &i.general11, &i.previewUrlTemplate,
                       &i.texts3, &i.texts4, &i.texts5})
        s->Truncate(0);
    i.options1 = i.general7 = i.options3 = i.options4 = i.flags4 = i.flags2 = i.tileLevel = 0;
    i.general5 = i.general9 = i.providerKind = 0;
    i.general6 = 0;
    i.options5 = i.options6 = i.numbers1 = i.numbers2 = i.numbers3 = 0;
    i.image.Close();
    m_keyVal.iconKeys.clear();
    m_keyVal.displayKeys.clear();
    m_keyVal.keyPool.reset();
    m_keyVal.valuePool.reset();
    m_transl.Clear();
    m_icons.current.id = m_icons.current.size0 = m_icons.current.size1 = 0;
    m_icons.current.offset0 = m_icons.current.offset1 = 0;
    m_icons.current.name.Truncate(0);
    m_icons.current.content.SetSize(0);
    m_icons.icons.clear();
    m_icons.blob.reset();
    m_descr.Reset();
    m_storage = TDecodeStorageSettings();
}

bool COverlayInfoDecode::DecodeIconsPayload(BinMem& payload, bool replaceBlob)
{
    if (double(m_info.version) >= 1.1) {
        // The blob's length is bounded by the payload; 0 is an empty blob, and the icon
        // messages after it are read.
        uint64 n = 0;
        if (!payload.Read(n) || n > payload.GetRemaining())
            return false;
        if (replaceBlob || !m_icons.blob)
            m_icons.blob = make_shared<BinMem>();
        if (!m_icons.blob || !CopyBytes(*m_icons.blob, payload.GetCursor(), n))
            return false;
        payload.AdvanceCursor(n);
    }
    if (!DecodePayload(m_icons, payload))
        return false;
    m_icons.SortById();
    return true;
}

bool COverlayInfoDecode::DecodeTranslPayload(BinMem& payload, const char* language)
{
    m_transl.requestedLanguage = RequestedLanguage(language);
    if (!DecodePayload(m_transl, payload))
        return false;
    m_info.info.localizedName =
        m_transl.Translate(m_info.info.nameText.GetPtr(), m_info.placeholderPrefix.GetPtr());
    return true;
}

void COverlayInfoDecode::FinishBox()
{
    // Through single precision with halves away from zero; values outside int32 clamp.
    auto convert = [](int64 v) { return DoubleToIntRound<int32>(double(float(v))); };
    TInfoBox& b = m_info.info.box;
    b.minX = convert(m_descr.box.left);
    b.minY = convert(m_descr.box.top);
    b.maxX = convert(m_descr.box.right);
    b.maxY = convert(m_descr.box.bottom);
    if (b.minX > b.maxX)
        std::swap(b.minX, b.maxX);
    if (b.minY > b.maxY)
        std::swap(b.minY, b.maxY);
}

bool COverlayInfoDecode::DecodeAll(Stream& info, const char* language, EMode mode, const char* fn)
{
    if (info.GetSize() == 0) {
        ZP_LOG(Log::Error, "<%s> pbf info stream is empty", fn);
        return false;
    }
    Clear();
    while (info.Tell() < info.GetSize()) {
        uint32 tag = 0;
        if (!info.Read(tag))
            return false;
        if (!IsKnownSectionTag(tag)) {
            ZP_LOG(Log::Error, "<%s> resource marked with %i not supported.", fn, int32(tag));
            return false;
        }
        BinMem payload;
        if (!GetResourceChunk(info, payload))
            return false;
        const char* failure = nullptr;
        switch (tag) {
        case KTagDescriptor:
            if (mode == ModeFull && !DecodePayload(m_descr, payload))
                failure = "<%s> error decoding descriptors resource";
            break;
        case KTagIcons:
            if (!DecodeIconsPayload(payload, mode == ModeProvider))
                failure = "<%s> error decoding pbf icons resource";
            break;
        case KTagKeyValues:
            if (!DecodePayload(m_keyVal, payload))
                failure = "<%s> error decoding pbf key-value resource";
            break;
        case KTagInfo:
            if (!m_info.DecodeSection(payload))
                failure = "<%s> error decoding overlay info section";
            break;
        case KTagStorage:
            if (!DecodePayload(m_storage, payload))
                failure = "<%s> error decoding storage settings resource";
            break;
        default: // KTagTranslations
            if (!DecodeTranslPayload(payload, language))
                failure = "<%s> error decoding pbf translations resource";
            break;
        }
        if (failure) {
            ZP_LOG(Log::Error, failure, fn);
            return false;
        }
    }
    TOverlayInfo& i = m_info.info;
    if (mode == ModeFull) {
        i.localizedName =
            m_transl.Translate(i.nameText.GetPtr(), m_info.placeholderPrefix.GetPtr());
        for (const TIconEntry& icon : m_icons.icons) {
            if (icon.id == m_info.iconId) {
                CopyBytes(i.image, icon.content.GetData(),
                          uint64(icon.content.GetEnd() - icon.content.GetData()));
                break;
            }
        }
        FinishBox();
    }
    if (!m_keyVal.iconKeys.empty())
        i.iconKeys = m_keyVal.iconKeys;
    if (!m_keyVal.displayKeys.empty())
        i.displayKeys = m_keyVal.displayKeys;
    return true;
}

bool COverlayInfoDecode::Decode(Stream& info, const char* language)
{
    return DecodeAll(info, language, ModeFull, "tb::COverlayInfoDecode::Decode");
}

bool COverlayInfoDecode::DecodeProviderInfo(Stream& info, const char* language)
{
    return DecodeAll(info, language, ModeProvider, "tb::COverlayInfoDecode::DecodeProviderInfo");
}

bool COverlayInfoDecode::SeekSection(Stream& info, uint32 wanted)
{
    while (info.Tell() < info.GetSize()) {
        uint32 tag = 0;
        if (!info.Read(tag) || !IsKnownSectionTag(tag))
            return false;
        if (tag == wanted)
            return true;
        uint64 length = 0;
        if (!info.Read(length) || length >= uint64(info.GetSize() - info.Tell()) ||
            !info.Skip(int64(length)))
            return false;
    }
    return false;
}

bool COverlayInfoDecode::DecodeInfo(Stream& info)
{
    BinMem payload;
    if (!SeekSection(info, KTagInfo) || !GetResourceChunk(info, payload))
        return false;
    if (m_info.DecodeSection(payload))
        return true;
    ZP_LOG(Log::Error, "<%s> error decoding overlay info section",
           "tb::COverlayInfoDecode::DecodeInfo");
    return false;
}

bool COverlayInfoDecode::DecodeStorageSettings(Stream& info)
{
    if (m_storage.storageSize > 0)
        return true;
    BinMem payload;
    if (!SeekSection(info, KTagStorage) || !GetResourceChunk(info, payload))
        return false;
    if (DecodePayload(m_storage, payload))
        return true;
    ZP_LOG(Log::Error, "<%s> error decoding storage settings resource",
           "tb::COverlayInfoDecode::DecodeStorageSettings");
    return false;
}

bool COverlayInfoDecode::DecodeTranslations(Stream& info, const char* language)
{
    BinMem payload;
    if (!SeekSection(info, KTagTranslations) || !GetResourceChunk(info, payload))
        return false;
    m_transl.Clear();
    if (DecodeTranslPayload(payload, language))
        return true;
    ZP_LOG(Log::Error, "<%s> error decoding translations resource",
           "tb::COverlayInfoDecode::DecodeTranslations");
    return false;
}

bool COverlayInfoDecode::DecodeIcons(Stream& info)
{
    BinMem payload;
    if (!SeekSection(info, KTagIcons) || !GetResourceChunk(info, payload))
        return false;
    if (DecodeIconsPayload(payload, false))
        return true;
    ZP_LOG(Log::Error, "<%s> error decoding icons resource", "tb::COverlayInfoDecode::DecodeIcons");
    return false;
}

bool COverlayInfoDecode::DecodeDescriptors(Stream& info, const TDescrOptions& options)
{
    BinMem payload;
    if (!SeekSection(info, KTagDescriptor) || !GetResourceChunk(info, payload))
        return false;
    m_descr.decodeValues = options.decodeValues;
    m_descr.maxValuesPerKey = options.maxValuesPerKey;
    if (DecodePayload(m_descr, payload))
        return true;
    ZP_LOG(Log::Error, "<%s> error decoding descriptors resource",
           "tb::COverlayInfoDecode::DecodeDescriptors");
    return false;
}

} // namespace tb
