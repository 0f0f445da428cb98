#pragma once

// CQTMapHeader: the world-map header file's container. The file is a headerless run of
// records [uint8 id][uint32 length][length bytes of payload] up to its end; the container knows
// nothing of the payloads and hands each one to the handler registered for its id, in file order.
// Lives on the stack of whoever opens the map: built, filled with handlers, initialised once.
// One thread.

#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace DBReader {

class CQTMapHeader
{
public:
    // A handler takes the section (a memory copy of its payload, rewound; or the open header
    // file positioned at the payload, which the handler must leave there) and answers whether
    // the section was good.
    using TMemHandler = zp::function<bool, zp::shared_ptr<zp::BinMem>>;
    using TFileHandler = zp::function<bool, zp::shared_ptr<zp::BinFile>>;

    CQTMapHeader() = default;
    CQTMapHeader(const CQTMapHeader&) = delete;
    CQTMapHeader& operator=(const CQTMapHeader&) = delete;

    // The first registration of an id stays. False only when memory is exhausted.
    bool AddSectionHandler(zp::uint32 id, const TMemHandler& handler);
    bool AddFileSectionHandler(zp::uint32 id, const TFileHandler& handler);

    // Reads the file and dispatches its sections; true when the whole file was read and every
    // handler answered true. Only a failure to open the file is logged here.
    bool Initialize(const zp::wchar16* path);

    zp::uint32 GetFileSize() const { return m_FileSize; }

private:
    zp::map<zp::uint32, TMemHandler> m_MemHandlers;
    zp::map<zp::uint32, TFileHandler> m_FileHandlers;
    zp::uint32 m_FileSize = 0;
};

} // namespace DBReader
