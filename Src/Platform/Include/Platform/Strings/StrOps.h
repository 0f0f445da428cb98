#pragma once

// Operations on zero-terminated C strings: narrow (bytes, normally UTF-8) and wide (UTF-16
// units). Search folding, writing-system tests, comparisons, locale-independent number readers,
// the core's scanf-like reader, the wildcard matcher and a few helpers.
//
// None of them allocates (except WcsDup), none takes a lock, none reads the process locale
// (except WcsToDoubleRT, kept for callers that want the host's decimal point); the tables are
// constant. Any thread.

#include "Platform/Types.h"

#include <cstdarg>

namespace zp {

// --- Search folding and writing systems ---

// The search key of every unit below U+2000: lower-case base letters, ASCII digits, and a
// space for everything that is no letter or digit of a searchable script.
constexpr uint32 kFoldTableSize = 0x2000;
extern const uint16* const g_pFoldTable;

// Folds in place (units from U+2000 up stay), then unless noContraction contracts the digraphs
// "ae", "oe", "ue", "ss" to their first letter, one digraph after the other.
void wcs_normalize(wchar16* s, bool noContraction);
// The same over bytes taken as Latin-1 characters (the low 8 bits of each key).
void str_normalize(char* s, bool noContraction);
// The key of one unit; the unit itself when it is U+2000 or above or when its key is a space.
wchar16 FoldChar(wchar16 c);

bool wcs_is_complex_script(const wchar16* s);
// ISO 15924 code of the script of the first unit that has one; "Zyyy" when none has.
const char* wcs_guessScript(const wchar16* s);
// Replaces the ASCII digits by the native digits of the script (exact code, e.g. "Arab").
void wcs_applyScriptNumbers(const char* script, wchar16* s);
bool WcsHasRTLChars(const wchar16* s);
bool IsRTLChar(wchar16 c);
bool IsCJKChar(wchar16 c);
bool IsHangulSyllable(wchar16 c);
bool IsCombiningMark(wchar16 c);
// The leading marker is U+0007.
bool HasLeadingMarker(const wchar16* s);
void RemoveLeadingMarker(wchar16* s);

// --- Comparisons: -1, 0 or 1; a string that ends first is the smaller ---

int32 StrICmp(const char* a, const char* b);
int32 StrNICmp(const char* a, const char* b, uint32 n);
int32 StrFoldCmp(const char* a, const char* b);
int32 StrNFoldCmp(const char* a, const char* b, uint32 n);
int32 WcsICmp(const wchar16* a, const wchar16* b);
int32 WcsNICmp(const wchar16* a, const wchar16* b, uint32 n);
int32 WcsFoldCmp(const wchar16* a, const wchar16* b);
int32 WcsNFoldCmp(const wchar16* a, const wchar16* b, uint32 n);
int32 WcsFoldICmp(const wchar16* a, const wchar16* b);
int32 WcsNFoldICmp(const wchar16* a, const wchar16* b, uint32 n);

// Simple (one unit to one unit) Unicode case mapping of the BMP, independent of any locale.
wchar16 ToLowerW(wchar16 c);
wchar16 ToUpperW(wchar16 c);

// --- Numbers and text ---

// Decimal reader that reads the same in every locale ('.' is the decimal point, 'e' or 'E' an
// exponent). Reads the longest number at the start of the text (after blanks); the rest is left
// unread; 0 for null or no number. end (when given) receives the first unread character.
double StrToDouble(const char* text, const char** end = nullptr);
double WcsToDouble(const wchar16* text, const wchar16** end = nullptr);
// The host library's wcstod under the process locale (its decimal point).
double WcsToDoubleRT(const wchar16* text);
// "%f" (six decimals, '.' whatever the locale) into dst; dst needs room for the text (at most
// 318 characters for the largest doubles). Returns dst.
char* DoubleToStr(double value, char* dst);

// --- The scanf-like reader ---

// Conversions %c %C %d %i %o %u %x %e %E %f %g %G %s %S %p with '*' and a width; ' ', '\t' and
// '\n' in the format skip those characters in the text. Answers the number of values stored.
int32 StrScan(const char* text, const char* format, ...);
int32 StrVScan(const char* text, const char* format, va_list args);
int32 WcsVScan(const wchar16* text, const wchar16* format, va_list args);

// --- Matching and helpers ---

// '*' is the only wildcard; the matcher never goes back in the text ('aaab' does not match
// '*aab'). length limits the characters of text looked at (negative: no limit).
bool StrMatchWildcard(const char* text, int32 length, const char* pattern);
bool WcsMatchWildcard(const wchar16* text, int32 length, const wchar16* pattern);
// Re-entrant tokenizer: s null goes on at *position.
wchar16* WcsTok(wchar16* s, const wchar16* delimiters, wchar16** position);
// A copy from the memory manager (CoreFree); null when the allocation fails or s is null.
wchar16* WcsDup(const wchar16* s);
// Removes U+0000..U+001F and '[', ']', '^', '{', '}', '~' in place; the new length.
int32 StripReservedChars(wchar16* text, int32 length);

} // namespace zp
