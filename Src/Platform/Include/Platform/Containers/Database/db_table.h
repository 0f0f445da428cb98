#pragma once

// The paged B-tree table of a dbdatabase: signed 32-bit keys, each owning one or more records,
// nodes of at most 15 keys (minimum degree 8) in fixed 186-byte slots, cached in memory in a
// most/least-recently-used list.
//
// Table header at the position the directory gives (little-endian):
//   "ASBT2\0" (version 2; "ASBT1\0" version 1; none for version 0)
//   i32 root, u32 flags (bit 0 unique keys, 1 no record body, 2 fixed-size records reused
//   through free_recs, 3 has holes), u32 cluster size (v1+), i32 cluster state (only with
//   clusters), u32 prealloc nodes, i32 prealloc next, u32 prealloc left (v2), u32 keys,
//   u32 records, i32 free node head, i32 free record head, then the table's extension.
//
// Records: no body (the key's value is the record's datum); clustered (a ClusterStream item of
// the file, value = first payload position); or in place at the end of the file (or a reused
// slot). Without unique keys a record starts with a 4-byte link to the key's next record.
//
// Walks (descents, record chains, cluster chains, the directory) are bounded, so a damaged file
// fails an operation instead of hanging it. Cursors pin their node; an insert or remove
// invalidates every cursor of the table.
// Threads: none inside; the database's owner serialises every call.

#include "Platform/Containers/Database/db_database.h"
#include "Platform/Containers/Database/db_node.h"
#include "Platform/IO/ClusterStream.h"

namespace zp {

// A record: it reads and writes its own body.
class dbrecord
{
public:
    virtual ~dbrecord() = default;
    virtual bool Read(Stream& s, void* arg) { return ReadBody(s, arg); }
    virtual bool ReadBody(Stream& s, void* arg) = 0;
    virtual bool Write(Stream& s, void* arg) { return WriteBody(s, arg); }
    virtual bool WriteBody(Stream& s, void* arg) = 0;
    virtual bool ReadCluster(ClusterStream& s, void* arg) { return ReadBody(s, arg); }
    virtual bool WriteCluster(ClusterStream& s, void* arg) { return WriteBody(s, arg); }
    // The datum of a key in a table without record bodies.
    virtual void SetValue(int32) {}
    virtual int32 GetValue() { return 0; }
};

class dbtable_base
{
public:
    virtual ~dbtable_base() = default;
    virtual uint32 ext_size() { return 0; }
    virtual bool write_ext(Stream&) { return true; }
    virtual bool read_ext(Stream&) { return true; }
    virtual bool accept_header() { return true; }
    // The record object CopyTo reads and writes each record through (null: none).
    virtual dbrecord* record_copier() = 0;
    virtual bool Flush() = 0;
    virtual bool Detach() = 0;
    virtual bool Close() = 0;
    // Writes a complete copy of the table at the target's end; its header position, or -1.
    virtual int64 CopyTo(Stream& target) = 0;
    virtual bool has_holes() = 0;
    virtual bool stream_changed() { return true; }
    virtual uint64 cache_usage(uint32* count) = 0;
};

template <class Key, int N> class dbtable;

template <> class dbtable<dbkey<int, int>, 15> : public dbtable_base
{
public:
    using database_type = dbdatabase<int>;
    using _offset_type = int32;

    static constexpr uint32 F_UNIQUE = 1, F_NO_BODY = 2, F_REUSE = 4, F_HOLES = 8;

    struct THeader
    {
        int32 version = 2;
        int32 root = 0;
        uint32 flags = 0;
        uint32 cluster_size = 0;
        int32 cluster_state = -1;
        uint32 prealloc_nodes = 0;
        int32 prealloc_next = 0;
        uint32 prealloc_left = 0;
        uint32 keys_count = 0;
        uint32 recs_count = 0;
        int32 free_nodes = 0;
        int32 free_recs = 0;
    };

    // A position on one record of one key; pins its node while it lives.
    class cursor
    {
    public:
        cursor() = default;
        cursor(const cursor& other);
        cursor& operator=(const cursor& other);
        ~cursor() { set(nullptr, nullptr, 0); }
        bool empty() const { return m_node == nullptr; }
        int32 key() const;
        // Records of the current key (its list is complete).
        uint32 record_count() const;
        uint32 record_index() const { return m_rec; }
        int32 record_position() const;
        // The next record of the key, else the first record of the next key.
        bool move_next();

    private:
        friend class dbtable;
        void set(dbtable* t, _dbnode* n, uint32 index);
        dbtable* m_table = nullptr;
        _dbnode* m_node = nullptr;
        uint32 m_index = 0;
        uint32 m_rec = 0;
    };

    dbtable();
    ~dbtable() override;
    dbtable(const dbtable&) = delete;
    dbtable& operator=(const dbtable&) = delete;

    bool create(database_type& database, const wchar16* name, uint32 cache_bytes, bool unique_key,
                bool reuse_records, uint32 cluster_size, uint32 prealloc_bytes,
                bool no_record_body);
    // static_layout: the nodes are in the packed read-only layout (see read_static_node); such a
    // table refuses inserts and removes.
    bool open(database_type& database, const wchar16* name, uint32 cache_bytes, bool headerless,
              bool static_layout = false);

    bool Insert(int32 key, dbrecord& record, void* arg, uint32 space_needed);
    bool Remove(int32 key);
    cursor Find(int32 key);
    cursor First();
    // The first record of the next larger key.
    cursor Next(const cursor& c);
    bool read_record(const cursor& c, dbrecord& record, void* arg);

    // --- dbtable_base ---
    dbrecord* record_copier() override { return nullptr; }
    bool Flush() override;
    bool Detach() override;
    bool Close() override;
    int64 CopyTo(Stream& target) override;
    bool has_holes() override { return (m_hdr.flags & F_HOLES) != 0; }
    bool stream_changed() override;
    uint64 cache_usage(uint32* count) override;

    const THeader& header() const { return m_hdr; }
    int32 header_position() const { return m_hdr_pos; }
    bool is_open() const { return m_root != nullptr; }
    uint32 cached_nodes() const { return m_node_count; }
    uint32 cache_capacity() const { return m_cache_cap; }

private:
    bool unique() const { return (m_hdr.flags & F_UNIQUE) != 0; }
    bool no_body() const { return (m_hdr.flags & F_NO_BODY) != 0; }
    bool reuse() const { return (m_hdr.flags & F_REUSE) != 0; }
    bool clustered() const { return m_hdr.cluster_size != 0; }
    Stream& file() const { return *m_db->stream(); }
    uint32 header_size(const THeader& h);

    bool read_header(int32 pos, bool headerless);
    bool write_header();
    bool put_header(Stream& s, const THeader& h);

    // Node cache.
    _dbnode* get_node();
    bool free_node(_dbnode* n);
    void touch(_dbnode* n);
    void to_lru_end(_dbnode* n);
    void drop_cache();
    _dbnode* alloc_node(_dbnode* parent);
    void release_node(_dbnode* n);
    _dbnode* get_child(_dbnode* x, uint32 i);
    bool read_node(_dbnode* n, int32 pos);
    bool read_static_node(_dbnode* n, int32 pos);
    bool write_node(_dbnode* n, bool force);

    // Records.
    bool read_recs(dbkey<int, int>& k);
    bool place_record(_dbnode* n, uint32 i, dbrecord& rec, void* arg);
    void release_records(dbkey<int, int>& k);
    int32 body_position(int32 pos) const;
    // [pos, pos + length) lies inside the file.
    bool inside(int64 pos, uint32 length);

    // Tree.
    static uint32 lower_bound(const _dbnode* x, int32 key);
    bool find_key(int32 key, _dbnode*& node, uint32& index);
    bool split(_dbnode* x, uint32 i);
    bool merge(_dbnode* x, uint32 i);
    bool remove_from(_dbnode* x, int32 key, bool release, uint32 depth);
    static void move_key(dbkey<int, int>& dst, dbkey<int, int>& src);
    void set_child(_dbnode* x, uint32 i, const _dbnode::TChild& c);
    int32 copy_subtree(_dbnode* x, Stream& target, dbrecord* copier, uint32 depth, bool& ok);

    database_type* m_db = nullptr;
    int32 m_hdr_pos = -1;
    THeader m_hdr;
    _dbnode* m_root = nullptr;
    _dbnode m_sentinel; // cache list: next = most recently used, prev = least
    vector<_dbnode*> m_nodes;
    uint32 m_node_count = 0;
    uint32 m_cache_cap = 0;
    ClusterStream m_cluster;
    int64 m_size_bound = 0;
    bool m_static = false;
};

} // namespace zp
