#pragma once

// The ISO code tables (generated, IsoCodeTables.cpp): pairs of packed codes, the first letter in
// the low byte. Each direction has its own copy sorted by the code it is searched with.

#include <cstdint>

namespace tevImpl {

struct IsoPair
{
    uint32_t m_two;
    uint32_t m_three;
};

extern const IsoPair kCountriesByTwo[];
extern const IsoPair kCountriesByThree[];
extern const IsoPair kLanguagesByTwo[];
extern const IsoPair kLanguagesByThree[];
extern const uint32_t kCountryCount;
extern const uint32_t kLanguageCount;

} // namespace tevImpl
