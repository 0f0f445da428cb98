// libFuzzer target for the camera state record: each input is decoded into a camera (which
// refuses NaN poses); a record that decodes is written back and must decode again to the same
// pose bit for bit. Memory errors are the sanitizers' to find. Seeds:
// python3 fuzz/make_camera_corpus.py (replayed by CameraRecordCorpusTests).

#include "Ambrel/Scene/Camera.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size > (1u << 16))
        return 0;
    zp::Camera camera;
    zp::BinMem input(data, size, false);
    if (!camera.Deserialize(input))
        return 0;
    zp::BinMem saved;
    zp::Camera copy;
    if (!camera.Serialize(saved) || saved.GetSize() != 65 || !saved.SeekStart() ||
        !copy.Deserialize(saved))
        __builtin_trap();
    const auto pose = [](const zp::Camera& c, double* out) {
        const zp::Vec3<double>& p = c.GetPosition();
        const zp::Quat<double>& q = c.GetOrientation();
        const double values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        std::memcpy(out, values, sizeof values);
    };
    double first[7], second[7];
    pose(camera, first);
    pose(copy, second);
    if (std::memcmp(first, second, sizeof first) != 0)
        __builtin_trap();
    return 0;
}
