#pragma once

#include "icon.h"

#include <QMetaType>
#include <QString>

namespace Tarvune {

// A landmark category as a QML value: its id and store id (which together name it), its name
// and icon. A default-constructed category is empty (id and store id 0).
//
// The landmark stores' own category value takes this place when the landmark subsystem lands;
// until then a category is only what the application or a lookup put into it.
class Category
{
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(int storeId READ storeId CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(Tarvune::Icon icon READ icon WRITE setIcon)

public:
    enum class GenericId {
        GasStation = 1000,
        Parking = 1001,
        FoodAndDrink = 1002,
        Accommodation = 1003,
        MedicalServices = 1004,
        Shopping = 1005,
        CarServices = 1006,
        PublicTransport = 1007,
        Wikipedia = 1008,
        Education = 1009,
        Entertainment = 1010,
        PublicServices = 1011,
        GeographicalArea = 1012,
        Business = 1013,
        Sightseeing = 1014,
        ReligiousPlaces = 1015,
        Roadside = 1016,
        Sports = 1017,
        Uncategorized = 1018,
    };
    Q_ENUM(GenericId)

    Category() = default;
    Category(int id, int storeId, const QString &name = QString(), const Icon &icon = Icon())
        : m_id(id), m_storeId(storeId), m_name(name), m_icon(icon)
    {
    }

    int id() const { return m_id; }
    int storeId() const { return m_storeId; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Icon icon() const { return m_icon; }
    void setIcon(const Icon &icon) { m_icon = icon; }

    // The same category: equal ids and store ids.
    bool operator==(const Category &other) const
    {
        return m_id == other.m_id && m_storeId == other.m_storeId;
    }
    bool operator!=(const Category &other) const { return !(*this == other); }

private:
    int m_id = 0;
    int m_storeId = 0;
    QString m_name;
    Icon m_icon;
};

} // namespace Tarvune

Q_DECLARE_METATYPE(Tarvune::Category)
