#pragma once

// Abstract geometries made by hand for the guidance tests: a route item entering at 6 o'clock
// and leaving at its angles, arms at their angles, all of one road class unless said.

#include "LogCapture.h"

#include "Routing/Guidance/AGAnalyzeData.h"
#include "Routing/Guidance/RDAbstractGeometry.h"

#include <mutex>
#include <string>

namespace agtest {

using namespace zp;

inline size_t CountLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t n = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

inline TAGLinkAttributes Link(uint32 roadClass)
{
    TAGLinkAttributes a;
    a.m_nClass = roadClass;
    a.m_bAllowed = true;
    return a;
}

inline CRDAbstractGeometryItem* RouteItem(double a1, double a2, uint32 inClass = 4,
                                          uint32 outClass = 4)
{
    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
    item->m_eKind = IRDAbstractGeometryItem::AIK_Route;
    item->m_nPart = 2;
    item->m_nCount = 1;
    item->SetStartClock(6);
    item->SetEndClock(item->SetAngles(a1, a2, 0.0));
    item->m_link = Link(inClass);
    item->m_nextLink = Link(outClass);
    return item;
}

inline CRDAbstractGeometryItem* Arm(double angle, uint32 roadClass = 4, uint32 noEntry = 0)
{
    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
    item->m_eKind = IRDAbstractGeometryItem::AIK_Arm;
    item->m_nCount = 1;
    item->m_nNoEntry = noEntry;
    item->SetStartClock(item->SetAngles(angle, angle, angle));
    item->m_link = Link(roadClass);
    return item;
}

// The route item first, then the arms.
struct Geometry
{
    CRDAbstractGeometry g;

    Geometry& Route(double a1, double a2, uint32 inClass = 4, uint32 outClass = 4)
    {
        g.AddItem(RouteItem(a1, a2, inClass, outClass));
        return *this;
    }
    Geometry& WithArm(double angle, uint32 roadClass = 4, uint32 noEntry = 0)
    {
        g.AddItem(Arm(angle, roadClass, noEntry));
        return *this;
    }
    Geometry& LeftHand()
    {
        g.m_bRightHandTraffic = 0;
        return *this;
    }
    CRDAbstractGeometryItem& Item(size_t i) { return *g.m_items[i]; }
};

} // namespace agtest
