// The path element and its commands.

#include "Graphics/CVG/Elements/PathElement.h"

#include "Graphics/CVG/CVGImageStream.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

using P = Vec2<float>;

// A repeat count: a number truncated toward zero; 0 or less repeats nothing.
bool ReadCount(ICVGImageStream& stream, int32& count)
{
    float value = 0;
    if (!stream.Read(value))
        return false;
    count = DoubleToInt<int32>(value);
    return true;
}

P CurrentPoint(CCairoMgr& manager)
{
    double x = 0, y = 0;
    manager.GetCurrentPoint(x, y);
    return P(static_cast<float>(x), static_cast<float>(y));
}

class CMoveTo : public CPathElement::ICommand
{
public:
    CMoveTo(CPathElement* path, bool relative) : ICommand(path), m_relative(relative) {}
    bool Execute(CCairoMgr& manager, ICVGImageStream& stream, CPathElement*) override
    {
        float x = 0, y = 0;
        if (!stream.Read(x) || !stream.Read(y))
            return false;
        if (m_relative) {
            const P c = CurrentPoint(manager);
            m_path->RecordPoint(c.x + x, c.y + y);
            manager.RelMoveTo(x, y);
        } else {
            m_path->RecordPoint(x, y);
            manager.MoveTo(x, y);
        }
        m_path->ClearCurveFlag();
        return true;
    }

private:
    bool m_relative;
};

// Lines of one kind (code 9-14): a count, then per line two, or one, numbers.
class CLineCommand : public CPathElement::ICommand
{
public:
    CLineCommand(CPathElement* path, uint32 code) : ICommand(path), m_code(code) {}
    bool Execute(CCairoMgr& manager, ICVGImageStream& stream, CPathElement*) override
    {
        int32 count = 0;
        if (!ReadCount(stream, count))
            return false;
        const bool pair = m_code == 9 || m_code == 10;
        for (int32 i = 0; i < count; ++i) {
            float a = 0, b = 0;
            if (!stream.Read(a) || (pair && !stream.Read(b)))
                return false;
            const P c = CurrentPoint(manager);
            switch (m_code) {
            case 9:
                m_path->RecordPoint(a, b);
                manager.LineTo(a, b);
                break;
            case 10:
                m_path->RecordPoint(c.x + a, c.y + b);
                manager.RelLineTo(a, b);
                break;
            case 11:
                m_path->RecordPoint(a, c.y);
                manager.HorizontalLineTo(a);
                break;
            case 12:
                m_path->RecordPoint(c.x + a, c.y);
                manager.RelHorizontalLineTo(a);
                break;
            case 13:
                m_path->RecordPoint(c.x, a);
                manager.VerticalLineTo(a);
                break;
            default:
                m_path->RecordPoint(c.x, c.y + a);
                manager.RelVerticalLineTo(a);
                break;
            }
        }
        m_path->ClearCurveFlag();
        return true;
    }

private:
    uint32 m_code;
};

// Cubic curves (codes 15-18): full or smooth, absolute or relative.
class CCurveCommand : public CPathElement::ICommand
{
public:
    CCurveCommand(CPathElement* path, bool smooth, bool relative)
        : ICommand(path), m_smooth(smooth), m_relative(relative)
    {
    }
    bool Execute(CCairoMgr& manager, ICVGImageStream& stream, CPathElement*) override
    {
        int32 count = 0;
        if (!ReadCount(stream, count))
            return false;
        // No curve: a smooth curve after this reflects about the current point itself.
        P reflection = CurrentPoint(manager);
        P prev2, prev3; // the previous curve's second control and end, in its own operands
        for (int32 i = 0; i < count; ++i) {
            float v[6];
            const int32 n = m_smooth ? 4 : 6;
            for (int32 k = 0; k < n; ++k) {
                if (!stream.Read(v[k]))
                    return false;
            }
            const P start = CurrentPoint(manager);
            P c1, c2, end; // operands as issued (relative to start when relative)
            if (m_smooth) {
                c2 = P(v[0], v[1]);
                end = P(v[2], v[3]);
                if (i > 0)
                    c1 = m_relative ? P(prev3.x - prev2.x, prev3.y - prev2.y)
                                    : P(2 * prev3.x - prev2.x, 2 * prev3.y - prev2.y);
                else if (m_path->HasCurve())
                    c1 = m_relative
                             ? P(start.x - m_path->ReflectionX(), start.y - m_path->ReflectionY())
                             : P(2 * start.x - m_path->ReflectionX(),
                                 2 * start.y - m_path->ReflectionY());
                else
                    c1 = m_relative ? P(0, 0) : start;
            } else {
                c1 = P(v[0], v[1]);
                c2 = P(v[2], v[3]);
                end = P(v[4], v[5]);
            }
            const P o = m_relative ? start : P(0, 0);
            m_path->RecordCurve(o.x + c1.x, o.y + c1.y, o.x + c2.x, o.y + c2.y, o.x + end.x,
                                o.y + end.y);
            if (m_relative)
                manager.RelCurveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            else
                manager.CurveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            reflection = P(o.x + c2.x, o.y + c2.y);
            prev2 = c2;
            prev3 = end;
        }
        m_path->SetReflection(reflection.x, reflection.y, true);
        return true;
    }

private:
    bool m_smooth;
    bool m_relative;
};

class CClosePath : public CPathElement::ICommand
{
public:
    using ICommand::ICommand;
    bool Execute(CCairoMgr& manager, ICVGImageStream&, CPathElement*) override
    {
        manager.ClosePath();
        m_path->ClearCurveFlag();
        return true;
    }
};

class CEndOfPath : public CPathElement::ICommand
{
public:
    using ICommand::ICommand;
    bool Execute(CCairoMgr&, ICVGImageStream&, CPathElement*) override
    {
        m_path->ClearCurveFlag();
        return false;
    }
};

} // namespace

CPathElement::~CPathElement()
{
    if (!m_commands)
        return;
    for (uint32 i = 0; i < KCommandCount; ++i)
        delete m_commands[i];
    CoreFree(m_commands);
}

void CPathElement::Reset()
{
    m_firstPoint = 1;
    m_bounds = Envelope<float>();
}

bool CPathElement::GetBounds(Envelope<float>& bounds)
{
    bounds = m_bounds;
    return true;
}

CPathElement::ICommand* CPathElement::CreateCommand(uint32 code)
{
    switch (code) {
    case 7:
    case 8:
        return new CMoveTo(this, code == 8);
    case 15:
    case 16:
    case 17:
    case 18:
        return new CCurveCommand(this, code >= 17, code == 16 || code == 18);
    case 19:
        return new CClosePath(this);
    case 20:
        return new CEndOfPath(this);
    default:
        return new CLineCommand(this, code);
    }
}

CPathElement::ICommand* CPathElement::GetCommand(uint32 code)
{
    if (code < KFirstCommand || code >= KFirstCommand + KCommandCount)
        return nullptr;
    if (!m_commands) {
        m_commands = static_cast<ICommand**>(CoreCalloc(KCommandCount, sizeof(ICommand*)));
        if (!m_commands)
            return nullptr;
    }
    ICommand*& slot = m_commands[code - KFirstCommand];
    if (!slot)
        slot = CreateCommand(code);
    return slot;
}

bool CPathElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    if (!ReadFlags(stream))
        return false;
    for (;;) {
        uint8 code = 0;
        if (!stream.Read(code))
            return false;
        ICommand* command = GetCommand(code);
        if (!command) {
            ZP_LOG(Log::Error, "<%s><%s> Error handling operation type %d", "Platform",
                   "zp::CPathElement::Draw", int32(code));
            return false;
        }
        if (!command->Execute(manager, stream, this) || stream.GetRemaining() == 0)
            return true;
    }
}

void CPathElement::RecordPoint(float x, float y)
{
    m_last[0] = x;
    m_last[1] = y;
    if (m_firstPoint) {
        m_bounds.Set(x, y, x, y, false);
        m_firstPoint = 0;
        return;
    }
    m_bounds.Extend(x, y);
}

void CPathElement::RecordCurve(float x1, float y1, float x2, float y2, float x3, float y3)
{
    const P v[4] = {P(m_last[0], m_last[1]), P(x1, y1), P(x2, y2), P(x3, y3)};
    // t advances by adding 0.1 in double precision: 11 samples, the last just below 1.
    for (double t = 0.0; t <= 1.0; t += 0.1) {
        P p;
        Geometry2D<float>::CubicPointAt(p, v, t);
        if (m_firstPoint) {
            m_bounds.Set(p.x, p.y, p.x, p.y, false);
            m_firstPoint = 0;
        } else {
            m_bounds.Extend(p.x, p.y);
        }
    }
    RecordPoint(x3, y3);
}

} // namespace zp
