#include "addressinfo.h"

#include "sdktext.h"

namespace Tarvune {

QString AddressInfo::field(int id) const
{
    const tev::IAddressInfo *address = GetImpl();
    return address ? fromSdkString(address->GetField(id)) : QString();
}

void AddressInfo::setField(int id, const QString &text)
{
    const tev::String value = toSdkString(text);
    if (tev::IAddressInfo *address = Detach())
        if (value.GetImpl())
            address->SetField(*value.GetImpl(), id);
}

} // namespace Tarvune
