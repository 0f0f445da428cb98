#include "Engine/Sdk/Online/WorldMapDB.h"

namespace tevImpl {

int32_t CreateWorldMapDB(CWorldMapDB*& out)
{
    out = new CWorldMapDB(); // the core heap answers null when it has no memory
    if (!out)
        return -14;
    return out->InitMap();
}

} // namespace tevImpl
