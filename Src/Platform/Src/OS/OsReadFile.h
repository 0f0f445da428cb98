#pragma once

// A file opened for reading by the core's path rules: UTF-16 name, '\' or '/' as separators,
// ":/" names inside the Qt resources. One thread at a time per object.

#include "Platform/Types.h"

#include <memory>

class QFile;

namespace zp {
namespace os {

class ReadFile
{
public:
    ReadFile();
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool Open(const wchar16* path);
    // Bytes read (0 at the end), -1 on a read error.
    int64 Read(void* buffer, int64 size);

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace os
} // namespace zp
