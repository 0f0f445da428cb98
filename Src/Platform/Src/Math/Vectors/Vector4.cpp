// Every operation of Vec4 exists for int, float and double, used or not.

#include "Platform/Math/Vectors/Vector4.h"

namespace zp {

template class Vec4<int32>;
template class Vec4<float>;
template class Vec4<double>;

} // namespace zp
