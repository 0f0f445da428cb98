#pragma once

// The bases of every label item and label collector: ILabelItem with its fade part TFadeItem,
// ISelectableLabel, IGroupLabel, ILabelCollector, and the LabelHolder through which a graphic
// component owns the items its collector made.
//
// A label item is everything the map writes or draws next to its geometry (names, shields,
// symbols, bubbles). Collectors make items for the tiles in view and hand them to the labeller
// (NCLabeller) as candidates; once per frame the labeller sorts the candidates and asks each
// whether it is visible and then to place itself.
//
// Units: m_Position is geographic, 3,200,000 units per degree (x longitude, y latitude);
// m_vWorldPos is on the unit globe (globe units); times are milliseconds of the labeller's frame
// clock.
//
// Ownership: a LabelHolder owns its items (deleted through the virtual destructor); the
// labeller's lists refer to items without owning them.
//
// Threads: items are made and refreshed by collection jobs on the global pool under the
// labeller's collection lock; IsVisible, Place and everything else run on the render thread.

#include "Ambrel/GraphicComponent.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"
#include "Platform/Types.h"

namespace zp {

class C3DCameraView;
class Camera;
class IRenderLayer;
class NCLabeller;

// The two fade stamps of a label (milliseconds of the frame clock; -1 = unset).
struct TFadeItem
{
    int64 m_nFadeOutTime = -1;
    int64 m_nFadeInTime = -1;
};

class ILabelItem : public TFadeItem, public zpAlloc
{
public:
    // Bits of m_nFlags.
    static constexpr uint32 KFlagFadingOut = 0x1;  // leaving: alpha ramps down
    static constexpr uint32 KAnchorMask = 0x6;     // 0 centred on the anchor, else standing on it
    static constexpr uint32 KAnchorStanding = 0x2; // what the symbol renderer stores for pins
    static constexpr uint32 KStaleMask = 0x38;     // world position to be recomputed
    static constexpr uint32 KStaleFirst = 0x8;
    static constexpr uint32 KConstructionMask = 0x3F;
    // The elevation sample of missing data.
    static constexpr int32 KNoElevation = static_cast<int32>(0x80000000u);
    // World units per 1/32 m of elevation: 1 / (32 x 6,371,000).
    static constexpr double KElevationFactor = 4.905038455501491e-9;
    // Tile levels up to this one test the globe's horizon in IsVisible.
    static constexpr int32 KHorizonMaxLevel = 8;

    // The elevation (1/32 m) of the scene of layer at a geographic position; KNoElevation when
    // the data is missing. Installed by the layer factory, which owns the elevation layer; without
    // a sampler the terrain is taken as flat (0).
    using TElevationSampler = int32 (*)(IRenderLayer* layer, const int32 position[2]);
    // Main thread, before the first frame.
    static void SetElevationSampler(TElevationSampler sampler);
    static TElevationSampler GetElevationSampler();
    // The point of a geographic position on the unit globe centred at the origin.
    static Vec3<double> GeoToUnitGlobe(const int32 position[2]);

    ILabelItem();
    ILabelItem(const ILabelItem&) = delete;
    ILabelItem& operator=(const ILabelItem&) = delete;
    virtual ~ILabelItem();

    // Recomputes a stale world position (with the layer's elevation), then tests the frustum and,
    // at tile levels up to 8, the globe's horizon.
    virtual bool IsVisible(IRenderLayer* layer, Camera* camera, C3DCameraView* view, int32 level);
    // Places the label against the labeller's occupancy and leaves its draw items; true on
    // success.
    virtual bool Place(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
                       IRenderLayer* layer) = 0;
    virtual bool IsSelectable() { return false; }
    // screen: left, top, right, bottom pixels (all zero = none); geo: the same in geographic
    // units; scale multiplies the selection size.
    virtual bool HitTest(const int32 screen[4], const int32 geo[4], double scale);
    virtual bool IsDeferred() { return false; }
    // Marks the world position stale: bit 3 set, bits 4-5 clear, m_vWorldPos zero.
    virtual void InvalidatePosition();
    virtual float* GetScaleFactors(float out[2]);
    virtual int32 GetPriority() { return 0; }
    virtual const void* GetSourceObject() { return nullptr; }
    virtual uint32 GetSelectionSize() { return 0; }
    virtual int32* GetSelectionRect(int32 out[4]);
    virtual int32* GetPosition(int32 out[2]);

    // The labeller's name for InvalidatePosition.
    void ResetPosition() { InvalidatePosition(); }
    bool IsFadingOut() const { return (m_nFlags & KFlagFadingOut) != 0; }

    StringW m_strText;              // in display order
    int32 m_nMeasuredFontSize = -1; // font size of the last measure; -1 = never
    int32 m_Position[2] = {0, 0};   // geographic anchor
    Vec3<double> m_vWorldPos;       // zero = not computed
    uint16 m_nPlacementRank = 0;    // 1-based rank in the last pass; 0 = not placed
    uint32 m_nFlags = 0;
    float m_fPlacementValue = 0.0f;
    uint8 m_bMarked = 0;         // the text is drawn in its marked mode
    int32 m_nStylePriority = -1; // style property 1; compared unsigned (-1 last)

protected:
    // The world point of m_Position with the layer's elevation; false when the sample is missing.
    bool ComputeWorldPosition(IRenderLayer* layer);
};

class ISelectableLabel : public ILabelItem
{
public:
    // Geographic box of the selection size around m_Position, then the screen rectangle.
    bool HitTest(const int32 screen[4], const int32 geo[4], double scale) override;
    uint32 GetSelectionSize() override { return m_nSelectionSize; }
    int32* GetSelectionRect(int32 out[4]) override;

    uint32 m_nSelectionSize = 0;             // pixels of the drawn symbol
    int32 m_SelectionRect[4] = {0, 0, 0, 0}; // left, top, right, bottom of the last placement
    // Kept by the symbol renderer between frames.
    int32 m_nPositionNumber = 0;  // the place around the icon found first (1..8); 0 = none
    uint16 m_nCompactMargins = 0; // non-zero: the smaller default margins
    uint8 m_bHighlighted = 0;     // the name is drawn in the highlight colours
    int32 m_nMeasuredWidth = -1;  // name width at m_nMeasuredFontSize; -1 = unset
    int64 m_nIconSize = 0;        // size of the icon drawn last
};

class IGroupLabel : public ISelectableLabel
{
public:
    // The labeller drops a group label that answers true.
    virtual bool IsExpired() = 0;
    // Two values of the group's source object; all ones when it no longer exists.
    virtual uint32 GetSourceValue1() = 0;
    virtual uint32 GetSourceValue2() = 0;
};

// A tagged property value of a collector's description of an object.
struct TPropertyValue
{
    static constexpr int32 KInt = 0;
    static constexpr int32 KStringList = 1;
    static constexpr int32 KString = 3;
    static constexpr int32 KBytes = 4;

    int32 m_tag = KInt;
    int32 m_int = 0;
    vector<StringW> m_strings;
    StringW m_string;
    vector<uint8> m_bytes;
};

// Receives an object's properties from DescribeObject.
class IPropertyConsumer
{
public:
    virtual ~IPropertyConsumer() = default;
    virtual bool OnProperties(const void* properties, void* userValue) = 0;
};

class ILabelCollector : public zpAlloc
{
public:
    using TComponentPtr = shared_ptr<IGraphicComponent>;
    using TTilePtr = shared_ptr<dp::ITile>;

    ILabelCollector() = default;
    ILabelCollector(const ILabelCollector&) = delete;
    ILabelCollector& operator=(const ILabelCollector&) = delete;

    // Pool thread: makes or refreshes the labels of the component's tile and submits them.
    // considerAll skips the per-object visibility test.
    virtual void Collect(const TComponentPtr& component, C3DCameraView* view, NCLabeller* labeller,
                         const TTilePtr& tile, IRenderLayer* layer, bool considerAll) = 0;
    virtual void CollectForLayer(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view);
    virtual ~ILabelCollector();
    // Fills m_Properties for the object and hands them to the consumer; the base answers true and
    // touches nothing.
    virtual bool DescribeObject(const TTilePtr& tile, uint32 index, void* userValue,
                                IPropertyConsumer* consumer);

    // Code unit by code unit.
    struct TKeyLess
    {
        bool operator()(const StringW& a, const StringW& b) const
        {
            return a.Compare(b.GetPtr()) < 0;
        }
    };
    using TProperties = map<StringW, TPropertyValue, TKeyLess>;

    TProperties m_Properties;
};

// The items one graphic component owns. Made by collectors, deleted by the labeller.
class LabelHolder : public zpAlloc
{
public:
    explicit LabelHolder(const shared_ptr<IGraphicComponent>& component);
    ~LabelHolder();
    LabelHolder(const LabelHolder&) = delete;
    LabelHolder& operator=(const LabelHolder&) = delete;

    shared_ptr<IGraphicComponent> Lock() const { return m_component.lock(); }
    bool IsExpired() const { return m_component.expired(); }
    // The component this holder was made for, alive or not (identity only).
    const IGraphicComponent* GetOwner() const { return m_owner; }
    // Takes ownership; false (item deleted) when the list cannot grow.
    bool AddItem(ILabelItem* item);
    const vector<ILabelItem*>& GetItems() const { return m_items; }

private:
    weak_ptr<IGraphicComponent> m_component;
    const IGraphicComponent* m_owner;
    vector<ILabelItem*> m_items;
};

} // namespace zp
