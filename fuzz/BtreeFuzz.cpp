// libFuzzer target for the B-tree database file. The input is a whole database file; every
// table of its directory is opened, walked from first to last key with its records read, probed
// with finds, changed by a few inserts and removes, and closed. Damage must fail operations,
// never hang or touch memory it does not own. The corpus is also replayed by a normal test.

#include "FuzzScratchFile.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/Utils/Platform.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

namespace {

using Table = dbtable<dbkey<int, int>, 15>;

struct Blob : dbrecord
{
    uint32 length = 0;
    bool ReadBody(Stream& s, void*) override
    {
        uint8 buf[64];
        if (!s.Read(length))
            return false;
        uint32 n = length < sizeof(buf) ? length : uint32(sizeof(buf));
        return s.Read(buf, n) == n;
    }
    bool WriteBody(Stream& s, void*) override
    {
        const uint8 bytes[3] = {1, 2, 3};
        return s.Write(uint32(3)) && s.Write(bytes, 3) == 3;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const std::string path = fuzzing::WriteScratchFile("tarvune_btree_fuzz", data, size);
    const std::u16string wpath(path.begin(), path.end());
    {
        dbdatabase<int> db;
        if (db.open(wpath.c_str(), nullptr, false)) {
            const uint32 tables = db.table_count() < 4 ? db.table_count() : 4;
            for (uint32 i = 0; i < tables; ++i) {
                StringW name = db.table_name(i);
                for (bool headerless : {false, true}) {
                    Table t;
                    if (!t.open(db, name.GetPtr(), 0, headerless))
                        continue;
                    uint32 walked = 0;
                    for (Table::cursor c = t.First(); !c.empty() && walked < 100000;
                         c = t.Next(c), ++walked) {
                        Blob b;
                        t.read_record(c, b, nullptr);
                    }
                    for (int32 k = -3; k < 40; k += 7) {
                        Blob b;
                        t.Find(k);
                        t.Insert(k, b, nullptr, 0);
                        t.Remove(k + 1);
                    }
                    t.Close();
                    break;
                }
                // The packed read-only node layout over the same bytes.
                Table st;
                if (st.open(db, name.GetPtr(), 0, false, true)) {
                    uint32 walked = 0;
                    for (Table::cursor c = st.First(); !c.empty() && walked < 100000;
                         c = st.Next(c), ++walked) {
                        Blob b;
                        st.read_record(c, b, nullptr);
                    }
                    st.Close();
                }
            }
            db.close(true);
        }
    }
    std::remove(path.c_str());
    return 0;
}
