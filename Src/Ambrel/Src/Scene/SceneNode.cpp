// The scene node base and the concrete node.

#include "Ambrel/Scene/SceneNode.h"

#include <utility>

namespace zp {

bool ISceneNode::SetGeoPosition(double, double, float, uint32)
{
    return false;
}

Quat<double> ISceneNode::GetOrientationAtHeading(const double&) const
{
    return Quat<double>::Identity();
}

void ISceneNode::SetColor(double, double, double, double) {}

void ISceneNode::GetColor(double& red, double& green, double& blue, double& alpha) const
{
    red = green = blue = alpha = 0.0;
}

bool ISceneNode::SetAnimation(TSceneAnimation)
{
    return false; // the argument's reference goes with it
}

bool ISceneNode::ClearAnimation()
{
    return false;
}

void ISceneNode::SetHidden(bool) {}

bool ISceneNode::IsHidden() const
{
    return false;
}

void ISceneNode::SetViewValue(ICameraView*, int32) {}

int32 ISceneNode::GetViewValue(ICameraView*) const
{
    return 0;
}

void ISceneNode::SetParent(ISceneNode* parent)
{
    m_parent = parent;
}

void ISceneNode::ClearParent()
{
    m_parent = nullptr;
}

ISceneNode* ISceneNode::GetParent() const
{
    return m_parent;
}

ISceneNode* ISceneNode::GetParentRoot()
{
    return m_parent ? m_parent->GetRoot() : nullptr;
}

bool ISceneNode::GetNextFramePositionAndOrientation(ICameraView*, Vec3<double>&, Quat<double>&)
{
    return true;
}

bool ISceneNode::GetScreenRect(TSceneRect&, ICameraView*)
{
    return false;
}

ISceneNode* ISceneNode::GetRoot()
{
    return m_parent ? m_parent->GetRoot() : this;
}

bool SceneNode::SetPosition(const Vec3<double>& position)
{
    m_position = position;
    return true;
}

bool SceneNode::SetOrientation(const Quat<double>& orientation)
{
    m_orientation = orientation;
    return true;
}

void SceneNode::SetColor(double red, double green, double blue, double alpha)
{
    m_color[0] = red;
    m_color[1] = green;
    m_color[2] = blue;
    m_color[3] = alpha;
}

void SceneNode::GetColor(double& red, double& green, double& blue, double& alpha) const
{
    red = m_color[0];
    green = m_color[1];
    blue = m_color[2];
    alpha = m_color[3];
}

bool SceneNode::SetAnimation(TSceneAnimation animation)
{
    m_animation = std::move(animation); // the previous callable loses this node's reference
    return true;
}

bool SceneNode::ClearAnimation()
{
    m_animation = TSceneAnimation();
    return true;
}

} // namespace zp
