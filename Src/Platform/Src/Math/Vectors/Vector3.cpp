// Every operation of Vec3 exists for int, float and double, used or not.

#include "Platform/Math/Vectors/Vector3.h"

namespace zp {

template class Vec3<int32>;
template class Vec3<float>;
template class Vec3<double>;

} // namespace zp
