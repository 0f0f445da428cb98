#pragma once

// ISO two-letter to three-letter code tables (generated into LanguageTables.cpp), sorted by the
// two-letter code.

#include "Platform/Types.h"

namespace zp {

struct TwoToThree
{
    char m_two[3];
    char m_three[4];
};

extern const TwoToThree g_kIso639_1[]; // ISO 639-1 (lower case) to ISO 639-2/T
extern const uint32 g_kIso639_1Count;
extern const TwoToThree g_kIso3166_1[]; // ISO 3166-1 alpha-2 to alpha-3 (upper case)
extern const uint32 g_kIso3166_1Count;

// The three-letter code of two (exact case), or null.
const char* LookUpTwoLetter(const TwoToThree* table, uint32 count, const char* two);

} // namespace zp
