#pragma once

// Helpers of the scene, globe and framebuffer pool tests: a renderer over the recording GL table
// that counts what is created and deleted through it (and can be told to fail a creation), a
// clock moved by hand, and a graphic object that records the calls it gets.

#include "../Renderer/RendererTestSupport.h"

#include "Ambrel/GraphicObject.h"

#include "Platform/Threads/TimerClock.h"

#include <map>
#include <string>
#include <vector>

namespace zptest {

class CountingRenderer : public rtest::TestRenderer
{
public:
    using TestRenderer::TestRenderer;

    renderer::uint32 CreateTextureFromPixels(const renderer::TTextureParams& params,
                                             const void* const* pixels) override
    {
        if (!textureAnswers.empty()) {
            const renderer::uint32 id = textureAnswers.front();
            textureAnswers.erase(textureAnswers.begin());
            return id;
        }
        const renderer::uint32 id = TestRenderer::CreateTextureFromPixels(params, pixels);
        if (id != renderer::KNone)
            ++texturesCreated[id];
        return id;
    }
    renderer::uint32 CreateFramebuffer(renderer::uint32 color, renderer::uint32 depth,
                                       renderer::uint32 stencil) override
    {
        if (failFramebuffers)
            return renderer::KNone;
        const renderer::uint32 id = TestRenderer::CreateFramebuffer(color, depth, stencil);
        if (id != renderer::KNone)
            ++framebuffersCreated[id];
        return id;
    }
    bool DeleteTexture(renderer::uint32 name) override
    {
        ++texturesDeleted[name];
        return TestRenderer::DeleteTexture(name);
    }
    bool DeleteFramebuffer(renderer::uint32 name) override
    {
        ++framebuffersDeleted[name];
        return TestRenderer::DeleteFramebuffer(name);
    }
    void RegisterObserver(renderer::IRenderingListener* listener) override
    {
        ++registered;
        TestRenderer::RegisterObserver(listener);
    }
    void UnregisterObserver(renderer::IRenderingListener* listener) override
    {
        ++unregistered;
        TestRenderer::UnregisterObserver(listener);
    }
    int Deletions() const
    {
        int n = 0;
        for (const auto& d : texturesDeleted)
            n += d.second;
        for (const auto& d : framebuffersDeleted)
            n += d.second;
        return n;
    }

    std::map<renderer::uint32, int> texturesCreated, texturesDeleted;
    std::map<renderer::uint32, int> framebuffersCreated, framebuffersDeleted;
    std::vector<renderer::uint32> textureAnswers; // answered (without GL) before real creations
    bool failFramebuffers = false;
    int registered = 0, unregistered = 0;
};

// A renderer fixture over the recording GL table with the platform running.
class CountingRendererTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        rnd = new CountingRenderer(gl.Table());
        ASSERT_TRUE(rnd->Init(renderer::TContextPredicate([] { return true; })));
        gl.calls.clear();
    }
    void TearDown() override
    {
        Release();
        delete rnd;
        PlatformTest::TearDown();
    }
    // Objects of the test that must go before the renderer.
    virtual void Release() {}

    rtest::RecordingGl gl;
    CountingRenderer* rnd = nullptr;
};

// Milliseconds moved by hand.
class ManualClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return ms; }
    zp::int64 GetFrequency() override { return 1000; }
    zp::int64 ms = 0;
};

// A graphic object that records its calls in a shared journal ("<name>:<call>").
class TestObject : public zp::IGraphicObject
{
public:
    TestObject(zp::uint64 id, std::string name, std::vector<std::string>* journal)
        : IGraphicObject(id), m_name(std::move(name)), m_journal(journal)
    {
    }
    bool Init() override { return true; }
    bool Update(zp::ICameraView*, zp::ICamera*, const zp::TSceneFrameInfo*) override
    {
        Log("Update");
        return updateAnswer;
    }
    bool Draw(renderer::IRenderer*, zp::ICameraView*, zp::ICamera*) override
    {
        Log("Draw");
        return true;
    }
    bool DrawLate(renderer::IRenderer*, zp::ICameraView*, zp::ICamera*) override
    {
        Log("DrawLate");
        return true;
    }
    zp::Vec3<double> GetCenter() const override { return GetPosition(); }
    void SetCenter(const zp::Vec3<double>& centre) override { SetPosition(centre); }
    double GetRadius() const override { return 1.0; }
    void AttachRenderer(renderer::IRenderer*, renderer::IFontRenderer*, zp::ICameraView*) override
    {
        Log("AttachRenderer");
    }
    void ApplyStyle(zp::ICameraView*, const zp::IStyleContainer*) override { Log("ApplyStyle"); }
    bool IntersectRay(const zp::Vec3<double>&, const zp::Vec3<double>&, zp::Vec3<double>& hit,
                      zp::ICameraView*) override
    {
        Log("IntersectRay");
        if (hits)
            hit = GetPosition();
        return hits;
    }
    void RemoveTexture(zp::int32 index, zp::int32 group, zp::int32 value) override
    {
        Log("RemoveTexture(" + std::to_string(index) + "," + std::to_string(group) + "," +
            std::to_string(value) + ")");
    }
    void OnCameraViewErased(zp::ICameraView*) override { Log("OnCameraViewErased"); }

    bool updateAnswer = true;
    bool hits = false;

private:
    void Log(const std::string& call) { m_journal->push_back(m_name + ":" + call); }
    std::string m_name;
    std::vector<std::string>* m_journal;
};

} // namespace zptest
