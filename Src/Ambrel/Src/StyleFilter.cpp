#include "Ambrel/StyleFilter.h"

#include "Platform/Strings/StrOps.h"

namespace zp {

namespace {

constexpr int64 KKeyOperator = 63;
constexpr int64 KKeyField = 64;
constexpr int64 KKeyValues = 65;

bool EqualsNoCase(const StringW& a, const StringW& b)
{
    return WcsICmp(a.GetPtr(), b.GetPtr()) == 0;
}

bool EqualsExact(const StringW& a, const StringW& b)
{
    return a.Compare(b.GetPtr()) == 0;
}

// The string list of an attribute of kind 1 or 4, element by element.
template <class F> bool AnyElement(const AttributeValue& value, F&& test)
{
    if (value.m_kind == AttributeValue::KStringList) {
        for (const StringW& s : value.m_strings)
            if (test(s))
                return true;
        return false;
    }
    for (const StringW* s : value.m_stringPointers)
        if (s && test(*s))
            return true;
    return false;
}

uint64 ListSize(const AttributeValue& value)
{
    return value.m_kind == AttributeValue::KStringList ? value.m_strings.size()
                                                       : value.m_stringPointers.size();
}

bool HoldsOnInt(const FilterCondition& c, const AttributeValue& value)
{
    switch (c.m_operator) {
    case KStyleOpNotIn:
        // Every number differs from the attribute.
        for (int64 n : c.m_numbers)
            if (!TestCondition(c, value, n))
                return false;
        return true;
    case KStyleOpHas:
    case KStyleOpHasNot:
        return TestCondition(c, value, 0);
    default:
        for (int64 n : c.m_numbers)
            if (TestCondition(c, value, n))
                return true;
        return false;
    }
}

bool HoldsOnString(const FilterCondition& c, const StringW& s)
{
    switch (c.m_operator) {
    case KStyleOpIn:
    case KStyleOpNotIn: {
        bool found = false;
        for (const StringW& v : c.m_values)
            if (EqualsNoCase(v, s)) {
                found = true;
                break;
            }
        return c.m_operator == KStyleOpIn ? found : !found;
    }
    case KStyleOpEqual:
        return EqualsNoCase(c.m_values[0], s);
    case KStyleOpNotEqual:
        return !EqualsNoCase(c.m_values[0], s);
    case KStyleOpHas:
        return s.GetLength() != 0;
    case KStyleOpHasNot:
        return s.GetLength() == 0;
    case KStyleOpUnknown:
        return false;
    default:
        // Order comparisons and the combinator codes are not tested on texts.
        return true;
    }
}

bool HoldsOnList(const FilterCondition& c, const AttributeValue& value)
{
    switch (c.m_operator) {
    case KStyleOpIn:
    case KStyleOpNotIn: {
        bool found = false;
        for (const StringW& v : c.m_values)
            if (AnyElement(value, [&v](const StringW& e) { return EqualsExact(e, v); })) {
                found = true;
                break;
            }
        return c.m_operator == KStyleOpIn ? found : !found;
    }
    case KStyleOpEqual:
        return AnyElement(value,
                          [&c](const StringW& e) { return EqualsNoCase(e, c.m_values[0]); });
    case KStyleOpNotEqual:
        return AnyElement(value,
                          [&c](const StringW& e) { return !EqualsNoCase(e, c.m_values[0]); });
    case KStyleOpHas:
        return ListSize(value) != 0;
    case KStyleOpHasNot:
        return ListSize(value) == 0;
    default:
        return false;
    }
}

bool ConditionHolds(const FilterCondition& c, const TStyleAttributes& attributes)
{
    auto it = attributes.find(c.m_field);
    if (it == attributes.end())
        return c.m_operator == KStyleOpHasNot;
    if (c.m_values.empty())
        return c.m_operator == KStyleOpHas;
    if (c.m_operator == KStyleOpUnknown)
        return false;
    const AttributeValue& value = it->second;
    switch (value.m_kind) {
    case AttributeValue::KInt:
        return HoldsOnInt(c, value);
    case AttributeValue::KString:
        return HoldsOnString(c, value.m_string);
    case AttributeValue::KStringList:
    case AttributeValue::KStringPointers:
        return HoldsOnList(c, value);
    default:
        return true;
    }
}

} // namespace

bool FillStyleFilterOperators(TStyleFilterOperators& operators)
{
    static const struct
    {
        const char* name;
        int32 code;
    } KNames[] = {
        {"all", KStyleOpAll},      {"any", KStyleOpAny},
        {"none", KStyleOpNone},    {"in", KStyleOpIn},
        {"notin", KStyleOpNotIn},  {"==", KStyleOpEqual},
        {"!=", KStyleOpNotEqual},  {">", KStyleOpGreater},
        {">=", KStyleOpGreaterEqual}, {"<", KStyleOpLess},
        {"<=", KStyleOpLessEqual}, {"has", KStyleOpHas},
        {"hasnot", KStyleOpHasNot},
    };
    for (const auto& entry : KNames)
        if (operators.insert(StringW(entry.name), entry.code).first.is_null())
            return false;
    return true;
}

int32 NegateStyleFilterOp(int32 code)
{
    switch (code) {
    case KStyleOpIn: return KStyleOpNotIn;
    case KStyleOpNotIn: return KStyleOpIn;
    case KStyleOpEqual: return KStyleOpNotEqual;
    case KStyleOpNotEqual: return KStyleOpEqual;
    case KStyleOpGreater: return KStyleOpLessEqual;
    case KStyleOpLessEqual: return KStyleOpGreater;
    case KStyleOpGreaterEqual: return KStyleOpLess;
    case KStyleOpLess: return KStyleOpGreaterEqual;
    case KStyleOpHas: return KStyleOpHasNot;
    case KStyleOpHasNot: return KStyleOpHas;
    default: return code;
    }
}

int64 ReadFilterNumber(const StringW& text)
{
    const wchar16* p = text.GetPtr();
    if (!p)
        return 0;
    bool negative = false;
    if (*p == u'-') {
        negative = true;
        ++p;
    }
    uint64 value = 0;
    for (; *p; ++p) {
        if (*p < u'0' || *p > u'9')
            return 0;
        value = value * 10 + static_cast<uint64>(*p - u'0'); // wraps on overflow
    }
    return static_cast<int64>(negative ? 0 - value : value);
}

bool BuildStyleFilter(const TStyleFilterOperators& operators, const IStyleContainer* filterNode,
                      StyleFilter& filter)
{
    if (!filterNode)
        return true;
    StringW name;
    if (filterNode->GetStringValue(KKeyOperator, name)) {
        auto it = operators.find(name);
        if (it != operators.end())
            filter.m_combinator = it->second;
    }
    for (const auto& child : filterNode->GetChildren()) {
        const IStyleContainer* node = child.second.get();
        FilterCondition condition;
        if (!node || !node->GetStringValue(KKeyField, condition.m_field))
            continue;
        StringW op;
        if (node->GetStringValue(KKeyOperator, op)) {
            auto it = operators.find(op);
            int32 code = it != operators.end() ? it->second : KStyleOpUnknown;
            if (filter.m_combinator == KStyleOpNone && code >= KStyleOpIn &&
                code <= KStyleOpHasNot)
                code = NegateStyleFilterOp(code);
            condition.m_operator = code;
            node->GetStringArrayValue(KKeyValues, condition.m_values);
            if (condition.m_values.alloc_failed())
                return false;
            for (const StringW& v : condition.m_values)
                if (!condition.m_numbers.push_back(ReadFilterNumber(v)))
                    return false;
        }
        if (!filter.m_conditions.push_back(std::move(condition)))
            return false;
    }
    return true;
}

bool EvaluateStyleFilter(const TStyleFilterOperators&, const TStyleAttributes& attributes,
                         const StyleFilter& filter)
{
    uint64 held = 0;
    for (const FilterCondition& c : filter.m_conditions) {
        if (ConditionHolds(c, attributes)) {
            ++held;
            if (filter.m_combinator == KStyleOpAny)
                break;
        }
    }
    if (filter.m_combinator == KStyleOpAny)
        return held != 0;
    return held == filter.m_conditions.size();
}

bool TestCondition(const FilterCondition& condition, const AttributeValue& value, int64 number)
{
    const int32 a = value.m_int;
    const int32 n = static_cast<int32>(static_cast<uint64>(number) & 0xFFFFFFFFu);
    switch (condition.m_operator) {
    case KStyleOpIn:
    case KStyleOpEqual: return a == n;
    case KStyleOpNotIn:
    case KStyleOpNotEqual: return a != n;
    case KStyleOpGreater: return a > n;
    case KStyleOpGreaterEqual: return a >= n;
    case KStyleOpLess: return a < n;
    case KStyleOpLessEqual: return a <= n;
    case KStyleOpHas: return a != 0;
    case KStyleOpHasNot: return a == 0;
    default: return false;
    }
}

bool TStyleFilter::Evaluate(const TStyleFilterOperators& operators) const
{
    if (m_filters.empty())
        return true;
    TStyleAttributes attributes;
    for (const auto& property : m_properties) {
        AttributeValue value;
        value.m_kind = AttributeValue::KString;
        value.m_string = property.second;
        if (attributes.insert(property.first, value).first.is_null())
            return false;
    }
    return EvaluateStyleFilter(operators, attributes, m_filters[0]);
}

} // namespace zp
