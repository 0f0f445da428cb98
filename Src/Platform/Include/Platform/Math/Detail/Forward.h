#pragma once

// Forward declarations of the 3-D value types, which refer to one another: each header defines
// its own class and includes Detail/CrossOps.h at its end, where the members that need the other
// types are defined once all classes are complete.

namespace zp {
template <typename T> class Vec3;
template <typename T> class Vec4;
template <typename T> class Mat3;
template <typename T> class Mat4;
template <typename T> class Quat;
} // namespace zp
