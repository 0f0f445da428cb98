// The world-map header container: one sequential pass over the file.

#include "DBReader/Storage/Header/QTMapHeader.h"

#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

bool CQTMapHeader::AddSectionHandler(uint32 id, const TMemHandler& handler)
{
    if (m_MemHandlers.find(id) != m_MemHandlers.end())
        return true; // the first handler stays
    m_MemHandlers.insert(id, handler);
    return !m_MemHandlers.alloc_failed();
}

bool CQTMapHeader::AddFileSectionHandler(uint32 id, const TFileHandler& handler)
{
    if (m_FileHandlers.find(id) != m_FileHandlers.end())
        return true;
    m_FileHandlers.insert(id, handler);
    return !m_FileHandlers.alloc_failed();
}

bool CQTMapHeader::Initialize(const wchar16* path)
{
    shared_ptr<BinFile> file = make_shared<BinFile>();
    if (!file || !file->Open(path, FileRead)) {
        ZP_LOG(Log::Error, "<%s><%s> Error opening world map header", "DBReader",
               "DBReader::CQTMapHeader::Initialize");
        return false;
    }
    m_FileSize = static_cast<uint32>(file->GetSize());
    shared_ptr<BinMem> mem;
    while (static_cast<uint32>(file->Tell()) != m_FileSize) {
        uint8 id = 0;
        uint32 length = 0;
        if (!file->Read(id) || !file->Read(length))
            return false;
        if (length == 0)
            continue;
        // A length past the end of the file fails here rather than in a copy or skip.
        if (length > m_FileSize - static_cast<uint32>(file->Tell()))
            return false;
        auto fileHandler = m_FileHandlers.find(id);
        if (fileHandler != m_FileHandlers.end() && !fileHandler->second(file))
            return false;
        auto memHandler = m_MemHandlers.find(id);
        if (memHandler != m_MemHandlers.end()) {
            // Reuse the previous section's buffer unless a handler kept it.
            if (mem && mem.use_count() <= 1)
                mem->SetSize(0);
            else
                mem = make_shared<BinMem>();
            if (!mem || !mem->CopyFrom(*file, file->Tell(), 0, length))
                return false;
            mem->SeekStart();
            if (!memHandler->second(mem))
                return false;
        } else if (!file->Skip(length)) {
            return false;
        }
    }
    return true;
}

} // namespace DBReader
