// The icon interface's own rendering variants: an icon that keeps the defaults renders the same
// pixels with the same code through all three, whatever parameters it is given.

#include "tev/IIcon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TestBitmap : public tev::IBitmap
{
public:
    TestBitmap() : m_pixels(4 * 4, 0) {}
    int32_t GetPixelFormat() const override { return 3; }
    void* GetPixels() override { return m_pixels.data(); }
    tev::TBitmapSize GetSize() const override { return {4, 4}; }
    std::vector<uint32_t> m_pixels;
};

// Paints a diagonal in its colour; -15 for a bitmap of another format.
class DiagonalIcon : public tev::IIcon
{
public:
    explicit DiagonalIcon(uint32_t colour) : m_colour(colour) {}
    int32_t GetOwnerKind() const override { return 1; }
    int32_t GetUid() const override { return 7; }
    void Assign(const tev::IIcon& other) override {}
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override
    {
        if (target.GetPixelFormat() != 3)
            return -15;
        auto* pixels = static_cast<uint32_t*>(target.GetPixels());
        for (int i = 0; i < 4; ++i)
            pixels[i * 4 + i] = m_colour;
        ++m_renders;
        return 0;
    }
    tev::TIconSize GetSize() const override { return {4, 4}; }
    tev::IIcon* Clone() const override { return new DiagonalIcon(m_colour); }

    int m_renders = 0;

private:
    uint32_t m_colour;
};

struct OtherFormat : TestBitmap
{
    int32_t GetPixelFormat() const override { return 5; }
};

TEST(IconTest, DefaultRenderVariantsRenderAsThePlainOne)
{
    DiagonalIcon icon(0xFF00FF00u);
    TestBitmap plain, first, second;
    const int32_t code = icon.Render(plain);
    alignas(8) const char junk[16] = {1, 2, 3};
    EXPECT_EQ(icon.Render(first, reinterpret_cast<const tev::IconRenderParams*>(junk), 99u), code);
    EXPECT_EQ(icon.Render(second, static_cast<const tev::IconColorParams*>(nullptr), 0u), code);
    EXPECT_EQ(first.m_pixels, plain.m_pixels);
    EXPECT_EQ(second.m_pixels, plain.m_pixels);
    EXPECT_EQ(icon.m_renders, 3);

    OtherFormat other;
    EXPECT_EQ(icon.Render(other, static_cast<const tev::IconRenderParams*>(nullptr), 1u), -15);
    EXPECT_TRUE(icon.IsValid());
    tev::IIcon* copy = icon.Clone();
    EXPECT_TRUE(copy->IsEqual(icon));
    copy->Release(); // owner kind 1: deletes itself
}

} // namespace
