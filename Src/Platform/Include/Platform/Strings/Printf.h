#pragma once

// The core's one printf engine. It never reads the C locale and follows the core's conventions:
//  - in a narrow format "%s" takes a narrow (UTF-8) string and "%S" a wide (UTF-16) one; in a
//    wide format "%s" takes a wide string and "%S" a narrow one ("%ls"/"%ws" always wide,
//    "%hs" always narrow; "%c"/"%C" likewise for one character);
//  - size prefixes "I64" (64-bit), "I32" (32-bit) and "I" (pointer-sized) besides hh, h, l, ll,
//    j, z, t, L; "%p" writes 16 upper-case hexadecimal digits;
//  - numbers are written in the C locale ('.' as decimal point, no grouping);
//  - a null string argument writes "(null)"; "%n" consumes its pointer and stores nothing;
//  - a format that ends inside a conversion ends the output there.
//
// Like vsnprintf: writes at most room - 1 characters and a terminator (nothing when room is 0)
// and answers the length the whole text has, terminator not counted; -1 for a null format.
// Pure; any thread.

#include "Platform/Types.h"

#include <cstdarg>

namespace zp {

int32 SnPrintfA(char* dst, uint32 room, const char* format, ...);
int32 VsnPrintfA(char* dst, uint32 room, const char* format, va_list args);
int32 SnPrintfW(wchar16* dst, uint32 room, const wchar16* format, ...);
int32 VsnPrintfW(wchar16* dst, uint32 room, const wchar16* format, va_list args);

// As above with a decimal separator of the caller's choice in "%f", "%.Nf" and "%.*f"
// conversions (no flags, no width): the per-call locale of the language-aware formatting.
int32 VsnPrintfSepA(char* dst, uint32 room, char separator, const char* format, va_list args);
int32 VsnPrintfSepW(wchar16* dst, uint32 room, wchar16 separator, const wchar16* format,
                    va_list args);

} // namespace zp
