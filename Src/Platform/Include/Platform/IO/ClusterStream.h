#pragma once

// ClusterStream: one variable-length item stored as a chain of fixed-size clusters inside a
// parent stream. Each cluster is a link then a payload:
//
//   [link: i32 or i64, LE; parent offset of the next cluster's link, -1 = last][payload]
//
// A cluster's offset is its link's offset. Unused clusters form a free list through the same
// links, headed by FreeHead() (-1 = empty), which the owner stores with its own data. The last
// cluster of an item is always written whole (bytes after the item's end are stale). The item
// carries its own length: the stream has no size and cannot seek.
//
// Use: position the parent at the item's first link, then PrepareRead + reads/skips, or
// PrepareWrite + writes + FinishItem. Walks along links are bounded by the parent's size, so a
// damaged chain cannot hang them. Type code 3. Threads: one thread at a time, with its parent.

#include "Platform/IO/MemStream.h"

namespace zp {

class ClusterStream : public Stream
{
public:
    ClusterStream();
    ~ClusterStream() override;

    using Stream::Read;
    using Stream::Write;

    // Cluster size 0: true and nothing else.
    bool Attach(Stream* parent, uint32 clusterSize, int64 freeHead, bool wideLinks);
    bool PrepareRead(uint32 skip);
    // The offset of the cluster being written (the item's first when called at its start), -1.
    int64 PrepareWrite(uint32 skip);
    bool FinishItem() { return FinishCluster(true); }
    bool FinishCluster(bool last);
    bool AllocateCluster();
    // start -1: the parent's position.
    bool FreeChain(int64 start);
    bool FreeChainHere() { return FreeChain(-1); }
    bool ReadLink(int64& out);
    bool WriteLink(int64 value);
    bool MoveToNextCluster(bool stay, bool load);
    int64 FreeHead() const { return m_FreeHead; }
    uint32 ClusterSize() const { return uint32(m_Cluster.GetCapacity()); }

    // --- Stream ---
    void Close() override;
    int64 GetSize() override;
    bool SetSize(int64) override;
    bool Seek(int64, int32) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    int64 Tell() override;
    bool Skip(int64 n) override;
    // The typed reads and writes are the stream's own: they go through these two.
    uint64 Read(void* data, uint64 n) override;
    uint64 Write(const void* data, uint64 n) override;
    bool CopyTo(Stream&, int64, int64, uint64) override;
    bool CopyFrom(Stream&, int64, int64, uint64) override;
    bool IsOpen() override;
    int32 GetType() override { return StreamCluster; }

private:
    bool LoadPayload();
    // Most clusters the parent can hold: the bound of every walk along links.
    uint64 MaxClusters();

    Stream* m_Parent = nullptr;
    BinMem m_Cluster;
    int64 m_NextCluster = -1;
    uint32 m_WriteStart = 0;
    int64 m_FreeHead = -1;
    int32 m_LinkSize = 4;
    int32 m_Mode = 0;
};

} // namespace zp
