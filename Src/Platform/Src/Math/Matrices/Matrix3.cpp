// Every operation of Mat3 exists for int, float and double, used or not.

#include "Platform/Math/Matrices/Matrix3.h"

namespace zp {

template class Mat3<int32>;
template class Mat3<float>;
template class Mat3<double>;

} // namespace zp
