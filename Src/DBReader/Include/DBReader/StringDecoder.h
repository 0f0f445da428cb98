#pragma once

// Map strings: the language table, the two OTM dictionaries and the abbreviation lists of the
// world-map header, and the decoding of string records.
//
// A string record is one bit stream (least significant bit first):
//   F (1)  [more (1)  [C - 2 (CountBits)]]  P (1)  slot-0 language (LangBits)
//   per slot 1..C-1: language (LangBits), text number (LangBits) [, phoneme bit if P]
//   the texts, in the order the slots first use them; then the phoneme texts (if P)
// An OTM text is one dictionary bit (1 = B) and symbols drawn through context trees keyed by the
// one or two previous symbols; 0xFFFC ends it, 0xFFFB escapes to context 0 and then to a 16-bit
// literal.
//
// Loaded once with the map, then read-only; decoding uses the reader's shared buffers and runs
// under the process-wide string lock (StringLock()).

#include "DBReader/BitReader.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

#include <mutex>

namespace zp {
class Stream;
}

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::wchar16;

class ILanguageUtils;

// The one lock every string read holds for its whole duration (recursive).
std::recursive_mutex& StringLock();

enum : uint16 {
    kOtmEnd = 0xFFFC,
    kOtmEscape = 0xFFFB,
    kOtmNoContext = 0xFFFA,
};

// A bit source over a byte block: the decoders' fast path.
struct TSpanBits
{
    TBitSpan m_Span;
    uint64 m_Pos = 0;

    TSpanBits(const TBitSpan& span) : m_Span(span) {}
    bool Bits(uint32 n, uint32& out) { return ReadBits32(m_Span, m_Pos, n, out); }
    // The next bits without moving (up to 9; fewer near the limit): the value and how many.
    uint32 Peek(uint32& available) const
    {
        if (m_Pos >= m_Span.m_LimitBits) {
            available = 0;
            return 0;
        }
        uint64 left = m_Span.m_LimitBits - m_Pos;
        available = left < 9 ? static_cast<uint32>(left) : 9;
        const uint8* p = m_Span.m_pData + (m_Pos >> 3);
        uint32 v = p[0];
        if (left > 8 - (m_Pos & 7))
            v |= static_cast<uint32>(p[1]) << 8;
        return v >> (m_Pos & 7);
    }
    void Advance(uint32 n) { m_Pos += n; }
    bool Bit(uint32& out) { return ReadBit(m_Span, m_Pos, out); }
    uint64 Tell() const { return m_Pos; }
    void Seek(uint64 pos) { m_Pos = pos; }
};

// A bit source that loads 64-bit little-endian words on demand (the streamed string read).
struct TWordBits
{
    zp::function<bool, uint64&> m_Fetch;
    uint64 m_Word = 0;
    uint32 m_Avail = 0; // bits of m_Word not yet read
    uint64 m_Pos = 0;

    bool Bit(uint32& out)
    {
        if (m_Avail == 0) {
            if (!m_Fetch(m_Word))
                return false;
            m_Avail = 64;
        }
        out = static_cast<uint32>(m_Word & 1u);
        m_Word >>= 1;
        --m_Avail;
        ++m_Pos;
        return true;
    }
    bool Bits(uint32 n, uint32& out)
    {
        uint32 v = 0;
        for (uint32 i = 0; i < n; ++i) {
            uint32 b = 0;
            if (!Bit(b))
                return false;
            v |= b << i;
        }
        out = v;
        return true;
    }
    uint64 Tell() const { return m_Pos; }
};

class COtmDictionary : public zp::zpAlloc
{
public:
    virtual ~COtmDictionary() = default;
    bool Load(zp::Stream& s);
    // Decodes one text (after the dictionary bit) into out, at most capacity units including the
    // terminator; length receives the units before it. False on a bad tree walk, the end of the
    // bits or a text that does not fit.
    template <class Src>
    bool DecodeText(Src& bits, wchar16* out, uint32 capacity, uint32& length) const;
    uint32 GetContextCount() const { return static_cast<uint32>(m_Keys.size()); }

private:
    template <class Src> bool Walk(uint32 context, Src& bits, uint16& symbol) const;
    bool WalkSlow(uint32 context, TSpanBits& bits, uint16& symbol) const;
    int32 FindContext(uint32 key) const;
    int32 SearchContext(uint32 key) const;
    bool BuildLookups();

    // Bits a fast-table entry covers, and the entry: the cell reached (bits 0-15), the bits it
    // took (16-23), bit 24 = a leaf was reached.
    static constexpr uint32 kFastBits = 4;

    zp::vector<uint32> m_Keys;
    zp::vector<uint32> m_TreeStart; // first cell of each context's tree in m_Cells
    zp::vector<uint32> m_TreeCells; // cells of each context's tree
    zp::vector<uint16> m_Leaves;    // K of each context
    zp::vector<uint16> m_Cells;
    zp::vector<uint32> m_Fast; // 2^kFastBits entries per context
    zp::vector<uint32> m_Hash; // open addressing: key index + 1, 0 = empty
    uint32 m_HashMask = 0;
    uint32 m_HashShift = 28;
};

class COtmDecoder : public zp::zpAlloc
{
public:
    virtual ~COtmDecoder() = default;
    bool Load(zp::Stream& s) { return m_A.Load(s) && m_B.Load(s); }
    template <class Src> bool Decode(Src& bits, wchar16* out, uint32 capacity, uint32& length) const
    {
        uint32 which = 0;
        if (!bits.Bit(which))
            return false;
        return (which ? m_B : m_A).DecodeText(bits, out, capacity, length);
    }
    const COtmDictionary& GetA() const { return m_A; }
    const COtmDictionary& GetB() const { return m_B; }

private:
    COtmDictionary m_A;
    COtmDictionary m_B;
};

struct TLanguageRecord : public zp::zpAlloc
{
    zp::TLanguageCode m_Code;
    zp::StringW m_FirstName;
    zp::StringW m_SecondName;
};

class CStringReader : public zp::zpAlloc
{
public:
    enum TMode { KModeSingle = 0, KModeAllLanguages = 1, KModePhoneme = 2 };

    explicit CStringReader(ILanguageUtils* languageUtils);
    virtual ~CStringReader();

    virtual uint32 GetBestLanguage(const zp::TLanguageCode& wanted, const uint8* mask) const;
    virtual uint32 GetPreferredLanguage(int32 arg, const uint8* mask) const;
    virtual int32 LanguageMatchCost(uint32 a, uint32 b) const;
    virtual int32 LanguageRelation(uint32 a, uint32 b) const;
    virtual bool ScriptDiffers(uint32 a, uint32 b) const;

    bool ReadLanguages(zp::Stream& s);
    bool ReadOtm(zp::Stream& s);
    bool ReadAbbreviations(zp::Stream& s);

    // Block form. Single mode writes the best text for wanted into out (capacity units);
    // all-languages mode writes every slot's text, each zero-terminated, and a second zero into
    // the lazily made off-buffer (GetOffBuffer), C - 1 into extraCount and the language mask
    // into m_LangMask. Phoneme mode is single mode followed, after the result's terminator, by
    // the tag "P[lang-REG-Scrp](" and the phoneme with ")" (or "S[lang-REG-Scrp]" when the best
    // text has none); countryId (when not 0xFF) names the region of a "ZZZ" language. False on
    // a damaged record (logged where the format names a message).
    bool DecompressString(const TBitSpan& record, const zp::TLanguageCode& wanted, TMode mode,
                          wchar16* out, uint32 capacity, uint32* extraCount,
                          uint32 countryId = 0xFF);
    // Streamed form: texts decoded in stream order over out until the best slot's text.
    bool DecompressString(TWordBits& bits, const zp::TLanguageCode& wanted, wchar16* out,
                          uint32 capacity);

    uint32 GetLanguageCount() const { return m_L; }
    uint32 GetLanguageWord(uint32 n) const;
    zp::TLanguageCode GetLanguageCode(uint32 selector) const;
    uint32 GetLanguageSelectorCount() const { return m_L + 2; }
    // Record n - 1 for a language number n in 1..L + 1 (L + 1 is the spare empty record).
    const zp::TLanguageCode& Lang(uint32 n) const;
    const TLanguageRecord* GetLanguageRecord(uint32 index) const;
    // The reader's current map language (selector 0).
    zp::TLanguageCode GetCurrentLanguage() const;

    uint32 GetMaxStringLength() const { return m_MaxStringLength; }
    uint32 GetRawStringSize() const { return m_RawStringSize; }
    uint32 GetAllLangBufferSize() const { return m_AllLangBufferSize; }
    uint32 GetLangMaskSize() const { return m_LangMaskSize; }
    const uint8* GetLangMask() const { return m_LangMask; }
    uint8* GetRawBuffer() { return m_pBuffer; }
    uint32 GetRawBufferSize() const { return m_RawBufferSize; }
    wchar16* GetOffBuffer();
    uint32 GetOffBufferUnits() const { return m_OffBufferSize / 2; }

    bool IsAbbreviationPair(const char* text, const char* fullForm) const;
    bool IsAbbreviation(const char* text) const;
    bool IsListedWord(const char* text) const;
    uint32 GetAbbreviationCount() const { return static_cast<uint32>(m_Abbreviations.size()); }
    bool GetAbbreviation(uint32 i, uint16& key, const char*& abbreviation,
                         const char*& fullForm) const;
    uint32 GetListedWordCount() const { return static_cast<uint32>(m_Words.size()); }

    const COtmDecoder& GetOtm() const { return m_Otm; }

private:
    struct TAbbreviation : public zp::zpAlloc
    {
        uint16 m_Key = 0;
        zp::StringA m_Short;
        zp::StringA m_Full;
    };
    struct TGroup
    {
        uint16 m_Key = 0;
        uint32 m_First = 0;
        uint32 m_End = 0;
    };
    struct THeader;

    template <class Src>
    bool ReadRecordHeader(Src& bits, const zp::TLanguageCode& wanted, THeader& h);
    bool AppendPhoneme(TSpanBits& bits, const THeader& h, uint32 nextSlot, wchar16* out,
                       uint32 capacity, uint32 length, uint32 countryId);

    ILanguageUtils* m_pLangUtils;
    uint32 m_L = 0;
    uint32 m_M = 0;
    uint32 m_CountBits = 0;
    uint32 m_LangBits = 0;
    zp::vector<TLanguageRecord*> m_Languages; // L records and the spare empty one
    uint32 m_MaxStringLength = 0;
    uint32 m_RawStringSize = 0;
    uint32 m_Stored = 0;
    uint32 m_AllLangBufferSize = 0;
    uint8* m_pBuffer = nullptr;
    uint32 m_RawBufferSize = 0;
    wchar16* m_pOffBuffer = nullptr;
    uint32 m_OffBufferSize = 0;
    zp::vector<uint64> m_TextStart;
    zp::vector<uint8> m_TextSeen;
    uint8* m_LangMask = nullptr;
    uint8* m_LangMask2 = nullptr;
    uint32 m_LangMaskSize = 0;
    COtmDecoder m_Otm;
    zp::vector<TAbbreviation*> m_Abbreviations;
    zp::vector<TGroup> m_Groups;
    zp::vector<zp::StringA*> m_Words;
};

} // namespace DBReader
