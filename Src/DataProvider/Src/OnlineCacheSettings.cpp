// The storage settings that an information reply carries for the stores of the online caches.

#include "DataProvider/OnlineCache.h"

#include "Tile/InfoDecoder.h"

#include "Platform/Strings/Printf.h"

namespace dp::cache {

bool COnlineCache::ReadStorageSize(zp::BinMem& reply, zp::int64& size)
{
    reply.SeekStart();
    TInfo info;
    if (!DecodeInfo(reply, info) || info.blockSize == 0)
        return false;
    zp::BinMem block(reply.GetData() + info.blockOffset, info.blockSize, false);
    tb::COverlayInfoDecode decoder;
    if (!decoder.DecodeStorageSettings(block))
        return false;
    size = decoder.GetStorageSize();
    // A size from the server decides the size of every page: a wild one is not taken.
    return size >= 0 && size <= KMaxStorageSize;
}

zp::StringW COnlineCache::MakeStoreName() const
{
    char name[48];
    zp::SnPrintfA(name, sizeof(name), "prv%u_prm%u", zp::uint32(m_type), m_param);
    zp::StringW out;
    out.Set(name);
    return out;
}

} // namespace dp::cache
