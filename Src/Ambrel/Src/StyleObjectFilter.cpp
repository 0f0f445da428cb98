// The filter record seen through the sub-tiles' object filter.

#include "Ambrel/StyleObjectFilter.h"

namespace zp {

void CStyleObjectFilter::ClearProperties()
{
    m_filter.GetProperties().clear();
}

void CStyleObjectFilter::AddProperty(const StringW& key, const StringW& value)
{
    // insert keeps an existing entry: the first value of a key stays.
    m_filter.GetProperties().insert(key, value);
}

} // namespace zp
