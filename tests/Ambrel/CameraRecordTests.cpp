// The camera's saved forms: the 65-byte record (byte layout written out by hand), its decoder
// on partial, reordered and foreign input, the state file and the raw pose file.

#include "../Platform/Utils/PlatformFixture.h"

#include "Ambrel/Scene/CameraRecord.h"

#include "CameraTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zp::Quat;
using zp::Vec3;
using U = zp::CameraUtils;

std::vector<zp::uint8> Record(const double (&values)[7], const std::vector<int>& fields)
{
    std::vector<zp::uint8> out{0x03};
    for (int f : fields) {
        out.push_back(zp::uint8(f << 3 | 1));
        const zp::uint8* b = reinterpret_cast<const zp::uint8*>(&values[f - 1]);
        out.insert(out.end(), b, b + 8);
    }
    out.push_back(0x04);
    return out;
}

bool Decode(zp::Camera& camera, const std::vector<zp::uint8>& bytes)
{
    zp::BinMem stream(bytes.data(), bytes.size(), false);
    return camera.Deserialize(stream);
}

class CameraRecordTest : public zptest::PlatformTest
{
protected:
    void TearDown() override
    {
        for (const std::string& f : files)
            std::remove(f.c_str());
        zptest::PlatformTest::TearDown();
    }
    std::string TempPath(const char* name)
    {
        std::string path = testing::TempDir() + "camera_" + std::to_string(getpid()) + "_" + name;
        files.push_back(path);
        return path;
    }
    zptest::ManualClock clock;
    zptest::CountingListener listener;
    std::vector<std::string> files;
};

TEST_F(CameraRecordTest, SerializeWritesTheSixtyFiveByteRecord)
{
    zp::Camera camera(&clock);
    camera.SetPosition(Vec3<double>(0.25, -1.5, 2.0));
    camera.SetOrientation(Quat<double>(0.1, 0.2, 0.3, std::sqrt(0.86)));
    zp::BinMem stream;
    ASSERT_TRUE(camera.Serialize(stream));
    const double values[7] = {0.25, -1.5, 2.0, 0.1, 0.2, 0.3, std::sqrt(0.86)};
    const std::vector<zp::uint8> expected = Record(values, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(stream.GetSize(), 65);
    EXPECT_EQ(std::memcmp(stream.GetData(), expected.data(), 65), 0);
}

TEST_F(CameraRecordTest, RoundTripIsBitExactAndNotifiesOnce)
{
    zp::Camera source(&clock);
    source.SetOrbitPose(Vec3<double>(12.5, 47.25, 300), Vec3<double>(33, 55, 1200));
    source.SetViewAngles(33, 55, 7); // rotated, tilted and rolled
    zp::BinMem stream;
    ASSERT_TRUE(source.Serialize(stream));
    ASSERT_TRUE(stream.SeekStart());

    zp::Camera target(&clock);
    target.GetNotifier().AddListener(0, &listener);
    ASSERT_TRUE(target.Deserialize(stream));
    EXPECT_EQ(std::memcmp(&target.GetPosition(), &source.GetPosition(), 3 * sizeof(double)), 0);
    const Quat<double>& a = target.GetOrientation();
    const Quat<double>& b = source.GetOrientation();
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w);
    // Position and orientation both changed: one pose change, one notification.
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(target.GetLastPositionChangeMs(), target.GetLastOrientationChangeMs());

    // Decoding the same pose again changes nothing and tells nobody.
    clock.Advance(100);
    ASSERT_TRUE(stream.SeekStart());
    ASSERT_TRUE(target.Deserialize(stream));
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(target.GetLastPositionChangeMs(), target.GetLastOrientationChangeMs());
    EXPECT_NE(target.GetLastPositionChangeMs(), clock.GetCounter());
}

TEST_F(CameraRecordTest, DecoderCases)
{
    const double values[7] = {1.5, 2.0, -0.5, 0.0, std::sqrt(0.5), 0.0, std::sqrt(0.5)};
    const struct
    {
        const char* name;
        std::vector<int> fields;
        bool complete;
        Vec3<double> position;
        Quat<double> orientation;
    } cases[] = {
        {"all fields",
         {1, 2, 3, 4, 5, 6, 7},
         true,
         {1.5, 2, -0.5},
         {0, std::sqrt(0.5), 0, std::sqrt(0.5)}},
        {"position only: identity orientation", {1, 2, 3}, true, {1.5, 2, -0.5}, {0, 0, 0, 1}},
        {"reordered",
         {7, 5, 3, 1, 2, 4, 6},
         true,
         {1.5, 2, -0.5},
         {0, std::sqrt(0.5), 0, std::sqrt(0.5)}},
        {"nothing: origin", {}, true, {0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zp::Camera camera(&clock);
        EXPECT_EQ(Decode(camera, Record(values, c.fields)), c.complete);
        EXPECT_TRUE(camera.GetPosition() == c.position);
        EXPECT_TRUE(camera.GetOrientation() == c.orientation);
    }

    // Truncated input: incomplete, the camera keeps its pose.
    zp::Camera camera(&clock);
    const Vec3<double> before = camera.GetPosition();
    std::vector<zp::uint8> cut = Record(values, {1, 2, 3, 4, 5, 6, 7});
    cut.resize(40);
    EXPECT_FALSE(Decode(camera, cut));
    EXPECT_TRUE(camera.GetPosition() == before);
    // A NaN position completes the message but is refused by the setter.
    const double nan[7] = {std::nan(""), 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(Decode(camera, Record(nan, {1, 2, 3, 4, 5, 6, 7})));
    EXPECT_TRUE(camera.GetPosition() == before);
    // Unknown fields are skipped.
    std::vector<zp::uint8> foreign = Record(values, {1, 2, 3});
    const zp::uint8 extra[] = {8 << 3, 0x96, 0x01, 9 << 3 | 2, 2, 'a', 'b'};
    foreign.insert(foreign.begin() + 1, extra, extra + sizeof extra);
    EXPECT_TRUE(Decode(camera, foreign));
    EXPECT_TRUE(camera.GetPosition() == Vec3<double>(1.5, 2, -0.5));
    EXPECT_FALSE(Decode(camera, {0x05}));
}

// Several messages in one block: each completed one moves the camera, and (as one decode runs
// over the block) a field a later message lacks keeps the value of the one before it.
TEST_F(CameraRecordTest, MessagesInOneBlock)
{
    const double a[7] = {1.5, 2.0, -0.5, 0.0, std::sqrt(0.5), 0.0, std::sqrt(0.5)};
    const double b[7] = {-3.0, 0.25, 4.0, 0.5, 0.5, 0.5, 0.5};
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7};
    std::vector<zp::uint8> cut = Record(b, all);
    cut.resize(30);
    const struct
    {
        const char* name;
        std::vector<std::vector<zp::uint8>> messages;
        bool complete;
        const double* position;
        const double* orientation;
    } cases[] = {
        {"two records: the last pose", {Record(a, all), Record(b, all)}, true, b, b},
        {"then the position only: the orientation carries over",
         {Record(a, all), Record(b, {1, 2, 3})},
         true,
         b,
         a},
        {"reordered, then in order",
         {Record(a, {7, 6, 5, 4, 3, 2, 1}), Record(b, all)},
         true,
         b,
         b},
        {"then a cut message: incomplete, the first pose stays",
         {Record(a, all), cut},
         false,
         a,
         a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<zp::uint8> block;
        for (const std::vector<zp::uint8>& m : c.messages)
            block.insert(block.end(), m.begin(), m.end());
        zp::Camera camera(&clock);
        EXPECT_EQ(Decode(camera, block), c.complete);
        EXPECT_TRUE(camera.GetPosition() ==
                    Vec3<double>(c.position[0], c.position[1], c.position[2]));
        EXPECT_TRUE(camera.GetOrientation() == Quat<double>(c.orientation[3], c.orientation[4],
                                                            c.orientation[5], c.orientation[6]));
    }
}

TEST_F(CameraRecordTest, StateFiles)
{
    zp::Camera source(&clock);
    source.MoveToGeo(Vec3<double>(-70, 12, 5000));
    const std::string path = TempPath("state.bin");
    ASSERT_TRUE(source.SaveStateFile(path.c_str()));
    zp::Camera target(&clock);
    ASSERT_TRUE(target.LoadStateFile(path.c_str()));
    EXPECT_TRUE(target.GetPosition() == source.GetPosition());
    EXPECT_FALSE(target.LoadStateFile(TempPath("missing.bin").c_str()));
    EXPECT_FALSE(source.SaveStateFile((testing::TempDir() + "no/such/dir/x").c_str()));
}

TEST_F(CameraRecordTest, RawPoseFiles)
{
    zp::Camera source(&clock);
    source.SetOrbitPose(Vec3<double>(100, -35, 10), Vec3<double>(210, 40, 800));
    const std::string narrow = TempPath("pose.raw");
    const zp::StringW path(narrow.c_str());
    ASSERT_TRUE(source.SaveRawPose(zp::StringW(path).GetPtr()));

    // The layout: position, then R column by column (R00, R10, R20, ...).
    std::FILE* f = std::fopen(narrow.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    double raw[12];
    ASSERT_EQ(std::fread(raw, sizeof(double), 12, f), 12u);
    std::fclose(f);
    EXPECT_EQ(raw[0], source.GetPosition().x);
    const Vec3<double> forward = source.GetDirection();
    EXPECT_NEAR(-raw[9], forward.x, 1e-12); // column 2 is the local z axis, minus forward
    EXPECT_NEAR(-raw[10], forward.y, 1e-12);
    EXPECT_NEAR(-raw[11], forward.z, 1e-12);

    zp::Camera target(&clock);
    target.GetNotifier().AddListener(0, &listener);
    ASSERT_TRUE(target.LoadRawPose(zp::StringW(path).GetPtr()));
    EXPECT_TRUE(target.GetPosition() == source.GetPosition());
    const Quat<double>& a = target.GetOrientation();
    const Quat<double>& b = source.GetOrientation();
    const double sign = a.Dot(b) < 0 ? -1.0 : 1.0; // up to the sign of all four
    EXPECT_NEAR(a.x * sign, b.x, 1e-12);
    EXPECT_NEAR(a.y * sign, b.y, 1e-12);
    EXPECT_NEAR(a.z * sign, b.z, 1e-12);
    EXPECT_NEAR(a.w * sign, b.w, 1e-12);
    EXPECT_EQ(listener.events.size(), 1u); // one notification after both

    // A file shorter than 96 bytes is refused and leaves the camera as it was.
    const std::string shortPath = TempPath("short.raw");
    f = std::fopen(shortPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(raw, sizeof(double), 11, f);
    std::fclose(f);
    zp::Camera untouched(&clock);
    const Vec3<double> before = untouched.GetPosition();
    EXPECT_FALSE(untouched.LoadRawPose(zp::StringW(shortPath.c_str()).GetPtr()));
    EXPECT_TRUE(untouched.GetPosition() == before);
    EXPECT_FALSE(untouched.LoadRawPose(zp::StringW(TempPath("absent.raw").c_str()).GetPtr()));
}

} // namespace
