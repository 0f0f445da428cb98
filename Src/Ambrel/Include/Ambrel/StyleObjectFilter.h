#pragma once

// A drawing layer's filter record as the provider sub-tiles' object collection sees it: the
// overlay and foreign-database sub-tiles clear and fill the record's property map per object
// and ask its first filter whether the object is drawn.
//
// Threads: the render thread that collects the layer's objects; the record and the operator
// table must outlive the adapter.

#include "Ambrel/StyleFilter.h"

#include "DataProvider/ProviderKinds.h"

namespace zp {

class CStyleObjectFilter : public dp::IObjectFilter
{
public:
    CStyleObjectFilter(TStyleFilter& filter, const TStyleFilterOperators& operators)
        : m_filter(filter), m_operators(operators)
    {
    }

    bool IsFiltering() override { return m_filter.IsFiltering(); }
    void ClearProperties() override;
    // A key already present keeps its first value.
    void AddProperty(const StringW& key, const StringW& value) override;
    bool HasFilter() override { return !m_filter.GetFilters().empty(); }
    bool Evaluate() override { return m_filter.Evaluate(m_operators); }

private:
    TStyleFilter& m_filter;
    const TStyleFilterOperators& m_operators;
};

} // namespace zp
