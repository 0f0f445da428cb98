// The paged B-tree table's tree operations: top-down splitting insert, top-down borrowing and
// merging removal, cursors, and the copy into another stream.

#include "db_table_detail.h"

#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

using namespace db_detail;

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
    if (!m_root || !m_db || m_db->is_read_only() || m_static)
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
    if (!m_root || !m_db || m_db->is_read_only() || m_static || m_root->count() == 0)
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
    if (!put_header(mem, h) ||
        target.Write(mem.GetData(), uint64(mem.GetSize())) != uint64(mem.GetSize()))
        return -1;
    return hdrPos;
}

} // namespace zp
