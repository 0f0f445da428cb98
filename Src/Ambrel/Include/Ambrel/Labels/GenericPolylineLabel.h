#pragma once

// CGenericPolylineLabel: a text written along a line on the screen (a street name along its road,
// an area's name along its outline). The line comes from the subclass as geographic points; the
// label lifts them onto the globe, projects them, chooses where along the line the text starts,
// lays the characters in straight runs (one per straight stretch, single characters bridging the
// corners as chords), refuses bends sharper than 50 degrees between runs or 270 degrees in all,
// turns the text round when it would read right to left, tests every run against the labeller's
// occupancy and, when everything is free, leaves one draw item per run and marks its box.
//
// Units: screen pixels, y downward; angles in radians.
//
// Threads: the render thread (the labeller's Place).

#include "Ambrel/Labels/LabelItem.h"

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_vector.h"
#include "Renderer/TextRenderer.h"

namespace zp {

class NCLabeller;

class CGenericPolylineLabel : public ISelectableLabel
{
public:
    using V2 = Vec2<float>;

    // Element 0: the start point (dx, dy hold x, y) with length 0; then one element per straight
    // stretch: its unit direction and length.
    struct TSegment
    {
        float dx = 0.0f;
        float dy = 0.0f;
        float length = 0.0f;
    };
    struct TSegments
    {
        vector<TSegment> items;
        float total = 0.0f;
    };
    // One straight run of characters.
    struct TPiece
    {
        int32 first = 0; // index of the run's first character in the text
        int32 count = 0;
        V2 start;
        V2 direction;
        float width = 0.0f;
    };
    using TPieces = vector<TPiece>;
    struct TPart
    {
        double length = 0.0;
        int16 endVertex = 0;
        int16 copies = 0;
        int16 firstPosition = 0;
    };

    static constexpr float KMaxTurn = 0.8726646259971648f; // 50 degrees
    static constexpr float KMaxTurnSum = 4.712389f;        // 270 degrees
    static constexpr int32 KMarginPlaced = 16;
    static constexpr int32 KMarginNew = 32;
    // LayOutText results.
    static constexpr int32 KLaid = 0;
    static constexpr int32 KBlocked = 1;
    static constexpr int32 KOutside = 2;

    explicit CGenericPolylineLabel(const StringW& text);
    ~CGenericPolylineLabel() override;

    bool IsVisible(IRenderLayer*, Camera*, C3DCameraView*, int32) override { return true; }
    bool Place(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
               IRenderLayer* layer) override;
    bool IsSelectable() override { return true; }
    // The base reset, and the geometry is loaded again at the next split.
    void InvalidatePosition() override;

    // Projects (or loads and projects) the line and lays the text; false when it cannot go on
    // the line.
    virtual bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view, TPieces& pieces,
                                 int32 key, IRenderLayer* layer);
    virtual bool LoadGeometry(vector<int32>& points, vector<TPart>& parts, bool firstLoad);
    // KLaid, KBlocked (sharp bend or occupied run) or KOutside (no run fully inside the map).
    virtual int32 LayOutText(TSegments& segments, float offset, TPieces& pieces,
                             NCLabeller* labeller);
    // The subclass's line: pairs of int32 (x longitude, y latitude) and their count.
    virtual const int32* GetGeoPoints() = 0;
    virtual int32 GetGeoPointCount(vector<int32>& points, vector<TPart>& parts, bool firstLoad) = 0;

    // The first placement and the re-placement over the screen polyline already projected.
    bool PlaceFirst(NCLabeller* labeller, TPieces& pieces, int32 key);
    bool PlaceAgain(NCLabeller* labeller, TPieces& pieces, int32 key);
    // Measures the text into the advances (the font's current style); its width.
    float MeasureText(NCLabeller* labeller);

    // ---- piece boxes and margins ----
    static void MarkPieceBox(const TPiece& piece, NCLabeller* labeller, float box[4]);
    static bool TestPieceBox(const TPiece& piece, NCLabeller* labeller);
    // The globe point under each piece's start must be in the view's frustum, else the test
    // stops (not blocked); pieces is emptied.
    bool TestPieceMargins(TPieces& pieces, NCLabeller* labeller, Camera* camera,
                          C3DCameraView* view);
    // The rectangle of each piece grown by 16 pixels (placed last pass) or 32 (new), clipped to
    // the view, tested on the occupancy.
    bool MarginsBlocked(const TPieces& pieces, NCLabeller* labeller) const;

    // ---- geometry helpers ----
    static bool BuildSegments(TSegments& segments, const vector<V2>& polyline, float threshold,
                              int32& first, int32& last, NCLabeller* labeller, bool inView);
    static void ReverseSegments(TSegments& segments, bool flag);
    static int32 SpanEnds(const TSegments& segments, float s, float e, V2& direction, float box[4],
                          V2* startOut = nullptr, V2* endOut = nullptr);
    static float PolylineLength(const vector<V2>& polyline, int32 from, int32 to);
    static void ChordPoint(const V2& centre, float radius, const V2& a, const V2& b, V2& out);
    int32 CountFitting(int32 index, float length, int32 count) const;
    float SumAdvances(int32 index, int32 count) const;
    static bool CheckTurn(float angle, float previous, float& turnSum);
    static bool ShouldFlip(float directionX, bool flipped);
    static void OffsetAlongNormal(const V2& direction, V2& point, float t);

    // The line on the screen; tests and subclasses that project themselves fill it.
    vector<V2> m_screen;
    vector<float> m_advances;
    float m_textWidth = 0.0f;
    int32 m_minZoom = 0;

protected:
    // The text style of the label at the layer's level; false when it has none (not placed).
    virtual bool ResolveTextStyle(IRenderLayer* layer, renderer::TTextStyle& style);
    void ComputePartsAndPositions();

    int32 m_firstIndex = -1;
    int32 m_lastIndex = -1;
    V2 m_spanStart;
    V2 m_spanEnd;
    float m_spanBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TSegments m_segments;
    vector<int32> m_geoPoints;
    vector<float> m_positions;
    int32 m_lastMeasuredSize = -1;
    vector<Vec3<double>> m_world;
    int32 m_positionIndex = -1;
    vector<TPart> m_parts;
};

} // namespace zp
