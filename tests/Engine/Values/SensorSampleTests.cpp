// Client-pushed sensor samples: values as given, the camera frame's ownership by kind, its bitmap
// view, and the samples' lifetime under shared and weak references.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/SensorSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class SensorSampleTest : public enginetest::SdkTest
{
protected:
    static tev::sense::TCameraConfiguration Configuration(int32_t width, int32_t height)
    {
        tev::sense::TCameraConfiguration configuration;
        configuration.m_width = width;
        configuration.m_height = height;
        configuration.m_rest[95] = 0x5A;
        return configuration;
    }
};

TEST_F(SensorSampleTest, MotionSamplesKeepTheirValues)
{
    std::shared_ptr<tev::sense::IAcceleration> acceleration;
    ASSERT_EQ(0, m_sdk->CreateExternalAcceleration(acceleration, 1234, 0.5, -1.5, 9.81,
                                                   tev::sense::MetersPerSecondSquared));
    ASSERT_TRUE(acceleration);
    EXPECT_EQ(tev::sense::Acceleration, acceleration->GetType());
    EXPECT_EQ(1234, acceleration->GetTimestamp());
    EXPECT_EQ(0.5, acceleration->GetX());
    EXPECT_EQ(-1.5, acceleration->GetY());
    EXPECT_EQ(9.81, acceleration->GetZ());
    EXPECT_EQ(tev::sense::MetersPerSecondSquared, acceleration->GetUnit());

    std::shared_ptr<tev::sense::IRotationRate> rotation;
    ASSERT_EQ(0, m_sdk->CreateExternalRotationRate(rotation, -7, 1, 2, 3));
    ASSERT_TRUE(rotation);
    EXPECT_EQ(tev::sense::RotationRate, rotation->GetType());
    EXPECT_EQ(-7, rotation->GetTimestamp());
    EXPECT_EQ(3.0, rotation->GetZ());
}

TEST_F(SensorSampleTest, CameraFrameByKind)
{
    struct Case
    {
        int32_t kind;
        int32_t width, height;
        bool shown;
        uint64_t size;
    };
    const Case cases[] = {
        {1, 640, 480, true, 460800}, {1, 3, 3, true, 13}, // integer arithmetic
        {1, -640, 480, false, 0},    {1, 640, -1, false, 0},
        {0, 640, 480, false, 0},     {2, 640, 480, false, 0},
    };
    for (const Case& c : cases) {
        const size_t bytes = 460800;
        uint8_t* frame = new uint8_t[bytes]();
        std::shared_ptr<tev::sense::ICamera> camera;
        ASSERT_EQ(0, m_sdk->CreateExternalCamera(camera, 99, Configuration(c.width, c.height),
                                                 frame, c.kind));
        ASSERT_TRUE(camera);
        EXPECT_EQ(tev::sense::Camera, camera->GetType());
        EXPECT_EQ(99, camera->GetTimestamp());
        EXPECT_EQ(0x5A, camera->GetConfiguration().m_rest[95]);
        EXPECT_EQ(c.kind, camera->GetFrameKind());
        EXPECT_EQ(c.kind == 1 ? frame : nullptr, camera->GetFrame()) << c.kind;
        const tev::sense::TDataView view = camera->GetDataView();
        EXPECT_EQ(c.shown ? frame : nullptr, view.m_data) << c.width << "x" << c.height;
        EXPECT_EQ(c.size, view.m_size) << c.width << "x" << c.height;

        tev::IBitmap& bitmap = *camera;
        EXPECT_EQ(view.m_data, bitmap.GetPixels());
        EXPECT_EQ(tevImpl::ExternalCamera::KFramePixelFormat, bitmap.GetPixelFormat());
        EXPECT_EQ(nullptr, bitmap.GetRenderContext());
        EXPECT_EQ(0, bitmap.GetSize().m_width);
        EXPECT_EQ(1, bitmap.GetRowAlignment());
        const uint8_t zeros[16] = {};
        EXPECT_EQ(0, std::memcmp(zeros, bitmap.GetExtra(), sizeof zeros));

        camera.reset();
        // Kind 1 freed the frame with the sample (a second free or a leak fails under ASan);
        // other kinds left the client's buffer alone.
        if (c.kind != 1) {
            frame[bytes - 1] = 1;
            delete[] frame;
        }
    }
}

TEST_F(SensorSampleTest, WeakReferencesFailOnceTheLastOwnerIsGone)
{
    std::shared_ptr<tev::sense::IAcceleration> sample;
    ASSERT_EQ(0, m_sdk->CreateExternalAcceleration(sample, 0, 0, 0, 0, tev::sense::G));
    std::weak_ptr<tev::sense::IData> engine = sample->shared_from_this();
    EXPECT_EQ(1, engine.use_count());
    {
        std::shared_ptr<tev::sense::IData> locked = engine.lock();
        ASSERT_TRUE(locked);
        EXPECT_EQ(tev::sense::Acceleration, locked->GetType());
    }
    sample.reset();
    EXPECT_TRUE(engine.expired());
    EXPECT_FALSE(engine.lock());
}

} // namespace
