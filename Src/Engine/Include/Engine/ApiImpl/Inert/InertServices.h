#pragma once

// Engine services whose subsystems are not built yet. SDK start-up creates each through the
// same step, in the same order and with the same failure code as the real one; the object does
// nothing, logs once per process that it is inert, and is deleted by the SDK's release like the
// real service. The issue that builds a real service deletes its inert object here.
//
// A test can make the initialisation of one named service answer a code (SetInertFailure), to
// walk every failure path of start-up without the real service.
//
// Threads: main thread (start-up, release and the tick).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringW.h"

#include <cstdint>

namespace tevImpl {

class CInertService : public zp::zpAlloc
{
public:
    // name: the real service's class name, as logged and as SetInertFailure names it.
    explicit CInertService(const char* name) : m_name(name) {}
    virtual ~CInertService() = default;
    CInertService(const CInertService&) = delete;
    CInertService& operator=(const CInertService&) = delete;

    // 0, or the code a test set for this name. Logs "<Inert><name> not built yet: does nothing"
    // the first time any inert service of this name initialises in the process.
    int32_t Init();
    const char* GetName() const { return m_name; }

private:
    const char* m_name;
};

// The code that Init of the inert service named name answers from now on (0: success again).
// An empty name clears every failure.
void SetInertFailure(const char* name, int32_t code);
// The code set for name (0 when none), without logging: the start-up steps of services that
// are built read it too, so that their failure paths stay reachable in tests.
int32_t GetInjectedFailure(const char* name);

// The camera of a map scene until the map view lands: no scene exists, so attaching answers -11
// (the code of settings that name a scene that does not exist).
class CCamera : public zp::zpAlloc
{
public:
    CCamera() = default;
    virtual ~CCamera() = default;
    int32_t InitInstance(const void* settings);

    uint32_t GetCameraId() const { return m_cameraId; }
    int32_t GetSceneId() const { return m_sceneId; }

private:
    uint32_t m_cameraId = 0xFFFFFFFFu; // no camera made in any scene
    int32_t m_sceneId = -1;            // no scene
};

} // namespace tevImpl
