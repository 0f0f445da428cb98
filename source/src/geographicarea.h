#pragma once

#include "tev/IGeographicArea.h"

#include <QObject>

namespace Tarvune {

class Coordinates;
class GeographicCircle;
class GeographicPolygon;
class GeographicRectangle;

// A region of the earth over one embedded SDK area value, which copies share until the first
// change (copy-on-write). The QML object adds change signals and conversions between QML and SDK
// points. GUI thread only; no lock (only SDK values are touched).
class GeographicArea : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Type type READ type CONSTANT)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(Tarvune::GeographicRectangle *boundingBox READ boundingBox NOTIFY boundingBoxChanged)
    Q_PROPERTY(Tarvune::Coordinates *centerPoint READ centerPoint WRITE setCenterPoint
                   NOTIFY centerPointChanged)

public:
    // The SDK's kinds, passed through unchanged.
    enum class Type { Undefined = 0, Circle = 1, Rectangle = 2, Polygon = 3, TileCollection = 4 };
    Q_ENUM(Type)

    // The embedded SDK area (null only for an area that holds none).
    virtual const tev::IGeographicArea *sdkArea() const = 0;
    // Writes the centre; only a circle has one to move.
    virtual void setCenterPoint(Tarvune::Coordinates *point);

    Type type() const;
    // Given content: the embedded area is neither null nor its kind's process-wide empty one.
    virtual bool isValid() const = 0;
    // A new rectangle or point at each read.
    GeographicRectangle *boundingBox() const;
    Coordinates *centerPoint() const;

    bool operator==(const GeographicArea &other) const;

signals:
    void boundingBoxChanged();
    void centerPointChanged();
    void validChanged();

public slots:
    bool contains(Tarvune::Coordinates *coordinates) const;
    Tarvune::GeographicCircle *asCircle() const;
    Tarvune::GeographicPolygon *asPolygon() const;
    Tarvune::GeographicRectangle *asRectangle() const;

protected:
    explicit GeographicArea(QObject *parent) : QObject(parent) {}
    // Every change ends with these, in this order.
    void notifyAreaChanged();
};

// Any kind of SDK area, as the engine hands it out (a landmark's area); QML sees it as a
// GeographicArea.
class GeographicGeneric : public GeographicArea
{
public:
    // Shares the area (a new reference).
    GeographicGeneric(const tev::IGeographicArea *area, QObject *parent = nullptr);
    ~GeographicGeneric() override;

    const tev::IGeographicArea *sdkArea() const override { return m_area; }
    bool isValid() const override;

private:
    const tev::IGeographicArea *m_area;
};

class GeographicRectangle : public GeographicArea
{
    Q_OBJECT
    Q_PROPERTY(Tarvune::Coordinates *topLeft READ topLeft WRITE setTopLeft NOTIFY topLeftChanged)
    Q_PROPERTY(Tarvune::Coordinates *bottomRight READ bottomRight WRITE setBottomRight
                   NOTIFY bottomRightChanged)

public:
    explicit GeographicRectangle(QObject *parent = nullptr);
    GeographicRectangle(const tev::RectangleGeographicArea &area, QObject *parent = nullptr);

    const tev::IGeographicArea *sdkArea() const override { return m_area.GetImpl(); }
    const tev::RectangleGeographicArea &rectangle() const { return m_area; }
    bool isValid() const override;

    Coordinates *topLeft() const;
    Coordinates *bottomRight() const;
    void setTopLeft(Tarvune::Coordinates *corner);
    void setBottomRight(Tarvune::Coordinates *corner);

signals:
    void topLeftChanged();
    void bottomRightChanged();

public slots:
    bool contains(Tarvune::GeographicRectangle *rectangle) const;
    // QML tells object arguments apart by nothing but their being objects, and would hand a point
    // to the rectangle test above (which sees null, so false). This overload, the one QML takes,
    // decides by the argument's class: a point, a rectangle, or false for anything else.
    bool contains(QObject *pointOrRectangle) const;
    bool intersects(Tarvune::GeographicRectangle *rectangle) const;
    void intersectWith(Tarvune::GeographicRectangle *rectangle);
    void uniteWith(Tarvune::GeographicRectangle *rectangle);
    Tarvune::GeographicRectangle *intersected(Tarvune::GeographicRectangle *rectangle) const;
    Tarvune::GeographicRectangle *united(Tarvune::GeographicRectangle *rectangle) const;

private:
    using CornerGetter = void (tev::IRectangleGeographicArea::*)(tev::ICoordinates &) const;
    using CornerSetter = void (tev::IRectangleGeographicArea::*)(const tev::ICoordinates &);
    // The corner get reads, as a new QML object (empty without an area).
    Coordinates *readCorner(CornerGetter get) const;
    // Writes corner through set unless it is null, empty or equal to what get reads; true when
    // the area changed (the caller signals).
    bool writeCorner(Coordinates *corner, CornerGetter get, CornerSetter set);
    using Combination =
        void (tev::IRectangleGeographicArea::*)(const tev::IRectangleGeographicArea &);
    // This rectangle changed by combine with rectangle (signalled), or a new rectangle of the two
    // (null without an argument).
    void combineWith(GeographicRectangle *rectangle, Combination combine);
    GeographicRectangle *combined(GeographicRectangle *rectangle, Combination combine) const;

    tev::RectangleGeographicArea m_area;
};

class GeographicCircle : public GeographicArea
{
    Q_OBJECT
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit GeographicCircle(QObject *parent = nullptr);
    GeographicCircle(const tev::CircleGeographicArea &area, QObject *parent = nullptr);

    const tev::IGeographicArea *sdkArea() const override { return m_area.GetImpl(); }
    bool isValid() const override;
    void setCenterPoint(Tarvune::Coordinates *point) override;

    // Metres.
    int radius() const;
    void setRadius(int metres);

signals:
    void radiusChanged();

private:
    tev::CircleGeographicArea m_area;
};

// Its vertices are not visible to QML: one made in QML stays empty.
class GeographicPolygon : public GeographicArea
{
    Q_OBJECT

public:
    explicit GeographicPolygon(QObject *parent = nullptr);
    GeographicPolygon(const tev::PolygonGeographicArea &area, QObject *parent = nullptr);

    const tev::IGeographicArea *sdkArea() const override { return m_area.GetImpl(); }
    bool isValid() const override;

private:
    tev::PolygonGeographicArea m_area;
};

// New QML areas around shared copies of SDK areas: no parent, owned by JavaScript.
GeographicRectangle *makeQmlRectangle(const tev::RectangleGeographicArea &area);
GeographicCircle *makeQmlCircle(const tev::CircleGeographicArea &area);
GeographicPolygon *makeQmlPolygon(const tev::PolygonGeographicArea &area);

} // namespace Tarvune
