#pragma once

// Scene nodes: everything the map scene places in its 3-D world (the camera, the globe object,
// mesh objects) is an ISceneNode. Positions are scene units (globe centre at the origin, radius
// 1 = 6,371,000 m), orientations unit quaternions (x, y, z, w).
//
// A node links to its parent (not owned); there are no child lists. GetRoot walks the chain
// through each parent's own GetRoot, so a node that overrides GetRoot (the globe object) ends
// the walk for every node below it.
//
// ISceneNode answers the operations it does not leave abstract with inert defaults; SceneNode
// stores position, orientation, scale, colour, animation and a user pointer.
//
// Threads: a node belongs to the scene's render thread; nothing here locks.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_function.h"
#include "Platform/Types.h"

namespace zp {

class ICameraView; // the 3-D camera view of a map view

// A node's animation: (time, position out, orientation out) -> scale.
using TSceneAnimation = function<double, double, Vec3<double>&, Quat<double>&>;

// A screen rectangle in pixels.
struct TSceneRect
{
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;
};

class ISceneNode : public zpAlloc
{
public:
    ISceneNode() = default;
    ISceneNode(const ISceneNode&) = delete;
    ISceneNode& operator=(const ISceneNode&) = delete;
    virtual ~ISceneNode() = default;

    virtual bool SetPosition(const Vec3<double>& position) = 0;
    // Places a drawable node by geographic coordinates; the base stores nothing.
    virtual bool SetGeoPosition(double lon, double lat, float altitude, uint32 options);
    virtual const Vec3<double>& GetPosition() const = 0;
    virtual bool SetOrientation(const Quat<double>& orientation) = 0;
    virtual const Quat<double>& GetOrientation() const = 0;
    // The orientation of a node on the globe turned by heading degrees; the base: identity.
    virtual Quat<double> GetOrientationAtHeading(const double& heading) const;
    virtual void SetScale(double scale) = 0;
    virtual double GetScale() const = 0;
    virtual void SetColor(double red, double green, double blue, double alpha);
    // The base keeps no colour: (0, 0, 0, 0).
    virtual void GetColor(double& red, double& green, double& blue, double& alpha) const;
    // The base stores no animation: the argument is released, false.
    virtual bool SetAnimation(TSceneAnimation animation);
    virtual bool ClearAnimation();
    virtual void SetHidden(bool hidden);
    virtual bool IsHidden() const;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetViewValue(ICameraView* view, int32 value);
    virtual int32 GetViewValue(ICameraView* view) const;
    virtual void SetParent(ISceneNode* parent);
    virtual void ClearParent();
    virtual ISceneNode* GetParent() const;
    // Null without a parent, else the parent's GetRoot.
    virtual ISceneNode* GetParentRoot();
    // The pose the camera view should take for the coming frame; the base leaves both
    // unchanged and answers true.
    virtual bool GetNextFramePositionAndOrientation(ICameraView* view, Vec3<double>& position,
                                                    Quat<double>& orientation);
    virtual bool GetScreenRect(TSceneRect& rect, ICameraView* view);
    // This node without a parent, else the parent's GetRoot.
    virtual ISceneNode* GetRoot();

private:
    ISceneNode* m_parent = nullptr; // not owned
};

class SceneNode : public ISceneNode
{
public:
    SceneNode() = default;
    SceneNode(const Vec3<double>& position, const Quat<double>& orientation)
        : m_position(position), m_orientation(orientation)
    {
    }
    ~SceneNode() override = default; // releases the animation's reference

    bool SetPosition(const Vec3<double>& position) override;
    const Vec3<double>& GetPosition() const override { return m_position; }
    // Stored unchanged, not normalised.
    bool SetOrientation(const Quat<double>& orientation) override;
    const Quat<double>& GetOrientation() const override { return m_orientation; }
    void SetScale(double scale) override { m_scale = scale; }
    double GetScale() const override { return m_scale; }
    void SetColor(double red, double green, double blue, double alpha) override;
    void GetColor(double& red, double& green, double& blue, double& alpha) const override;
    bool SetAnimation(TSceneAnimation animation) override;
    bool ClearAnimation() override;
    const TSceneAnimation& GetAnimation() const { return m_animation; }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }

private:
    Vec3<double> m_position;
    Quat<double> m_orientation;
    double m_scale = 1.0;
    double m_color[4] = {1.0, 1.0, 1.0, 1.0};
    TSceneAnimation m_animation;
    void* m_userData = nullptr; // not owned
};

} // namespace zp
