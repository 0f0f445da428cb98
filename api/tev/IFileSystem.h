#pragma once

// tev::IFileSystem: path and file questions for clients that hold no engine types (folder
// listings into records come later); tev::IRenderingUtils: text drawn or measured with the engine's
// font renderer into a client's bitmap. Both are stateless services the SDK owns.
//
// Threads: IFileSystem any thread; IRenderingUtils the thread of the engine's rendering objects.

#include "tev/IBitmap.h"
#include "tev/IString.h"

#include <cstdint>

namespace tev {

class IFileSystem
{
public:
    virtual ~IFileSystem() = default;
    // After the last '/', one trailing '/' ignored; empty without '/'.
    virtual int32_t GetLastPathElement(const IString& path, IString& out) const = 0;
    virtual int32_t GetFileTitle(const IString& path, IString& out) const = 0;
    // After the last '.'; empty without one.
    virtual int32_t GetExtension(const IString& path, IString& out) const = 0;
    // Through the last '/' (one trailing '/' ignored); "." without '/', a drive "C:" kept.
    virtual int32_t GetParentFolder(const IString& path, IString& out) const = 0;
    // The folder path names (forFile: the folder that will hold it); 0 or -15.
    virtual int32_t CreateFolder(const IString& path, bool forFile) const = 0;
    // 0, -11 (no such file) or -7 (the file exists but stays).
    virtual int32_t DeleteFile(const IString& path) const = 0;
};

class IRenderingUtils
{
public:
    virtual ~IRenderingUtils() = default;
    // 0, -4 for a pixel format other than 1, 3, 5, -2 when no font renderer exists.
    virtual int32_t DrawText(IBitmap& target, const IString& text, int32_t fontSize, int32_t x,
                             int32_t y, const uint32_t& colour, int32_t first, int32_t second,
                             float angle) const = 0;
    // out[0] the width, out[1] the pixel size in effect; -2 when no font renderer exists.
    virtual int32_t MeasureText(const IString& text, int32_t fontSize, int32_t out[2]) const = 0;
};

} // namespace tev
