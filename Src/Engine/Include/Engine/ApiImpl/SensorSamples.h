#pragma once

// The sensor samples a client pushes (tev::sense): immutable values made by the SDK's factories
// inside std::shared_ptr blocks. A camera of frame kind 1 owns its frame and frees it with
// delete[] when the last strong reference goes; with any other kind it keeps no frame data. A
// negative width or height gives a camera whose bitmap view is empty (it still frees an owned
// frame).
//
// Threads: any thread may read a sample.

#include "tev/ISensorData.h"

namespace tevImpl {

class ExternalAcceleration : public tev::sense::IAcceleration
{
public:
    ExternalAcceleration(int64_t timestamp, double x, double y, double z, int32_t unit)
        : m_timestamp(timestamp), m_x(x), m_y(y), m_z(z), m_unit(unit)
    {
    }
    int64_t GetTimestamp() const override { return m_timestamp; }
    double GetX() const override { return m_x; }
    double GetY() const override { return m_y; }
    double GetZ() const override { return m_z; }
    int32_t GetUnit() const override { return m_unit; }

private:
    int64_t m_timestamp;
    double m_x;
    double m_y;
    double m_z;
    int32_t m_unit;
};

class ExternalRotationRate : public tev::sense::IRotationRate
{
public:
    ExternalRotationRate(int64_t timestamp, double x, double y, double z)
        : m_timestamp(timestamp), m_x(x), m_y(y), m_z(z)
    {
    }
    int64_t GetTimestamp() const override { return m_timestamp; }
    double GetX() const override { return m_x; }
    double GetY() const override { return m_y; }
    double GetZ() const override { return m_z; }

private:
    int64_t m_timestamp;
    double m_x;
    double m_y;
    double m_z;
};

class ExternalCamera : public tev::sense::ICamera
{
public:
    static constexpr int32_t KOwnedFrame = 1;
    // The bitmap view's pixel format: none of the drawable formats (the frame is 4:2:0 planar).
    static constexpr int32_t KFramePixelFormat = 0;

    // frame is taken over for kind 1 and ignored otherwise.
    ExternalCamera(int64_t timestamp, const tev::sense::TCameraConfiguration& configuration,
                   uint8_t* frame, int32_t frameKind);
    ~ExternalCamera() override;
    ExternalCamera(const ExternalCamera&) = delete;
    ExternalCamera& operator=(const ExternalCamera&) = delete;

    int64_t GetTimestamp() const override { return m_timestamp; }
    const tev::sense::TCameraConfiguration& GetConfiguration() const override
    {
        return m_configuration;
    }
    tev::sense::TDataView GetDataView() const override { return m_bitmapData; }
    const uint8_t* GetFrame() const override { return m_frame; }
    int32_t GetFrameKind() const override { return m_frameKind; }

    // The bitmap face: the owned frame's bytes, nothing to draw into.
    int32_t GetPixelFormat() const override { return m_bitmapFormat; }
    void* GetExtra() override { return m_bitmapExtra; }
    void* GetPixels() override { return const_cast<uint8_t*>(m_bitmapData.m_data); }
    tev::TBitmapSize GetSize() const override { return {}; }
    int32_t GetRowAlignment() const override { return 1; }

private:
    int64_t m_timestamp;
    tev::sense::TCameraConfiguration m_configuration;
    uint8_t* m_frame = nullptr;
    int32_t m_frameKind;
    tev::sense::TDataView m_bitmapData;
    uint8_t m_bitmapExtra[16] = {};
    int32_t m_bitmapFormat = KFramePixelFormat;
};

} // namespace tevImpl
