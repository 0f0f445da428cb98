#pragma once

// The camera state record: a camera's pose as a protobuf-wire main message of 65 bytes,
//
//   0x03 | 9 x | 17 y | 25 z | 33 qx | 41 qy | 49 qz | 57 qw | 0x04
//
// seven fixed64 doubles (little-endian) under field numbers 1 to 7 between the start and end
// group markers. TCameraDeserializer is the record the decoder fills (a
// _CBMainStructDecoderRef over it): missing fields keep the position (0, 0, 0) and the identity
// orientation, unknown fields are skipped, and the completed message sets the camera's position
// and then its orientation (each refused when NaN) with one notification when the pose changed.
//
// Threads: the camera's thread.

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Types.h"

namespace zp {

class Camera;

constexpr uint32 KCameraRecordSize = 65;
constexpr uint32 KRawPoseSize = 96; // position (3 doubles) and rotation matrix (9, by columns)

struct TCameraDeserializer
{
    explicit TCameraDeserializer(Camera* target) : camera(target) {}

    // The decoder binds the same seven members every time: it registers them once and reads
    // message after message into them (the camera assigns a fresh record before each one).
    static constexpr bool kFixedFieldDecoders = true;

    Camera* camera;
    double position[3] = {0.0, 0.0, 0.0};
    double orientation[4] = {0.0, 0.0, 0.0, 1.0};

    // Fields 1 to 7 as doubles into position, then orientation.
    bool RegisterFieldDecoders(StructDecoder& decoder);
    // Completion: moves the camera (Camera::SetPose); a refused part is not looked at. A record
    // without a camera only decodes.
    bool OnDecodeEnd();
};

} // namespace zp
