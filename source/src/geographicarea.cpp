#include "geographicarea.h"

#include "coordinates.h"

#include <QQmlEngine>

namespace Tarvune {

namespace {

template <typename I> bool holdsContent(const I *area)
{
    return area && area != tev::DefaultObject<I>::Peek();
}

template <typename T> T *javaScriptOwned(T *object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

// A typed wrapper sharing the area when it is of that kind.
template <typename Wrapper>
Wrapper shareAs(const tev::IGeographicArea *area)
{
    using I = typename Wrapper::Interface;
    auto *typed = static_cast<I *>(const_cast<tev::IGeographicArea *>(area));
    typed->AddRef();
    return Wrapper(typed, typename Wrapper::AdoptTag());
}

} // namespace

// ---- GeographicArea ----------------------------------------------------------------------------

void GeographicArea::setCenterPoint(Coordinates *) {}

GeographicArea::Type GeographicArea::type() const
{
    const tev::IGeographicArea *area = sdkArea();
    return area ? static_cast<Type>(area->GetType()) : Type::Undefined;
}

GeographicRectangle *GeographicArea::boundingBox() const
{
    tev::RectangleGeographicArea box;
    const tev::IGeographicArea *area = sdkArea();
    if (area)
        if (tev::IRectangleGeographicArea *out = box.Detach())
            area->GetBoundingBox(*out);
    return makeQmlRectangle(box);
}

Coordinates *GeographicArea::centerPoint() const
{
    tev::Coordinates center;
    const tev::IGeographicArea *area = sdkArea();
    if (area)
        if (tev::ICoordinates *out = center.Detach())
            area->GetCenterPoint(*out);
    return makeQmlCoordinates(center);
}

bool GeographicArea::operator==(const GeographicArea &other) const
{
    const tev::IGeographicArea *a = sdkArea();
    const tev::IGeographicArea *b = other.sdkArea();
    return a && b && a->IsEqual(*b);
}

bool GeographicArea::contains(Coordinates *coordinates) const
{
    const tev::IGeographicArea *area = sdkArea();
    if (!coordinates || !area)
        return false;
    const tev::Coordinates point = coordinates->toSdkCoordinates();
    return point.GetImpl() && area->Contains(*point.GetImpl());
}

GeographicCircle *GeographicArea::asCircle() const
{
    if (type() != Type::Circle)
        return nullptr;
    return javaScriptOwned(new GeographicCircle(shareAs<tev::CircleGeographicArea>(sdkArea())));
}

GeographicPolygon *GeographicArea::asPolygon() const
{
    if (type() != Type::Polygon)
        return nullptr;
    return javaScriptOwned(new GeographicPolygon(shareAs<tev::PolygonGeographicArea>(sdkArea())));
}

GeographicRectangle *GeographicArea::asRectangle() const
{
    if (type() != Type::Rectangle)
        return nullptr;
    return javaScriptOwned(
        new GeographicRectangle(shareAs<tev::RectangleGeographicArea>(sdkArea())));
}

void GeographicArea::notifyAreaChanged()
{
    emit boundingBoxChanged();
    emit centerPointChanged();
    emit validChanged();
}

// ---- GeographicGeneric -------------------------------------------------------------------------

GeographicGeneric::GeographicGeneric(const tev::IGeographicArea *area, QObject *parent)
    : GeographicArea(parent), m_area(area)
{
    if (m_area)
        m_area->AddRef();
}

GeographicGeneric::~GeographicGeneric()
{
    if (m_area)
        m_area->Release();
}

bool GeographicGeneric::isValid() const
{
    if (!m_area)
        return false;
    switch (m_area->GetType()) {
    case tev::Circle:
        return holdsContent(static_cast<const tev::ICircleGeographicArea *>(m_area));
    case tev::Rectangle:
        return holdsContent(static_cast<const tev::IRectangleGeographicArea *>(m_area));
    case tev::Polygon:
        return holdsContent(static_cast<const tev::IPolygonGeographicArea *>(m_area));
    case tev::TileCollection:
        return holdsContent(static_cast<const tev::ITilesCollectionGeographicArea *>(m_area));
    default:
        return true;
    }
}

// ---- GeographicRectangle -----------------------------------------------------------------------

GeographicRectangle::GeographicRectangle(QObject *parent) : GeographicArea(parent) {}

GeographicRectangle::GeographicRectangle(const tev::RectangleGeographicArea &area,
                                         QObject *parent)
    : GeographicArea(parent), m_area(area)
{
}

bool GeographicRectangle::isValid() const
{
    return holdsContent(m_area.GetImpl());
}

Coordinates *GeographicRectangle::readCorner(CornerGetter get) const
{
    tev::Coordinates corner;
    if (m_area.GetImpl())
        if (tev::ICoordinates *out = corner.Detach())
            (m_area.GetImpl()->*get)(*out);
    return makeQmlCoordinates(corner);
}

Coordinates *GeographicRectangle::topLeft() const
{
    return readCorner(&tev::IRectangleGeographicArea::GetTopLeft);
}

Coordinates *GeographicRectangle::bottomRight() const
{
    return readCorner(&tev::IRectangleGeographicArea::GetBottomRight);
}

bool GeographicRectangle::writeCorner(Coordinates *corner, CornerGetter get, CornerSetter set)
{
    if (!corner || !m_area.GetImpl())
        return false;
    const tev::Coordinates point = corner->toSdkCoordinates();
    tev::Coordinates current;
    if (tev::ICoordinates *out = current.Detach())
        (m_area.GetImpl()->*get)(*out);
    if (!point.GetImpl() || (current.GetImpl() && point->IsEqual(*current.GetImpl())))
        return false;
    tev::IRectangleGeographicArea *area = m_area.Detach();
    if (!area)
        return false;
    (area->*set)(*point.GetImpl());
    return true;
}

void GeographicRectangle::setTopLeft(Coordinates *corner)
{
    if (!writeCorner(corner, &tev::IRectangleGeographicArea::GetTopLeft,
                     &tev::IRectangleGeographicArea::SetTopLeft))
        return;
    emit topLeftChanged();
    notifyAreaChanged();
}

void GeographicRectangle::setBottomRight(Coordinates *corner)
{
    if (!writeCorner(corner, &tev::IRectangleGeographicArea::GetBottomRight,
                     &tev::IRectangleGeographicArea::SetBottomRight))
        return;
    emit bottomRightChanged();
    notifyAreaChanged();
}

bool GeographicRectangle::contains(GeographicRectangle *rectangle) const
{
    return rectangle && m_area.GetImpl() && rectangle->m_area.GetImpl()
           && m_area->ContainsRectangle(*rectangle->m_area.GetImpl());
}

bool GeographicRectangle::contains(QObject *pointOrRectangle) const
{
    if (auto *rectangle = qobject_cast<GeographicRectangle *>(pointOrRectangle))
        return contains(rectangle);
    return GeographicArea::contains(qobject_cast<Coordinates *>(pointOrRectangle));
}

bool GeographicRectangle::intersects(GeographicRectangle *rectangle) const
{
    return rectangle && m_area.GetImpl() && rectangle->m_area.GetImpl()
           && m_area->Intersects(*rectangle->m_area.GetImpl());
}

void GeographicRectangle::combineWith(GeographicRectangle *rectangle, Combination combine)
{
    if (!rectangle || !rectangle->m_area.GetImpl())
        return;
    // A copy of the argument first: it may be this very rectangle.
    const tev::RectangleGeographicArea other = rectangle->m_area;
    tev::IRectangleGeographicArea *area = m_area.Detach();
    if (!area)
        return;
    (area->*combine)(*other.GetImpl());
    emit topLeftChanged();
    emit bottomRightChanged();
    notifyAreaChanged();
}

GeographicRectangle *GeographicRectangle::combined(GeographicRectangle *rectangle,
                                                   Combination combine) const
{
    if (!rectangle || !rectangle->m_area.GetImpl())
        return nullptr;
    tev::RectangleGeographicArea copy = m_area;
    if (tev::IRectangleGeographicArea *area = copy.Detach())
        (area->*combine)(*rectangle->m_area.GetImpl());
    return makeQmlRectangle(copy);
}

void GeographicRectangle::intersectWith(GeographicRectangle *rectangle)
{
    combineWith(rectangle, &tev::IRectangleGeographicArea::IntersectWith);
}

void GeographicRectangle::uniteWith(GeographicRectangle *rectangle)
{
    combineWith(rectangle, &tev::IRectangleGeographicArea::UniteWith);
}

GeographicRectangle *GeographicRectangle::intersected(GeographicRectangle *rectangle) const
{
    return combined(rectangle, &tev::IRectangleGeographicArea::IntersectWith);
}

GeographicRectangle *GeographicRectangle::united(GeographicRectangle *rectangle) const
{
    return combined(rectangle, &tev::IRectangleGeographicArea::UniteWith);
}

// ---- GeographicCircle --------------------------------------------------------------------------

GeographicCircle::GeographicCircle(QObject *parent) : GeographicArea(parent) {}

GeographicCircle::GeographicCircle(const tev::CircleGeographicArea &area, QObject *parent)
    : GeographicArea(parent), m_area(area)
{
}

bool GeographicCircle::isValid() const
{
    return holdsContent(m_area.GetImpl());
}

void GeographicCircle::setCenterPoint(Coordinates *point)
{
    if (!point)
        return;
    const tev::Coordinates center = point->toSdkCoordinates();
    tev::ICircleGeographicArea *area = m_area.Detach();
    if (!area || !center.GetImpl())
        return;
    area->SetCenter(*center.GetImpl());
    notifyAreaChanged();
}

int GeographicCircle::radius() const
{
    return m_area.GetImpl() ? static_cast<int>(m_area->GetRadius()) : 0;
}

void GeographicCircle::setRadius(int metres)
{
    if (!m_area.GetImpl() || radius() == metres)
        return;
    tev::ICircleGeographicArea *area = m_area.Detach();
    if (!area)
        return;
    area->SetRadius(static_cast<uint32_t>(metres));
    emit radiusChanged();
    notifyAreaChanged();
}

// ---- GeographicPolygon -------------------------------------------------------------------------

GeographicPolygon::GeographicPolygon(QObject *parent) : GeographicArea(parent) {}

GeographicPolygon::GeographicPolygon(const tev::PolygonGeographicArea &area, QObject *parent)
    : GeographicArea(parent), m_area(area)
{
}

bool GeographicPolygon::isValid() const
{
    return holdsContent(m_area.GetImpl());
}

// ---- factories ---------------------------------------------------------------------------------

GeographicRectangle *makeQmlRectangle(const tev::RectangleGeographicArea &area)
{
    return javaScriptOwned(new GeographicRectangle(area));
}

GeographicCircle *makeQmlCircle(const tev::CircleGeographicArea &area)
{
    return javaScriptOwned(new GeographicCircle(area));
}

GeographicPolygon *makeQmlPolygon(const tev::PolygonGeographicArea &area)
{
    return javaScriptOwned(new GeographicPolygon(area));
}

} // namespace Tarvune
