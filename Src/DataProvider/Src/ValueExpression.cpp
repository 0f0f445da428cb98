// The value-expression evaluator over the tile builder's JSON pull reader: the reader hands out
// each value once complete (inner values before the array or object holding them, keys before
// their values), so operator names are met as strings and their arguments read from the object
// that completes around them.

#include "DataProvider/ValueExpression.h"

#include "GeoJson/JsonParser.h"

#include "Platform/Strings/TextConv.h"

#include <charconv>
#include <cstring>
#include <strings.h>

namespace dp {

namespace {

const char KNotAvailable[] = "n.a.";

bool IsEmpty(const zp::StringABase& s)
{
    return s.GetPtr()[0] == 0;
}

float ToNumber(const zp::StringABase& s)
{
    return static_cast<float>(s.ToDouble());
}

// The text of a scalar argument: strings and numbers (their source text); empty otherwise.
const char* ScalarText(const tb::TJsonEntity* value)
{
    if (value && (value->type == tb::JT_STRING || value->type == tb::JT_NUMBER) && value->text)
        return value->text;
    return "";
}

bool Push(TValueArgs& stack, const char* text, float number)
{
    return stack.emplace_back(zp::StringA(text), number);
}

} // namespace

void FormatNumber2(zp::StringA& out, float number)
{
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof(buffer) - 1, static_cast<double>(number),
                      std::chars_format::fixed, 2);
    *(r.ec == std::errc() ? r.ptr : buffer) = 0;
    out = buffer;
}

void AppendUtf8(zp::StringW& out, const zp::StringA& text)
{
    const char* s = text.GetPtr();
    const zp::int32 length = static_cast<zp::int32>(std::strlen(s));
    if (length == 0)
        return;
    zp::vector<zp::wchar16> wide;
    // UTF-8 never takes fewer bytes than UTF-16 units.
    if (!wide.resize(static_cast<zp::uint64>(length) + 1))
        return;
    const zp::int32 n = zp::Utf8ToUtf16(s, length, wide.data(), length + 1, true);
    if (n > 0)
        out.Append(wide.data(), n);
}

std::pair<zp::int32, bool> CValueExpression::GetOperator(const char* name)
{
    static const struct
    {
        const char* name;
        zp::int32 code;
        bool multi;
    } KOperators[] = {
        {"any", KAny, true},         {"concat", KConcat, true},
        {"get_v", KGetValue, false}, {"get_kv", KGetKeyValue, false},
        {"text", KText, false},      {"number", KNumber, false},
        {"+", KAdd, true},           {"-", KSubtract, true},
        {"*", KMultiply, true},      {"/", KDivide, true},
    };
    if (!name)
        return {KNone, false};
    for (const auto& op : KOperators) {
        if (strcasecmp(op.name, name) == 0)
            return {op.code, op.multi};
    }
    return {KNone, false};
}

void CValueExpression::EvaluateValue(zp::StringA& text, float& number, zp::int32 code,
                                     const zp::StringA& argument, const TValueLookup& lookup)
{
    text = "";
    number = 0;
    switch (code) {
    case KGetValue:
    case KGetKeyValue: {
        zp::StringA value;
        if (!lookup || !lookup(value, argument) || IsEmpty(value))
            return;
        number = ToNumber(value);
        if (code == KGetKeyValue) {
            text = argument;
            text += ": ";
            text += value.GetPtr();
        } else {
            text = value;
        }
        return;
    }
    case KText:
        text = argument;
        return;
    case KNumber:
        text = argument;
        number = ToNumber(argument);
        return;
    default:
        return;
    }
}

void CValueExpression::CombineRange(zp::StringA& text, float& number, zp::int32 code,
                                    const std::pair<zp::StringA, float>* args, zp::uint32 count)
{
    if (count == 0)
        return;
    switch (code) {
    case KAny:
        text = "";
        for (zp::uint32 i = 0; i < count; ++i) {
            if (std::strcmp(args[i].first.GetPtr(), KNotAvailable) != 0) {
                text = args[i].first;
                break;
            }
        }
        return;
    case KConcat:
        text = "";
        for (zp::uint32 i = 0; i < count; ++i)
            text += args[i].first.GetPtr();
        return;
    case KAdd:
    case KSubtract:
    case KMultiply:
    case KDivide: {
        float r = args[0].second;
        if (code == KMultiply && r == 0)
            r = 1; // zero factors are skipped, not multiplied in
        bool any = code != KMultiply || args[0].second != 0;
        for (zp::uint32 i = 1; i < count; ++i) {
            const float v = args[i].second;
            if (code == KAdd) {
                r += v;
            } else if (code == KSubtract) {
                r -= v;
            } else if (v != 0) {
                r = code == KMultiply ? r * v : r / v;
                any = true;
            }
        }
        number = any ? r : 0;
        FormatNumber2(text, number);
        return;
    }
    default:
        return;
    }
}

void CValueExpression::Combine(zp::StringA& text, float& number, zp::int32 code,
                               const TValueArgs& args)
{
    CombineRange(text, number, code, args.data(), static_cast<zp::uint32>(args.size()));
}

void CValueExpression::EvaluateArguments(TValueArgs& stack, zp::int32 code,
                                         const TValueLookup& lookup, const tb::TJsonEntity* array,
                                         zp::int32 depth)
{
    if (depth > KMaxDepth) {
        Push(stack, KNotAvailable, 0);
        return;
    }
    zp::uint32 count = 0;
    bool missing = false;
    for (zp::uint64 e = 0; array && array->type == tb::JT_ARRAY && e < array->length; ++e) {
        const tb::TJsonEntity* element = array->array[e];
        if (!element || element->type != tb::JT_HASH)
            continue; // the format gives objects only: anything else is skipped
        for (zp::uint64 k = 0; k < element->length; ++k) {
            const tb::TJsonEntity* key = element->keys[k];
            const tb::TJsonEntity* value = element->values[k];
            const char* name = key && key->text ? key->text : "";
            const zp::int32 inner = GetOperator(name).first;
            if (value && value->type == tb::JT_ARRAY) {
                const zp::uint64 before = stack.size();
                EvaluateArguments(stack, inner, lookup, value, depth + 1);
                if (stack.size() > before)
                    ++count;
                continue;
            }
            const char* argument = ScalarText(value);
            if (!*name || !*argument)
                continue;
            zp::StringA text;
            float number = 0;
            EvaluateValue(text, number, inner, zp::StringA(argument), lookup);
            if (IsEmpty(text)) {
                Push(stack, KNotAvailable, 0);
                missing = true;
            } else {
                stack.emplace_back(std::move(text), number);
            }
            ++count;
        }
    }
    if (count == 0)
        return;
    if (count > stack.size())
        count = static_cast<zp::uint32>(stack.size()); // only after a failed push
    zp::StringA text;
    float number = 0;
    if (!missing)
        CombineRange(text, number, code, stack.data() + (stack.size() - count), count);
    stack.erase(stack.end() - count, stack.end());
    if (missing || IsEmpty(text))
        Push(stack, KNotAvailable, 0);
    else
        stack.emplace_back(std::move(text), number);
}

void CValueExpression::Evaluate(zp::StringA& result, const zp::StringA& expression,
                                const TValueLookup& lookup)
{
    result = "";
    if (IsEmpty(expression))
        return;
    tb::TJsonReader* reader = tb::JsonStartString(expression.GetPtr());
    if (!reader)
        return;
    zp::int32 top = KNone;
    TValueArgs stack;
    while (const tb::TJsonEntity* value = tb::JsonRead(reader)) {
        if (value->type != tb::JT_STRING)
            continue;
        const std::pair<zp::int32, bool> op = GetOperator(value->text);
        if (op.first == KNone)
            continue;
        if (top == KNone)
            top = op.first;
        // The key stays in the reader's tree until the read after its top-level value.
        const char* const name = value->text;
        if (op.second) {
            // The argument array comes from the value that completes at top level.
            const tb::TJsonEntity* last = nullptr;
            while (const tb::TJsonEntity* next = tb::JsonRead(reader)) {
                if (!next->parent) {
                    last = next;
                    break;
                }
            }
            const tb::TJsonEntity* arguments = last ? tb::JsonHashGet(last, name) : nullptr;
            if (arguments && arguments->type == tb::JT_ARRAY)
                EvaluateArguments(stack, op.first, lookup, arguments, 1);
            continue;
        }
        // Single form: the first object holding the name with a string value, else what the
        // top-level value holds under it.
        const char* argument = nullptr;
        while (const tb::TJsonEntity* next = tb::JsonRead(reader)) {
            const tb::TJsonEntity* member = tb::JsonHashGet(next, name);
            if (member && member->type == tb::JT_STRING) {
                argument = member->text;
                break;
            }
            if (!next->parent) {
                argument = ScalarText(member);
                break;
            }
        }
        if (!argument)
            continue;
        zp::StringA text;
        float number = 0;
        EvaluateValue(text, number, op.first, zp::StringA(argument), lookup);
        if (!IsEmpty(text))
            stack.emplace_back(std::move(text), number);
    }
    tb::JsonEnd(reader);
    if (stack.size() >= 2) {
        float number = 0;
        Combine(result, number, top, stack);
    } else if (stack.size() == 1) {
        result = stack[0].first;
    }
}

} // namespace dp
