#pragma once

// The value expressions and label rules by which overlay items and foreign-database records
// compute their display names.
//
// An expression is JSON text naming operators over the item's attributes, literals and numbers:
//   {"concat":[{"get_v":"name"},{"text":" ("},{"get_kv":"ref"},{"text":")"}]}
// Multi-form operators ("any", "concat", "+", "-", "*", "/") take an array of objects whose keys
// are operators; single-form ones ("get_v", "get_kv", "text", "number") take one scalar. A direct
// argument that yields nothing turns its whole array into "n.a.", which an enclosing "any" passes
// over. Numbers are floats; arithmetic results print with two decimals in the C locale.
//
// The evaluator keeps no state: any thread, re-entrant; the lookup runs on the caller's thread.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

#include <utility>

namespace tb {
struct TJsonPull;
}

namespace dp {

// One label rule of a symbol layer's style: with a key name, the values of the attributes of
// that name (prefixed by "name: " with the key flag); else the literal text. A clear continue
// flag ends the rules once this rule produced text.
struct TLabelRule
{
    zp::int32 m_continue = 0;
    zp::uint8 m_withKey = 0;
    zp::StringW m_keyName;
    zp::StringW m_literal;
};

// Fills out and answers true when key has a non-empty value for the item being named.
using TValueLookup = zp::function<bool, zp::StringA&, const zp::StringA&>;
// Evaluated arguments: their text and number.
using TValueArgs = zp::vector<std::pair<zp::StringA, float>>;

class CValueExpression
{
public:
    // Operator codes.
    enum : zp::int32 {
        KNone = 0,
        KAny = 1,
        KConcat = 2,
        KGetValue = 3,
        KGetKeyValue = 4,
        KText = 5,
        KNumber = 6,
        KAdd = 7,
        KSubtract = 8,
        KMultiply = 9,
        KDivide = 10,
    };
    // Argument arrays nested deeper than this yield "n.a.".
    static constexpr zp::int32 KMaxDepth = 64;

    // The whole expression into result (empty when it yields nothing). Never fails.
    static void Evaluate(zp::StringA& result, const zp::StringA& expression,
                         const TValueLookup& lookup);
    // (code, multi-form); (0, false) for names outside the table (letter case ignored).
    static std::pair<zp::int32, bool> GetOperator(const char* name);
    // One single-form operator on its scalar argument; other codes give ("", 0).
    static void EvaluateValue(zp::StringA& text, float& number, zp::int32 code,
                              const zp::StringA& argument, const TValueLookup& lookup);
    // A multi-form operator over the entries; both untouched for no entries or another code.
    static void Combine(zp::StringA& text, float& number, zp::int32 code, const TValueArgs& args);
    // An operator's argument array, read from pull just after its opening bracket through its
    // closing one: leaves one entry on the stack, or none when the array counted no arguments.
    // False when the input ends or fails inside the array.
    static bool EvaluateArguments(TValueArgs& stack, zp::int32 code, const TValueLookup& lookup,
                                  tb::TJsonPull& pull, zp::int32 depth = 1);

private:
    static void CombineRange(zp::StringA& text, float& number, zp::int32 code,
                             const std::pair<zp::StringA, float>* args, zp::uint32 count);
};

// The number as "%.2f" prints it in the C locale.
void FormatNumber2(zp::StringA& out, float number);
// The text decoded from UTF-8 (appended).
void AppendUtf8(zp::StringW& out, const zp::StringA& text);

} // namespace dp
