#pragma once

// zp::IStreamSerializable: a value that writes itself to and reads itself from a core stream.
// Both answer false as soon as one read or write fails; fields read before a failure keep their
// new values.

#include "Platform/IO/Stream.h"

namespace zp {

class IStreamSerializable
{
public:
    virtual ~IStreamSerializable() = default;
    virtual bool Deserialize(Stream& stream) = 0;
    virtual bool Serialize(Stream& stream) = 0;
};

} // namespace zp
