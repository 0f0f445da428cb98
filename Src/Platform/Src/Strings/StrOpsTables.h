#pragma once

// Constant tables of the string operations, generated into StrOpsTables.cpp by
// tools/gen_strops_tables.py.

#include "Platform/Types.h"

namespace zp {

// Search key of each unit U+0000..U+1FFF.
extern const uint16 g_kFoldTable[0x2000];

// One stretch of the BMP written in one script (ISO 15924 code), sorted, not overlapping.
struct ScriptRange
{
    char m_code[5];
    uint16 m_first;
    uint16 m_last;
};
extern const ScriptRange g_kScriptRanges[];
extern const uint32 g_kScriptRangeCount;

} // namespace zp
