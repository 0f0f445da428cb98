// Every operation of Vec2 exists for each of the seven element types, used or not.

#include "Platform/Math/Vectors/Vector2.h"

namespace zp {

template class Vec2<int16>;
template class Vec2<uint16>;
template class Vec2<int32>;
template class Vec2<float>;
template class Vec2<double>;
template class Vec2<Fixed<int, 16>>;
template class Vec2<int64>;

} // namespace zp
