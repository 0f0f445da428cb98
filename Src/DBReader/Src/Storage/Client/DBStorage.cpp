// The storage factory and the default storage without data.

#include "DBReader/Storage/Client/DBStorage.h"

#include "Platform/Alloc/MemMgr.h"

#include <mutex>

namespace DBReader {

namespace {

class CEmptyStorage : public IDBStorage, public zp::zpAlloc
{
public:
    void Release() override { delete this; }
    void Lock() override { m_Lock.lock(); }
    void Unlock() override { m_Lock.unlock(); }
    bool RegisterHeaderSections(CQTMapHeader&) override { return true; }
    bool Open(const wchar16*, const CMapBaseValues&) override { return true; }
    bool ResizeFileCaches(uint32, uint32) override { return true; }
    int32 ReadData(uint32, uint32, void*, uint32, int32) override { return 0; }
    bool RemoveOnlineTile(uint32) override { return false; }

private:
    std::recursive_mutex m_Lock;
};

IDBStorage* DefaultFactory(IDBStorageListener*)
{
    return new CEmptyStorage;
}

TStorageFactory g_Factory = DefaultFactory;

} // namespace

TStorageFactory SetStorageFactory(TStorageFactory factory)
{
    TStorageFactory previous = g_Factory;
    g_Factory = factory ? factory : DefaultFactory;
    return previous;
}

IDBStorage* CreateStorage(IDBStorageListener* listener)
{
    return g_Factory(listener);
}

} // namespace DBReader
