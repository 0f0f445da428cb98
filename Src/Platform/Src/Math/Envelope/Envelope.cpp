// The instances of Envelope (one per coordinate type) and its one assertion.

#include "Platform/Math/Envelope.h"

#include "Platform/Utils/System.h"

#include <cstdio>

namespace zp {

void EnvelopeNoOpposite(const char* typeName)
{
    char function[96];
    std::snprintf(function, sizeof(function), "zp::Envelope<%s>::GetOppositePosition", typeName);
    System::Assert(false, "false", function, __FILE__, __LINE__);
}

template class Envelope<int16>;
template class Envelope<int32>;
template class Envelope<int64>;
template class Envelope<float>;
template class Envelope<double>;
template class Envelope<Fixed<int, 16>>;

} // namespace zp
