#pragma once

// What a camera asks of the root of its scene-node chain: the globe's centre and radius in scene
// units and the value of the globe's level table at a fractional level. The map scene's globe
// object implements it; a camera whose root does not answers with centre (0, 0, 0), radius 1 and
// level value 0.
//
// Threads: the scene's render thread.

#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

class IGlobeRoot
{
public:
    virtual ~IGlobeRoot() = default;
    virtual void GetGlobeCenterAndRadius(Vec3<double>& centre, double& radius) const = 0;
    virtual double GetLevelValue(double level) const = 0;
};

} // namespace zp
