#pragma once

// Conversions between the two-letter ISO tags clients and web services use ("en", "en-US") and
// the engine's three-letter tags ("eng", "eng-USA"), over the ISO tables (IsoCodes.h) and two
// short exception lists. Both answer an empty text when no rule applies; with allowPartial a
// known language with an unknown country still gives the language alone.
//
// Threads: pure functions; any thread.

#include "Platform/Strings/StringA.h"

#include <cstdint>

namespace tevImpl {

// Packed codes (first letter in the low byte); 0 when not in the table.
uint32_t LanguageIso2To3(uint32_t packed);
uint32_t LanguageIso3To2(uint32_t packed);
uint32_t CountryIso2To3(uint32_t packed);
uint32_t CountryIso3To2(uint32_t packed);

// "en-US" -> "eng-USA"; "zy" -> "cmd".
zp::StringA IsoTagToInternal(const char* tag, bool allowPartial);
// "eng-USA" -> "en-US"; "spa-XAA" -> "es-419", "nan" -> "zh-TW".
zp::StringA InternalTagToIso(const char* tag, bool allowPartial);

} // namespace tevImpl
