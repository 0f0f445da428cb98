// The sensor samples and the SDK's factories of them.

#include "Engine/ApiImpl/SensorSamples.h"

#include "Engine/ApiImpl/SdkFactories.h"

#include "tev/Result.h"

#include <new>

namespace tevImpl {

namespace {

// Makes a sample in one allocation with its shared counts; -14 with an empty pointer when that
// fails (the arguments are then untouched, so a frame stays the caller's).
template <typename C, typename I, typename... A>
int32_t MakeSample(std::shared_ptr<I>& out, A&&... args)
{
    out.reset();
    try {
        out = std::make_shared<C>(std::forward<A>(args)...);
    } catch (const std::bad_alloc&) {
        return tev::KNoMemory;
    }
    return tev::KNoError;
}

} // namespace

ExternalCamera::ExternalCamera(int64_t timestamp,
                               const tev::sense::TCameraConfiguration& configuration,
                               uint8_t* frame, int32_t frameKind)
    : m_timestamp(timestamp), m_configuration(configuration), m_frameKind(frameKind)
{
    if (frameKind != KOwnedFrame)
        return;
    m_frame = frame;
    // A negative dimension describes no frame: the view stays empty.
    if (!frame || configuration.m_width < 0 || configuration.m_height < 0)
        return;
    // Below 2^62 before the factor 3, so no 64-bit product wraps.
    const uint64_t pixels = uint64_t(configuration.m_width) * uint64_t(configuration.m_height);
    m_bitmapData.m_data = frame;
    m_bitmapData.m_size = pixels * 3 / 2;
}

ExternalCamera::~ExternalCamera()
{
    if (m_frameKind == KOwnedFrame)
        delete[] m_frame;
}

int32_t CSdkFactories::CreateExternalCamera(std::shared_ptr<tev::sense::ICamera>& out,
                                            int64_t timestamp,
                                            const tev::sense::TCameraConfiguration& configuration,
                                            uint8_t* frame, int32_t frameKind)
{
    return MakeSample<ExternalCamera>(out, timestamp, configuration, frame, frameKind);
}

int32_t CSdkFactories::CreateExternalRotationRate(std::shared_ptr<tev::sense::IRotationRate>& out,
                                                  int64_t timestamp, double x, double y, double z)
{
    return MakeSample<ExternalRotationRate>(out, timestamp, x, y, z);
}

int32_t CSdkFactories::CreateExternalAcceleration(std::shared_ptr<tev::sense::IAcceleration>& out,
                                                  int64_t timestamp, double x, double y, double z,
                                                  int32_t unit)
{
    return MakeSample<ExternalAcceleration>(out, timestamp, x, y, z, unit);
}

} // namespace tevImpl
