#pragma once

// The manager of one data-source overlay on the map. So far only its listener on the overlay
// data provider is declared; the manager (items, categories, search sessions, timers) comes with
// the overlay service.

#include "DataProvider/OverlayDataProvider.h"

#include "Platform/STL/stl_shared_ptr.h"

namespace tevImpl {

class CAmbrelOverlaysMgr
{
public:
    // Set as the overlay data provider's listener by its manager and cleared before the manager
    // goes. The provider calls it on the global thread pool's workers (objects, info changes,
    // processing) and on the render thread (PrepareSymbol).
    class COverlayDataProviderListener : public dp::COverlayDataProvider::IListener
    {
    public:
        explicit COverlayDataProviderListener(CAmbrelOverlaysMgr& manager) : m_manager(manager) {}

        // Forwarded to the manager.
        void OnInfoChanged() override;
        // The manager's overlay symbol, polyline and polygon objects for the item.
        zp::shared_ptr<dp::ITileObject>
        CreateSymbol(const zp::shared_ptr<dp::COverlayDataProvider::COverlayItemData>& item) override;
        zp::shared_ptr<dp::ITileObject>
        CreatePolyline(const zp::shared_ptr<dp::COverlayDataProvider::COverlayItemData>& item) override;
        zp::shared_ptr<dp::ITileObject>
        CreatePolygon(const zp::shared_ptr<dp::COverlayDataProvider::COverlayItemData>& item) override;
        // The symbol's item computes its name from the style's expression text, or from the
        // style's label rules when the expression is empty.
        bool PrepareSymbol(dp::CSymbolDataProvider::CSymbol* symbol,
                           const dp::TSymbolLayerStyle& style) override;
        bool OnProviderQuery(void* query, void* output) override;
        // Forwarded to the manager.
        bool IsProcessingEnabled() override;

    private:
        CAmbrelOverlaysMgr& m_manager;
    };
};

} // namespace tevImpl
