#pragma once

// What a provider tells the layer factory about the render layers it feeds (overlays, foreign
// databases): one customization per sub-tile kind, and the part of a symbol layer's style that
// the label preparation reads. The layer factory and the symbol layer call them on the render
// thread. Declared here, next to the providers that implement them, because the render layers
// link the providers and not the other way round.

#include "DataProvider/DataProvider.h"
#include "DataProvider/ProviderKinds.h"
#include "DataProvider/ValueExpression.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

namespace dp {

// The label inputs of a symbol layer's style: an expression (JSON text) or,
// when it is empty, the label rules.
struct TSymbolLayerStyle
{
    zp::StringW m_labelExpression;
    zp::vector<TLabelRule> m_labelRules;
};

class ILayerCustomization
{
public:
    enum TKind : zp::int32 {
        KPolyline = 2,
        KPolygon = 3,
        KSymbol = 4,
    };

    virtual ~ILayerCustomization() = default;
    virtual void OnLayerCreated() {}
    // Empty while the provider is being destroyed.
    virtual zp::shared_ptr<CDataProvider> GetProvider() = 0;
    // Before the symbol layer draws the symbol: fills its label.
    virtual void PrepareLabel(CSymbolDataProvider::CSymbol* symbol, void* argument,
                              const TSymbolLayerStyle& style)
    {
        (void)symbol;
        (void)argument;
        (void)style;
    }
    virtual void OnLayerReset() {}
    virtual void GetName(zp::StringA& name) = 0;
    virtual zp::int32 GetKind() = 0;
};

} // namespace dp
