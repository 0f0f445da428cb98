#pragma once

// The translated-strings resource as the route description reads it: the guidance directions'
// short names (and the legacy codes' instruction texts) by string id, in the resource's current
// language. Not owned: the strings object outlives the adapter. Lookups run on the caller's
// thread; the language must not change meanwhile (see CProtoStrings).

#include "Routing/Description/RDGuidance.h"

#include "DBTools/ProtoStrings.h"

namespace zp {

class CRDProtoStringsTexts : public IRDTranslatedTexts
{
public:
    explicit CRDProtoStringsTexts(CProtoStrings& strings) : m_pStrings(&strings) {}

    // The text of id, untranslated texts included; "" (logged by the resource) for an id the
    // resource does not hold.
    const wchar16* GetText(uint32 id) const override { return m_pStrings->GetString(id, true); }

private:
    CProtoStrings* m_pStrings;
};

} // namespace zp
