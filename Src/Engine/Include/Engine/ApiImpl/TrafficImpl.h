#pragma once

// tevImpl::CTrafficEvent: the engine's traffic event and route traffic event. The traffic manager
// and the navigation (their subsystems) fill it through the producer setters below; clients read
// it or copy it. Route words A to C and the map references of the ends belong to the route-event
// operations of the traffic subsystem; they are only copied here.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/GeographicAreasImpl.h"
#include "Engine/ApiImpl/IconImpl.h"
#include "Engine/ApiImpl/SafeProgressListener.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/ITrafficEvent.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace tevImpl {

class CTrafficEvent : public tev::IRouteTrafficEvent, public zp::zpAlloc
{
public:
    // The icon of an event that no producer gave one.
    static constexpr uint32_t KDefaultIcon = 14000;
    static constexpr int32_t KDefaultLevel = 4;
    using UpdateHolder = ProgressListenerTemplate<tev::Listener<tev::IProgressListener>>;

    // Every field at its reset value.
    CTrafficEvent() { Reset(); }
    CTrafficEvent(const CTrafficEvent&) = delete;
    CTrafficEvent& operator=(const CTrafficEvent&) = delete;

    // Back to the values of a new event. The update holder is kept when no other event shares it,
    // else replaced by a new one.
    void Reset();

    void Assign(const tev::ITrafficEvent& other) override;
    bool IsRoadblock() const override { return m_delay == -1; }
    int32_t GetDelay() const override { return m_delay; }
    int32_t GetLength() const override { return m_length; }
    const tev::ICoordinates& GetCoordinates() const override { return m_position; }
    const tev::IRectangleGeographicArea& GetArea() const override { return m_area; }
    const tev::IString& GetDescription() const override { return m_description; }
    int32_t GetEventClass() const override { return m_class; }
    int32_t GetLevel() const override { return m_level; }
    const tev::IIcon& GetImage() const override { return m_image; }
    const tev::IString& GetPreviewUrl() const override { return m_previewUrl; }
    bool IsUserRoadblock() const override { return m_class == tev::KUserRoadblockClass; }

    void AssignRouteEvent(const tev::IRouteTrafficEvent& other) override;
    int32_t GetRouteDistance() const override { return m_routeDistance; }
    const tev::ICoordinates& GetFrom() const override { return m_from; }
    const tev::ICoordinates& GetTo() const override { return m_to; }

    // The producers' side.
    icon::IconImpl& Image() { return m_image; }
    CCoordinates& Position() { return m_position; }
    CCoordinates& From() { return m_from; }
    CCoordinates& To() { return m_to; }
    CRectangleGeographicArea& Area() { return m_area; }
    CString& Description() { return m_description; }
    CString& PreviewUrl() { return m_previewUrl; }
    void SetDelay(int32_t seconds) { m_delay = seconds; }
    void SetLength(int32_t metres) { m_length = metres; }
    void SetRouteDistance(int32_t distance) { m_routeDistance = distance; }
    void SetEventClass(int32_t value) { m_class = value; }
    int32_t GetEventCode() const { return m_code; }
    void SetEventCode(int32_t code) { m_code = code; }
    void SetLevel(int32_t level) { m_level = level; }
    int32_t GetEventId() const { return m_eventId; }
    void SetEventId(int32_t id) { m_eventId = id; }
    uint32_t* FromReference() { return m_fromRef; }
    uint32_t* ToReference() { return m_toRef; }
    void SetRouteWords(uint64_t a, int32_t b, int32_t c)
    {
        m_routeA = a;
        m_routeB = b;
        m_routeC = c;
    }
    const zp::shared_ptr<UpdateHolder>& GetUpdateHolder() const { return m_updates; }

private:
    icon::IconImpl m_image;
    CCoordinates m_position;
    CCoordinates m_from;
    CCoordinates m_to;
    uint32_t m_fromRef[2] = {};
    uint32_t m_toRef[2] = {};
    zp::shared_ptr<UpdateHolder> m_updates;
    CRectangleGeographicArea m_area;
    CString m_description;
    int32_t m_delay = 0;  // seconds; -1: blocked
    int32_t m_length = 0; // metres
    int32_t m_routeDistance = 0;
    int32_t m_class = 0;
    int32_t m_code = 0;
    int32_t m_level = KDefaultLevel;
    int32_t m_eventId = -1;
    CString m_previewUrl;
    uint64_t m_routeA = 0;
    int32_t m_routeB = -1;
    int32_t m_routeC = 0;
};

} // namespace tevImpl
