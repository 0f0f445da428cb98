#pragma once

// Shader objects and linked programs. An IShader is GLSL text with a type and a name (not a GL
// object: the shader manager compiles it on demand and deletes the GL shader once linked). A
// CShaderProgram is one linked GL program with its attribute table and the listeners that hear
// when it becomes current or is about to draw. Render thread only.

#include "Platform/STL/stl_set.h"
#include "Platform/Strings/StringA.h"
#include "Renderer/RendererTypes.h"

namespace renderer {

class IShaderManager;

// Semantic bits of an attribute (also the bits of a draw's attribute mask).
enum EShaderSemantic : uint8 {
    ESS_Position = 1,
    ESS_TexCoord = 2,
    ESS_Color = 4,
    ESS_Normal = 8,
    ESS_Unknown = 16,
};

struct TShaderAttribute
{
    const char* name = "";
    uint8 semantic = ESS_Unknown;
    int32 location = -1; // -1: not known (yet) or dropped by the GLSL compiler
};

class IShader
{
public:
    virtual ~IShader() = default;
    // 0 vertex, 1 fragment.
    virtual int32 GetType() const = 0;
    // The whole zero-terminated GLSL text.
    virtual const char* GetSource() const = 0;
    virtual const char* GetName() const = 0;
};

class IVertexShader : public IShader
{
public:
    // Record i for i below GetAttributeCount (not checked).
    virtual const TShaderAttribute& GetAttribute(uint32 index) const = 0;
    // 0: the attributes are read from GL after linking.
    virtual uint32 GetAttributeCount() const { return 0; }
};

class IFragmentShader : public IShader
{
};

class IShaderListener
{
public:
    virtual ~IShaderListener() = default;
    // True asks for UpdateUniformLocations at every UseProgram, not only the first.
    virtual bool NeedsUniformRefresh() { return false; }
    // The program just became current: fetch the uniform locations of this listener.
    virtual void UpdateUniformLocations(int32 programHandle) = 0;
    // The program is about to draw: set the uniforms through the manager's setters.
    virtual void UploadUniforms(IShaderManager& manager, bool programChanged) = 0;
};

using TShaderListeners = zp::set<IShaderListener*>;

class IShaderProgram
{
public:
    virtual ~IShaderProgram() = default;
    virtual const char* GetName() const = 0;
    virtual int32 GetHandle() const = 0;
    virtual const TShaderListeners& GetListeners() const = 0;
    virtual void AddListener(IShaderListener* listener) = 0;
    // True when no listener is left.
    virtual bool RemoveListener(IShaderListener* listener) = 0;
    // The invalid attribute ("invalid", location -1) for an index not below the count.
    virtual const TShaderAttribute& GetAttribute(uint32 index) const = 0;
    virtual uint32 GetAttributeCount() const = 0;
    // The index of the first of all eight records named so, or 255.
    virtual uint32 FindAttribute(const char* name) const = 0;
};

class CShaderProgram : public IShaderProgram
{
public:
    static constexpr uint32 KMaxAttributes = 8;
    static constexpr uint32 KNotFound = 255;

    CShaderProgram(const char* name, IShaderListener* listener);

    const char* GetName() const override { return m_name.GetPtr(); }
    int32 GetHandle() const override { return m_handle; }
    const TShaderListeners& GetListeners() const override { return m_listeners; }
    void AddListener(IShaderListener* listener) override;
    bool RemoveListener(IShaderListener* listener) override;
    const TShaderAttribute& GetAttribute(uint32 index) const override;
    uint32 GetAttributeCount() const override { return m_attributeCount; }
    uint32 FindAttribute(const char* name) const override;

    // --- Manager side ---
    void SetHandle(int32 handle) { m_handle = handle; }
    // Sets record index (below KMaxAttributes): the name is copied.
    void SetAttribute(uint32 index, const char* name, uint8 semantic, int32 location);
    void SetAttributeCount(uint32 count) { m_attributeCount = uint8(count); }
    void SetAttributeLocation(uint32 index, int32 location)
    {
        m_attributes[index].location = location;
    }
    bool LocationsStale() const { return m_locationsStale != 0; }
    void SetLocationsStale(bool stale) { m_locationsStale = stale ? 1 : 0; }

private:
    zp::StringA m_name;
    int32 m_handle = -1;
    TShaderListeners m_listeners;
    // Names live in m_attributeNames; the records point into them.
    TShaderAttribute m_attributes[KMaxAttributes];
    zp::StringA m_attributeNames[KMaxAttributes];
    TShaderAttribute m_invalid;
    uint8 m_attributeCount = 0;
    uint8 m_locationsStale = 1;
};

} // namespace renderer
