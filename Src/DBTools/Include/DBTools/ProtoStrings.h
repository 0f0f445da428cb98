#pragma once

// CProtoStrings: the user-interface strings of one selected language, looked up by 32-bit id,
// from the resource "Translations.proto" (protobuf wire format: top records of group 0 with the
// shared id list, one record per language and the alias record). Only the selected language's
// strings are decoded; they live in one UTF-16 buffer with a 32-bit offset per id (bit 31: not
// translated in this language).
//
// The resource is outside data: every count, size and offset in it is bounded by the bytes that
// carry it; a strings block that claims more than its bytes can give, or a deflated block that
// does not inflate to exactly its stated size, fails the load.
//
// Threads: no lock. Lookups may run on several threads; SetCurrentLanguage must not run while
// another thread looks strings up.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

namespace zp {
class BinMem;
}

class CProtoStrings
{
public:
    struct TAlias
    {
        zp::uint32 id;
        zp::uint32 target;
    };
    struct TLanguageEntry
    {
        zp::TLanguageCode code;
        zp::StringW name;
    };

    CProtoStrings();
    virtual ~CProtoStrings();
    CProtoStrings(const CProtoStrings&) = delete;
    CProtoStrings& operator=(const CProtoStrings&) = delete;

    // The full path of the resource file; false when there is none.
    virtual bool GetResourcePath(zp::StringW& out) = 0;

    // Selects the resource language that best matches language (ties: the earlier one) and loads
    // its strings. The empty code only loads the language list. A code that matches nothing
    // leaves the current language and strings as they are. False when the resource is missing
    // or damaged.
    bool SetCurrentLanguage(const zp::TLanguageCode& language);
    bool SetCurrentLanguage(const char* code);
    // The same over the resource's bytes already in memory (read from their start).
    bool SetCurrentLanguage(const zp::TLanguageCode& language, zp::BinMem& resource);

    // The string of id in the current language: null when it is not translated and
    // bAcceptUntranslated is false; "" (and a log line) when id is unknown. Aliases resolve to
    // their target, translated or not.
    const zp::wchar16* GetString(zp::uint32 id, bool bAcceptUntranslated);

    const zp::TLanguageCode& GetCurrentLanguage() const { return m_CurrentLanguage; }
    const zp::StringW& GetCurrentLanguageName() const { return m_CurrentLanguageName; }
    const zp::deque<TLanguageEntry>& GetLanguages() const { return m_Languages; }

    // The empty language code (a zeroed code normalised with flags 0).
    static zp::TLanguageCode EmptyCode();
    static bool SameCode(const zp::TLanguageCode& a, const zp::TLanguageCode& b);

protected:
    zp::TLanguageCode m_CurrentLanguage;
    zp::StringW m_CurrentLanguageName;
    zp::wchar16* m_StringsBuff = nullptr; // from MemMgr; m_StringsCap units
    zp::uint32 m_StringsCap = 0;
    zp::vector<zp::uint32> m_Ids;   // ascending, unique
    zp::vector<TAlias> m_Aliases;   // ascending by id
    zp::vector<zp::uint32> m_Offsets; // per id: offset in units, bit 31 untranslated
    zp::deque<TLanguageEntry> m_Languages;

private:
    // An open-addressed index over m_Ids (id -> position + 1, 0 for an empty slot), built once
    // the ids are read; a lookup then costs one hash and a probe or two instead of a search.
    struct TIdSlot
    {
        zp::uint32 id;
        zp::uint32 position; // index in m_Ids + 1
    };
    bool BuildIdIndex();
    // The position of id in m_Ids, or -1.
    zp::int64 FindId(zp::uint32 id) const;

    zp::vector<TIdSlot> m_IdIndex; // a power of two in size, at most half full
    zp::uint32 m_IdShift = 32;
    struct TDecoder;
    friend struct TDecoder;
    bool ReadResource(zp::BinMem& out);
};
