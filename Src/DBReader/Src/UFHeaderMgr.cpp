// The composed-link header tables and the reader's operations on them.

#include "DBReader/UFHeaderMgr.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"

#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

namespace {

const TUFHeaderMgr::THeaderElem kReset = {0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0, 0};

void SiftDown(TUFHeaderMgr::THeaderElem* a, uint64 i, uint64 last)
{
    for (;;) {
        uint64 left = 2 * i + 1;
        if (left > last)
            return;
        uint64 child = left;
        if (left + 1 <= last && a[left + 1].m_Key > a[left].m_Key)
            child = left + 1;
        if (!(a[i].m_Key < a[child].m_Key))
            return;
        TUFHeaderMgr::THeaderElem t = a[i];
        a[i] = a[child];
        a[child] = t;
        i = child;
    }
}

} // namespace

TUFHeaderMgr::TUFHeaderMgr()
{
    for (uint32 t = 0; t < kTables; ++t) {
        m_Cached[t] = kReset;
        m_Cursor[t] = 0;
    }
}

void TUFHeaderMgr::HeapSort(vector<THeaderElem>& v)
{
    uint64 n = v.size();
    if (n < 2)
        return;
    THeaderElem* a = v.data();
    for (uint64 i = n / 2; i-- > 0;)
        SiftDown(a, i, n - 1);
    for (uint64 l = n - 1; l >= 1; --l) {
        THeaderElem t = a[0];
        a[0] = a[l];
        a[l] = t;
        SiftDown(a, 0, l - 1);
    }
}

void TUFHeaderMgr::ResetCursors()
{
    for (uint32 t = 0; t < kTables; ++t) {
        m_Cursor[t] = m_Tables[t].size();
        m_Cached[t] = kReset;
    }
}

void TUFHeaderMgr::Cache(uint32 t)
{
    m_Cached[t] = m_Tables[t][m_Cursor[t]];
}

bool TUFHeaderMgr::Position(uint32 t, uint32 key)
{
    if (t >= kTables)
        return false;
    if (m_Cached[t].m_Key == key && key != 0xFFFFFFFF)
        return true;
    const vector<THeaderElem>& v = m_Tables[t];
    uint64 lo = 0, hi = v.size();
    while (lo < hi) {
        uint64 mid = lo + (hi - lo) / 2;
        if (v[mid].m_Key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    m_Cursor[t] = lo;
    if (lo == v.size() || v[lo].m_Key != key)
        return false;
    Cache(t);
    return true;
}

bool TUFHeaderMgr::Find(uint32 t, uint32 key, uint32 out[4])
{
    if (!Position(t, key))
        return false;
    out[0] = m_Cached[t].m_Key;
    for (uint32 i = 0; i < 3; ++i)
        out[i + 1] = m_Cached[t].m_Values[i];
    return true;
}

bool TUFHeaderMgr::FindRegion(uint32 t, uint32 key, uint32* region)
{
    if (!Position(t, key))
        return false;
    *region = m_Cached[t].m_Region;
    return true;
}

bool TUFHeaderMgr::Next(uint32 t, uint32 key, uint32 out[4])
{
    if (!Position(t, key))
        return false;
    uint64 next = m_Cursor[t] + 1;
    if (next >= m_Tables[t].size() || m_Tables[t][next].m_Key != key)
        return false;
    m_Cursor[t] = next;
    Cache(t);
    out[0] = key;
    for (uint32 i = 0; i < 3; ++i)
        out[i + 1] = m_Cached[t].m_Values[i];
    return true;
}

void TUFHeaderMgr::Rewind(uint32 t)
{
    if (t >= kTables || m_Cursor[t] >= m_Tables[t].size())
        return;
    uint32 key = m_Tables[t][m_Cursor[t]].m_Key;
    while (m_Cursor[t] > 0 && m_Tables[t][m_Cursor[t] - 1].m_Key == key)
        --m_Cursor[t];
    Cache(t);
}

bool TUFHeaderMgr::HasNext(uint32 t, uint32 key)
{
    if (!Position(t, key))
        return false;
    uint64 next = m_Cursor[t] + 1;
    return next < m_Tables[t].size() && m_Tables[t][next].m_Key == key;
}

// --- the reader's side ---

bool CDBReader::InitUFMgr()
{
    return m_pUFMgr ? true : BuildUFMgr();
}

bool CDBReader::ReinitUFMgr()
{
    delete m_pUFMgr;
    m_pUFMgr = nullptr;
    return BuildUFMgr();
}

bool CDBReader::BuildUFMgr()
{
    // Stored before anything is read: a failed build leaves this manager until the maps are
    // opened again.
    m_pUFMgr = new TUFHeaderMgr;
    if (!m_pUFMgr)
        return false;
    CInstalledMapsList* maps = m_pStorage ? m_pStorage->GetInstalledMaps() : nullptr;
    vector<TUFHeaderMgr::THeaderElem> lists[TUFHeaderMgr::kTables];
    bool ok = true;
    for (uint32 k = 0; maps && ok && k < maps->GetCount(); ++k) {
        TStorageLock lock(*this);
        TInstalledRegion* region = maps->GetRegion(k);
        BinFile& f = region->m_File;
        if (region->m_UFHeaders.m_Offset == 0 || region->m_UFHeaders.m_Size == 0)
            continue; // no section 3: no composed links
        uint8 count = 0;
        if (!f.Seek(region->m_UFHeaders.m_Offset, SeekFromStart) || !f.Read(count)) {
            ok = false;
            break;
        }
        if (count == 0)
            continue;
        if (count > TUFHeaderMgr::kTables) {
            // more tables than the manager has: the region's composed links are refused
            ZP_LOG(Log::Error, "<%s><%s> Error reading UF manager", "DBReader",
                   "DBReader::CDBReader::InitUFMgr");
            continue;
        }
        uint32 sizes[TUFHeaderMgr::kTables] = {};
        for (uint32 j = 0; j < count && ok; ++j) {
            uint32 x = 0, y = 0, z = 0;
            ok = f.Read(x) && f.Read(y) && f.Read(z);
            uint64 sum = static_cast<uint64>(x) + y + z;
            ok = ok && sum <= region->m_UFHeaders.m_Size;
            sizes[j] = static_cast<uint32>(sum);
        }
        uint64 block = region->m_UFHeaders.m_Offset + 1 + 12ull * count;
        for (uint32 j = 0; j < count && ok; ++j) {
            uint32 n = 0;
            ok = f.Seek(static_cast<int64>(block), SeekFromStart) && f.Read(n) &&
                 16ull * n + 4 <= sizes[j];
            vector<uint32> raw;
            ok = ok && raw.resize(4ull * n) && f.Read(raw.data(), 16ull * n) == 16ull * n;
            vector<TUFHeaderMgr::THeaderElem>& list = lists[count - 1 - j];
            for (uint32 e = 0; ok && e < n; ++e)
                ok = list.push_back(TUFHeaderMgr::THeaderElem{
                    raw[4 * e], {raw[4 * e + 1], raw[4 * e + 2], raw[4 * e + 3]}, k, 0});
            block += sizes[j];
        }
    }
    // Every table that any region fed is kept (not only those of the last region's count).
    for (uint32 t = 0; ok && t < TUFHeaderMgr::kTables; ++t) {
        m_pUFMgr->m_Tables[t] = lists[t];
        ok = m_pUFMgr->m_Tables[t].size() == lists[t].size();
        TUFHeaderMgr::HeapSort(m_pUFMgr->m_Tables[t]);
    }
    m_pUFMgr->ResetCursors();
    if (!ok)
        ZP_LOG(Log::Error, "<%s><%s> Error reading UF manager", "DBReader",
               "DBReader::CDBReader::InitUFMgr");
    return ok;
}

bool CDBReader::FindUFHeader(uint32 table, uint32 key, uint32 out[4])
{
    return InitUFMgr() && m_pUFMgr->Find(table, key, out);
}

bool CDBReader::FindUFRegion(uint32 table, uint32 key, uint32* region)
{
    return InitUFMgr() && m_pUFMgr->FindRegion(table, key, region);
}

uint32 CDBReader::GetUFHeaderCount(uint32 table)
{
    return InitUFMgr() ? m_pUFMgr->GetCount(table) : 0;
}

bool CDBReader::NextUFHeader(uint32 table, uint32 key, uint32 out[4])
{
    return m_pUFMgr && m_pUFMgr->Next(table, key, out);
}

void CDBReader::RewindUFHeader(uint32 table)
{
    if (m_pUFMgr)
        m_pUFMgr->Rewind(table);
}

bool CDBReader::HasNextUFHeader(uint32 table, uint32 key)
{
    return m_pUFMgr && m_pUFMgr->HasNext(table, key);
}

void CDBReader::FreeUFMgr()
{
    delete m_pUFMgr;
    m_pUFMgr = nullptr;
}

} // namespace DBReader
