#pragma once

// tev::Image: the client's wrapper of an IIcon (shareable kind). Default-constructed it holds the
// process-wide empty icon (uid -1, not valid); copies share the implementation.

#include "tev/ApiObject.h"
#include "tev/IIcon.h"

namespace tev {

template <> struct ApiTraits<IIcon> : ApiTraitsBase<IIcon>
{
    static int32_t Create(ISdk& sdk, IIcon*& out) { return sdk.CreateIcon(out); }
    static void Assign(IIcon& target, const IIcon& source) { target.Assign(source); }
};

class Image : public ApiObject<IIcon, true>
{
public:
    Image() = default;
    IIcon* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Image>;
};

} // namespace tev
