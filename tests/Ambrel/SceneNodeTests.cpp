// Scene nodes: defaults, the inert base answers, animations and their references, root walks.

#include "../Platform/Utils/PlatformFixture.h"

#include "Ambrel/Scene/SceneNode.h"

namespace {

using zp::Quat;
using zp::Vec3;

// A node that keeps nothing but what ISceneNode leaves abstract.
class BareNode : public zp::ISceneNode
{
public:
    bool SetPosition(const Vec3<double>&) override { return true; }
    const Vec3<double>& GetPosition() const override { return m_p; }
    bool SetOrientation(const Quat<double>&) override { return true; }
    const Quat<double>& GetOrientation() const override { return m_q; }
    void SetScale(double) override {}
    double GetScale() const override { return 1.0; }
    void SetUserData(void*) override {}
    void* GetUserData() const override { return nullptr; }

private:
    Vec3<double> m_p;
    Quat<double> m_q;
};

// A root that ends every walk below it at itself, even with a parent of its own.
class StopNode : public zp::SceneNode
{
public:
    zp::ISceneNode* GetRoot() override { return this; }
};

using SceneNode = zptest::PlatformTest;

TEST_F(SceneNode, DefaultsAndStoredValues)
{
    zp::SceneNode node;
    EXPECT_TRUE(node.GetPosition() == Vec3<double>(0, 0, 0));
    EXPECT_TRUE(node.GetOrientation() == Quat<double>(0, 0, 0, 1));
    EXPECT_EQ(node.GetScale(), 1.0);
    double c[4];
    node.GetColor(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0);
    EXPECT_TRUE(node.GetAnimation().empty());
    EXPECT_EQ(node.GetUserData(), nullptr);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_FALSE(node.IsHidden());

    const Quat<double> raw(1, 2, 3, 4); // not normalised, stored as given
    EXPECT_TRUE(node.SetOrientation(raw));
    EXPECT_TRUE(node.GetOrientation() == raw);
    node.SetColor(0.1, 0.2, 0.3, 0.4);
    node.GetColor(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[3], 0.4);

    zp::SceneNode placed(Vec3<double>(1, 2, 3), raw);
    EXPECT_TRUE(placed.GetPosition() == Vec3<double>(1, 2, 3));
    EXPECT_EQ(placed.GetScale(), 1.0);

    BareNode bare;
    bare.GetColor(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0.0);
    EXPECT_FALSE(bare.SetGeoPosition(10, 20, 5.0f, 0));
    EXPECT_TRUE(bare.GetOrientationAtHeading(90.0) == Quat<double>());
    Vec3<double> p(7, 7, 7);
    Quat<double> q(1, 0, 0, 0);
    EXPECT_TRUE(bare.GetNextFramePositionAndOrientation(nullptr, p, q));
    EXPECT_TRUE(p == Vec3<double>(7, 7, 7));
    zp::TSceneRect rect;
    EXPECT_FALSE(bare.GetScreenRect(rect, nullptr));
    EXPECT_EQ(bare.GetViewValue(nullptr), 0);
}

TEST_F(SceneNode, AnimationsShareAndReleaseTheirCallable)
{
    auto counter = zp::make_shared<int>(0);
    ASSERT_TRUE(counter);
    zp::weak_ptr<int> watch = counter;
    {
        zp::TSceneAnimation animation([counter](double t, Vec3<double>&, Quat<double>&) {
            ++*counter;
            return t * 2.0;
        });
        counter.reset();
        BareNode bare;
        EXPECT_FALSE(bare.SetAnimation(animation));
        EXPECT_FALSE(bare.ClearAnimation());

        zp::SceneNode node;
        EXPECT_TRUE(node.SetAnimation(animation));
        animation = zp::TSceneAnimation();
        Vec3<double> p;
        Quat<double> q;
        EXPECT_EQ(node.GetAnimation()(1.5, p, q), 3.0);
        EXPECT_FALSE(watch.expired()); // the node's reference keeps the callable
        EXPECT_TRUE(node.SetAnimation(zp::TSceneAnimation()));
        EXPECT_TRUE(watch.expired()); // replaced: the last reference went
        EXPECT_TRUE(node.ClearAnimation());
    }
}

TEST_F(SceneNode, RootWalks)
{
    zp::SceneNode a, b, c;
    EXPECT_EQ(a.GetRoot(), &a);
    EXPECT_EQ(a.GetParentRoot(), nullptr);
    a.SetParent(&b);
    b.SetParent(&c);
    EXPECT_EQ(a.GetRoot(), &c);
    EXPECT_EQ(a.GetParentRoot(), &c);
    EXPECT_EQ(b.GetParentRoot(), &c);

    StopNode stop;
    stop.SetParent(&c);
    zp::SceneNode below;
    below.SetParent(&stop);
    EXPECT_EQ(below.GetRoot(), &stop);
    EXPECT_EQ(below.GetParentRoot(), &stop);

    a.ClearParent();
    EXPECT_EQ(a.GetRoot(), &a);
}

} // namespace
