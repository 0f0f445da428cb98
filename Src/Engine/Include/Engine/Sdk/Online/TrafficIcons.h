#pragma once

// Traffic event icons and traffic tile levels: the icon uid of a traffic event's class and code,
// and the level (0 to 4) of one byte of a traffic tile. Pure functions, any thread.

#include <cstdint>

namespace tevImpl {

// Icon uid (14000 to 14080) of a traffic event; 14000 for a class without icon.
uint32_t TrafficEventIconId(uint32_t eventClass, uint32_t eventCode);

// Level of one traffic tile byte: 0 to 25 -> 0, 26 to 74 -> 1, 75 to 99 -> 2, 100 -> 3, above -> 4.
uint32_t TrafficLevelFromValue(uint8_t value);

} // namespace tevImpl
