#pragma once

// Keeps watched folders of application resource files up to date from an online service. Every
// 5 s (main thread) it asks its listener for a URL; when one is due it fingerprints the watched
// files on a one-shot thread (relative path and MD5 digest, CR of each CR LF dropped) into one
// request, sends it through the HTTP pool, and receives the files the service sends back in the
// chunk container: each chunk holds a path, the file's digest and its content. A file is written
// as "<path>._dw" in the download folder, checked against its digest and renamed to its final
// name there. The owner deploys the downloaded files at its next construction (ApplyDownloaded).
//
// Only https URLs are used. A server-sent path must lie under a watched folder and may not hold
// "..", an absolute, drive or colon form or an empty segment; such a chunk is dropped. A file whose
// digest does not match is deleted.
//
// States: 0 idle, 1 scanning, 2 requesting, 3 completing, 4 pending deployment (final for the
// process). Threads: construction, Start, ApplyDownloaded, the timer and the destructor on the
// main thread; the scan on a one-shot thread; the reply on the HTTP engine's thread.

#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/Semaphore.h"

#include <atomic>

namespace zp {

class ResourceUpdater : public HttpEngineObserver,
                        public EmulTimer,
                        public EmulTimer::CancellableSingleShot<ResourceUpdater>
{
public:
    using HttpEngineObserver::operator new;
    using HttpEngineObserver::operator delete;

    class IResourceUpdaterListener
    {
    public:
        virtual ~IResourceUpdaterListener() = default;
        // Main thread, once per completed request.
        virtual void ResourceUpdateFinish(int32 count, int32 result) = 0;
        // Main thread, per downloaded file (relative to the download folder, leading '/').
        virtual void ResourceReady(const wchar16* path) = 0;
        // During ApplyDownloaded: the deployed file's absolute path; 0, or -6 when it failed.
        virtual void ResourceUpdated(const wchar16* path, int32 result) = 0;
        // Main thread, every tick while idle: the URL, or null when no update is due.
        virtual const char* GetUpdateURL() = 0;
        virtual uint32 GetRequestTag() = 0;
        // One-shot thread: the capability values sent with the first record.
        virtual void GetCapabilities(const int32*& begin, const int32*& end) = 0;
        virtual HTTPConnectionPool::ITransfer* GetTransfer() = 0;
    };

    explicit ResourceUpdater(IResourceUpdaterListener* listener);
    ~ResourceUpdater() override;

    // False when already started; else the timer's start result (5 s, repeating). The download
    // folder lies under the root of kind 0 that is writable.
    bool Start(const wchar16* downloadFolder, const deque<StringW>& folders);
    void AddFolder(const wchar16* name);
    // Deploys what an earlier run downloaded; false unless idle or pending deployment.
    bool ApplyDownloaded();
    int32 GetState();
    const StringW& GetDownloadFolder() const { return m_downloadFolder; }

    // The timer's tick: CheckForUpdate.
    void NotifyTimer() override;

    // --- HttpEngineObserver (HTTP engine thread) ---
    void HttpHeaderReceived(HttpEngineHeader*) override {}
    int32 HttpDataReceived(const uint8*, uint32) override { return 0; }
    void HttpRequestCompleted(int32 result, const char* text) override;
    int32 HttpChunkData(const uint8* data, uint32* length) override;
    int32 HttpChunkEnd(const uint8* data, uint32 length) override;
    StringA GetRequestDescription(StringA& out) override;

    // A server-sent relative path, '/'-separated, when it is safe and lies under a watched
    // folder; empty otherwise.
    StringW CheckServerPath(const StringA& path) const;

private:
    void SetState(int32 state);
    void BuildAndSendRequest();
    bool BuildBody(BinMem& body);
    void FinishUpdate(int32 result);
    void CloseFile();

    StringW m_downloadFolder;
    deque<StringW> m_folders;
    deque<StringW> m_downloaded;
    Event m_stateMonitor; // its section guards m_state; every change wakes the waiters
    int32 m_state = 0;
    std::atomic<bool> m_closing{false};
    StringA m_url;
    BinFile m_file;
    bool m_fileOpen = false;
    bool m_skipChunk = false; // a refused chunk: its bytes are taken and dropped
    StringW m_tempPath;
    StringA m_expectedDigest;
    shared_ptr<BinMem> m_requestBody;
    IResourceUpdaterListener* m_listener;
};

} // namespace zp
