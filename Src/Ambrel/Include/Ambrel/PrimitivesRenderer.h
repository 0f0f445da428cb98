#pragma once

// The primitive renderers: draw the primitive buffers with their own GLSL programs.
// PrimitivesRenderer (one per layer factory) owns a PrimitivePolyLineRenderer (programs
// "DefaultPolyLineShader" key 0, "BlurPolyLineShader" key 1, "PatternPolyLineShader" key 2) and
// a PrimitivePolygonRenderer ("polygonShader" key 0, "texturedPolygonShader" key 2), creates the
// programs through the renderer's shader manager, re-creates them after a context reset, and
// hands each buffer to the renderer of its kind. A layer sets the per-draw state (set, program
// key, textures, draw shift) on the renderer of a kind, then asks for the draw; the program key
// returns to 0 after every draw and the pattern texture after every pattern draw.
//
// Threads: render thread only (the context reset arrives there through the renderer).

#include "Ambrel/PrimitiveBuffer.h"

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/STL/stl_map.h"
#include "Platform/Strings/StringA.h"
#include "Renderer/ShaderManager.h"

namespace zp {

class CPrimitiveRenderer
{
public:
    // One program of a key and the uniforms it sets: u_mvp (top(2) x top(1) x top(0)),
    // s_texture (texture unit 1) and u_color.
    class PrimitiveShader : public renderer::IShaderListener, public zpAlloc
    {
    public:
        enum : uint8 { KNoAttribute = 255 };
        enum { KPosition, KTexCoord, KColor, KBlurValue, KBlurCoordinate, KAttributes };

        PrimitiveShader() = default;
        // Takes itself off its program and deletes the program when no listener is left.
        ~PrimitiveShader() override;
        PrimitiveShader(const PrimitiveShader&) = delete;
        PrimitiveShader& operator=(const PrimitiveShader&) = delete;

        // Creates or finds the named program (vertexSource null: the default stages). False
        // when the manager could not build it (program id stays -1, logged).
        bool CreateShaderProgram(const char* fragmentSource, const char* vertexSource,
                                 renderer::IRenderer* renderer, const char* name);
        void UpdateUniformLocations(int32 programHandle) override;
        void UploadUniforms(renderer::IShaderManager& manager, bool force) override;
        // The renderer dropped every program: forget ours without touching it.
        void ForgetProgram();

        int32 GetProgramId() const { return m_programId; }
        // Index of the attribute in the program's table, KNoAttribute when the program has none.
        uint8 GetAttribute(int32 which) const { return m_attributes[which]; }
        void SetColor(float r, float g, float b, float a);

    private:
        struct TUniform
        {
            const char* name;
            int32 location = -1;
            bool dirty = true;
        };
        int32 m_programId = -1;
        uint8 m_attributes[KAttributes] = {KNoAttribute, KNoAttribute, KNoAttribute, KNoAttribute,
                                           KNoAttribute};
        Mat4<float> m_mvp;
        int32 m_texture = 1;
        float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        TUniform m_uMvp{"u_mvp"}, m_sTexture{"s_texture"}, m_uColor{"u_color"};
        renderer::IShaderProgram* m_program = nullptr;
        renderer::IRenderer* m_pRenderer = nullptr;
    };

    CPrimitiveRenderer() = default;
    virtual ~CPrimitiveRenderer();
    CPrimitiveRenderer(const CPrimitiveRenderer&) = delete;
    CPrimitiveRenderer& operator=(const CPrimitiveRenderer&) = delete;

    // Creates "defaultStylePrimitiveShader" from the default stages for the current key.
    virtual void InitDefaultShader(renderer::IRenderer* renderer);
    // Whether DrawBuffer would draw anything of this buffer with the current settings.
    virtual bool HasGeometry(const PrimitiveBuffer& buffer) const = 0;
    virtual void DrawBuffer(const PrimitiveBuffer& buffer) = 0;

    // Draws with the current key's program; nothing (and no state change) for a buffer that was
    // never uploaded or has nothing to draw. The key returns to 0.
    void RenderBuffer(const PrimitiveBuffer& buffer);
    void SetShaderKey(int32 key) { m_key = key; }
    int32 GetShaderKey() const { return m_key; }

    // Creates (or re-creates) the program of a key.
    bool CreateProgram(int32 key, const char* fragmentSource, const char* vertexSource,
                       renderer::IRenderer* renderer, const char* name);
    // The shader of a key (made empty when missing).
    PrimitiveShader* GetShader(int32 key);
    void ForgetPrograms();
    void SetRenderer(renderer::IRenderer* renderer) { m_pRenderer = renderer; }

protected:
    // Binds the program of the current key; false without one.
    bool UseCurrentProgram();
    // Sets stream `attribute` of the call when the shader has the attribute.
    void SetStream(renderer::TDrawCall& call, const PrimitiveShader& shader, int32 attribute,
                   const renderer::TVertexStream& stream) const;

    renderer::IRenderer* m_pRenderer = nullptr;
    map<int32, PrimitiveShader*> m_shaders;
    int32 m_key = 0;
};

class PrimitivePolyLineRenderer : public CPrimitiveRenderer
{
public:
    enum : int32 { KDefault = 0, KBlur = 1, KPattern = 2 };

    bool HasGeometry(const PrimitiveBuffer& buffer) const override;
    void DrawBuffer(const PrimitiveBuffer& buffer) override;

    void SelectSet(int32 set) { m_set = set & 1; }
    int32 GetSet() const { return m_set; }
    void SetPatternTexture(int32 id)
    {
        m_patternTexture = id;
        m_hasPattern = id != -1;
    }
    int32 GetPatternTexture() const { return m_patternTexture; }
    // Clip-space x, y that replace matrix 2's translation while drawing; (0, 0) = none.
    void SetDrawShift(float x, float y)
    {
        m_shift[0] = x;
        m_shift[1] = y;
    }

private:
    int32 m_set = 0;
    int32 m_patternTexture = -1;
    bool m_hasPattern = false;
    float m_shift[2] = {0.0f, 0.0f};
};

class PrimitivePolygonRenderer : public CPrimitiveRenderer
{
public:
    enum : int32 { KFill = 0, KTextured = 2 };

    bool HasGeometry(const PrimitiveBuffer& buffer) const override;
    void DrawBuffer(const PrimitiveBuffer& buffer) override;
    // id > 0: the next draw uses the textured program with this texture.
    void SetFillTexture(int32 id);

private:
    int32 m_fillTexture = -1;
};

class PrimitivesRenderer : public renderer::IRenderingListener, public zpAlloc
{
public:
    PrimitivesRenderer() = default;
    ~PrimitivesRenderer() override;
    PrimitivesRenderer(const PrimitivesRenderer&) = delete;
    PrimitivesRenderer& operator=(const PrimitivesRenderer&) = delete;

    // Creates the five programs when needed, keeps the renderer and listens to it.
    void InitShaders(renderer::IRenderer* renderer);
    // Re-creates the programs first after a context reset; then draws by the buffer's kind.
    void RenderPrimitiveBuffer(const PrimitiveBuffer& buffer);
    // 1: polyline renderer, 2: polygon renderer, else null.
    CPrimitiveRenderer* GetRenderer(int32 kind);
    PrimitivePolyLineRenderer& GetPolyLineRenderer() { return m_polyLine; }
    PrimitivePolygonRenderer& GetPolygonRenderer() { return m_polygon; }

    // The renderer dropped its GPU objects: every program is created again on the next draw.
    void OnResourcesReleased() override;
    void ContextReset() { OnResourcesReleased(); }
    bool NeedsInit() const { return m_needsInit; }
    // Program creations so far (tests).
    uint32 GetInitCount() const { return m_inits; }

private:
    void CreatePrograms(renderer::IRenderer* renderer);

    PrimitivePolyLineRenderer m_polyLine;
    PrimitivePolygonRenderer m_polygon;
    renderer::IRenderer* m_pRenderer = nullptr;
    bool m_needsInit = true;
    bool m_registered = false;
    uint32 m_inits = 0;
};

} // namespace zp
