#pragma once

#include "tev/IAddressInfo.h"

#include <QMetaType>
#include <QString>

namespace Tarvune {

// The SDK's address value as a QML value type: nineteen text fields, read and written through
// the SDK object. Copies share it; a write gives the written copy its own (copy-on-write).
class AddressInfo : public tev::ApiObject<tev::IAddressInfo, true>
{
    Q_GADGET
    Q_PROPERTY(QString extension READ extension WRITE setExtension)
    Q_PROPERTY(QString buildingFloor READ buildingFloor WRITE setBuildingFloor)
    Q_PROPERTY(QString buildingName READ buildingName WRITE setBuildingName)
    Q_PROPERTY(QString buildingRoom READ buildingRoom WRITE setBuildingRoom)
    Q_PROPERTY(QString buildingZone READ buildingZone WRITE setBuildingZone)
    Q_PROPERTY(QString streetName READ streetName WRITE setStreetName)
    Q_PROPERTY(QString streetNumber READ streetNumber WRITE setStreetNumber)
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode)
    Q_PROPERTY(QString settlement READ settlement WRITE setSettlement)
    Q_PROPERTY(QString city READ city WRITE setCity)
    Q_PROPERTY(QString county READ county WRITE setCounty)
    Q_PROPERTY(QString state READ state WRITE setState)
    Q_PROPERTY(QString stateCode READ stateCode WRITE setStateCode)
    Q_PROPERTY(QString country READ country WRITE setCountry)
    Q_PROPERTY(QString countryCode READ countryCode WRITE setCountryCode)
    Q_PROPERTY(QString district READ district WRITE setDistrict)
    Q_PROPERTY(QString crossing1 READ crossing1 WRITE setCrossing1)
    Q_PROPERTY(QString crossing2 READ crossing2 WRITE setCrossing2)
    Q_PROPERTY(QString segmentName READ segmentName WRITE setSegmentName)

public:
    AddressInfo() = default;
    // Shares the SDK value.
    AddressInfo(const tev::ApiObject<tev::IAddressInfo, true> &address) : ApiObject(address) {}

    QString field(int id) const;
    void setField(int id, const QString &text);

#define TARVUNE_ADDRESS_FIELD(getter, setter, id)                                                  \
    QString getter() const { return field(id); }                                                   \
    void setter(const QString &text) { setField(id, text); }
    TARVUNE_ADDRESS_FIELD(extension, setExtension, 0)
    TARVUNE_ADDRESS_FIELD(buildingFloor, setBuildingFloor, 1)
    TARVUNE_ADDRESS_FIELD(buildingName, setBuildingName, 2)
    TARVUNE_ADDRESS_FIELD(buildingRoom, setBuildingRoom, 3)
    TARVUNE_ADDRESS_FIELD(buildingZone, setBuildingZone, 4)
    TARVUNE_ADDRESS_FIELD(streetName, setStreetName, 5)
    TARVUNE_ADDRESS_FIELD(streetNumber, setStreetNumber, 6)
    TARVUNE_ADDRESS_FIELD(postalCode, setPostalCode, 7)
    TARVUNE_ADDRESS_FIELD(settlement, setSettlement, 8)
    TARVUNE_ADDRESS_FIELD(city, setCity, 9)
    TARVUNE_ADDRESS_FIELD(county, setCounty, 10)
    TARVUNE_ADDRESS_FIELD(state, setState, 11)
    TARVUNE_ADDRESS_FIELD(stateCode, setStateCode, 12)
    TARVUNE_ADDRESS_FIELD(country, setCountry, 13)
    TARVUNE_ADDRESS_FIELD(countryCode, setCountryCode, 14)
    TARVUNE_ADDRESS_FIELD(district, setDistrict, 15)
    TARVUNE_ADDRESS_FIELD(crossing1, setCrossing1, 16)
    TARVUNE_ADDRESS_FIELD(crossing2, setCrossing2, 17)
    TARVUNE_ADDRESS_FIELD(segmentName, setSegmentName, 18)
#undef TARVUNE_ADDRESS_FIELD
};

} // namespace Tarvune

Q_DECLARE_METATYPE(Tarvune::AddressInfo)
