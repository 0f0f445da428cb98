#pragma once

// Style filters: a layer definition of a style may carry a filter (record 73 of the style
// format) that decides, map object by map object, whether the definition applies. A filter is
// one combinator ("all", "any", "none") over conditions on named attributes of the object:
//
//   filter node: 63 = combinator name; children in order, each a condition:
//                64 = attribute name, 63 = operator name, 65 = values (texts)
//
// The render layers build one StyleFilter per definition node that has one and evaluate it over
// the attribute map that their graphic components fill for each object.
//
// An operator name outside the table gives KStyleOpUnknown: such a condition never holds, on
// any kind of attribute, so that a misspelt filter selects nothing instead of everything.
//
// Threads: no state of its own; a filter is built once and then only read.

#include "Ambrel/StyleContainer.h"

namespace zp {

enum TStyleFilterOp : int32 {
    KStyleOpAll = 0,
    KStyleOpAny = 1,
    KStyleOpNone = 2,
    KStyleOpIn = 3,
    KStyleOpNotIn = 4,
    KStyleOpEqual = 5,
    KStyleOpNotEqual = 6,
    KStyleOpGreater = 7,
    KStyleOpGreaterEqual = 8,
    KStyleOpLess = 9,
    KStyleOpLessEqual = 10,
    KStyleOpHas = 11,
    KStyleOpHasNot = 12,
    KStyleOpUnknown = -1, // a name outside the table: the condition never holds
};

// Wide texts ordered as wcscmp orders them (code unit by code unit).
struct TWideLess
{
    bool operator()(const StringW& a, const StringW& b) const
    {
        return a.Compare(b.GetPtr()) < 0;
    }
};

// Operator name -> code; names match exactly (case-sensitive).
using TStyleFilterOperators = map<StringW, int32, TWideLess>;
// The thirteen names; false when memory ran out.
bool FillStyleFilterOperators(TStyleFilterOperators& operators);
// The condition code that "none" stores for code (3..12 swapped in pairs; others unchanged).
int32 NegateStyleFilterOp(int32 code);
// Decimal reading of a filter value: an optional leading '-' and digits only; anything else
// (also an empty text or a lone "-") reads 0.
int64 ReadFilterNumber(const StringW& text);

struct FilterCondition
{
    int32 m_operator = 0; // already negated under "none"
    StringW m_field;
    vector<StringW> m_values;
    vector<int64> m_numbers; // one per value, same order
};

struct StyleFilter
{
    int32 m_combinator = KStyleOpAll; // "all" also when the style gives none or an unknown one
    vector<FilterCondition> m_conditions;
};

// A map object's attribute: kind 0 int32, 1 list of texts, 3 text, 4 list of text pointers;
// other kinds are not compared.
struct AttributeValue
{
    enum : int32 { KInt = 0, KStringList = 1, KString = 3, KStringPointers = 4 };

    int32 m_kind = KInt;
    int32 m_int = 0;
    StringW m_string;
    vector<StringW> m_strings;
    vector<const StringW*> m_stringPointers; // not owned
};

using TStyleAttributes = map<StringW, AttributeValue, TWideLess>;

// Appends to filter the conditions of its style node (record 73); sets the combinator when the
// node names a known one. False when memory ran out.
bool BuildStyleFilter(const TStyleFilterOperators& operators, const IStyleContainer* filterNode,
                      StyleFilter& filter);
// Whether filter accepts an object with these attributes: "any" when one condition holds, "all"
// and "none" when all hold (an empty filter: "all" and "none" accept, "any" rejects).
bool EvaluateStyleFilter(const TStyleFilterOperators& operators,
                         const TStyleAttributes& attributes, const StyleFilter& filter);
// One comparison of a condition with an integer attribute a and one of its numbers n (taken as
// its low 32 bits, signed).
bool TestCondition(const FilterCondition& condition, const AttributeValue& value, int64 number);

// The filter record the overlay and foreign-database layers hand to their object collection: a
// property map (text to text) that they clear and fill per object, and the filters of the layer
// definition (only the first is evaluated).
class TStyleFilter
{
public:
    using TProperties = map<StringW, StringW, TWideLess>;

    bool IsFiltering() const { return !m_filters.empty(); }
    TProperties& GetProperties() { return m_properties; }
    vector<StyleFilter>& GetFilters() { return m_filters; }
    // The first filter over the property map, every property a text attribute; true when there
    // is no filter.
    bool Evaluate(const TStyleFilterOperators& operators) const;

private:
    TProperties m_properties;
    vector<StyleFilter> m_filters;
};

} // namespace zp
