#pragma once

// tevImpl::CFileSystem and tevImpl::CRenderingUtils, the SDK's IFileSystem and IRenderingUtils
// (no data). Text drawing and measuring need the font renderer of the map screens, which is not
// built yet: both answer -2 (after the pixel-format check of DrawText).
//
// Threads: CFileSystem any thread; CRenderingUtils the rendering thread.

#include "tev/IFileSystem.h"

#include "Platform/Alloc/MemMgr.h"

namespace tevImpl {

class CFileSystem : public tev::IFileSystem, public zp::zpAlloc
{
public:
    int32_t GetFolderContent(const tev::IString& path, const tev::IString& fileFilter,
                             const tev::IString& folderFilter, tev::FileSystemFolder& out,
                             bool recursive) const override;
    int32_t GetLastPathElement(const tev::IString& path, tev::IString& out) const override;
    int32_t GetFileTitle(const tev::IString& path, tev::IString& out) const override;
    int32_t GetExtension(const tev::IString& path, tev::IString& out) const override;
    int32_t GetParentFolder(const tev::IString& path, tev::IString& out) const override;
    int32_t CreateFolder(const tev::IString& path, bool forFile) const override;
    int32_t DeleteFile(const tev::IString& path) const override;
};

class CRenderingUtils : public tev::IRenderingUtils, public zp::zpAlloc
{
public:
    int32_t DrawText(tev::IBitmap& target, const tev::IString& text, int32_t fontSize, int32_t x,
                     int32_t y, const uint32_t& colour, int32_t first, int32_t second,
                     float angle) const override;
    int32_t MeasureText(const tev::IString& text, int32_t fontSize, int32_t out[2]) const override;
};

} // namespace tevImpl
