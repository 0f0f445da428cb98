// Mat4 for int, float and double: the documented cases, products and inverses against Eigen
// and glm, and the projection builders against glm.

#include "MathTestSupport.h"

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"

#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <limits>
#include <random>

using namespace zp;

namespace {

template <typename T> Mat4<T> Diag(T a, T b, T c, T d)
{
    return Mat4<T>(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

template <typename T> Mat4<T> Transposed(const Mat4<T>& m)
{
    Mat4<T> t;
    m.Transpose(t);
    return t;
}

// Our row-vector matrices are stored as glm (column-major) stores the column-vector form.
void ExpectSameAsGlm(const Mat4<float>& ours, const glm::mat4& theirs, float tolerance)
{
    const float* g = glm::value_ptr(theirs);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ours.m[i], g[i], tolerance * (1.0f + std::fabs(g[i]))) << "element " << i;
}

} // namespace

template <typename T> class Mat4Typed : public ::testing::Test
{
};
TYPED_TEST_SUITE(Mat4Typed, zptest::Vec3Types);

TYPED_TEST(Mat4Typed, ConstructionArithmeticAndDeterminant)
{
    using T = TypeParam;
    using M = Mat4<T>;
    static_assert(sizeof(M) == 16 * sizeof(T), "sixteen elements and nothing else");
    M id;
    id.SetIdentity();
    EXPECT_EQ(id, M::Identity());
    EXPECT_EQ(M(Mat3<T>::Identity()), M::Identity());
    EXPECT_EQ(M::Identity().m[15], T(1));
    M twos;
    twos = T(2);
    EXPECT_EQ(twos.m[7], T(2));
    EXPECT_EQ(twos.Determinant(), T(0));
    const M a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17);
    const M b(2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 0, 5, 0, 0, 1);
    EXPECT_EQ(a - b + b, a);
    EXPECT_EQ(-a, a * T(-1));
    M c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
    EXPECT_EQ(M::Multiply(M::Identity(), b), b);
    EXPECT_EQ(M::Multiply(b, M::Identity()), b);
    M sq = a;
    sq *= sq; // formed in a temporary
    EXPECT_EQ(sq, a * a);
    EXPECT_EQ(M::Identity().Determinant(), T(1));
    EXPECT_EQ(Diag<T>(2, 3, 4, 5).Determinant(), T(120));
    const M equalRows(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 1, 7, 0, 2, 1);
    EXPECT_EQ(equalRows.Determinant(), T(0));
    EXPECT_EQ(b.Determinant(), T(20)); // expansion by hand: 2 * 12 + 1 * (-4)
    Mat3<T> minor;
    M::Identity().GetMinor(0, 0, minor);
    EXPECT_EQ(minor, Mat3<T>::Identity());
    a.GetMinor(3, 3, minor);
    EXPECT_EQ(minor, Mat3<T>(1, 2, 3, 5, 6, 7, 9, 10, 11));
    // Translation (5, 6, 7) in column 3 moves (1, 2, 3) to (6, 8, 10).
    M tr = M::Identity();
    tr(0, 3) = 5;
    tr(1, 3) = 6;
    tr(2, 3) = 7;
    EXPECT_EQ(tr.TransformPoint(Vec3<T>(1, 2, 3)), Vec3<T>(6, 8, 10));
    Vec4<T> v(1, 2, 3, 1);
    tr.Transform(v);
    EXPECT_EQ(v, Vec4<T>(6, 8, 10, 1));
    Vec4<T> row;
    a.GetRow(1, row);
    EXPECT_EQ(row, Vec4<T>(5, 6, 7, 8));
    a.GetColumn(3, row);
    EXPECT_EQ(row, Vec4<T>(4, 8, 12, 17));
    M swapped = a;
    swapped.SwapRows(0, 3);
    swapped.AddRowMultiple(0, 0, T(1));
    a.GetRow(3, row);
    swapped.GetRow(0, v);
    EXPECT_EQ(v, row * T(2));
}

TYPED_TEST(Mat4Typed, InversePermutationAndRigid)
{
    using T = TypeParam;
    using M = Mat4<T>;
    const M swap01(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    M inv;
    EXPECT_TRUE(swap01.Inverse(inv, T(1) / T(2) > T(0) ? T(1) / T(2) : T(1)));
    EXPECT_EQ(inv, swap01);
    // Rotation by 90 degrees about z with translation (1, 2, 3).
    const M rigid(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    M r1, r2;
    rigid.InverseRigid(r1);
    EXPECT_TRUE(rigid.Inverse(r2, T(1) / T(2) > T(0) ? T(1) / T(2) : T(1)));
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(r1.m[15], T(1));
    EXPECT_EQ(rigid * r1, M::Identity());
}

TEST(Mat4, InverseByElementType)
{
    Mat4<float> f = Diag<float>(2, 4, 8, 16);
    EXPECT_TRUE(f.Inverse(1e-6f));
    EXPECT_EQ(f, Diag<float>(0.5f, 0.25f, 0.125f, 0.0625f));
    Mat4<double> d = Diag<double>(2, 4, 8, 16);
    EXPECT_TRUE(d.Inverse(1e-6));
    EXPECT_EQ(d, Diag<double>(0.5, 0.25, 0.125, 0.0625));
    // epsilon 0 accepts a zero pivot: infinities or NaN, reported as success.
    Mat4<float> z;
    EXPECT_TRUE(z.Inverse(0.0f));
    EXPECT_FALSE(std::isfinite(z.m[0]));
    // int: a pivot of 2 is not normalised; -1 is.
    Mat4<int32> i = Diag<int32>(2, 1, 1, 1);
    EXPECT_TRUE(i.Inverse(1));
    EXPECT_EQ(i, Mat4<int32>::Identity());
    Mat4<int32> neg = Diag<int32>(-1, 1, 1, 1);
    EXPECT_TRUE(neg.Inverse(1));
    EXPECT_EQ(neg, Diag<int32>(-1, 1, 1, 1));
    // int with epsilon 0 and a zero pivot: defined (saturated factor, wrapping), no trap.
    Mat4<int32> zi;
    EXPECT_TRUE(zi.Inverse(0));
    // int TransformPoint with w = 0 gives 0, no trap.
    Mat4<int32> w0;
    EXPECT_EQ(w0.TransformPoint(Vec3<int32>(1, 2, 3)), Vec3<int32>(0, 0, 0));
    // float point transform with the perspective row (0, 0, -1, 0).
    Mat4<float> p = Mat4<float>::Identity();
    p(3, 2) = -1;
    p(3, 3) = 0;
    EXPECT_EQ(p.TransformPoint(Vec3<float>(1, 2, -4)), Vec3<float>(0.25f, 0.5f, -1));
    // NaN is unequal to everything, itself included.
    Mat4<float> n = Mat4<float>::Identity();
    n.m[5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
}

TEST(Mat4, ProductsDeterminantsAndInversesAgainstEigenAndGlm)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(-4.0, 4.0);
    for (int n = 0; n < 200; ++n) {
        Mat4<double> a, b;
        Eigen::Matrix4d ea, eb;
        glm::mat4 ga, gb;
        Mat4<float> fa, fb;
        for (int i = 0; i < 16; ++i) {
            a.m[i] = ea(i / 4, i % 4) = dist(rng);
            b.m[i] = eb(i / 4, i % 4) = dist(rng);
            fa.m[i] = ga[i % 4][i / 4] = float(a.m[i]);
            fb.m[i] = gb[i % 4][i / 4] = float(b.m[i]);
        }
        const Eigen::Matrix4d ep = ea * eb;
        const Mat4<double> p = a * b;
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(p.m[i], ep(i / 4, i % 4), 1e-12);
        // glm stores columns: (A B)^T in our storage equals glm's memory of A B.
        ExpectSameAsGlm(Transposed(fa * fb), ga * gb, 1e-5f);
        ASSERT_NEAR(a.Determinant(), ea.determinant(), 1e-9 * (1 + std::fabs(ea.determinant())));
        if (std::fabs(ea.determinant()) > 1e-3) {
            Mat4<double> inv;
            ASSERT_TRUE(a.Inverse(inv, 1e-12));
            const Eigen::Matrix4d einv = ea.inverse();
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR(inv.m[i], einv(i / 4, i % 4),
                            1e-7 * (1 + std::fabs(einv(i / 4, i % 4))));
            // Round trip: A A^-1 = I.
            const Mat4<double> back = a * inv;
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR(back.m[i], Mat4<double>::Identity().m[i], 1e-8);
        }
    }
}

// Both ways to the inverse agree with Eigen: matrices whose pivots stay on the diagonal, and
// ones where a leading element or minor is zero or below epsilon, so a row must be exchanged.
template <typename T> void ExpectInversesLikeEigen(T epsilon, double tolerance)
{
    struct Case
    {
        const char* what;
        void (*shape)(Eigen::Matrix4d&);
    };
    const Case cases[] = {
        {"diagonal pivots", [](Eigen::Matrix4d&) {}},
        {"zero first element", [](Eigen::Matrix4d& e) { e(0, 0) = 0; }},
        {"singular leading 2x2",
         [](Eigen::Matrix4d& e) { e.row(1).head(2) = 2 * e.row(0).head(2); }},
        {"tiny first element", [](Eigen::Matrix4d& e) { e(0, 0) = 1e-9; }},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-4.0, 4.0);
    for (const Case& c : cases)
        for (int n = 0; n < 50; ++n) {
            Eigen::Matrix4d e;
            for (int i = 0; i < 16; ++i)
                e(i / 4, i % 4) = T(dist(rng)); // representable in T
            c.shape(e);
            if (std::fabs(e.determinant()) < 0.5)
                continue;
            Mat4<T> a;
            for (int i = 0; i < 16; ++i)
                a.m[i] = T(e(i / 4, i % 4));
            Mat4<T> inv;
            ASSERT_TRUE(a.Inverse(inv, epsilon)) << c.what;
            const Eigen::Matrix4d expected = e.inverse();
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR(inv.m[i], expected(i / 4, i % 4),
                            tolerance * (1 + std::fabs(expected(i / 4, i % 4))))
                    << c.what << " element " << i;
        }
}

TEST(Mat4, InversesOnAndOffTheDiagonalAgainstEigen)
{
    ExpectInversesLikeEigen<double>(1e-6, 1e-9);
    // Gauss-Jordan takes the first pivot that reaches epsilon, so in float an epsilon below the
    // rounding noise of an eliminated zero (here about 1e-6) would accept that noise as a pivot.
    ExpectInversesLikeEigen<float>(1e-3f, 2e-3);
}

TEST(Mat4Builders, OrthoOfAScreen)
{
    Mat4<float> m;
    m.SetOrtho(0, 800, 600, 0, -1, 1, true);
    const Mat4<float> expected(0.0025f, 0, 0, 0, 0, -1.0f / 300.0f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], expected.m[i]) << i;
    const Vec4<float> corner = Vec4<float>(800, 600, 0, 1) * m;
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-6f);
    EXPECT_EQ(corner.z, 0.0f);
    ExpectSameAsGlm(m, glm::ortho(0.0f, 800.0f, 600.0f, 0.0f, -1.0f, 1.0f), 1e-6f);
}

TEST(Mat4Builders, ProjectionsAgainstGlmAndTheirTransposes)
{
    const float deg = 0.017453292519943295f;
    Mat4<float> colForm, rowForm;
    colForm.SetFrustum(-2, 1, -1, 3, 0.5f, 50, false);
    rowForm.SetFrustum(-2, 1, -1, 3, 0.5f, 50, true);
    EXPECT_EQ(Transposed(colForm), rowForm);
    ExpectSameAsGlm(rowForm, glm::frustum(-2.0f, 1.0f, -1.0f, 3.0f, 0.5f, 50.0f), 1e-6f);

    colForm.SetOrtho(-3, 5, -2, 7, 1, 9, false);
    rowForm.SetOrtho(-3, 5, -2, 7, 1, 9, true);
    EXPECT_EQ(Transposed(colForm), rowForm);
    ExpectSameAsGlm(rowForm, glm::ortho(-3.0f, 5.0f, -2.0f, 7.0f, 1.0f, 9.0f), 1e-6f);

    colForm.SetPerspective(60, 1.5f, 0.1f, 100, false);
    rowForm.SetPerspective(60, 1.5f, 0.1f, 100, true);
    EXPECT_EQ(Transposed(colForm), rowForm);
    ExpectSameAsGlm(rowForm, glm::perspective(60 * deg, 1.5f, 0.1f, 100.0f), 1e-5f);

    colForm.SetInfiniteFrustum(-1, 1, -1, 1, 1, false);
    rowForm.SetInfiniteFrustum(-1, 1, -1, 1, 1, true);
    EXPECT_EQ(Transposed(colForm), rowForm);
    EXPECT_EQ(colForm.m[10], -1.0f);
    EXPECT_EQ(colForm.m[11], -2.0f);
    EXPECT_EQ(rowForm.m[14], -2.0f);
    ExpectSameAsGlm(rowForm, glm::infinitePerspective(90 * deg, 1.0f, 1.0f), 1e-5f);

    colForm.SetPerspectiveAngles(30, 20, 25, 35, 0.5f, 80, false);
    rowForm.SetPerspectiveAngles(30, 20, 25, 35, 0.5f, 80, true);
    EXPECT_EQ(Transposed(colForm), rowForm);

    Mat4<double> persp, frustum, angles;
    persp.SetPerspective(90, 1, 1, 100, false);
    frustum.SetFrustum(-1, 1, -1, 1, 1, 100, false);
    angles.SetPerspectiveAngles(45, 45, 45, 45, 1, 100, false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(persp.m[i], frustum.m[i], 1e-12);
        EXPECT_NEAR(angles.m[i], persp.m[i], 1e-12);
    }
    EXPECT_NEAR(persp.m[10], -101.0 / 99.0, 1e-12);
    EXPECT_NEAR(persp.m[11], -200.0 / 99.0, 1e-12);
    EXPECT_EQ(persp.m[14], -1.0);
    // The int builders divide with truncation and never trap on a zero span.
    Mat4<int32> i;
    i.SetOrtho(0, 0, 0, 0, 0, 0, false);
    i.SetFrustum(1, 1, 2, 2, 3, 3, true);
    i.SetInfiniteFrustum(1, 1, 2, 2, 3, true);
    EXPECT_EQ(i.m[14], -6); // -2 near, where the row-vector form keeps it
}

TEST(Mat4Builders, TransformsActFirstInBothConventions)
{
    Mat4<float> col = Mat4<float>::Identity();
    col.Translate(Vec3<float>(1, 2, 3), false);
    EXPECT_EQ(col.m[3], 1);
    EXPECT_EQ(col.m[7], 2);
    EXPECT_EQ(col.m[11], 3);
    Mat4<float> row = Mat4<float>::Identity();
    row.Translate(Vec3<float>(1, 2, 3), true);
    EXPECT_EQ(row.m[12], 1);
    EXPECT_EQ(row.m[14], 3);
    // On a matrix that already scales by 2, the translation acts first and is scaled.
    Mat4<double> scaled = Mat4<double>::Identity();
    scaled.Scale(Vec3<double>(2, 2, 2), false);
    scaled.Translate(Vec3<double>(1, 2, 3), false);
    EXPECT_EQ(scaled.m[3], 2);
    EXPECT_EQ(scaled.m[7], 4);
    EXPECT_EQ(scaled.m[11], 6);
    const Mat4<double> any(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7);
    Mat4<double> same = any;
    same.Scale(Vec3<double>(1, 1, 1), true);
    same.Rotate(Quat<double>(0, 0, 0, 1), false);
    EXPECT_EQ(same, any);
    const double h = std::sqrt(0.5);
    Mat4<double> rot = Mat4<double>::Identity();
    rot.Rotate(Quat<double>(0, 0, h, h), false);
    const Vec4<double> v = rot * Vec4<double>(1, 0, 0, 1);
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 1, 1e-15);
    EXPECT_EQ(v.w, 1);
    // Against glm: M <- M T, M <- M S, M <- M R for column vectors.
    glm::mat4 g(1.0f);
    g = glm::translate(g, glm::vec3(1, 2, 3));
    g = glm::scale(g, glm::vec3(2, 3, 4));
    g = glm::rotate(g, 0.7f, glm::vec3(0, 0, 1));
    Mat4<float> ours = Mat4<float>::Identity();
    ours.Translate(Vec3<float>(1, 2, 3), true);
    ours.Scale(Vec3<float>(2, 3, 4), true);
    Quat<float> q;
    q.FromAxisAngle(0.7, Vec3<float>(0, 0, 1));
    ours.Rotate(q, true);
    ExpectSameAsGlm(ours, g, 1e-6f);
}

using Mat4Asserts = zptest::MathAssertTest;

TEST_F(Mat4Asserts, IndexAndPivotReports)
{
    const Mat4<int32> a = Mat4<int32>::Identity();
    Vec4<int32> out(7, 7, 7, 7);
    a.GetRow(4, out);
    EXPECT_EQ(out, Vec4<int32>(7, 7, 7, 7));
    EXPECT_EQ(Asserts("zp::Mat4<int>::GetRow", "iRow < 4"), 1u);
    Mat4<double> b = Diag<double>(0, 1, 1, 1); // column 0 all zero
    const Mat4<double> before = b;
    Mat4<double> copy;
    EXPECT_FALSE(b.Inverse(copy, 1e-6));
    EXPECT_EQ(b, before);
    EXPECT_EQ(Asserts("zp::Mat4<double>::Inverse", "false"), 1u);
}
