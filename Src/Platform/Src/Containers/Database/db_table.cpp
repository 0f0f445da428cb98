// The paged B-tree table: header, node storage and cache, record storage, and the tree
// operations (top-down splitting insert, top-down borrowing/merging removal, cursors).

#include "Platform/Containers/Database/db_table.h"

#include "Platform/Utils/System.h"

#include <cstring>
#include <new>

namespace zp {

using table = dbtable<dbkey<int, int>, 15>;

namespace {

constexpr uint32 KMinKeys = 7;   // minimum degree 8: every node but the root holds 7..15 keys
constexpr uint32 KMaxDepth = 40; // far above any tree a 2 GiB file can hold
constexpr uint32 KNodeBudget = 648;
constexpr uint32 KMaxHeaderInMemory = 0x80000;
constexpr int32 KLastBit = int32(0x80000000u);
constexpr int32 KErrTableRefused = 27;
const char KMagic2[6] = {'A', 'S', 'B', 'T', '2', 0};
const char KMagic1[6] = {'A', 'S', 'B', 'T', '1', 0};

} // namespace

// --- Cursor ---

void table::cursor::set(dbtable* t, _dbnode* n, uint32 index)
{
    if (m_node)
        m_node->unpin();
    m_table = t;
    m_node = n;
    m_index = index;
    m_rec = 0;
    if (m_node)
        m_node->pin();
}

table::cursor::cursor(const cursor& other)
{
    set(other.m_table, other.m_node, other.m_index);
    m_rec = other.m_rec;
}

table::cursor& table::cursor::operator=(const cursor& other)
{
    if (this != &other) {
        set(other.m_table, other.m_node, other.m_index);
        m_rec = other.m_rec;
    }
    return *this;
}

int32 table::cursor::key() const
{
    return m_node ? m_node->keys[m_index]._key : 0;
}

uint32 table::cursor::record_count() const
{
    return m_node ? m_node->keys[m_index].count() : 0;
}

int32 table::cursor::record_position() const
{
    if (!m_node || m_rec >= m_node->keys[m_index]._rec_list.size())
        return 0;
    return m_node->keys[m_index]._rec_list[m_rec];
}

bool table::cursor::move_next()
{
    if (!m_node)
        return false;
    const dbkey<int, int>& k = m_node->keys[m_index];
    ZP_ASSERT(k._rec_list.size() != 0 && DBK_IS_CACHED(k._rec_data),
              "zp::dbkey<int,int>::move_next");
    if (m_rec + 1 < k.count()) {
        ++m_rec;
        return true;
    }
    *this = m_table->Next(*this);
    return !empty();
}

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
        return put_header(mem, m_hdr) && f.Write(mem.GetData(), uint64(mem.GetSize())) ==
                                             uint64(mem.GetSize());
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
                   bool unique_key, bool reuse_records, uint32 cluster_size,
                   uint32 prealloc_bytes, bool no_record_body)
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

bool table::open(database_type& database, const wchar16* name, uint32 cache_bytes,
                 bool headerless)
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
    if (!accept_header()) {
        Detach();
        System::SetLastError(KErrTableRefused, 0, __LINE__, __FILE__,
                             "zp::dbtable<class zp::dbkey<int,int>,15>::open");
        return false;
    }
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
                if (pos && f.Seek(pos, SeekFromStart) && f.Write(m_hdr.free_recs))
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
        return f.Seek(int64(pos) - 4, SeekFromStart) &&
               m_cluster.PrepareRead(unique() ? 0 : 4) && record.ReadCluster(m_cluster, arg);
    return f.Seek(body_position(pos), SeekFromStart) && record.Read(f, arg);
}

// --- Tree ---

uint32 table::lower_bound(const _dbnode* x, int32 key)
{
    uint32 lo = 0, hi = x->count();
    while (lo < hi) {
        const uint32 mid = (lo + hi) / 2;
        if (x->keys[mid]._key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void table::move_key(dbkey<int, int>& dst, dbkey<int, int>& src)
{
    dst._key = src._key;
    dst._rec_list.swap(src._rec_list);
    src._rec_list.clear();
    dst._rec_data = src._rec_data;
    src._rec_data = 0;
}

void table::set_child(_dbnode* x, uint32 i, const _dbnode::TChild& c)
{
    x->child[i] = c;
    if (c.node) {
        c.node->parent = x;
        c.node->set_index(i);
    }
}

bool table::find_key(int32 key, _dbnode*& node, uint32& index)
{
    _dbnode* x = m_root;
    for (uint32 depth = 0; x && depth < KMaxDepth; ++depth) {
        const uint32 i = lower_bound(x, key);
        if (i < x->count() && x->keys[i]._key == key) {
            node = x;
            index = i;
            return true;
        }
        if (x->leaf())
            return false;
        x = get_child(x, i);
    }
    return false;
}

bool table::split(_dbnode* x, uint32 i)
{
    _dbnode* y = get_child(x, i);
    if (!y)
        return false;
    y->pin();
    x->pin();
    _dbnode* z = alloc_node(x);
    x->unpin();
    y->unpin();
    if (!z)
        return false;
    z->set_leaf(y->leaf());
    for (uint32 j = 0; j < KMinKeys; ++j)
        move_key(z->keys[j], y->keys[j + KMinKeys + 1]);
    if (!y->leaf())
        for (uint32 j = 0; j <= KMinKeys; ++j) {
            set_child(z, j, y->child[j + KMinKeys + 1]);
            y->child[j + KMinKeys + 1] = _dbnode::TChild();
        }
    z->set_count(KMinKeys);
    const uint32 n = x->count();
    for (uint32 j = n; j > i; --j)
        move_key(x->keys[j], x->keys[j - 1]);
    for (uint32 j = n + 1; j > i + 1; --j)
        set_child(x, j, x->child[j - 1]);
    move_key(x->keys[i], y->keys[KMinKeys]);
    y->set_count(KMinKeys);
    set_child(x, i + 1, _dbnode::TChild{z, z->offset});
    x->set_count(n + 1);
    x->set_dirty(true);
    y->set_dirty(true);
    z->set_dirty(true);
    return true;
}

bool table::Insert(int32 key, dbrecord& record, void* arg, uint32 space_needed)
{
    if (!m_root || !m_db || m_db->is_read_only())
        return false;
    if (space_needed && m_db->state() == 1) {
        const int64 space = m_db->free_space();
        if (space >= 0 && space < int64(space_needed))
            return false;
    }
    _dbnode* node = nullptr;
    uint32 index = 0;
    if (find_key(key, node, index)) {
        if (unique())
            return false;
        node->pin();
        const bool ok = place_record(node, index, record, arg);
        node->unpin();
        if (ok)
            ++m_hdr.recs_count;
        return ok;
    }
    if (m_root->count() == DB_NODE_KEYS) {
        _dbnode* s = alloc_node(nullptr);
        if (!s)
            return false;
        s->set_leaf(false);
        _dbnode* old = m_root;
        m_root = s;
        m_hdr.root = s->offset;
        set_child(s, 0, _dbnode::TChild{old, old->offset});
        if (!split(s, 0))
            return false;
    }
    _dbnode* x = m_root;
    for (uint32 depth = 0; !x->leaf(); ++depth) {
        uint32 i = lower_bound(x, key);
        _dbnode* c = depth < KMaxDepth ? get_child(x, i) : nullptr;
        if (!c)
            return false;
        if (c->count() == DB_NODE_KEYS) {
            if (!split(x, i))
                return false;
            if (key > x->keys[i]._key)
                ++i;
            c = get_child(x, i);
            if (!c)
                return false;
        }
        x = c;
    }
    const uint32 i = lower_bound(x, key);
    const uint32 n = x->count();
    for (uint32 j = n; j > i; --j)
        move_key(x->keys[j], x->keys[j - 1]);
    x->keys[i].reset();
    x->keys[i]._key = key;
    x->keys[i]._rec_data = DBK_CACHED_BIT;
    x->set_count(n + 1);
    x->set_dirty(true);
    ++m_hdr.keys_count;
    x->pin();
    const bool ok = place_record(x, i, record, arg);
    x->unpin();
    if (ok)
        ++m_hdr.recs_count;
    return ok;
}

bool table::merge(_dbnode* x, uint32 i)
{
    _dbnode* y = x->child[i].node;
    _dbnode* z = x->child[i + 1].node;
    if (!y || !z)
        return false;
    const uint32 nobjs = KMinKeys;
    ZP_ASSERT(BTN_GET_KEYS_COUNT(y->flags) == nobjs && BTN_GET_KEYS_COUNT(z->flags) == nobjs,
              "zp::dbtable<class zp::dbkey<int,int>,15>::_merge");
    if (y->count() + z->count() + 1 > DB_NODE_KEYS)
        return false;
    const uint32 yn = y->count(), zn = z->count();
    move_key(y->keys[yn], x->keys[i]);
    for (uint32 j = 0; j < zn; ++j)
        move_key(y->keys[yn + 1 + j], z->keys[j]);
    if (!y->leaf())
        for (uint32 j = 0; j <= zn; ++j) {
            set_child(y, yn + 1 + j, z->child[j]);
            z->child[j] = _dbnode::TChild();
        }
    y->set_count(yn + 1 + zn);
    const uint32 n = x->count();
    for (uint32 j = i; j + 1 < n; ++j)
        move_key(x->keys[j], x->keys[j + 1]);
    for (uint32 j = i + 1; j < n; ++j)
        set_child(x, j, x->child[j + 1]);
    x->child[n] = _dbnode::TChild();
    x->set_count(n - 1);
    x->set_dirty(true);
    y->set_dirty(true);
    release_node(z);
    return true;
}

bool table::remove_from(_dbnode* x, int32 key, bool release, uint32 depth)
{
    if (depth >= KMaxDepth)
        return false;
    x->pin();
    bool result = false;
    uint32 i = lower_bound(x, key);
    const uint32 n = x->count();
    if (i < n && x->keys[i]._key == key) {
        if (release)
            release_records(x->keys[i]);
        if (x->leaf()) {
            const uint32 nobjects = n, nobj = i;
            ZP_ASSERT(nobjects > nobj, "zp::dbtable<class zp::dbkey<int,int>,15>::del_from_leaf");
            for (uint32 j = i; j + 1 < n; ++j)
                move_key(x->keys[j], x->keys[j + 1]);
            x->keys[n - 1].reset();
            x->set_count(n - 1);
            x->set_dirty(true);
            result = true;
        } else {
            _dbnode* y = get_child(x, i);
            if (y)
                y->pin();
            _dbnode* z = y ? get_child(x, i + 1) : nullptr;
            if (y)
                y->unpin();
            if (y && z && (y->count() > KMinKeys || z->count() > KMinKeys)) {
                // Replace the key by its predecessor (or successor), then remove that one from
                // the subtree without touching its records, which now belong to position i.
                const bool pred = y->count() > KMinKeys;
                _dbnode* c = pred ? y : z;
                _dbnode* leaf = c;
                for (uint32 d = depth; leaf && !leaf->leaf() && d < KMaxDepth; ++d)
                    leaf = get_child(leaf, pred ? leaf->count() : 0);
                if (leaf && leaf->leaf()) {
                    dbkey<int, int>& src = leaf->keys[pred ? leaf->count() - 1 : 0];
                    const int32 k2 = src._key;
                    dbkey<int, int> moved;
                    move_key(moved, src);
                    src._key = k2;
                    if (src._rec_list.push_back(0)) // placeholder: its records moved up
                        src._rec_data = 1 | DBK_CACHED_BIT;
                    result = remove_from(c, k2, false, depth + 1);
                    if (result) {
                        move_key(x->keys[i], moved);
                        x->set_dirty(true);
                    }
                }
            } else if (y && z && merge(x, i)) {
                result = remove_from(y, key, false, depth + 1);
            }
        }
    } else if (!x->leaf()) {
        _dbnode* c = get_child(x, i);
        if (c && c->count() <= KMinKeys) {
            c->pin();
            _dbnode* left = i > 0 ? get_child(x, i - 1) : nullptr;
            if (left)
                left->pin();
            _dbnode* right = i < n ? get_child(x, i + 1) : nullptr;
            if (left)
                left->unpin();
            c->unpin();
            if (left && left->count() > KMinKeys) {
                const uint32 cn = c->count(), ln = left->count();
                for (uint32 j = cn; j > 0; --j)
                    move_key(c->keys[j], c->keys[j - 1]);
                move_key(c->keys[0], x->keys[i - 1]);
                move_key(x->keys[i - 1], left->keys[ln - 1]);
                if (!c->leaf()) {
                    for (uint32 j = cn + 1; j > 0; --j)
                        set_child(c, j, c->child[j - 1]);
                    set_child(c, 0, left->child[ln]);
                    left->child[ln] = _dbnode::TChild();
                }
                c->set_count(cn + 1);
                left->set_count(ln - 1);
                c->set_dirty(true);
                left->set_dirty(true);
                x->set_dirty(true);
            } else if (right && right->count() > KMinKeys) {
                const uint32 cn = c->count(), rn = right->count();
                move_key(c->keys[cn], x->keys[i]);
                move_key(x->keys[i], right->keys[0]);
                for (uint32 j = 0; j + 1 < rn; ++j)
                    move_key(right->keys[j], right->keys[j + 1]);
                if (!c->leaf()) {
                    set_child(c, cn + 1, right->child[0]);
                    for (uint32 j = 0; j < rn; ++j)
                        set_child(right, j, right->child[j + 1]);
                    right->child[rn] = _dbnode::TChild();
                }
                c->set_count(cn + 1);
                right->set_count(rn - 1);
                c->set_dirty(true);
                right->set_dirty(true);
                x->set_dirty(true);
            } else if (right) {
                if (!merge(x, i))
                    c = nullptr;
            } else if (left) {
                c = merge(x, i - 1) ? left : nullptr;
            } else {
                c = nullptr;
            }
        }
        if (c)
            result = remove_from(c, key, release, depth + 1);
    }
    x->unpin();
    return result;
}

bool table::Remove(int32 key)
{
    if (!m_root || !m_db || m_db->is_read_only() || m_root->count() == 0)
        return false;
    if (!clustered() && !reuse())
        m_hdr.flags |= F_HOLES;
    const bool removed = remove_from(m_root, key, true, 0);
    if (m_root->count() == 0 && !m_root->leaf()) {
        _dbnode* c = get_child(m_root, 0);
        if (c) {
            _dbnode* old = m_root;
            old->child[0] = _dbnode::TChild();
            c->parent = nullptr;
            c->set_index(0);
            m_root = c;
            m_hdr.root = c->offset;
            release_node(old);
        }
    }
    if (removed && m_hdr.keys_count)
        --m_hdr.keys_count;
    return removed;
}

// --- Cursors ---

table::cursor table::Find(int32 key)
{
    cursor c;
    _dbnode* n = nullptr;
    uint32 i = 0;
    if (m_root && find_key(key, n, i) && read_recs(n->keys[i]))
        c.set(this, n, i);
    return c;
}

table::cursor table::First()
{
    cursor c;
    _dbnode* x = m_root;
    for (uint32 d = 0; x && !x->leaf() && d < KMaxDepth; ++d)
        x = get_child(x, 0);
    if (x && x->leaf() && x->count() > 0 && read_recs(x->keys[0]))
        c.set(this, x, 0);
    return c;
}

table::cursor table::Next(const cursor& from)
{
    cursor c;
    _dbnode* x = from.m_node;
    if (!x || from.m_table != this)
        return c;
    uint32 i = from.m_index;
    x->pin();
    _dbnode* at = nullptr;
    uint32 atIndex = 0;
    if (x->leaf()) {
        if (i + 1 < x->count()) {
            at = x;
            atIndex = i + 1;
        } else {
            _dbnode* n = x;
            for (uint32 d = 0; n->parent && d < KMaxDepth; ++d) {
                const uint32 idx = n->index();
                n = n->parent;
                if (idx < n->count()) {
                    at = n;
                    atIndex = idx;
                    break;
                }
            }
        }
    } else {
        _dbnode* n = get_child(x, i + 1);
        for (uint32 d = 0; n && !n->leaf() && d < KMaxDepth; ++d)
            n = get_child(n, 0);
        if (n && n->leaf() && n->count() > 0) {
            at = n;
            atIndex = 0;
        }
    }
    x->unpin();
    if (at && read_recs(at->keys[atIndex]))
        c.set(this, at, atIndex);
    return c;
}

// --- Copy ---

int32 table::copy_subtree(_dbnode* x, Stream& target, dbrecord* copier, uint32 depth, bool& ok)
{
    if (!ok || depth >= KMaxDepth) {
        ok = false;
        return 0;
    }
    x->pin();
    int32 children[DB_NODE_KEYS + 1] = {};
    const uint32 count = x->count();
    if (!x->leaf() && count > 0)
        for (uint32 i = 0; ok && i <= count; ++i) {
            _dbnode* c = get_child(x, i);
            if (!c) {
                ok = false;
                break;
            }
            children[i] = copy_subtree(c, target, copier, depth + 1, ok);
        }
    int32 values[DB_NODE_KEYS] = {};
    for (uint32 i = 0; ok && i < count; ++i) {
        dbkey<int, int>& k = x->keys[i];
        if (!read_recs(k)) {
            ok = false;
            break;
        }
        if (no_body()) {
            values[i] = k._rec_list[0];
            continue;
        }
        int32 prevLink = 0;
        for (uint64 r = 0; ok && r < k._rec_list.size(); ++r) {
            // Read the record from this table, append it (with its link slot) to the target.
            cursor cur;
            cur.set(this, x, i);
            cur.m_rec = uint32(r);
            if (!copier || !read_record(cur, *copier, nullptr) || !target.SeekEnd()) {
                ok = false;
                break;
            }
            const int32 pos = int32(target.Tell());
            if (!unique() && !target.Grow(4))
                ok = false;
            ok = ok && copier->Write(target, nullptr);
            if (!ok)
                break;
            if (r == 0)
                values[i] = pos;
            else {
                const int32 link = pos | (r + 1 == k._rec_list.size() ? KLastBit : 0);
                const int64 end = target.Tell();
                ok = target.Seek(prevLink, SeekFromStart) && target.Write(link) &&
                     target.Seek(end, SeekFromStart);
            }
            prevLink = pos;
        }
        if (ok && !unique() && k._rec_list.size() == 1)
            values[i] |= KLastBit;
    }
    int32 slot = 0;
    if (ok && target.SeekEnd()) {
        slot = int32(target.Tell());
        uint8 buf[DB_NODE_SLOT] = {};
        const uint16 head = uint16(count | (x->leaf() ? 0x100 : 0));
        std::memcpy(buf, &head, 2);
        uint32 at = 2;
        for (uint32 i = 0; i < count; ++i) {
            std::memcpy(buf + at, &x->keys[i]._key, 4);
            std::memcpy(buf + at + 4, &values[i], 4);
            at += 8;
        }
        if (!x->leaf() && count > 0)
            for (uint32 i = 0; i <= count; ++i, at += 4)
                std::memcpy(buf + at, &children[i], 4);
        ok = target.Write(buf, DB_NODE_SLOT) == DB_NODE_SLOT;
    } else {
        ok = false;
    }
    x->unpin();
    return slot;
}

int64 table::CopyTo(Stream& target)
{
    if (!m_root || !target.SeekEnd())
        return -1;
    const int64 hdrPos = target.Tell();
    THeader h = m_hdr;
    // Records are written in place in the copy: a clustered table's copy is unclustered, so its
    // header describes what is really there.
    h.cluster_size = 0;
    h.cluster_state = -1;
    h.prealloc_next = 0;
    h.prealloc_left = 0;
    h.free_nodes = 0;
    h.free_recs = 0;
    h.flags &= ~F_HOLES;
    const uint64 size = header_size(h);
    if (!target.Grow(int64(size)))
        return -1;
    bool ok = true;
    h.root = copy_subtree(m_root, target, no_body() ? nullptr : record_copier(), 0, ok);
    if (!ok || !target.Seek(hdrPos, SeekFromStart))
        return -1;
    BinMem mem(size, 1);
    if (!put_header(mem, h) || target.Write(mem.GetData(), uint64(mem.GetSize())) !=
                                  uint64(mem.GetSize()))
        return -1;
    return hdrPos;
}

} // namespace zp
