// The storage factory; the storage client is the default.

#include "DBReader/Storage/Client/DBStorage.h"
#include "DBReader/Storage/Client/StorageClient.h"

namespace DBReader {

namespace {

IDBStorage* DefaultFactory(IDBStorageListener* listener)
{
    return new CDBStorage_Client(listener);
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
