// The paged B-tree table's storage: header, life cycle, node cache, node slots and records.

#include "db_table_detail.h"

#include "Platform/IO/BitStream.h"
#include "Platform/Utils/System.h"

#include <cstring>
#include <new>

namespace zp {

using namespace db_detail;

namespace {
const char KMagic2[6] = {'A', 'S', 'B', 'T', '2', 0};
const char KMagic1[6] = {'A', 'S', 'B', 'T', '1', 0};
} // namespace

// --- Life cycle ---

table::dbtable()
{
    m_sentinel.next = m_sentinel.prev = &m_sentinel;
}

table::~dbtable()
{
    Close();
    drop_cache();
}

uint32 table::header_size(const THeader& h)
{
    uint32 n = 0;
    if (h.version >= 1)
        n += 6 + 4; // magic, cluster size
    if (h.version >= 1 && h.cluster_size)
        n += 4;
    if (h.version >= 2)
        n += 12;
    return n + 4 + 4 + 16 + ext_size();
}

bool table::put_header(Stream& s, const THeader& h)
{
    bool ok = true;
    if (h.version == 2)
        ok = s.Write(KMagic2, 6) == 6;
    else if (h.version == 1)
        ok = s.Write(KMagic1, 6) == 6;
    ok = ok && s.Write(h.root) && s.Write(h.flags);
    if (ok && h.version >= 1) {
        ok = s.Write(h.cluster_size);
        if (ok && h.cluster_size)
            ok = s.Write(h.cluster_state);
    }
    if (ok && h.version >= 2)
        ok = s.Write(h.prealloc_nodes) && s.Write(h.prealloc_next) && s.Write(h.prealloc_left);
    return ok && s.Write(h.keys_count) && s.Write(h.recs_count) && s.Write(h.free_nodes) &&
           s.Write(h.free_recs) && write_ext(s);
}

bool table::write_header()
{
    if (!m_db || !m_db->stream() || m_hdr_pos < 0)
        return false;
    Stream& f = file();
    if (!f.Seek(m_hdr_pos, SeekFromStart))
        return false;
    const uint64 size = header_size(m_hdr);
    if (size <= KMaxHeaderInMemory && m_db->state() != 2) {
        BinMem mem(size, 1);
        return put_header(mem, m_hdr) &&
               f.Write(mem.GetData(), uint64(mem.GetSize())) == uint64(mem.GetSize());
    }
    return put_header(f, m_hdr);
}

bool table::read_header(int32 pos, bool headerless)
{
    Stream& f = file();
    THeader h;
    if (!f.Seek(pos, SeekFromStart))
        return false;
    if (headerless) {
        h.version = 0;
    } else {
        char magic[6];
        if (f.Read(magic, 6) != 6)
            return false;
        if (std::memcmp(magic, KMagic2, 6) == 0)
            h.version = 2;
        else if (std::memcmp(magic, KMagic1, 6) == 0)
            h.version = 1;
        else
            return false;
    }
    bool ok = f.Read(h.root) && f.Read(h.flags);
    if (ok && h.version >= 1) {
        ok = f.Read(h.cluster_size);
        if (ok && h.cluster_size)
            ok = f.Read(h.cluster_state);
    }
    if (ok && h.version >= 2)
        ok = f.Read(h.prealloc_nodes) && f.Read(h.prealloc_next) && f.Read(h.prealloc_left);
    ok = ok && f.Read(h.keys_count) && f.Read(h.recs_count) && f.Read(h.free_nodes) &&
         f.Read(h.free_recs);
    if (!ok)
        return false;
    m_hdr = h;
    return read_ext(f);
}

bool table::create(database_type& database, const wchar16* name, uint32 cache_bytes,
                   bool unique_key, bool reuse_records, uint32 cluster_size, uint32 prealloc_bytes,
                   bool no_record_body)
{
    Close();
    ZP_ASSERT(database.is_open() && !database.is_read_only() &&
                  sizeof(typename database_type::offset_type) == sizeof(_offset_type),
              "zp::dbtable<class zp::dbkey<int,int>,15>::create");
    if (!ZP_ASSERT(!no_record_body || unique_key,
                   "zp::dbtable<class zp::dbkey<int,int>,15>::create") ||
        (no_record_body && !unique_key) || !database.is_open() || database.is_read_only())
        return false;
    const int32 pos = database._add_table(name, this, true);
    if (pos < 0)
        return false;
    m_db = &database;
    m_hdr_pos = pos;
    m_hdr = THeader();
    m_hdr.flags = (unique_key ? F_UNIQUE : 0) | (no_record_body ? F_NO_BODY : 0) |
                  (reuse_records ? F_REUSE : 0);
    m_hdr.cluster_size = (reuse_records || no_record_body) ? 0 : cluster_size;
    m_hdr.prealloc_nodes = prealloc_bytes / DB_NODE_SLOT;
    m_hdr.root = pos + int32(header_size(m_hdr));
    m_cache_cap = 10;
    m_size_bound = file().GetSize();
    bool ok = write_header();
    _dbnode* root = ok ? alloc_node(nullptr) : nullptr;
    if (root) {
        m_root = root;
        m_hdr.root = root->offset;
        ok = write_node(root, true) && write_header();
    }
    m_root = nullptr;
    drop_cache();
    m_db->_remove_table(this);
    if (!root || !ok) {
        m_db = nullptr;
        m_hdr = THeader();
        return false;
    }
    return open(database, name, cache_bytes, false);
}

bool table::open(database_type& database, const wchar16* name, uint32 cache_bytes, bool headerless,
                 bool static_layout)
{
    Close();
    ZP_ASSERT(database.is_open() &&
                  sizeof(typename database_type::offset_type) == sizeof(_offset_type),
              "zp::dbtable<class zp::dbkey<int,int>,15>::open");
    if (!database.is_open())
        return false;
    const int32 pos = database._add_table(name, this, false);
    if (pos < 0)
        return false;
    m_db = &database;
    m_hdr_pos = pos;
    if (!read_header(pos, headerless)) {
        Detach();
        return false;
    }
    if (m_hdr.prealloc_nodes > KMaxPreallocNodes || m_hdr.cluster_size > KMaxClusterSize) {
        Detach();
        return false;
    }
    if (!accept_header()) {
        Detach();
        System::SetLastError(KErrTableRefused, 0, __LINE__, __FILE__,
                             "zp::dbtable<class zp::dbkey<int,int>,15>::open");
        return false;
    }
    m_static = static_layout;
    m_cache_cap = (cache_bytes > 6320 ? cache_bytes : 6320) / KNodeBudget + 1;
    m_size_bound = file().GetSize();
    if (!m_cluster.Attach(m_db->stream(), m_hdr.cluster_size, m_hdr.cluster_state, false)) {
        Detach();
        return false;
    }
    _dbnode* root = get_node();
    if (!root || !read_node(root, m_hdr.root)) {
        Detach();
        return false;
    }
    m_root = root;
    touch(root);
    return true;
}

bool table::Flush()
{
    if (!m_root || !m_db || m_db->is_read_only())
        return false;
    bool ok = true;
    for (_dbnode* n = m_sentinel.next; n != &m_sentinel; n = n->next)
        if (n->offset && !write_node(n, false))
            ok = false;
    if (clustered())
        m_hdr.cluster_state = int32(m_cluster.FreeHead());
    return write_header() && ok;
}

bool table::Detach()
{
    drop_cache();
    m_root = nullptr;
    m_hdr = THeader();
    m_cluster.Close();
    if (m_db)
        m_db->_remove_table(this);
    m_db = nullptr;
    m_hdr_pos = -1;
    m_static = false;
    return true;
}

bool table::Close()
{
    bool ok = true;
    if (m_root && m_db && !m_db->is_read_only())
        ok = Flush();
    Detach();
    return ok;
}

bool table::stream_changed()
{
    if (clustered() && m_db)
        return m_cluster.Attach(m_db->stream(), m_hdr.cluster_size, m_cluster.FreeHead(), false);
    return true;
}

uint64 table::cache_usage(uint32* count)
{
    const uint32 blocks = (m_node_count + 9) / 10;
    if (count)
        *count = m_node_count > 10 ? m_node_count - 11 : 0;
    return uint64(blocks) * 6480 + blocks * sizeof(void*);
}

bool table::inside(int64 pos, uint32 length)
{
    return pos > 0 && pos + length <= file().GetSize();
}

// --- Node cache ---

void table::touch(_dbnode* n)
{
    if (n->prev) {
        n->prev->next = n->next;
        n->next->prev = n->prev;
    }
    n->next = m_sentinel.next;
    n->prev = &m_sentinel;
    m_sentinel.next->prev = n;
    m_sentinel.next = n;
}

void table::to_lru_end(_dbnode* n)
{
    if (n->prev) {
        n->prev->next = n->next;
        n->next->prev = n->prev;
    }
    n->prev = m_sentinel.prev;
    n->next = &m_sentinel;
    m_sentinel.prev->next = n;
    m_sentinel.prev = n;
}

void table::drop_cache()
{
    for (uint64 i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i]->~_dbnode();
        CoreFree(m_nodes[i]);
    }
    m_nodes.clear();
    m_node_count = 0;
    m_sentinel.next = m_sentinel.prev = &m_sentinel;
}

bool table::free_node(_dbnode* n)
{
    if (n->pins() || n->has_cached_child() || n == m_root)
        return false;
    _dbnode* p = n->parent;
    if (p && p->child[n->index()].node == n) {
        if (n->dirty() && !write_node(n, false)) {
            System::Assert(false, "false",
                           "zp::dbtable<class zp::dbkey<int,int>,15>::_nodes_cache_type::free_node",
                           __FILE__, __LINE__);
            return false;
        }
        p->child[n->index()].node = nullptr;
    }
    n->reset();
    return true;
}

_dbnode* table::get_node()
{
    if (m_node_count >= m_cache_cap) {
        _dbnode* c = m_sentinel.prev;
        for (uint32 tries = 0; tries < 10 && c != &m_sentinel; ++tries, c = c->prev)
            if (free_node(c)) {
                touch(c);
                return c;
            }
        m_cache_cap += 10; // nothing could go: grow by one block
    }
    void* mem = CoreAlloc(sizeof(_dbnode));
    if (!mem)
        return nullptr;
    _dbnode* n = new (mem) _dbnode();
    if (!m_nodes.push_back(n)) {
        n->~_dbnode();
        CoreFree(mem);
        return nullptr;
    }
    ++m_node_count;
    n->reset();
    touch(n);
    return n;
}

_dbnode* table::alloc_node(_dbnode* parent)
{
    if (parent)
        parent->pin();
    _dbnode* n = get_node();
    if (parent)
        parent->unpin();
    if (!n)
        return nullptr;
    Stream& f = file();
    int32 slot = 0;
    bool ok = true;
    // Slots named by the file must lie inside it; a damaged list or pool is dropped rather than
    // followed (a write far past the end would make a huge sparse file).
    if (m_hdr.free_nodes != 0 && !inside(m_hdr.free_nodes, DB_NODE_SLOT))
        m_hdr.free_nodes = 0;
    if (m_hdr.prealloc_left != 0 && !inside(m_hdr.prealloc_next, DB_NODE_SLOT))
        m_hdr.prealloc_left = 0;
    if (m_hdr.free_nodes != 0) {
        int32 next = 0;
        slot = m_hdr.free_nodes;
        ok = f.Seek(slot, SeekFromStart) && f.Read(next);
        if (ok)
            m_hdr.free_nodes = next;
    } else if (m_hdr.prealloc_nodes != 0) {
        if (m_hdr.prealloc_left == 0) {
            ok = f.SeekEnd();
            const int64 at = f.Tell();
            ok = ok && f.Grow(int64(m_hdr.prealloc_nodes) * DB_NODE_SLOT);
            m_hdr.prealloc_next = int32(at);
            m_hdr.prealloc_left = ok ? m_hdr.prealloc_nodes : 0;
        }
        slot = m_hdr.prealloc_next;
        if (ok) {
            m_hdr.prealloc_next += DB_NODE_SLOT;
            --m_hdr.prealloc_left;
        }
    } else {
        ok = f.SeekEnd();
        slot = int32(f.Tell());
        ok = ok && f.Grow(DB_NODE_SLOT);
    }
    if (!ok) {
        n->reset();
        to_lru_end(n);
        return nullptr;
    }
    if (f.GetSize() > m_size_bound)
        m_size_bound = f.GetSize();
    n->offset = slot;
    n->parent = parent;
    n->set_leaf(true);
    n->set_dirty(true);
    return n;
}

void table::release_node(_dbnode* n)
{
    const int32 slot = n->offset;
    n->reset();
    to_lru_end(n);
    Stream& f = file();
    if (slot && f.Seek(slot, SeekFromStart) && f.Write(m_hdr.free_nodes))
        m_hdr.free_nodes = slot;
}

_dbnode* table::get_child(_dbnode* x, uint32 i)
{
    if (x->leaf() || i > x->count())
        return nullptr;
    if (_dbnode* c = x->child[i].node) {
        touch(c);
        return c;
    }
    x->pin();
    _dbnode* c = get_node();
    x->unpin();
    if (!c)
        return nullptr;
    if (!read_node(c, x->child[i].offset)) {
        c->reset();
        to_lru_end(c);
        return nullptr;
    }
    c->parent = x;
    c->set_index(i);
    x->child[i].node = c;
    touch(c);
    return c;
}

bool table::read_node(_dbnode* n, int32 pos)
{
    if (m_static)
        return read_static_node(n, pos);
    Stream& f = file();
    uint16 head = 0;
    if (pos <= 0 || !f.Seek(pos, SeekFromStart) || !f.Read(head))
        return false;
    const uint32 count = head & 0xFF;
    if (count > DB_NODE_KEYS)
        return false;
    n->reset();
    n->offset = pos;
    n->set_leaf((head >> 8) & 1);
    for (uint32 i = 0; i < count; ++i) {
        dbkey<int, int>& k = n->keys[i];
        int32 value = 0;
        ZP_ASSERT(k._rec_list.size() == 0 && !k._rec_data, "zp::dbkey<int,int>::read");
        if (!f.Read(k._key) || !f.Read(value))
            return false;
        const bool complete = unique() || no_body() || (value & KLastBit);
        if (!complete || !unique())
            value &= ~KLastBit;
        if (!k._rec_list.push_back(value))
            return false;
        k._rec_data = 1 | (complete ? DBK_CACHED_BIT : 0);
    }
    n->set_count(count);
    if (!n->leaf() && count > 0)
        for (uint32 i = 0; i <= count; ++i)
            if (!f.Read(n->child[i].offset))
                return false;
    n->set_dirty(false);
    return true;
}

// The packed read-only layout, in one 186-byte slot: a byte (bits 0-6 key count, bit 7 leaf);
// with unique keys per key a compact integer for the key (the first signed, the others the
// unsigned step from the previous key) and one for the record position (the first a signed
// offset from the node's own position, the others the unsigned step from the previous record);
// without unique keys the keys are 8-byte {key, value} pairs as in the dynamic layout; inner
// nodes then hold compact child positions (the first the signed node position minus the
// child's, the others the unsigned step from the previous child).
bool table::read_static_node(_dbnode* n, int32 pos)
{
    uint8 slot[DB_NODE_SLOT];
    Stream& f = file();
    if (pos <= 0 || !f.Seek(pos, SeekFromStart) || f.Read(slot, DB_NODE_SLOT) != DB_NODE_SLOT)
        return false;
    BinMem m(slot, DB_NODE_SLOT, false);
    uint8 head = 0;
    m.Read(head);
    const uint32 count = head & 0x7F;
    if (count > DB_NODE_KEYS)
        return false;
    n->reset();
    n->offset = pos;
    n->set_leaf((head & 0x80) != 0);
    int32 key = 0, rec = 0;
    for (uint32 i = 0; i < count; ++i) {
        dbkey<int, int>& k = n->keys[i];
        int32 value = 0;
        if (unique()) {
            int32 dk = 0, dr = 0;
            if (!ReadCompactInt32(m, &dk, i == 0) || !ReadCompactInt32(m, &dr, i == 0))
                return false;
            key = i == 0 ? dk : int32(uint32(key) + uint32(dk));
            rec = i == 0 ? int32(uint32(pos) + uint32(dr)) : int32(uint32(rec) + uint32(dr));
            k._key = key;
            value = rec;
        } else if (!m.Read(k._key) || !m.Read(value)) {
            return false;
        }
        const bool complete = unique() || no_body() || (value & KLastBit);
        if (!unique())
            value &= ~KLastBit;
        if (!k._rec_list.push_back(value))
            return false;
        k._rec_data = 1 | (complete ? DBK_CACHED_BIT : 0);
    }
    n->set_count(count);
    int32 child = 0;
    if (!n->leaf() && count > 0)
        for (uint32 i = 0; i <= count; ++i) {
            int32 d = 0;
            if (!ReadCompactInt32(m, &d, i == 0))
                return false;
            child = i == 0 ? int32(uint32(pos) - uint32(d)) : int32(uint32(child) + uint32(d));
            n->child[i].offset = child;
        }
    n->set_dirty(false);
    return true;
}

bool table::write_node(_dbnode* n, bool force)
{
    if (!n->dirty() && !force)
        return true;
    Stream& f = file();
    if (!f.Seek(n->offset, SeekFromStart))
        return false;
    n->set_dirty(false);
    const uint32 count = n->count();
    uint8 buf[2 + DB_NODE_KEYS * 8 + (DB_NODE_KEYS + 1) * 4];
    uint32 at = 0;
    auto put32 = [&](int32 v) {
        std::memcpy(buf + at, &v, 4);
        at += 4;
    };
    const uint16 head = uint16(count | (n->leaf() ? 0x100 : 0));
    std::memcpy(buf, &head, 2);
    at = 2;
    for (uint32 i = 0; i < count; ++i) {
        dbkey<int, int>& k = n->keys[i];
        ZP_ASSERT(k._rec_list.size() != 0, "zp::dbkey<int,int>::write");
        int32 value = k._rec_list.size() ? k._rec_list[0] : 0;
        if (!unique() && DBK_IS_CACHED(k._rec_data) && k.count() == 1)
            value |= KLastBit;
        put32(k._key);
        put32(value);
    }
    if (!n->leaf() && count > 0)
        for (uint32 i = 0; i <= count; ++i)
            put32(n->child[i].offset);
    if (f.Write(buf, at) != at) {
        n->set_dirty(true);
        return false;
    }
    if (!unique())
        for (uint32 i = 0; i < count; ++i) {
            dbkey<int, int>& k = n->keys[i];
            if (!(k._rec_data & DBK_CHAIN_DIRTY_BIT) || !DBK_IS_CACHED(k._rec_data))
                continue;
            for (uint32 r = 1; r < k.count(); ++r) {
                const int32 link = k._rec_list[r] | (r + 1 == k.count() ? KLastBit : 0);
                if (!f.Seek(k._rec_list[r - 1], SeekFromStart) || !f.Write(link))
                    return false;
            }
            k._rec_data &= ~DBK_CHAIN_DIRTY_BIT;
        }
    return true;
}

// --- Records ---

bool table::read_recs(dbkey<int, int>& k)
{
    if (DBK_IS_CACHED(k._rec_data))
        return true;
    if (k._rec_list.size() == 0)
        return false;
    Stream& f = file();
    // Each record takes at least its 4-byte link: a longer chain is a loop.
    const uint64 bound = uint64(m_size_bound > 0 ? m_size_bound : 0) / 4 + 1;
    for (uint64 steps = 0; steps < bound; ++steps) {
        int32 link = 0;
        if (!f.Seek(k._rec_list[k._rec_list.size() - 1], SeekFromStart) || !f.Read(link))
            return false;
        if (!k._rec_list.push_back(link & ~KLastBit))
            return false;
        ++k._rec_data;
        if (link & KLastBit) {
            k._rec_data |= DBK_CACHED_BIT;
            return true;
        }
    }
    return false;
}

int32 table::body_position(int32 pos) const
{
    return unique() ? pos : pos + 4;
}

bool table::place_record(_dbnode* n, uint32 i, dbrecord& rec, void* arg)
{
    dbkey<int, int>& k = n->keys[i];
    if (!read_recs(k))
        return false;
    ZP_ASSERT(DBK_IS_CACHED(k._rec_data), "DBK_IS_CACHED( base_type::_rec_data )");
    Stream& f = file();
    int32 value = 0;
    if (no_body()) {
        value = rec.GetValue();
    } else if (clustered()) {
        if (!f.SeekEnd())
            return false;
        const int64 at = m_cluster.PrepareWrite(unique() ? 0 : 4);
        if (at < 0 || !rec.WriteCluster(m_cluster, arg) || !m_cluster.FinishItem())
            return false;
        value = int32(at + 4);
    } else {
        int32 slot = 0;
        if (m_hdr.free_recs != 0 && !inside(m_hdr.free_recs, 4))
            m_hdr.free_recs = 0;
        if (reuse() && m_hdr.free_recs != 0) {
            int32 next = 0;
            slot = m_hdr.free_recs;
            if (!f.Seek(slot, SeekFromStart) || !f.Read(next))
                return false;
            m_hdr.free_recs = next;
            if (!f.Seek(body_position(slot), SeekFromStart))
                return false;
        } else {
            if (!f.SeekEnd())
                return false;
            slot = int32(f.Tell());
            if (!f.Grow(unique() ? 0 : 4))
                return false;
        }
        if (!rec.Write(f, arg))
            return false;
        value = slot;
    }
    if (f.GetSize() > m_size_bound)
        m_size_bound = f.GetSize();
    if (!k._rec_list.push_back(value))
        return false;
    k._rec_data = (k._rec_data + 1) | DBK_CHAIN_DIRTY_BIT;
    n->set_dirty(true);
    return true;
}

void table::release_records(dbkey<int, int>& k)
{
    read_recs(k);
    Stream& f = file();
    if (!no_body()) {
        for (uint64 r = 0; r < k._rec_list.size(); ++r) {
            const int32 pos = k._rec_list[r];
            if (reuse()) {
                ZP_ASSERT(pos != 0, "pos->_data");
                if (inside(pos, 4) && f.Seek(pos, SeekFromStart) && f.Write(m_hdr.free_recs))
                    m_hdr.free_recs = pos;
            } else if (clustered()) {
                if (f.Seek(int64(pos) - 4, SeekFromStart))
                    m_cluster.FreeChainHere();
            }
        }
    }
    const uint32 n = k.count();
    m_hdr.recs_count = m_hdr.recs_count >= n ? m_hdr.recs_count - n : 0;
    k.discard_recs();
}

bool table::read_record(const cursor& c, dbrecord& record, void* arg)
{
    if (c.empty() || c.m_table != this || !m_db)
        return false;
    const int32 pos = c.record_position();
    if (no_body()) {
        record.SetValue(pos);
        return true;
    }
    Stream& f = file();
    if (clustered())
        return f.Seek(int64(pos) - 4, SeekFromStart) && m_cluster.PrepareRead(unique() ? 0 : 4) &&
               record.ReadCluster(m_cluster, arg);
    return f.Seek(body_position(pos), SeekFromStart) && record.Read(f, arg);
}

} // namespace zp
