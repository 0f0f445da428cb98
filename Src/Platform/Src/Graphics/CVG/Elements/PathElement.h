#pragma once

// The path element: the flags word, path commands (codes 7-20: moves, lines, cubic curves
// absolute and relative, smooth curves, close, end of path) drawn as they are read, then the
// paint attributes. The bounds (for gradients relative to the bounding box) are kept while the
// commands draw; curves add 11 samples each. The last point, the reflection point and the curve
// flag carry over between paths; the bounds restart at every path (Reset).
// Threads: the renderer's (one image at a time, under its lock).

#include "Graphics/CVG/Elements/GraphicsElements.h"

namespace zp {

class CPathElement : public IGraphicsElement
{
public:
    enum : uint32 { KFirstCommand = 7, KCommandCount = 14 };

    class ICommand : public zpAlloc
    {
    public:
        explicit ICommand(CPathElement* path) : m_path(path) {}
        virtual ~ICommand() = default;
        // True to go on with the next command; false ends the path (end of path, or operands
        // that cannot be read).
        virtual bool Execute(CCairoMgr& manager, ICVGImageStream& stream, CPathElement* path) = 0;

    protected:
        CPathElement* m_path;
    };

    explicit CPathElement(ElementsMgr* owner) : IGraphicsElement(owner) {}
    ~CPathElement() override;

    void Reset() override;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;
    // The command of a code (7-20), made on first use; null for other codes.
    ICommand* GetCommand(uint32 code);

    // For the commands.
    void RecordPoint(float x, float y);
    // Samples the cubic curve (last point, p1, p2, p3) into the bounds, then records p3.
    void RecordCurve(float x1, float y1, float x2, float y2, float x3, float y3);
    void SetReflection(float x, float y, bool curve)
    {
        m_reflection[0] = x;
        m_reflection[1] = y;
        m_curveFlag = curve ? 1 : 0;
    }
    void ClearCurveFlag() { m_curveFlag = 0; }
    bool HasCurve() const { return m_curveFlag != 0; }
    float ReflectionX() const { return m_reflection[0]; }
    float ReflectionY() const { return m_reflection[1]; }

private:
    ICommand* CreateCommand(uint32 code);

    ICommand** m_commands = nullptr;
    uint8 m_firstPoint = 1;
    Envelope<float> m_bounds;
    float m_last[2] = {0, 0};
    float m_reflection[2] = {-1.0f, -1.0f};
    uint8 m_curveFlag = 0;
};

} // namespace zp
