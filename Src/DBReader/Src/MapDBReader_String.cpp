// The reader's string operations: a record read from the tile's string data and decoded for the
// wanted language, into the slot buffers of the string cache. Every operation holds the string
// lock for its whole duration.

#include "DBReader/MapDBReader.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <algorithm>
#include <cstring>

namespace DBReader {

using namespace zp;

namespace {

wchar16 g_EmptyText[1] = {0};

wchar16* Empty()
{
    g_EmptyText[0] = 0;
    return g_EmptyText;
}

} // namespace

uint32 CDBReader::GetStringCapacity() const
{
    return m_pStringReader ? m_pStringReader->GetMaxStringLength() * 2 + 2 : 0;
}

wchar16* CDBReader::GetStringBuffer(uint32 slot, uint32 mode)
{
    if (!m_pStringReader)
        return nullptr;
    uint32 bytes = mode == 0 ? m_pStringReader->GetAllLangBufferSize()
                             : mode * GetStringCapacity();
    wchar16** buffer;
    uint32* size;
    pair<wchar16*, uint32>* threadEntry = nullptr;
    if (slot < 2) {
        buffer = &m_StringSlots[slot];
        size = &m_StringSlotSizes[slot];
    } else {
        uint32 thread = Platform::GetCurrentThreadId();
        auto it = m_ThreadStringBuffers.find(thread);
        if (it == m_ThreadStringBuffers.end()) {
            auto inserted = m_ThreadStringBuffers.insert(thread, pair<wchar16*, uint32>());
            if (m_ThreadStringBuffers.alloc_failed()) {
                m_ThreadStringBuffers.clear_alloc_failed();
                return nullptr;
            }
            it = inserted.first;
        }
        threadEntry = &it->second;
        buffer = &threadEntry->first;
        size = &threadEntry->second;
    }
    if (*size < bytes || !*buffer) {
        wchar16* grown = static_cast<wchar16*>(CoreRealloc(*buffer, bytes));
        if (!grown)
            return nullptr;
        *buffer = grown;
        *size = bytes;
    }
    return *buffer;
}

void CDBReader::FreeStringBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    for (uint32 i = 0; i < 2; ++i) {
        CoreFree(m_StringSlots[i]);
        m_StringSlots[i] = nullptr;
        m_StringSlotSizes[i] = 0;
    }
    for (auto& entry : m_ThreadStringBuffers)
        CoreFree(entry.second.first);
    m_ThreadStringBuffers.clear();
}

TLanguageCode CDBReader::WantedLanguage(int32 selector) const
{
    if (!m_pStringReader)
        return TLanguageCode();
    if (selector == 0)
        return m_pStringReader->GetCurrentLanguage();
    if (selector >= 2 && static_cast<uint32>(selector) <= m_pStringReader->GetLanguageCount() + 1)
        return m_pStringReader->Lang(static_cast<uint32>(selector) - 1);
    return TLanguageCode();
}

const wchar16* CDBReader::ReadString(uint32 offset, uint32 tileId,
                                     const TReaderCustomization& customization,
                                     int32 languageSelector, TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 1);
    if (!out)
        return Empty();
    out[0] = 0;
    CStringReader& sr = *m_pStringReader;
    int32 got = ReadMapData(tileId, offset, sr.GetRawBuffer(), sr.GetRawStringSize() + 2,
                            dataType, customization);
    if (got <= 0) {
        ZP_LOG(Log::Error, "<%s><%s> Fail read string from (%d) in tile (%u)!", "DBReader",
               "DBReader::CDBReader::ReadString", static_cast<int32>(offset), tileId);
        RemoveOnlineTile(tileId);
        return out;
    }
    // The bits are bounded by what was read: a record cut short fails instead of reading on.
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    if (!sr.DecompressString(span, WantedLanguage(languageSelector), CStringReader::KModeSingle,
                             out, GetStringCapacity() / 2, nullptr)) {
        ZP_LOG(Log::Error,
               "<%s><%s> ReadString failed decompressing string from offset(%i) in tile (%u)!",
               "DBReader", "DBReader::CDBReader::ReadString", static_cast<int32>(offset),
               tileId);
        RemoveOnlineTile(tileId);
        out[0] = 0;
    }
    return out;
}

const wchar16* CDBReader::ReadStringStreamed(uint32 offset, uint32 tileId,
                                             const TReaderCustomization& customization,
                                             int32 languageSelector, TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 1);
    if (!out)
        return Empty();
    out[0] = 0;
    uint32 position = offset;
    TWordBits bits;
    bits.m_Fetch = function<bool, uint64&>([&](uint64& word) {
        return ReadMapByte(tileId, position, word, dataType, customization);
    });
    if (!m_pStringReader->DecompressString(bits, WantedLanguage(languageSelector), out,
                                           GetStringCapacity() / 2))
        out[0] = 0;
    return out;
}

const wchar16* CDBReader::ReadStringAllLanguages(uint32 offset, uint32 tileId,
                                                 uint32& extraCount, uint8* maskOut,
                                                 const TReaderCustomization& customization,
                                                 TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    extraCount = 0;
    if (!m_pStringReader)
        return Empty();
    CStringReader& sr = *m_pStringReader;
    if (maskOut)
        std::memset(maskOut, 0, sr.GetLangMaskSize());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 0);
    if (!out)
        return Empty();
    const uint32 units = sr.GetAllLangBufferSize() / 2;
    out[0] = 0;
    if (units > 1)
        out[1] = 0;
    int32 got = ReadMapData(tileId, offset, sr.GetRawBuffer(), sr.GetRawStringSize() + 2,
                            dataType, customization);
    if (got <= 0) {
        ZP_LOG(Log::Error, "<%s><%s> Fail read string from (%d) in tile (%u)!", "DBReader",
               "DBReader::CDBReader::ReadStringAllLanguages", static_cast<int32>(offset),
               tileId);
        RemoveOnlineTile(tileId);
        return out;
    }
    uint32 extra = 0;
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    if (!sr.DecompressString(span, sr.GetCurrentLanguage(), CStringReader::KModeAllLanguages,
                             nullptr, 0, &extra)) {
        ZP_LOG(Log::Error,
               "<%s><%s> ReadStringAllLanguages failed decompressing string from offset(%i) in "
               "tile (%u)!",
               "DBReader", "DBReader::CDBReader::ReadStringAllLanguages",
               static_cast<int32>(offset), tileId);
        RemoveOnlineTile(tileId);
        return out;
    }
    // C texts, each with its terminator, then the closing zero: copied as far as they fit.
    const wchar16* texts = sr.GetOffBuffer();
    const uint32 available = sr.GetOffBufferUnits();
    uint32 n = 0;
    for (uint32 t = 0; t <= extra && n < available; ++t) {
        while (n < available && texts[n])
            ++n;
        ++n; // the terminator
    }
    if (n > units)
        return out; // cannot happen for texts within m_MaxStringLength; kept empty
    std::memcpy(out, texts, n * 2);
    if (n < units)
        out[n] = 0;
    extraCount = extra;
    if (maskOut)
        std::memcpy(maskOut, sr.GetLangMask(), sr.GetLangMaskSize());
    return out;
}

bool CDBReader::IsAbbreviationPair(const char* text, const char* fullForm) const
{
    return m_pStringReader && m_pStringReader->IsAbbreviationPair(text, fullForm);
}

bool CDBReader::IsAbbreviation(const char* text) const
{
    return m_pStringReader && m_pStringReader->IsAbbreviation(text);
}

bool CDBReader::IsListedWord(const char* text) const
{
    return m_pStringReader && m_pStringReader->IsListedWord(text);
}

} // namespace DBReader
