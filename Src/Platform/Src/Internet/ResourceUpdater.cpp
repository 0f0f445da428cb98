#include "Platform/Internet/ResourceUpdater.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Internet/AsyncCall.h"
#include "Platform/Utils/MD5.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

namespace {

// A path the server names is a few hundred bytes at most; a digest is 32 hex characters.
constexpr uint32 kMaxServerPath = 1024;
constexpr uint32 kDigestLength = 32;

bool Digest(const StringW& path, StringA& out)
{
    MD5 md5;
    if (!md5.UpdateFromPath(path, true))
        return false;
    md5.Final();
    char hex[33];
    md5.GetHexDigest(hex);
    for (char& c : hex)
        if (c >= 'A' && c <= 'F')
            c = char(c - 'A' + 'a');
    out.Set(hex);
    return true;
}

void PutVarint(BinMem& out, uint64 v)
{
    do {
        uint8 b = uint8(v & 0x7F);
        v >>= 7;
        out.Write(uint8(v ? (b | 0x80) : b));
    } while (v);
}

uint32 ReadLE32(const uint8* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

bool StartsWith(const wchar16* text, const wchar16* prefix)
{
    for (; *prefix; ++prefix, ++text)
        if (*text != *prefix)
            return false;
    return true;
}

} // namespace

ResourceUpdater::ResourceUpdater(IResourceUpdaterListener* listener)
    : EmulTimer::CancellableSingleShot<ResourceUpdater>(this), m_listener(listener)
{
    if (!m_listener) {
        System::Assert(false, "m_pListener != nullptr", "zp::ResourceUpdater::ResourceUpdater", __FILE__,
                       __LINE__);
        return;
    }
    if (HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance())
        pool->RegisterGroup(m_listener->GetRequestTag());
}

ResourceUpdater::~ResourceUpdater()
{
    m_closing.store(true);
    {
        // A running scan finishes (or stops) first.
        ScopedLock lock(m_stateMonitor.GetSync());
        while (m_state == 1)
            m_stateMonitor.WaitOnce();
    }
    if (m_listener)
        if (HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance())
            pool->CancelRequests(m_listener->GetRequestTag(), false, nullptr, true, true);
    CloseFile();
    CancelTimersOf(this);
    Stop();
}

int32 ResourceUpdater::GetState()
{
    ScopedLock lock(m_stateMonitor.GetSync());
    return m_state;
}

void ResourceUpdater::SetState(int32 state)
{
    ScopedLock lock(m_stateMonitor.GetSync());
    m_state = state;
    m_stateMonitor.ReleaseWaiters();
}

bool ResourceUpdater::Start(const wchar16* downloadFolder, const deque<StringW>& folders)
{
    if (IsRunning())
        return false;
    System::GetAppResBasePathNS(m_downloadFolder, 0, true);
    Path::Append(m_downloadFolder, downloadFolder ? downloadFolder : u"");
    m_folders.clear();
    m_downloaded.clear();
    for (uint64 i = 0; i < folders.size(); ++i)
        AddFolder(folders[i].GetPtr());
    return EmulTimer::Start(5000, false, false);
}

void ResourceUpdater::AddFolder(const wchar16* name)
{
    StringW folder(name ? name : u"");
    folder.ReplaceChars(u"\\", u'/');
    if (folder.GetLength() && folder.GetPtr()[0] == u'/')
        folder.Delete(0, 1);
    if (!folder.GetLength() || folder.GetPtr()[folder.GetLength() - 1] != u'/')
        folder += u'/';
    for (uint64 i = 0; i < m_folders.size(); ++i)
        if (m_folders[i].Compare(folder.GetPtr()) == 0)
            return;
    m_folders.push_back(folder);
}

void ResourceUpdater::NotifyTimer()
{
    if (GetState() != 0 || !m_listener)
        return;
    const char* url = m_listener->GetUpdateURL();
    // Resource files come over verified https only.
    if (!url || m_folders.empty() || strncasecmp(url, "https://", 8) != 0)
        return;
    SetState(1);
    m_url.Set(url);
    if (!AsyncCall::Start(procedure<void>(this, &ResourceUpdater::BuildAndSendRequest)))
        SetState(0);
}

bool ResourceUpdater::BuildBody(BinMem& body)
{
    const int32* capBegin = nullptr;
    const int32* capEnd = nullptr;
    bool first = true;
    for (uint64 f = 0; f < m_folders.size(); ++f) {
        if (m_closing.load())
            return false;
        shared_ptr<FolderData> list;
        if (!FolderData::ScanStandardFolders(list, m_folders[f].GetPtr(), u"*", true, true) || !list)
            continue;
        for (uint64 i = 0; i < list->GetEntryCount(); ++i) {
            if (m_closing.load())
                return false;
            StringW path(list->GetPathAt(static_cast<int32>(i)));
            StringA digest;
            if (!Digest(path, digest))
                continue;
            const wchar16* relative = System::GetPathRelativeToRoot(path.GetPtr());
            if (!relative || !StartsWith(relative, m_folders[f].GetPtr()))
                continue;
            StringW record(relative);
            record.ReplaceChars(u"/", u'\\');
            StringA name(record);
            body.Write(uint8(0x03));
            if (name.GetLength()) {
                body.Write(uint8(0x0A));
                PutVarint(body, name.GetLength());
                body.Write(name.GetPtr(), name.GetLength());
            }
            body.Write(uint8(0x12));
            PutVarint(body, kDigestLength);
            body.Write(digest.GetPtr(), kDigestLength);
            if (first) {
                m_listener->GetCapabilities(capBegin, capEnd);
                if (capBegin && capEnd > capBegin) {
                    BinMem values;
                    for (const int32* v = capBegin; v < capEnd; ++v)
                        PutVarint(values, uint32(*v));
                    body.Write(uint8(0x1A));
                    PutVarint(body, uint64(values.GetSize()));
                    body.Write(values.GetData(), uint64(values.GetSize()));
                }
                first = false;
            }
            body.Write(uint8(0x04));
        }
    }
    return true;
}

void ResourceUpdater::BuildAndSendRequest()
{
    Files::DeleteFolder(m_downloadFolder.GetPtr());
    if (!m_requestBody) {
        shared_ptr<BinMem> body = make_shared<BinMem>();
        if (!body || !BuildBody(*body)) {
            SetState(0);
            return;
        }
        m_requestBody = body;
    }
    HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance();
    bool accepted = pool && pool->DoRequest(m_url, shared_ptr<Stream>(m_requestBody), HttpObserverRef(this),
                                            m_listener->GetRequestTag(), nullptr, false,
                                            m_listener->GetTransfer(), 0, 0, false);
    // The completion may already have moved the state on from 1.
    ScopedLock lock(m_stateMonitor.GetSync());
    if (m_state == 1) {
        m_state = accepted ? 2 : 0;
        m_stateMonitor.ReleaseWaiters();
    }
}

StringW ResourceUpdater::CheckServerPath(const StringA& path) const
{
    StringW relative(path);
    relative.ReplaceChars(u"\\", u'/');
    const wchar16* p = relative.GetPtr();
    uint32 n = relative.GetLength();
    if (n == 0 || n != StringW(path).GetLength() || p[0] == u'/' || relative.FindChar(u':') >= 0)
        return StringW();
    // Segments: none empty, none "." or "..".
    uint32 start = 0;
    for (uint32 i = 0; i <= n; ++i) {
        if (i < n && p[i] != u'/')
            continue;
        uint32 len = i - start;
        if (len == 0 || (len == 1 && p[start] == u'.') || (len == 2 && p[start] == u'.' && p[start + 1] == u'.'))
            return StringW();
        start = i + 1;
    }
    for (uint64 i = 0; i < m_folders.size(); ++i)
        if (StartsWith(p, m_folders[i].GetPtr()) && n > m_folders[i].GetLength())
            return relative;
    return StringW();
}

int32 ResourceUpdater::HttpChunkData(const uint8* data, uint32* length)
{
    if (m_closing.load())
        return -3;
    uint32 offered = *length;
    uint32 used = 0;
    if (!m_fileOpen && !m_skipChunk) {
        // The chunk starts with two strings: a 32-bit little-endian count and the bytes.
        if (offered < 4) {
            *length = 0;
            return 0;
        }
        uint32 pathLength = ReadLE32(data);
        if (pathLength > kMaxServerPath)
            return -21;
        if (offered < 8 + pathLength) {
            *length = 0;
            return 0;
        }
        uint32 digestLength = ReadLE32(data + 4 + pathLength);
        if (digestLength != kDigestLength)
            return -21;
        if (offered < 8 + pathLength + digestLength) {
            *length = 0;
            return 0;
        }
        StringA path(reinterpret_cast<const char*>(data + 4), pathLength);
        m_expectedDigest = StringA(reinterpret_cast<const char*>(data + 8 + pathLength), kDigestLength);
        used = 8 + pathLength + digestLength;
        StringW relative = CheckServerPath(path);
        if (!relative.GetLength()) {
            m_skipChunk = true;
        } else {
            m_tempPath = m_downloadFolder;
            Path::Append(m_tempPath, relative.GetPtr());
            m_tempPath += u"._dw";
            Files::CreateParentFolder(m_tempPath.GetPtr());
            m_file = BinFile(m_tempPath.GetPtr(), FileWrite);
            if (!m_file.IsOpen())
                return -6;
            m_fileOpen = true;
        }
    }
    if (m_skipChunk) {
        *length = offered;
        return 0;
    }
    // File data goes to the disk in whole blocks; the rest is offered again later.
    const uint32 block = System::GetFileBlockSize();
    uint32 whole = (offered - used) / block * block;
    uint64 written = whole ? m_file.Write(data + used, whole) : 0;
    *length = used + uint32(written);
    return written == whole ? 0 : -6;
}

int32 ResourceUpdater::HttpChunkEnd(const uint8* data, uint32 length)
{
    if (m_skipChunk) {
        m_skipChunk = false;
        return 0;
    }
    if (!m_fileOpen)
        return 0;
    bool ok = !length || m_file.Write(data, length) == length;
    CloseFile();
    StringW finalPath(m_tempPath);
    finalPath.Truncate(finalPath.GetLength() - 4); // without "._dw"
    StringA digest;
    if (ok && Digest(m_tempPath, digest) && std::strcmp(digest.GetPtr(), m_expectedDigest.GetPtr()) == 0 &&
        Files::RenameFile(m_tempPath.GetPtr(), finalPath.GetPtr(), true)) {
        m_downloaded.push_back(finalPath.Mid(m_downloadFolder.GetLength())); // with its '/'

        return 0;
    }
    Files::DeleteFile(m_tempPath.GetPtr());
    return 0;
}

void ResourceUpdater::CloseFile()
{
    if (m_fileOpen)
        m_file.Close();
    m_fileOpen = false;
}

void ResourceUpdater::HttpRequestCompleted(int32 result, const char*)
{
    CloseFile();
    m_skipChunk = false;
    if (result != 0) {
        Files::DeleteFolder(m_downloadFolder.GetPtr());
        m_downloaded.clear();
    }
    SetState(3);
    StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>(this, &ResourceUpdater::FinishUpdate, result), this),
                    nullptr, __FILE__, __LINE__);
}

StringA ResourceUpdater::GetRequestDescription(StringA& out)
{
    out.Set("App resource update");
    return out;
}

void ResourceUpdater::FinishUpdate(int32 result)
{
    if (m_downloaded.empty()) {
        SetState(0);
    } else {
        SetState(4);
        m_requestBody.reset();
    }
    for (uint64 i = 0; i < m_downloaded.size(); ++i)
        m_listener->ResourceReady(m_downloaded[i].GetPtr());
    m_listener->ResourceUpdateFinish(int32(m_downloaded.size()), result);
    m_downloaded.clear();
}

bool ResourceUpdater::ApplyDownloaded()
{
    int32 state = GetState();
    if (state != 0 && state != 4)
        return false;
    FolderData list(m_downloadFolder.GetPtr());
    if (!list.Open(u"*", true))
        return false;
    uint64 count = list.GetEntryCount();
    for (uint64 i = 0; i < count; ++i) {
        StringW path(list.GetPathAt(static_cast<int32>(i)));
        if (!StartsWith(path.GetPtr(), m_downloadFolder.GetPtr()))
            continue;
        StringW relative = path.Mid(m_downloadFolder.GetLength());
        if (relative.GetLength() && relative.GetPtr()[0] == u'/')
            relative.Delete(0, 1);
        if (Path::GetExtension(relative.GetPtr()).Compare(u"_dw") == 0)
            continue;
        // Only what a watched folder may hold is deployed.
        if (!CheckServerPath(StringA(relative)).GetLength())
            continue;
        StringW folder = Path::WithoutFileName(relative.GetPtr());
        StringW name = Path::GetFileName(relative.GetPtr());
        shared_ptr<FolderData> copies;
        bool done = false;
        if (FolderData::ScanStandardFolders(copies, folder.GetPtr(), name.GetPtr(), false, false) && copies) {
            copies->Sort(0, 2, SortByDate, false);
            for (uint64 c = 0; c < copies->GetEntryCount() && !done; ++c) {
                const wchar16* copy = copies->GetPathAt(static_cast<int32>(c));
                if (Path::GetFileName(copy).Compare(name.GetPtr()) != 0)
                    continue;
                if (Files::RenameFile(path.GetPtr(), copy, true)) {
                    m_listener->ResourceUpdated(copy, 0);
                    done = true;
                }
            }
        }
        if (!done) {
            StringW target;
            System::GetAppResBasePathNS(target, 1, true);
            Path::Append(target, relative.GetPtr());
            Files::CreateParentFolder(target.GetPtr());
            bool moved = Files::RenameFile(path.GetPtr(), target.GetPtr(), true);
            m_listener->ResourceUpdated(target.GetPtr(), moved ? 0 : -6);
        }
    }
    if (count)
        Files::DeleteFolder(m_downloadFolder.GetPtr());
    SetState(0);
    return true;
}

} // namespace zp
