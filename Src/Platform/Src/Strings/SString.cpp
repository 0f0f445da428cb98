// Fixed strings over a buffer they do not own (the attaching is shared by both widths).

#include "Platform/Strings/SString.h"

namespace zp {

StringAS::StringAS(const char* s) : StringABase(2)
{
    AttachView(s, "zp::StringAS::StringAS");
}

StringAS::StringAS(char* buffer, uint32 size) : StringABase(2)
{
    AttachBuffer(buffer, size);
}

StringWS::StringWS(const wchar16* s) : StringWBase(2)
{
    AttachView(s, "zp::StringWS::StringWS");
}

StringWS::StringWS(wchar16* buffer, uint32 size) : StringWBase(2)
{
    AttachBuffer(buffer, size);
}

} // namespace zp
