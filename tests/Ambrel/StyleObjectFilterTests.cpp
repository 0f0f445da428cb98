// The filter record seen by the provider sub-tiles' object collection (CStyleObjectFilter), and
// the declarations that the foreign-database and overlay providers are used through.

#include "../Platform/Utils/PlatformFixture.h"

#include "Ambrel/LayerFactory.h"
#include "Ambrel/StyleObjectFilter.h"
#include "MapOverlay/AmbrelOverlaysMgr.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using zp::StringW;

class StyleObjectFilterTest : public zptest::PlatformTest
{
};

static_assert(std::is_base_of<dp::COverlayDataProvider::IListener,
                              tevImpl::CAmbrelOverlaysMgr::COverlayDataProviderListener>::value,
              "the overlay manager listens to its provider");
static_assert(std::is_same<decltype(&zp::CLayerFactory::CreateFdwLayer),
                           bool (zp::CLayerFactory::*)(zp::uint8, zp::shared_ptr<zp::IRenderLayer>&,
                                                      const zp::TLayerStyleList&)>::value,
              "the foreign-database layers come from the layer factory");

// A filter "Kind == cafe" (the first of the record's filters; later ones are never evaluated).
zp::StyleFilter KindFilter(const char* value)
{
    zp::StyleFilter filter;
    zp::FilterCondition condition;
    condition.m_operator = zp::KStyleOpEqual;
    condition.m_field = "Kind";
    condition.m_values.push_back(StringW(value));
    condition.m_numbers.push_back(0);
    filter.m_conditions.push_back(condition);
    return filter;
}

TEST_F(StyleObjectFilterTest, PropertiesAndTheFirstFilter)
{
    zp::TStyleFilterOperators operators;
    ASSERT_TRUE(zp::FillStyleFilterOperators(operators));
    const struct
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> properties;
        bool filtered;
        bool drawn;
    } cases[] = {
        {{}, false, true},                                          // no filter: all drawn
        {{{u"Kind", u"cafe"}}, true, true},                         // equal ignoring case
        {{{u"Kind", u"Bar"}}, true, false},                         // differs
        {{{u"Kind", u"Cafe"}, {u"Kind", u"Bar"}}, true, true},      // the first value stays
        {{{u"Kind", u"Bar"}, {u"Kind", u"Cafe"}}, true, false},     // ... either way
        {{{u"Geometry Type", u"point"}}, true, false},              // no such property
    };
    for (const auto& c : cases) {
        zp::TStyleFilter record;
        if (c.filtered) {
            record.GetFilters().push_back(KindFilter("Cafe"));
            record.GetFilters().push_back(KindFilter("Bar"));
        }
        // Left over from the previous object: cleared first.
        record.GetProperties().insert(StringW(u"Kind"), StringW(u"Cafe"));
        zp::CStyleObjectFilter filter(record, operators);
        EXPECT_EQ(filter.IsFiltering(), c.filtered);
        EXPECT_EQ(filter.HasFilter(), c.filtered);
        filter.ClearProperties();
        EXPECT_TRUE(record.GetProperties().empty());
        for (const auto& p : c.properties)
            filter.AddProperty(StringW(p.first), StringW(p.second));
        EXPECT_EQ(filter.Evaluate(), c.drawn) << c.properties.size();
    }
}

} // namespace
