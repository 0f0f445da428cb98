#pragma once

// Deleting map and cache files: only a regular file on disk is deleted, never a resource path,
// a folder or anything through a symbolic link.

#include "Platform/Types.h"

namespace DBReader {

bool DeleteRegularFile(const zp::wchar16* path);
// True for a file without write permission bits (the read-only attribute), a link, or no file.
bool IsReadOnlyFile(const zp::wchar16* path);
// The code of the calling thread's last error (0 without one).
zp::int32 LastErrorCode();

} // namespace DBReader
