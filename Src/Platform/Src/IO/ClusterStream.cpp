// Cluster chains inside a parent stream.

#include "Platform/IO/ClusterStream.h"

#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

ClusterStream::ClusterStream() : m_Cluster(1) {}

ClusterStream::~ClusterStream()
{
    m_Cluster.Close();
}

bool ClusterStream::Attach(Stream* parent, uint32 clusterSize, int64 freeHead, bool wideLinks)
{
    Close();
    if (clusterSize == 0)
        return true;
    m_Parent = parent;
    m_NextCluster = -1;
    m_WriteStart = 0;
    m_FreeHead = freeHead;
    m_LinkSize = wideLinks ? 8 : 4;
    return m_Cluster.Create(clusterSize, false);
}

void ClusterStream::Close()
{
    m_Parent = nullptr;
    m_Mode = 0;
}

uint64 ClusterStream::MaxClusters()
{
    const int64 size = m_Parent ? m_Parent->GetSize() : 0;
    return size > 0 ? uint64(size) / (uint64(m_LinkSize) + ClusterSize()) + 1 : 1;
}

bool ClusterStream::ReadLink(int64& out)
{
    if (m_LinkSize == 8)
        return m_Parent->Read(out);
    int32 v = 0;
    if (!m_Parent->Read(v))
        return false;
    out = v;
    return true;
}

bool ClusterStream::WriteLink(int64 value)
{
    return m_LinkSize == 8 ? m_Parent->Write(value) : m_Parent->Write(int32(value));
}

bool ClusterStream::LoadPayload()
{
    const uint64 size = ClusterSize();
    m_Cluster.SeekStart();
    return m_Parent->Read(m_Cluster.GetData(), size) == size;
}

bool ClusterStream::MoveToNextCluster(bool stay, bool load)
{
    if (!stay && (m_NextCluster < 0 || !m_Parent->Seek(m_NextCluster, SeekFromStart)))
        return false;
    if (!ReadLink(m_NextCluster))
        return false;
    m_Cluster.SeekStart();
    if (load)
        return LoadPayload();
    return m_Parent->Skip(ClusterSize());
}

bool ClusterStream::PrepareRead(uint32 skip)
{
    if (!m_Parent || ClusterSize() == 0)
        return false;
    m_NextCluster = -1;
    const uint32 nSkipSize = skip;
    ZP_ASSERT(nSkipSize < m_Cluster.GetSize(), "zp::ClusterStream::PrepareRead");
    if (!ReadLink(m_NextCluster) || !LoadPayload() || !m_Cluster.Seek(skip, SeekFromStart))
        return false;
    m_Mode = 1;
    return true;
}

uint64 ClusterStream::Read(void* data, uint64 n)
{
    if (m_Mode != 1)
        return 0;
    uint8* p = static_cast<uint8*>(data);
    uint64 done = 0;
    uint64 hops = 0;
    const uint64 maxHops = MaxClusters();
    while (done < n) {
        done += m_Cluster.Read(p + done, n - done);
        if (done >= n || m_NextCluster == -1 || ++hops > maxHops)
            break;
        if (!m_Parent->Seek(m_NextCluster, SeekFromStart) || !ReadLink(m_NextCluster) ||
            !LoadPayload()) {
            m_NextCluster = -1;
            break;
        }
    }
    return done;
}

bool ClusterStream::Skip(int64 n)
{
    if (m_Mode != 1) {
        System::Assert(false, "false", "zp::ClusterStream::Skip", __FILE__, __LINE__);
        return false;
    }
    if (n <= 0)
        return n == 0;
    uint64 left = uint64(n);
    uint64 hops = 0;
    const uint64 maxHops = MaxClusters();
    for (;;) {
        const uint64 remaining = m_Cluster.GetRemaining();
        if (left < remaining)
            return m_Cluster.Skip(int64(left));
        m_Cluster.SeekEnd();
        left -= remaining;
        if (left == 0)
            return true;
        if (m_NextCluster == -1 || ++hops > maxHops ||
            !m_Parent->Seek(m_NextCluster, SeekFromStart) || !ReadLink(m_NextCluster) ||
            !LoadPayload())
            return false;
    }
}

int64 ClusterStream::PrepareWrite(uint32 skip)
{
    if (!m_Parent || ClusterSize() == 0)
        return -1;
    const int64 at = m_Parent->Tell();
    int64 link = -1;
    if (at >= 0 && at + m_LinkSize <= m_Parent->GetSize() && ReadLink(link)) {
        m_NextCluster = link;
        if (!m_Parent->Seek(at + m_LinkSize, SeekFromStart))
            return -1;
    } else {
        if (!AllocateCluster())
            return -1;
        m_NextCluster = -1;
    }
    const uint32 nSkipSize = skip;
    ZP_ASSERT(nSkipSize < m_Cluster.GetSize(), "zp::ClusterStream::PrepareWrite");
    m_WriteStart = skip < ClusterSize() ? skip : 0;
    m_Cluster.Seek(m_WriteStart, SeekFromStart);
    m_Mode = 2;
    return m_Parent->Tell() - m_LinkSize;
}

uint64 ClusterStream::Write(const void* data, uint64 n)
{
    if (m_Mode != 2)
        return 0;
    const uint8* p = static_cast<const uint8*>(data);
    uint64 done = 0;
    while (done < n) {
        const uint64 room = ClusterSize() - uint64(m_Cluster.Tell());
        if (room == 0) {
            if (!FinishCluster(false))
                break;
            continue;
        }
        const uint64 k = n - done < room ? n - done : room;
        std::memcpy(m_Cluster.GetData() + m_Cluster.Tell(), p + done, k);
        m_Cluster.Skip(int64(k));
        done += k;
    }
    return done;
}

bool ClusterStream::FinishCluster(bool last)
{
    if (m_Mode != 2)
        return false;
    const int64 here = m_Parent->Tell();
    const int64 L = here - m_LinkSize;
    // A cluster just appended has no kept bytes yet: it is written whole (a parent need not
    // let a seek pass its end).
    uint32 from = m_WriteStart;
    if (from > 0 && here + from > m_Parent->GetSize())
        from = 0;
    if (from > 0 && !m_Parent->Skip(from))
        return false;
    const uint64 n = ClusterSize() - from;
    if (m_Parent->Write(m_Cluster.GetData() + from, n) != n)
        return false;
    m_Cluster.SeekStart();
    m_WriteStart = 0;
    if (last) {
        if (!m_Parent->Seek(L, SeekFromStart) || !WriteLink(-1))
            return false;
        if (m_NextCluster != -1)
            FreeChain(m_NextCluster);
        m_NextCluster = -1;
        m_Mode = 0;
        return true;
    }
    if (m_NextCluster != -1) {
        // The old chain continues: rewrite its next cluster.
        const int64 next = m_NextCluster;
        return m_Parent->Seek(next, SeekFromStart) && ReadLink(m_NextCluster) &&
               m_Parent->Seek(next + m_LinkSize, SeekFromStart);
    }
    if (!AllocateCluster())
        return false;
    const int64 P = m_Parent->Tell();
    return m_Parent->Seek(L, SeekFromStart) && WriteLink(P - m_LinkSize) &&
           m_Parent->Seek(P, SeekFromStart);
}

bool ClusterStream::AllocateCluster()
{
    if (m_FreeHead != -1) {
        const int64 head = m_FreeHead;
        int64 next = -1;
        if (m_Parent->Seek(head, SeekFromStart) && ReadLink(next) &&
            m_Parent->Seek(head + m_LinkSize, SeekFromStart)) {
            m_FreeHead = next;
            return true;
        }
    }
    // Link bytes now, the payload follows when the cluster is written.
    return m_Parent->Grow(m_LinkSize);
}

bool ClusterStream::FreeChain(int64 start)
{
    if (!m_Parent)
        return false;
    if (start == -1)
        start = m_Parent->Tell();
    if (start < 0)
        return false;
    if (m_FreeHead == -1) {
        m_FreeHead = start;
        return true;
    }
    int64 at = start, link = 0;
    uint64 hops = 0;
    const uint64 maxHops = MaxClusters();
    for (;;) {
        if (++hops > maxHops || !m_Parent->Seek(at, SeekFromStart) || !ReadLink(link))
            return false;
        if (link == -1)
            break;
        at = link;
    }
    if (!m_Parent->Seek(at, SeekFromStart) || !WriteLink(m_FreeHead))
        return false;
    m_FreeHead = start;
    return true;
}

int64 ClusterStream::Tell()
{
    if (!m_Parent)
        return 0;
    switch (m_Mode) {
    case 0:
        return m_Parent->Tell();
    case 1:
        return m_Parent->Tell() - int64(ClusterSize()) + m_Cluster.Tell();
    case 2:
        return m_Parent->Tell() + m_Cluster.Tell();
    default:
        return 0;
    }
}

int64 ClusterStream::GetSize()
{
    System::Assert(false, "false", "zp::ClusterStream::GetSize", __FILE__, __LINE__);
    return -1;
}

bool ClusterStream::SetSize(int64)
{
    System::Assert(false, "false", "zp::ClusterStream::SetSize", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::Seek(int64, int32)
{
    System::Assert(false, "false", "zp::ClusterStream::Seek", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::SeekStart()
{
    System::Assert(false, "false", "zp::ClusterStream::SeekStart", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::SeekEnd()
{
    System::Assert(false, "false", "zp::ClusterStream::SeekEnd", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::CopyTo(Stream&, int64, int64, uint64)
{
    System::Assert(false, "false", "zp::ClusterStream::CopyTo", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::CopyFrom(Stream&, int64, int64, uint64)
{
    System::Assert(false, "false", "zp::ClusterStream::CopyFrom", __FILE__, __LINE__);
    return false;
}

bool ClusterStream::IsOpen()
{
    return m_Parent && m_Parent->IsOpen();
}

} // namespace zp
