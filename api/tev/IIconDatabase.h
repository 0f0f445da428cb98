#pragma once

// tev::IIconDatabase: the engine's store of icon images, one per SDK (owned by it; the client
// never deletes it). Built-in icons (kind 0) come from the read-only icon file of the resources,
// icons the application adds (kind 5, uid from the image's CRC-32) live in the read-write one.
//
// Codes: 0 success; -4 unsupported kind or image type, -5 image already stored (the out icon
// then names it), -6 file or decoding failure, -11 not found, -12 index out of range, -14 no
// memory, -15 bad input, -17 no read-write file, -36 a file to read is missing.
// Threads: the main thread.

#include "tev/IIcon.h"
#include "tev/IString.h"
#include "tev/ITransferStatistics.h" // ISdkOwner

#include <cstdint>

namespace tev {

class IDataBuffer;

class IIconDatabase : public ISdkOwner
{
public:
    ~IIconDatabase() override = default;
    // A new icon object for the uid with one reference for the caller (2147483647: the empty
    // icon of that uid).
    virtual int32_t GetIcon(IIcon*& out, int32_t uid) = 0;
    // Indexes address the read-only file's uids in ascending order, then the read-write one's.
    virtual int32_t GetIconByIndex(IIcon*& out, int32_t index) = 0;
    virtual int32_t GetIconCount() = 0;
    // Adds every image of another icon file to the read-write file: the number of new icons, or
    // the code that stopped the import.
    virtual int32_t ImportIcons(const IString& path) = 0;
    // Image formats: 0 BMP, 1 JPEG, 2 GIF, 3 PNG, 4 TGA, 6 detected from the bytes.
    virtual int32_t AddIcon(IIcon*& out, const IDataBuffer& data, int32_t format) = 0;
    // Added icons (kind 5) only.
    virtual int32_t RemoveIcon(int32_t uid) = 0;
};

} // namespace tev
