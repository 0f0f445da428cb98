#pragma once

// A renderer over the recording GL table: the GPU-object side is the real COpenGLRenderer; the
// draw path records each TDrawCall (the state groups are applied by COpenGLRenderer itself) with
// the requested state it was drawn under.

#include "../Platform/Utils/PlatformFixture.h"
#include "RecordingGl.h"
#include "Renderer/OpenGLRenderer.h"

#include <cstring>
#include <vector>

namespace rtest {

struct DrawRecord
{
    renderer::TDrawCall call;
    renderer::TBlendState blend;
    std::vector<unsigned char> vertices; // vertexCount x stride of stream 0
    std::vector<unsigned short> indices;
};

class TestRenderer : public renderer::COpenGLRenderer
{
public:
    explicit TestRenderer(const renderer::GlApi& gl) : COpenGLRenderer(gl) {}

    void Draw(const renderer::TDrawCall& call) override
    {
        DrawRecord r;
        r.call = call;
        r.blend = GetBlendState();
        // Client-memory streams and indices are copied; buffer-based ones hold offsets.
        if (call.streamCount > 0 && call.streams[0].buffer == renderer::KNone) {
            const unsigned char* v =
                reinterpret_cast<const unsigned char*>(call.streams[0].pointer);
            r.vertices.assign(v, v + size_t(call.vertexCount) * call.streams[0].stride);
        }
        if (call.indexCount > 0 && call.indexBuffer == renderer::KNone) {
            const unsigned short* i = static_cast<const unsigned short*>(call.indices);
            r.indices.assign(i, i + call.indexCount);
        }
        draws.push_back(r);
    }
    void SetVertexAttribute(renderer::int32, const renderer::TVertexStream&) override {}
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void ClearStencilBuffer() override {}
    void ClearBuffers() override { ++clears; }

    std::vector<DrawRecord> draws;
    int clears = 0;
};

class RendererTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        rnd = new TestRenderer(gl.Table());
        ASSERT_TRUE(rnd->Init(renderer::TContextPredicate([this] { return alive; })));
        gl.calls.clear();
    }
    void TearDown() override
    {
        delete rnd;
        zptest::PlatformTest::TearDown();
    }
    renderer::CGPUObjectManager& Mgr() { return *rnd->GetObjectManager(); }

    RecordingGl gl;
    TestRenderer* rnd = nullptr;
    bool alive = true;
};

} // namespace rtest
