#pragma once

// Conversions between UTF-16 units (wide strings), UTF-8 bytes (narrow strings) and UTF-32 code
// points. They write into the caller's buffer, never allocate and never log. Pure; any thread.
//
// Room (the UTF-8 pair): the elements the characters may occupy; with the terminator asked for,
// the buffer must hold room + 1. Room 0 measures: nothing is written, the result is the length.
// A source length of 0 or less writes a terminator at dst[0] (dst not null) and answers 0.
// Overflow never truncates: dst[0] = 0 and the result is 0.

#include "Platform/Types.h"

namespace zp {

// A surrogate pair becomes one 4-byte sequence; a lone surrogate its 3-byte form (which
// Utf8ToUtf16 reads as U+FFFD); other units 1 to 3 bytes. A 0 unit ends the input.
int32 Utf16ToUtf8(const wchar16* src, int32 srcLen, char* dst, int32 room, bool terminate);

// 4-byte sequences become a surrogate pair, CESU-8 pairs (two 3-byte surrogates) pass through
// as the same pair. What cannot be read as the character its bytes meant becomes U+FFFD, never
// an ASCII character or U+0000: overlong forms (C0 AF is not '/'), surrogates that do not pair,
// values past U+10FFFF, 5- to 8-byte forms, and a sequence interrupted by a lead byte (which is
// itself dropped). Stray continuation bytes are dropped; an ASCII byte abandons a sequence.
int32 Utf8ToUtf16(const char* src, int32 srcLen, wchar16* dst, int32 room, bool terminate);

// Pairs become one value; lone surrogates stay as they are. -1 for a negative length or room.
int32 Utf16ToUtf32(const wchar16* src, int32 srcLen, uint32* dst, int32 room);

// Values from 0x10000 take two units (stops when only one unit of room is left); a terminator
// follows when room is left (not counted).
int32 Utf32ToUtf16(const uint32* src, int32 count, wchar16* dst, int32 room);

// Values before the first 0; 0 for null.
int32 Utf32Length(const uint32* src);

} // namespace zp
