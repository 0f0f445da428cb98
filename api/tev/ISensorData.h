#pragma once

// tev::sense sensor samples that a client pushes into the engine: acceleration, rotation rate and
// camera frames. A sample is immutable once made by the SDK's factory and is shared through a
// std::shared_ptr (object and counts in one allocation); it dies with the last strong reference,
// and a weak reference held elsewhere then fails to lock.
//
// Threads: any thread may read a sample; only the shared pointer's counts change (atomically).

#include "tev/IBitmap.h"
#include "tev/ListValueTypes.h"

#include <cstdint>
#include <memory>

namespace tev {
namespace sense {

class IData : public std::enable_shared_from_this<IData>
{
public:
    virtual ~IData() = default;
    virtual EDataType GetType() const = 0;
    // Acquisition time as the client gave it.
    virtual int64_t GetTimestamp() const = 0;
};

template <EDataType N> class IDataWithType : public IData
{
public:
    static constexpr EDataType KType = N;
    EDataType GetType() const override { return N; }
};

// Units of an acceleration sample (the values are passed through as the client gave them).
enum EAccelerationUnit : int32_t {
    G = 0,
    MetersPerSecondSquared = 1,
};

class IAcceleration : public IDataWithType<Acceleration>
{
public:
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual double GetZ() const = 0;
    virtual int32_t GetUnit() const = 0;
};

class IRotationRate : public IDataWithType<RotationRate>
{
public:
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual double GetZ() const = 0;
};

// The client's 120-byte camera configuration record; the frame's width and height in pixels are
// its 32-bit values at byte offsets 16 and 20. The sample only copies the rest.
struct TCameraConfiguration
{
    uint8_t m_head[16] = {};
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_rest[96] = {};
};
static_assert(sizeof(TCameraConfiguration) == 120, "the camera configuration record is 120 bytes");

// A frame's bytes as the bitmap view shows them.
struct TDataView
{
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

// A camera frame: 4:2:0 planar pixels (width x height x 3 / 2 bytes). Frame kind 1: the sample
// owns the frame (allocated with new[]) and frees it with delete[]; any other kind: it keeps no
// frame data. Its bitmap face shows the owned frame (pixel format 0, no drawable format).
class ICamera : public IDataWithType<Camera>, public IBitmap
{
public:
    virtual const TCameraConfiguration& GetConfiguration() const = 0;
    virtual TDataView GetDataView() const = 0;
    virtual const uint8_t* GetFrame() const = 0;
    virtual int32_t GetFrameKind() const = 0;
};

} // namespace sense
} // namespace tev
