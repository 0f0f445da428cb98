#pragma once

// Hexadecimal digits, Base64 (RFC 4648 alphabet, '=' padding), the CRC-32 of zlib and small
// helpers. Byte-oriented, never write past the sizes given. Reentrant; any thread.

#include "Platform/Types.h"

namespace zp {

class BinMem;
class Stream;
class StringABase;

// 0-15 for a hexadecimal digit of either case, 0 for any other character.
int32 HexDigitValue(int32 c);
// Two upper-case digits per byte while two digits and a terminator fit in outSize; always
// terminated (when outSize > 0).
void HexEncode(const uint8* data, int32 count, char* out, int32 outSize);

// Room the encoder requires: n / 3 * 4 + 4.
uint32 Base64EncodedSize(uint32 n);
// Characters written (4 * ceil(n / 3)), no terminator; 0xFFFFFFFF when outSize is too small.
uint32 Base64Encode(char* out, uint32 outSize, const void* data, uint32 n);
// Room the decoder may need: n / 4 * 3 + 3.
uint32 Base64DecodedSize(uint32 n);
// Bytes decoded; 0xFFFFFFFF when outSize is below what the text needs. Characters outside the
// alphabet are not refused: they contribute their own code.
uint32 Base64Decode(void* out, uint32 outSize, const char* text, uint32 n);
// The 6-bit value of an alphabet character; any other character gives its own code.
uint32 Base64Value(char c);

// out becomes the Base64 text; false (out unchanged) when it cannot take it.
bool EncodeBase64(StringABase& out, const void* data, uint32 n);
bool EncodeBase64(StringABase& out, const BinMem& memory);
// out becomes the decoded bytes (length -1: C length of text); false when it cannot take them.
bool DecodeBase64(StringABase& out, const char* text, int32 length);
bool DecodeBase64(StringABase& out, const StringABase& text);

// zlib's CRC-32 continued from initial.
uint32 Crc32(const void* data, int32 length, uint32 initial);
// CRC-32 of the stream's bytes from its position to its end; the position is kept.
uint32 StreamCrc32(Stream& stream, uint32 initial);

// The decimal number formed by the digits of text, every other character ignored.
uint32 DigitsValue(const char* text);
void XorBuffers(uint8* out, const uint8* a, const uint8* b, uint32 count);
uint32 XorFold32(const uint32* words, uint32 count);

} // namespace zp
