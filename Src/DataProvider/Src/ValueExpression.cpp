// The value-expression evaluator over the tile builder's JSON pull reader in its tree-free mode:
// a recursive descent over the reader's tokens (brackets, keys, scalars) that keeps nothing of
// the document but the stack of evaluated arguments.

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
        std::size_t length;
        zp::int32 code;
        bool multi;
    } KOperators[] = {
        {"any", 3, KAny, true},         {"concat", 6, KConcat, true},
        {"get_v", 5, KGetValue, false}, {"get_kv", 6, KGetKeyValue, false},
        {"text", 4, KText, false},      {"number", 6, KNumber, false},
        {"+", 1, KAdd, true},           {"-", 1, KSubtract, true},
        {"*", 1, KMultiply, true},      {"/", 1, KDivide, true},
    };
    if (!name)
        return {KNone, false};
    // Every key of an expression is looked up: the length rules out most names before a compare.
    const std::size_t length = std::strlen(name);
    for (const auto& op : KOperators) {
        if (op.length == length && strcasecmp(op.name, name) == 0)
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
            text = std::move(value);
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

bool CValueExpression::EvaluateArguments(TValueArgs& stack, zp::int32 code,
                                         const TValueLookup& lookup, tb::TJsonPull& pull,
                                         zp::int32 depth)
{
    tb::TJsonToken t;
    if (depth > KMaxDepth) {
        t.kind = tb::JK_ARRAY_BEGIN;
        if (!tb::JsonPullSkip(pull, t))
            return false;
        Push(stack, KNotAvailable, 0);
        return true;
    }
    zp::uint32 count = 0;
    bool missing = false;
    for (;;) {
        const tb::EJsonToken element = tb::JsonPullNext(pull, t);
        if (element == tb::JK_ARRAY_END)
            break;
        if (element != tb::JK_HASH_BEGIN) {
            // The format gives objects only: anything else is skipped.
            if (!tb::JsonPullSkip(pull, t))
                return false;
            continue;
        }
        while (tb::JsonPullNext(pull, t) == tb::JK_KEY) {
            // The key's text lasts only until the next token.
            const zp::int32 inner = GetOperator(t.text).first;
            const bool named = t.length > 0;
            const tb::EJsonToken value = tb::JsonPullNext(pull, t);
            if (value == tb::JK_ARRAY_BEGIN) {
                const zp::uint64 before = stack.size();
                if (!EvaluateArguments(stack, inner, lookup, pull, depth + 1))
                    return false;
                if (stack.size() > before)
                    ++count;
                continue;
            }
            if (!tb::JsonPullSkip(pull, t))
                return false;
            const bool scalarText = value == tb::JK_SCALAR &&
                                    (t.type == tb::JT_STRING || t.type == tb::JT_NUMBER);
            if (!named || !scalarText || t.length == 0)
                continue;
            zp::StringA text;
            float number = 0;
            EvaluateValue(text, number, inner, zp::StringA(t.text), lookup);
            if (IsEmpty(text)) {
                Push(stack, KNotAvailable, 0);
                missing = true;
            } else {
                stack.emplace_back(std::move(text), number);
            }
            ++count;
        }
        if (t.kind != tb::JK_HASH_END)
            return false; // the input ended or failed inside the object
    }
    if (count == 0)
        return true;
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
    return true;
}

namespace {

// One top-level array or object (its opening bracket read): the first member whose key names an
// operator, searched depth first, is evaluated onto the stack (a single-form operator holding an
// array or object is searched inside instead) and the rest of the value is passed over. False
// when the input ends or fails before the value completes.
bool EvaluateTop(TValueArgs& stack, zp::int32& top, const TValueLookup& lookup,
                 tb::TJsonPull& pull)
{
    tb::TJsonToken t;
    while (pull.depth > 0) {
        const tb::EJsonToken kind = tb::JsonPullNext(pull, t);
        if (kind == tb::JK_END || kind == tb::JK_ERROR)
            return false;
        if (kind != tb::JK_KEY)
            continue;
        const std::pair<zp::int32, bool> op = CValueExpression::GetOperator(t.text);
        if (op.first == CValueExpression::KNone)
            continue;
        const tb::EJsonToken value = tb::JsonPullNext(pull, t);
        if (value == tb::JK_END || value == tb::JK_ERROR)
            return false;
        const bool container = value == tb::JK_HASH_BEGIN || value == tb::JK_ARRAY_BEGIN;
        if (!op.second && container)
            continue;
        if (top == CValueExpression::KNone)
            top = op.first;
        if (op.second && value == tb::JK_ARRAY_BEGIN) {
            if (!CValueExpression::EvaluateArguments(stack, op.first, lookup, pull))
                return false;
        } else if (!op.second) {
            const bool scalarText = t.type == tb::JT_STRING || t.type == tb::JT_NUMBER;
            zp::StringA text;
            float number = 0;
            CValueExpression::EvaluateValue(text, number, op.first,
                                            zp::StringA(scalarText ? t.text : ""), lookup);
            if (!IsEmpty(text))
                stack.emplace_back(std::move(text), number);
        } else if (!tb::JsonPullSkip(pull, t)) {
            return false;
        }
        while (pull.depth > 0) {
            const tb::EJsonToken rest = tb::JsonPullNext(pull, t);
            if (rest == tb::JK_END || rest == tb::JK_ERROR)
                return false;
        }
    }
    return true;
}

} // namespace

void CValueExpression::Evaluate(zp::StringA& result, const zp::StringA& expression,
                                const TValueLookup& lookup)
{
    result = "";
    if (IsEmpty(expression))
        return;
    tb::TJsonPull pull;
    const char* text = expression.GetPtr();
    tb::JsonPullStart(pull, text, std::strlen(text));
    zp::int32 top = KNone;
    TValueArgs stack;
    tb::TJsonToken t;
    for (;;) {
        const tb::EJsonToken kind = tb::JsonPullNext(pull, t);
        if (kind == tb::JK_END || kind == tb::JK_ERROR)
            break;
        if (kind != tb::JK_HASH_BEGIN && kind != tb::JK_ARRAY_BEGIN)
            continue; // a top-level scalar names nothing
        const zp::uint64 before = stack.size();
        if (!EvaluateTop(stack, top, lookup, pull)) {
            // A value that never completes yields nothing.
            stack.erase(stack.begin() + before, stack.end());
            break;
        }
    }
    tb::JsonPullEnd(pull);
    if (stack.size() >= 2) {
        float number = 0;
        Combine(result, number, top, stack);
    } else if (stack.size() == 1) {
        result = stack[0].first;
    }
}

} // namespace dp
