// The scene: objects through the frame, introduced views, picks and nearest objects, cameras by
// id with their codes, notifications and the camera axes.

#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/SceneNew.h"

#include <cstdint>

namespace {

using zp::CSceneNew;
using zptest::TestObject;
using V3 = zp::Vec3<double>;
using Q = zp::Quat<double>;

zp::ICameraView* View(std::uintptr_t n)
{
    return reinterpret_cast<zp::ICameraView*>(n * 64); // keys only, never called
}

class SceneTest : public zptest::PlatformTest
{
protected:
    // The scene's memory comes from the core heap: made once the platform runs.
    void SetUp() override
    {
        PlatformTest::SetUp();
        scene.reset(new CSceneNew(7));
    }
    void TearDown() override
    {
        scene.reset();
        PlatformTest::TearDown();
    }
    zp::shared_ptr<TestObject> Add(zp::uint64 id, const std::string& name)
    {
        zp::shared_ptr<TestObject> o(new TestObject(id, name, &journal));
        scene->AddObject(o);
        return o;
    }
    std::vector<std::string> journal;
    std::unique_ptr<CSceneNew> scene;
};

TEST_F(SceneTest, UpdateStopsAtTheFirstFalse)
{
    const struct
    {
        std::vector<bool> answers;
        bool result;
        std::vector<std::string> calls;
    } cases[] = {
        {{}, true, {}},
        {{true, false, true}, false, {"o0:Update", "o1:Update"}},
        {{false, true}, false, {"o0:Update"}},
        {{true, true, true}, true, {"o0:Update", "o1:Update", "o2:Update"}},
    };
    for (const auto& c : cases) {
        scene.reset(new CSceneNew(1));
        journal.clear();
        for (size_t i = 0; i < c.answers.size(); ++i)
            Add(i, "o" + std::to_string(i))->updateAnswer = c.answers[i];
        EXPECT_EQ(scene->UpdateObjects(View(1), nullptr, nullptr), c.result);
        EXPECT_EQ(journal, c.calls);
    }
}

TEST_F(SceneTest, NearestObjectConsidersOnlyIdsBelowTheCount)
{
    auto near = Add(5, "five"); // id 5 with two objects: never considered
    auto far = Add(0, "zero");
    near->SetPosition(V3(1, 0, 0));
    far->SetPosition(V3(10, 0, 0));
    EXPECT_EQ(scene->GetNearestObject(V3(1, 0, 0)), far.get());
    EXPECT_EQ(scene->GlobeUnder(V3(1, 0, 0)), far.get());
    EXPECT_EQ(CSceneNew(2).GetNearestObject(V3()), nullptr);
}

TEST_F(SceneTest, NearestObjectKeepsTheFirstOnTies)
{
    auto a = Add(0, "a");
    auto b = Add(1, "b");
    a->SetPosition(V3(1, 0, 0));
    b->SetPosition(V3(-1, 0, 0));
    EXPECT_EQ(scene->GetNearestObject(V3()), a.get());
    EXPECT_EQ(scene->GetNearestObject(V3(-0.5, 0, 0)), b.get());
}

TEST_F(SceneTest, CameraIds)
{
    struct Step
    {
        const char* what;
        zp::int32 id;   // for "withId"
        zp::int32 code; // expected code
    };
    const struct
    {
        std::vector<Step> steps;
    } cases[] = {
        {{{"create", 0, 1}, {"create", 0, 2}, {"withId", -1, 0}}},
        {{{"withId", -1, 0}, {"withId", -1, 0}, {"create", 0, 2}}},
        {{{"withId", 5, 0}, {"withId", 5, -4}, {"create", 0, 6}, {"withId", -1, 0}}},
        // An unknown id asked through the scene core enters nothing: the id stays free.
        {{{"peek", 3, 0}, {"withId", 3, 0}, {"withId", 3, -4}}},
    };
    for (const auto& c : cases) {
        scene.reset(new CSceneNew(1));
        for (const Step& s : c.steps) {
            const std::string what = s.what;
            if (what == "peek") {
                EXPECT_FALSE(scene->GetCamera(zp::uint32(s.id)));
                continue;
            }
            const zp::TSceneResult<zp::Camera> r =
                what == "create" ? scene->CreateCamera(V3(0, 0, 3), Q(), zp::StringW())
                                 : scene->CreateCameraWithId(s.id, V3(0, 0, 3), Q(), zp::StringW());
            EXPECT_EQ(r.code, s.code) << what << " " << s.id;
            EXPECT_EQ(bool(r.object), s.code >= 0);
            if (r.object && what == "withId" && s.id >= 0) {
                EXPECT_EQ(r.object->GetId(), s.id);
            }
        }
    }
    // "withId -1" after cameras 0 and 1 above gives 2: the greatest id + 1.
    scene.reset(new CSceneNew(1));
    scene->CreateCameraWithId(-1, V3(0, 0, 3), Q(), zp::StringW());
    const auto r = scene->CreateCameraWithId(-1, V3(0, 0, 3), Q(), zp::StringW());
    EXPECT_EQ(r.object->GetId(), 1);
}

TEST_F(SceneTest, CamerasTakePoseParentAndCodes)
{
    auto globe = Add(0, "globe");
    auto made = scene->CreateCamera(V3(0, 0, 2), Q(0, 0, 0, 1), zp::StringW());
    ASSERT_TRUE(made.object);
    EXPECT_EQ(made.object->GetPosition(), V3(0, 0, 2));
    EXPECT_EQ(made.object->GetParent(), globe.get());

    zp::int32 code = 5;
    EXPECT_EQ(scene->GetCamera(1, code), made.object);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(scene->GetCamera(9, code));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(scene->GetFirstCamera().object, made.object);
    EXPECT_EQ(scene->GetCameraShared(1), made.object);
    EXPECT_EQ(scene->GetCameras().size(), 1u);

    // Held by a view as well: -2 and the camera stays.
    zp::shared_ptr<zp::Camera> view = made.object;
    const zp::Camera* raw = view.get();
    EXPECT_EQ(scene->RemoveCamera(1), -2);
    EXPECT_EQ(scene->RemoveCamera(raw), -2);
    EXPECT_TRUE(scene->GetCamera(1));
    view.reset();
    made.object.reset();
    EXPECT_EQ(scene->RemoveCamera(raw), 0);
    EXPECT_EQ(scene->RemoveCamera(1), -1);
    EXPECT_EQ(scene->RemoveCamera(raw), -1);
    const auto none = scene->GetFirstCamera();
    EXPECT_FALSE(none.object);
    EXPECT_EQ(none.code, -1);
}

TEST_F(SceneTest, RendererIsIntroducedOnceUntilTheObjectsChange)
{
    Add(0, "a");
    scene->AttachRenderer(nullptr, nullptr, View(1));
    scene->AttachRenderer(nullptr, nullptr, View(1));
    scene->AttachRenderer(nullptr, nullptr, View(2));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:AttachRenderer", "a:AttachRenderer"}));

    journal.clear();
    auto b = Add(1, "b");
    scene->AttachRenderer(nullptr, nullptr, View(1));
    scene->AttachRenderer(nullptr, nullptr, View(1));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:AttachRenderer", "b:AttachRenderer"}));

    // Erasing a view forgets it alone.
    journal.clear();
    scene->AttachRenderer(nullptr, nullptr, View(2));
    scene->OnCameraViewErased(View(1));
    scene->AttachRenderer(nullptr, nullptr, View(2));
    scene->AttachRenderer(nullptr, nullptr, View(1));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:AttachRenderer", "b:AttachRenderer",
                                                 "a:OnCameraViewErased", "b:OnCameraViewErased",
                                                 "a:AttachRenderer", "b:AttachRenderer"}));
    // Removing an object or its texture forgets every view.
    const struct
    {
        const char* what;
    } changes[] = {{"texture"}, {"remove"}, {"removeById"}};
    for (const auto& c : changes) {
        const std::string what = c.what;
        if (what == "texture")
            scene->RemoveObjectTexture(0, 3);
        else if (what == "remove")
            scene->RemoveObject(b);
        else
            EXPECT_EQ(scene->RemoveObjectById(0), 0);
        journal.clear();
        scene->AttachRenderer(nullptr, nullptr, View(1));
        EXPECT_EQ(journal.size(), size_t(scene->GetObjectCount())) << what;
    }
    EXPECT_EQ(scene->RemoveObjectById(0), -1);
}

TEST_F(SceneTest, ObjectListOperations)
{
    auto a = Add(0, "a");
    auto b = Add(1, "b");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a.get()); // later objects hang below the first
    EXPECT_TRUE(scene->ContainsObject(b.get()));
    EXPECT_FALSE(scene->ContainsObject(nullptr));
    EXPECT_EQ(scene->GetObjectAt(1), b.get());
    EXPECT_EQ(scene->GetObjectAt(2), nullptr);
    EXPECT_EQ(scene->GetObjectAt(-1), nullptr);
    EXPECT_EQ(scene->GetObject(1), b);
    EXPECT_FALSE(scene->GetObject(4));

    const auto camera = scene->CreateCamera(V3(0, 0, 3), Q(), zp::StringW());
    camera.object->SetParent(b.get());
    scene->RemoveObject(b);
    EXPECT_EQ(camera.object->GetParent(), nullptr);
    EXPECT_EQ(scene->GetObjectCount(), 1);

    journal.clear();
    scene->RemoveObjectTexture(0, 9);
    scene->RemoveObjectTexture(4, 9);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:RemoveTexture(0,0,9)"}));
    EXPECT_FALSE(scene->RemoveObjectLayer(1, 4, View(1)));
    EXPECT_FALSE(scene->MoveObjectLayer(1, 2, 4, View(1)));

    scene->SetUserValue(0x123456789ull);
    EXPECT_EQ(scene->GetUserValue(), 0x123456789ull);
    EXPECT_EQ(scene->GetSceneId(), 7u);
}

TEST_F(SceneTest, PickAnswersTheFirstObjectHit)
{
    auto a = Add(0, "a");
    auto b = Add(1, "b");
    auto c = Add(2, "c");
    b->hits = true;
    c->hits = true;
    b->SetPosition(V3(0, 2, 0));
    zp::TScenePick hit;
    EXPECT_TRUE(scene->Pick(V3(0, 0, 5), V3(0, 0, 0), hit, View(1)));
    EXPECT_EQ(hit.object, b.get());
    EXPECT_EQ(hit.point, V3(0, 2, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:IntersectRay", "b:IntersectRay"}));
    b->hits = c->hits = false;
    zp::IGraphicObject* object = a.get();
    V3 point;
    EXPECT_FALSE(scene->PickObject(V3(), V3(1, 0, 0), point, object, View(1)));
    EXPECT_EQ(object, nullptr);
}

class Listener : public zp::IUpdateListener
{
public:
    explicit Listener(std::vector<std::string>* journal, std::string name)
        : m_journal(journal), m_name(std::move(name))
    {
    }
    void OnUpdate(zp::int32 channel, zp::int32 a, zp::int32 b) override
    {
        m_journal->push_back(m_name + ":" + std::to_string(channel) + "," + std::to_string(a) +
                             "," + std::to_string(b));
    }
    bool OnObjectMoved(zp::ISceneNode*, zp::int32 channel, zp::int32 value) override
    {
        m_journal->push_back(m_name + ":moved " + std::to_string(channel) + "," +
                             std::to_string(value));
        return true;
    }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

class FrameTime : public zp::FrameTimeInfo
{
public:
    double GetLastFrameTime() override { return 16.75; }
};

TEST_F(SceneTest, NotificationsReachTheirChannelThenTheCallback)
{
    Listener l0(&journal, "l0"), l1(&journal, "l1"), l2(&journal, "l2");
    scene->AddListener(0, &l0);
    scene->AddListener(1, &l1);
    scene->AddListener(2, &l2);
    scene->SetUpdateCallback(zp::function<void>([this] { journal.push_back("callback"); }));
    const struct
    {
        void (*call)(CSceneNew&);
        std::vector<std::string> expected;
    } cases[] = {
        {[](CSceneNew& s) { s.NotifySceneChanged(); }, {"l0:0,0,-1", "callback"}},
        {[](CSceneNew& s) { s.NotifyRedraw(); }, {"l1:1,1,-1", "callback"}},
        {[](CSceneNew& s) { s.NotifyLabelsChanged(); }, {"l2:2,1,-1", "callback"}},
        {[](CSceneNew& s) { s.NotifyLabels(4, 9); }, {"l2:2,4,9", "callback"}},
        {[](CSceneNew& s) { s.NotifyObjectMoved(nullptr); }, {"l1:moved 1,1", "callback"}},
    };
    for (const auto& c : cases) {
        journal.clear();
        c.call(*scene);
        EXPECT_EQ(journal, c.expected);
    }
    EXPECT_EQ(scene->GetLastFrameTime(), 0.0f);
    FrameTime frameTime;
    scene->SetFrameTimeSource(&frameTime);
    EXPECT_EQ(scene->GetLastFrameTime(), 16.75f);
}

TEST_F(SceneTest, GlobeQueriesGoToTheObjectWithTheId)
{
    zp::shared_ptr<zp::CAmbrel> globe(new zp::CAmbrel(0));
    ASSERT_TRUE(globe->Init());
    scene->AddObject(globe);
    zp::Camera camera;
    ASSERT_TRUE(camera.SetPosition(V3(0, 0, 3)));
    const struct
    {
        zp::int64 id;
        bool found;
    } cases[] = {{0, true}, {-1, true}, {4, false}};
    for (const auto& c : cases) {
        V3 out;
        EXPECT_EQ(scene->GeoToWorldOnTerrain(View(1), 0.0, 90.0, out, c.id), c.found) << c.id;
        if (c.found) {
            EXPECT_NEAR(out.Distance(V3(0, 0, 1)), 0.0, 1e-12);
        }
        EXPECT_EQ(scene->IsPointFacingCamera(&camera, V3(0, 0, 1), c.id), c.found) << c.id;
    }
    EXPECT_FALSE(scene->IsPointFacingCamera(&camera, V3(0, 0, -1), 0));
    EXPECT_EQ(scene->GetViewAltitude(View(1)), 0.0);
}

class SceneDrawTest : public zptest::CountingRendererTest
{
protected:
    void SetUp() override
    {
        CountingRendererTest::SetUp();
        scene.reset(new CSceneNew(1));
    }
    void Release() override { scene.reset(); }
    std::vector<std::string> journal;
    std::unique_ptr<CSceneNew> scene;
};

TEST_F(SceneDrawTest, MainAndLatePassesFollowTheLateFlag)
{
    zp::shared_ptr<TestObject> a(new TestObject(0, "a", &journal));
    zp::shared_ptr<TestObject> b(new TestObject(1, "b", &journal));
    b->SetLatePass(1);
    scene->AddObject(a);
    scene->AddObject(b);
    EXPECT_TRUE(scene->DrawObjects(rnd, View(1), nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Draw"}));
    journal.clear();
    float marker[16] = {};
    marker[0] = 7.0f;
    rnd->LoadMatrix(0, marker);
    EXPECT_TRUE(scene->DrawLateObjects(rnd, View(1), nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"b:Draw", "a:DrawLate", "b:DrawLate"}));
    EXPECT_EQ(rnd->GetMatrix(0)[0], 7.0f); // stack 0 pushed and popped around the pass
}

TEST_F(SceneDrawTest, CameraAxesSkipTheCurrentCamera)
{
    rnd->EnableDefaultShaders();
    const auto current = scene->CreateCamera(V3(0, 0, 3), Q(), zp::StringW());
    gl.calls.clear();
    scene->DrawCameraAxes(rnd, current.object.get(), View(1));
    rnd->FlushAllBatches();
    EXPECT_EQ(gl.Count("DrawElements"), 0u);

    const auto other = scene->CreateCamera(V3(1, 2, 3), Q(), zp::StringW());
    scene->DrawCameraAxes(rnd, current.object.get(), View(1));
    rnd->FlushAllBatches();
    // Three lines of two 16-bit indices each.
    const std::vector<std::string> draws = gl.Calls("DrawElements");
    ASSERT_EQ(draws.size(), 3u);
    for (const std::string& d : draws)
        EXPECT_EQ(d.rfind("DrawElements(1,2,", 0), 0u) << d; // GL_LINES, 2 indices
}

} // namespace
