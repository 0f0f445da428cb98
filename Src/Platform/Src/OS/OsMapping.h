#pragma once

// Mappable objects for the mapped streams: a file (or an embedded Qt resource, read only), a
// named shared-memory object or anonymous shared memory, each behind one descriptor. Errors
// come back as errno values. One object per owner; any thread.

#include "Platform/Types.h"

#include <memory>

class QByteArray;

namespace zp::os {

class MappedObject
{
public:
    MappedObject();
    ~MappedObject();
    MappedObject(const MappedObject&) = delete;
    MappedObject& operator=(const MappedObject&) = delete;

    // mode 2 read, 4 read and write (existing), 5 read and write (created or emptied).
    bool OpenFile(const wchar16* path, int32 mode, int32* err);
    // Shared memory of size bytes: named ones can be opened by others.
    bool CreateMemory(const wchar16* name, uint64 size, int32* err);
    bool OpenMemory(const wchar16* name, bool readOnly, int32* err);
    bool IsFile() const { return m_isFile; }
    // The current length; -1 when it cannot be read.
    int64 GetLength() const;
    bool SetLength(uint64 length);
    // Maps [0, length) of the object; null on failure. mapped gets the length mapped.
    void* Map(uint64 offset, uint64 length, bool readOnly, uint64* mapped);
    // Maps [offset, offset + length) from the page boundary at or below offset: the view starts
    // skip bytes before the asked offset; viewLength is what Unmap needs.
    void* MapRange(uint64 offset, uint64 length, bool readOnly, uint64* viewLength, uint64* skip);
    void Unmap(void* view, uint64 viewLength);
    void Close();

    static bool Sync(void* address, uint64 length, int32* err);
    static bool LockPages(const void* address, uint64 length, int32* err);
    static bool UnlockPages(const void* address, uint64 length, int32* err);
    static bool MemoryExists(const wchar16* name);
    static void RemoveMemory(const wchar16* name);

private:
    int m_fd = -1;
    bool m_isFile = false;
    std::unique_ptr<QByteArray> m_resource; // the bytes of an embedded resource
};

} // namespace zp::os
