// Mat3 for int, float and double: the documented cases and, for the floating types, products,
// determinants and inverses against Eigen.

#include "MathTestSupport.h"

#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"

#include <Eigen/Dense>

#include <random>

using namespace zp;

template <typename T> class Mat3Typed : public ::testing::Test
{
};
TYPED_TEST_SUITE(Mat3Typed, zptest::Vec3Types);

TYPED_TEST(Mat3Typed, AccessProductsAndTranspose)
{
    using T = TypeParam;
    using M = Mat3<T>;
    const M a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a.GetRow(1), Vec3<T>(4, 5, 6));
    EXPECT_EQ(a.GetColumn(1), Vec3<T>(2, 5, 8));
    EXPECT_EQ(a(2, 0), T(7));
    EXPECT_EQ(a[2][0], T(7));
    EXPECT_EQ(a * Vec3<T>(1, 0, 0), Vec3<T>(1, 4, 7));
    EXPECT_EQ(M(1, 2, 3, 4, 5, 6, 7, 8, 10).Determinant(), T(-3));
    EXPECT_EQ(a - a, M::Zero());
    EXPECT_EQ(a + T(1), M(2, 3, 4, 5, 6, 7, 8, 9, 10));
    M t;
    a.GetTransposed(t);
    EXPECT_EQ(t, M(1, 4, 7, 2, 5, 8, 3, 6, 9));
    t.Transpose();
    EXPECT_EQ(t, a);
    EXPECT_EQ(a * M::Identity(), a);
    M p = a;
    p *= a;
    EXPECT_EQ(p, a * a);
    EXPECT_EQ(p, M(30, 36, 42, 66, 81, 96, 102, 126, 150));
    M r;
    r.SetRow(0, Vec3<T>(1, 1, 1));
    r.SetColumn(2, Vec3<T>(5, 6, 7));
    EXPECT_EQ(r, M(1, 1, 5, 0, 0, 6, 0, 0, 7));
    // Built from a 4x4: its upper-left block.
    const Mat4<T> big(1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 99, 99, 99, 99);
    EXPECT_EQ(M(big), a);
    M s;
    s = T(3);
    EXPECT_EQ(s, M(3, 3, 3, 3, 3, 3, 3, 3, 3));
}

TEST(Mat3, InverseRules)
{
    Mat3<int32> a(1, 1, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_TRUE(a.Invert(0));
    EXPECT_EQ(a, Mat3<int32>(1, -1, 0, 0, 1, 0, 0, 0, 1));
    Mat3<int32> d(2, 0, 0, 0, 2, 0, 0, 0, 2);
    EXPECT_TRUE(d.Invert(0)); // each 4 x 1/8 truncates to 0
    EXPECT_EQ(d, Mat3<int32>::Zero());

    const Mat3<float> singular(1, 2, 3, 2, 4, 6, 1, 0, 1);
    Mat3<float> s = singular;
    EXPECT_FALSE(s.Invert(0));
    EXPECT_EQ(s, singular);
    Mat3<float> out;
    EXPECT_FALSE(singular.GetInverse(out, 0));
    EXPECT_EQ(out, Mat3<float>(4, -2, 0, 4, -2, 0, -4, 2, 0)); // the unscaled adjugate
    Mat3<double> self(2, 0, 0, 0, 4, 0, 0, 0, 8);
    EXPECT_TRUE(self.GetInverse(self, 1e-12)); // output aliasing the input
    EXPECT_EQ(self, Mat3<double>(0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125));
}

TEST(Mat3, AgainstEigen)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-3.0, 3.0);
    for (int n = 0; n < 200; ++n) {
        Mat3<double> a, b;
        Eigen::Matrix3d ea, eb;
        for (int i = 0; i < 9; ++i) {
            a.m[i] = ea(i / 3, i % 3) = dist(rng);
            b.m[i] = eb(i / 3, i % 3) = dist(rng);
        }
        const Mat3<double> p = a * b;
        const Eigen::Matrix3d ep = ea * eb;
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(p.m[i], ep(i / 3, i % 3), 1e-12);
        EXPECT_NEAR(a.Determinant(), ea.determinant(), 1e-10);
        Mat3<double> inv;
        if (a.GetInverse(inv, 1e-9)) {
            const Eigen::Matrix3d einv = ea.inverse();
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(inv.m[i], einv(i / 3, i % 3),
                            1e-8 * (1 + std::abs(einv(i / 3, i % 3))));
        }
    }
}

using Mat3Asserts = zptest::MathAssertTest;

TEST_F(Mat3Asserts, IndexAbove2ReportsAndTouchesNothing)
{
    Mat3<float> m = Mat3<float>::Identity();
    EXPECT_EQ(m.GetRow(3), Vec3<float>());
    m.SetColumn(7, Vec3<float>(5, 5, 5));
    EXPECT_EQ(m, Mat3<float>::Identity());
    EXPECT_EQ(Asserts("zp::Mat3<float>::GetRow", "iRow < 3"), 1u);
    EXPECT_EQ(Asserts("zp::Mat3<float>::SetColumn", "iCol < 3"), 1u);
}
