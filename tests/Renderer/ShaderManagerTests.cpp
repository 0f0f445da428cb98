// The shader manager over the recording GL table: compile and link paths with their GL object
// clean-up, the program registry, current program and attribute arrays, and the basic library's
// tables.

#include "../Platform/Utils/PlatformFixture.h"
#include "RecordingGl.h"
#include "Renderer/ShaderManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace renderer;

namespace {

class TextShader : public IVertexShader
{
public:
    TextShader(int32 type, std::vector<TShaderAttribute> attributes = {})
        : m_type(type), m_attributes(std::move(attributes))
    {
    }
    int32 GetType() const override { return m_type; }
    const char* GetSource() const override { return "void main() {}"; }
    const char* GetName() const override { return "text"; }
    const TShaderAttribute& GetAttribute(uint32 i) const override { return m_attributes[i]; }
    uint32 GetAttributeCount() const override { return uint32(m_attributes.size()); }

private:
    int32 m_type;
    std::vector<TShaderAttribute> m_attributes;
};

class Listener : public IShaderListener
{
public:
    bool NeedsUniformRefresh() override { return refresh; }
    void UpdateUniformLocations(int32 handle) override { updates.push_back(handle); }
    void UploadUniforms(IShaderManager& manager, bool changed) override
    {
        uploads.push_back(changed);
        if (setUniform)
            manager.SetUniform4f(3, 0.0f, 0.0f, 1.0f, 0.25f);
    }
    bool refresh = false;
    bool setUniform = false;
    std::vector<int32> updates;
    std::vector<bool> uploads;
};

const TShaderAttribute KThree[] = {
    {"avPosition", ESS_Position, -1}, {"avTexCoord", ESS_TexCoord, -1}, {"avColor", ESS_Color, -1}};

class ShaderManagerTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        // Built once the platform's memory exists (a holder that cannot allocate is empty).
        predicate = TContextPredicate([this] { return alive; });
        mgr.reset(new CShaderManager(gl.Table(), &predicate));
        gl.attribLocations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
    }
    void TearDown() override
    {
        mgr.reset();
        predicate = TContextPredicate();
        zptest::PlatformTest::TearDown();
    }
    IShaderProgram* Create(const char* name, IShaderListener* listener = nullptr)
    {
        TProgramDesc d;
        d.name = name;
        d.listener = listener;
        d.vertexShader = &vertex;
        d.fragmentShader = &fragment;
        return mgr->CreateProgram(d);
    }

    rtest::RecordingGl gl;
    bool alive = true;
    TContextPredicate predicate;
    std::unique_ptr<CShaderManager> mgr;
    TextShader vertex{0, {KThree[0], KThree[1], KThree[2]}};
    TextShader fragment{1};
};

TEST_F(ShaderManagerTest, SameNameCompilesOnceAndKeepsBothListeners)
{
    Listener a, b;
    IShaderProgram* first = Create("prog", &a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Create("prog", &b), first);
    EXPECT_EQ(gl.Count("CompileShader("), 2u);
    EXPECT_EQ(gl.Count("LinkProgram("), 1u);
    EXPECT_EQ(first->GetListeners().size(), 2u);
    // Linked: both shader objects are released, the program keeps them.
    EXPECT_EQ(gl.Count("DeleteShader("), 2u);
    EXPECT_EQ(mgr->GetProgramCount(), 1u);
    EXPECT_EQ(Create(""), nullptr);
    EXPECT_FALSE(first->RemoveListener(&a));
    EXPECT_TRUE(first->RemoveListener(&b));
}

TEST_F(ShaderManagerTest, FailuresDeleteTheirGlObjectsAndKeepTheLog)
{
    struct Case
    {
        std::vector<GLint> compile;
        GLint link;
        GLint logLength;
        std::string log;
        std::vector<std::string> deletes; // DeleteShader/DeleteProgram calls in order
        std::string error;
    };
    // Names: vertex shader 1, fragment shader 2, program 3.
    const Case cases[] = {
        {{0}, 1, 12, "bad vertex", {"DeleteShader(1)"}, "bad vertex"},
        {{1, 0}, 1, 0, "", {"DeleteShader(2)", "DeleteShader(1)"}, "No error message available!"},
        {{1, 1},
         0,
         1,
         "x",
         {"DeleteProgram(3)", "DeleteShader(1)", "DeleteShader(2)"},
         "No error message available!"},
        {{1, 1},
         0,
         9,
         "link log",
         {"DeleteProgram(3)", "DeleteShader(1)", "DeleteShader(2)"},
         "link log"},
    };
    for (const Case& c : cases) {
        gl.calls.clear();
        gl.nextName = 1;
        gl.compileStatus.assign(c.compile.begin(), c.compile.end());
        gl.linkStatus = c.link;
        gl.infoLogLength = c.logLength;
        gl.infoLog = c.log;
        EXPECT_EQ(Create("failing"), nullptr) << c.log;
        std::vector<std::string> deletes;
        for (const std::string& call : gl.calls)
            if (call.compare(0, 6, "Delete") == 0)
                deletes.push_back(call);
        EXPECT_EQ(deletes, c.deletes) << c.log;
        std::vector<char> buffer(size_t(mgr->GetLastErrorLength()) + 1, 'z');
        mgr->GetLastError(buffer.data(), mgr->GetLastErrorLength());
        EXPECT_EQ(std::string(buffer.data()), c.error);
        EXPECT_EQ(mgr->GetProgramCount(), 0u);
    }
    TextShader geometry{2};
    EXPECT_EQ(mgr->CompileShader(geometry), -1);
}

TEST_F(ShaderManagerTest, GetLastErrorCopiesAtMostSizeAndTerminates)
{
    gl.compileStatus = {0};
    gl.infoLog = "0123456789abcdefghij";
    gl.infoLogLength = 21;
    EXPECT_EQ(mgr->CompileShader(vertex), -1);
    EXPECT_EQ(mgr->GetLastErrorLength(), 20);
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    mgr->GetLastError(buffer, 5);
    EXPECT_EQ(std::string(buffer, 6), std::string("01234\0", 6));
    EXPECT_EQ(buffer[6], 'z');
}

TEST_F(ShaderManagerTest, UseProgramFetchesLocationsOnceAndSkipsTheCurrentProgram)
{
    Listener listener;
    IShaderProgram* p = Create("prog", &listener);
    ASSERT_NE(p, nullptr);
    gl.calls.clear();
    mgr->UseProgram(p->GetHandle());
    const std::string h = std::to_string(p->GetHandle());
    EXPECT_EQ(gl.calls, (std::vector<std::string>{"UseProgram(" + h + ")",
                                                  "GetAttribLocation(" + h + ",\"avColor\")",
                                                  "GetAttribLocation(" + h + ",\"avTexCoord\")",
                                                  "GetAttribLocation(" + h + ",\"avPosition\")"}));
    EXPECT_EQ(p->GetAttribute(2).location, 2);
    EXPECT_EQ(listener.updates, std::vector<int32>{p->GetHandle()});
    gl.calls.clear();
    mgr->UseProgram(p->GetHandle()); // already current: no GL call
    EXPECT_TRUE(gl.calls.empty());

    // After ClearCurrentProgram the same handle is made current again, the locations stay.
    mgr->ClearCurrentProgram();
    EXPECT_EQ(mgr->GetCurrentProgramHandle(), -1);
    listener.refresh = true;
    mgr->UseProgram(p->GetHandle());
    EXPECT_EQ(gl.calls, std::vector<std::string>{"UseProgram(" + h + ")"});
    EXPECT_EQ(mgr->GetCurrentProgram(), p);
    EXPECT_EQ(listener.updates.size(), 2u); // refresh asked for
    mgr->PrepareDraw(0);
    EXPECT_EQ(listener.uploads, std::vector<bool>{true});
    mgr->PrepareDraw(0);
    EXPECT_EQ(listener.uploads, (std::vector<bool>{true, false}));

    // Unknown handle or a lost context: the current program stays.
    IShaderProgram* q = Create("other");
    mgr->UseProgram(999);
    alive = false;
    mgr->UseProgram(q->GetHandle());
    EXPECT_EQ(mgr->GetCurrentProgram(), p);
}

TEST_F(ShaderManagerTest, PrepareDrawSwitchesOnlyChangedArraysAndSkipsUnknownLocations)
{
    Listener listener;
    IShaderProgram* p = Create("prog", &listener);
    mgr->UseProgram(p->GetHandle());
    EXPECT_FALSE(mgr->PrepareDraw(0));
    EXPECT_EQ(gl.Calls("EnableVertexAttribArray"),
              (std::vector<std::string>{"EnableVertexAttribArray(2)", "EnableVertexAttribArray(1)",
                                        "EnableVertexAttribArray(0)"}));
    gl.calls.clear();
    listener.setUniform = true;
    EXPECT_TRUE(mgr->PrepareDraw(5)); // attributes 0 and 2
    EXPECT_EQ(gl.calls,
              (std::vector<std::string>{"DisableVertexAttribArray(1)", "Uniform4f(3,0,0,1,0.25)"}));
    EXPECT_EQ(mgr->GetEnabledAttributeMask(), 5u);

    // A dropped attribute (-1) never reaches an array call.
    gl.attribLocations.erase("avTexCoord");
    IShaderProgram* q = Create("dropped");
    mgr->UseProgram(q->GetHandle());
    gl.calls.clear();
    mgr->PrepareDraw(0);
    EXPECT_EQ(gl.Calls("EnableVertexAttribArray"), std::vector<std::string>{});
    EXPECT_EQ(gl.Calls("DisableVertexAttribArray"), std::vector<std::string>{});
    EXPECT_EQ(mgr->GetEnabledAttributeMask(), 5u);
    gl.calls.clear();
    mgr->DisableAttributeArrays();
    EXPECT_EQ(gl.calls, (std::vector<std::string>{"DisableVertexAttribArray(2)",
                                                  "DisableVertexAttribArray(0)"}));
    mgr->ClearCurrentProgram();
    EXPECT_FALSE(mgr->PrepareDraw(0));
}

TEST_F(ShaderManagerTest, AttributesFromGlWhenTheShaderReportsNone)
{
    TextShader bare{0};
    gl.activeAttributes = {"aOne", "aTwo", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    TProgramDesc d;
    d.name = "bare";
    d.vertexShader = &bare;
    d.fragmentShader = &fragment;
    IShaderProgram* p = mgr->CreateProgram(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAttributeCount(), 8u);
    EXPECT_STREQ(p->GetAttribute(1).name, "aTwo");
    EXPECT_EQ(p->GetAttribute(1).semantic, ESS_Unknown);
    EXPECT_STREQ(p->GetAttribute(8).name, "invalid");
    EXPECT_EQ(p->GetAttribute(8).location, -1);
    EXPECT_EQ(p->FindAttribute("a8"), 7u);

    IShaderProgram* three = Create("three");
    EXPECT_EQ(three->FindAttribute("avNormal"), 255u);
    EXPECT_EQ(three->FindAttribute("avColor"), 2u);
}

TEST_F(ShaderManagerTest, DeleteAndReleaseReachGlOnlyWhenAllowed)
{
    gl.calls.clear();
    mgr->ReleaseAll(false);
    EXPECT_TRUE(gl.calls.empty());

    IShaderProgram* a = Create("a");
    const int32 ha = a->GetHandle();
    mgr->UseProgram(ha);
    gl.calls.clear();
    mgr->DeleteProgram(ha, true); // context lost: the record only
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_EQ(mgr->GetCurrentProgram(), nullptr);
    EXPECT_EQ(mgr->GetProgramCount(), 0u);

    IShaderProgram* b = Create("b");
    alive = false;
    gl.calls.clear();
    mgr->DeleteProgram(b->GetHandle(), false);
    EXPECT_TRUE(gl.calls.empty());
    alive = true;

    IShaderProgram* c = Create("c");
    IShaderProgram* d = Create("d");
    const std::string hc = std::to_string(c->GetHandle()), hd = std::to_string(d->GetHandle());
    mgr->DeleteProgram(c->GetHandle(), false);
    EXPECT_EQ(gl.Calls("DeleteProgram"), std::vector<std::string>{"DeleteProgram(" + hc + ")"});
    Create("e");
    gl.calls.clear();
    mgr->ReleaseAll(true);
    EXPECT_EQ(gl.calls.size(), 3u);
    EXPECT_EQ(gl.calls[0], "DeleteProgram(" + hd + ")");
    EXPECT_EQ(gl.calls[2], "Finish()");
    EXPECT_EQ(mgr->GetProgramCount(), 0u);
}

// Shader texts are platform strings.
class BasicShaders : public zptest::PlatformTest
{
};

TEST_F(ShaderManagerTest, BasicProgramsAreNamedByTheirPair)
{
    Listener listener;
    IShaderProgram* p = mgr->GetBasicProgram(&listener, 1, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "CVSBasic_PTCFSBasic_TC");
    EXPECT_EQ(p->GetAttributeCount(), 2u);
    EXPECT_STREQ(p->GetAttribute(1).name, "avTexCoord");
    EXPECT_EQ(p->GetAttribute(1).semantic, ESS_TexCoord);
    EXPECT_EQ(mgr->GetBasicProgram(nullptr, 1, 4), p);
    EXPECT_EQ(mgr->GetBasicProgram(nullptr, 8, 0), nullptr);
    EXPECT_EQ(mgr->GetBasicProgram(nullptr, 0, 8), nullptr);
    EXPECT_EQ(mgr->GetBasicProgram(nullptr, 7, 7)->GetAttributeCount(), 4u);

    EXPECT_TRUE(IsBasicProgramName(p->GetName(), 1, 4));
    EXPECT_FALSE(IsBasicProgramName(p->GetName(), 0, 4));
    EXPECT_FALSE(IsBasicProgramName(p->GetName(), 1, 5));
    EXPECT_FALSE(IsBasicProgramName("CVSBasic_PTCFSBasic_TCx", 1, 4));
}

TEST_F(BasicShaders, VertexShaderFollowsTheExactAttributeMask)
{
    const std::pair<uint32, uint32> cases[] = {{1, 0},  {17, 0}, {2, 0},  {6, 0}, {0, 0},
                                               {3, 1},  {5, 2},  {9, 3},  {7, 4}, {11, 5},
                                               {13, 6}, {15, 7}, {19, 0}, {31, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetBasicVertexShaderIndex(c.first), c.second) << c.first;
}

TEST_F(BasicShaders, FragmentShaderFollowsColourModeVertexColoursAndDiscard)
{
    struct Case
    {
        uint32 mode;
        bool colors, discard;
        const char* name;
    };
    const Case cases[] = {
        {0, false, false, "CFSBasic_EnvColor"},
        {0, false, true, "CFSBasic_EnvColor"},
        {0, true, true, "CFSBasic_C"},
        {1, false, false, "CFSBasic_T_EnvColor"},
        {1, false, true, "CFSBasic_T_EnvColorA"},
        {1, true, false, "CFSBasic_TC"},
        {1, true, true, "CFSBasic_TCA"},
        {2, false, true, "CFSBasic_Ta_EnvColor"},
        {2, true, false, "CFSBasic_TaC"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(
            GetBasicFragmentShaderName(GetBasicFragmentShaderIndex(c.mode, c.colors, c.discard)),
            c.name);
    EXPECT_EQ(GetBasicVertexShaderName(8), nullptr);
}

TEST_F(BasicShaders, SourcesStartWithThePreambleAndScaleThePosition)
{
    CBasicShaderLibrary library;
    for (uint32 i = 0; i < CBasicShaderLibrary::KCount; ++i) {
        const std::string vs = library.GetVertexShader(i)->GetSource();
        const std::string fs = library.GetFragmentShader(i)->GetSource();
        EXPECT_EQ(vs.rfind(KBasicShaderPreamble, 0), 0u) << i;
        EXPECT_EQ(fs.rfind(KBasicShaderPreamble, 0), 0u) << i;
        EXPECT_NE(vs.find("gl_Position = umTransfMatrix * avPosition * 8.0;"), std::string::npos);
        EXPECT_EQ(vs.find("pointsize") != std::string::npos, i == 0) << i;
        EXPECT_STREQ(library.GetVertexShader(i)->GetName(), GetBasicVertexShaderName(i));
        EXPECT_STREQ(library.GetFragmentShader(i)->GetName(), GetBasicFragmentShaderName(i));
        EXPECT_EQ(library.GetVertexShader(i)->GetType(), 0);
        EXPECT_EQ(library.GetFragmentShader(i)->GetType(), 1);
    }
}

} // namespace
