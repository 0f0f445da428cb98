#pragma once

// Percent-encodings of URL text. They work on bytes (UTF-8 text byte by byte), never write past
// the sizes they are given and write no terminator. Reentrant; any thread.

#include "Platform/Types.h"

namespace zp {

class StringABase;

// Request parameters: letters, digits and ! # $ & ' ( ) * , - . / : ; = ? @ [ ] _ ~ are copied,
// every other byte becomes "%XX" (upper-case digits). *outSize holds the capacity of out on
// entry and the bytes written on return; the result is the input bytes consumed (encoding stops
// at the first byte whose output does not fit). Null pointers or no room: 0, *outSize 0.
int32 UrlEncode(char* out, const char* in, int32* outSize, int32 inLength);

// '+' becomes a space, "%XX" its byte, every other byte is copied; same conventions. Decoding
// stops (consumed count below the input length) at output that does not fit, at a '%' that is
// not followed by two hexadecimal digits inside the input (reported as an assertion when the
// digits are there but invalid).
int32 UrlDecode(char* out, const char* in, int32* outSize, int32 inLength);

// Letters and digits copied, every other byte "%xx" (lower-case digits). Stops at the first byte
// whose output does not fit; the bytes written.
uint32 PercentEncode(uint8* out, uint32 outSize, const uint8* data, uint32 length);
// Appends the encoded text (length 0: the C length). False, and out unchanged, when out cannot
// take it.
bool AppendPercentEncoded(StringABase& out, const char* text, uint32 length);

// '%' and the two characters after it are one hexadecimal number whose low byte is produced;
// every other byte is copied (no '+' rule). A '%' with fewer than two characters after it inside
// the input ends decoding. The bytes written (at most outSize).
uint32 PercentDecode(char* out, uint32 outSize, const char* text, uint64 length);
// Appends the decoded text (length 0: the C length). False, and out unchanged, when out cannot
// take it.
bool AppendPercentDecoded(StringABase& out, const char* text, uint32 length);

} // namespace zp
