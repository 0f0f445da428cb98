#include "Routing/Description/RDSigns.h"

#include "Routing/Description/RDPTInformation.h"
#include <initializer_list>

namespace zp {

void CRDSigns::DeleteItems()
{
    for (CRDSign* item : m_items)
        delete item;
    m_items.clear();
}

void CRDSigns::Reset()
{
    DeleteItems();
    m_nValue = 0xFFFFFFFFu;
    for (StringA* text : {&m_sExitText, &m_sSummaryText})
        if (text->GetLength() != 0) // emptying an empty string would allocate
            text->Set("");
    m_uiBackground = 0xFFFFFFFFu;
    m_uiText = 0xFF000000u;
    m_uiBorder = 0xFF000000u;
}

void CRDPTInformation::Reset()
{
    StringA* texts[] = {&m_sName,        &m_sShortName,  &m_sPlatformCode,  &m_sAgencyName,
                        &m_sAgencyPhone, &m_sAgencyUrl,  &m_sAgencyFareUrl, &m_sRouteUrl,
                        &m_sLineFrom,    &m_sLineTowards};
    for (StringA* text : texts)
        if (text->GetLength() != 0) // emptying an empty string would allocate
            text->Set("");
    m_arrivalTime = Time();
    m_usArrivalDelay = 0;
    m_departureTime = Time();
    m_usDepartureDelay = 0;
    m_bWheelchair = false;
    m_bBicycle = false;
    m_bStayOnSameTransit = false;
    m_nTransitType = ETTUnknown;
    m_nRealtimeStatus = ERSNotAvailable;
    m_nLineId = 0;
    m_uiLineColor = 0xFFFFFFFFu;
    m_uiLineTextColor = 0xFF000000u;
    m_alerts.clear();
}

} // namespace zp
