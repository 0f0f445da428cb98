// The platform's open-file registry: registration by the file streams, and the walks that
// suspend, close or move the files it holds. Every walk runs under the registry's lock and
// calls into the streams while holding it (a leaf lock: streams take no lock of their own).

#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/OpenFileRegistry.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

OpenFileRegistry* Registry()
{
    Platform* p = Platform::GetInstance();
    return p ? p->GetOpenFiles() : nullptr;
}

} // namespace

void Platform::RegisterOpenFile(BinFile* file)
{
    OpenFileRegistry* r = Registry();
    if (!r || !file)
        return;
    ScopedLock lock(r->m_sync);
    // A file the registry cannot hold still works; only suspend and resume pass it by.
    if (!r->m_files.push_back(file))
        r->m_files.clear_alloc_failed();
}

void Platform::UnregisterOpenFile(BinFile* file)
{
    OpenFileRegistry* r = Registry();
    if (!r || !file)
        return;
    ScopedLock lock(r->m_sync);
    for (auto it = r->m_files.begin(); it != r->m_files.end(); ++it) {
        if (*it == file) {
            r->m_files.erase(it);
            return;
        }
    }
}

bool Platform::SuspendActiveFiles()
{
    OpenFileRegistry* r = Registry();
    if (!r)
        return true;
    ScopedLock lock(r->m_sync);
    for (BinFile* file : r->m_files) {
        if (System::GetPathStorage(file->GetPath().GetPtr()) != 2)
            continue;
        if (!file->Suspend()) {
            const StringA path(file->GetPath());
            ZP_LOG(Log::Error, "<%s><%s> Failed to suspend %s", "Platform",
                   "zp::Platform::SuspendActiveFiles", path.GetPtr());
            return false;
        }
    }
    return true;
}

void Platform::CloseOpenFile(const wchar16* path)
{
    OpenFileRegistry* r = Registry();
    if (!r || !path)
        return;
    ScopedLock lock(r->m_sync);
    for (BinFile* file : r->m_files) {
        if (file->GetPath().Compare(path) == 0) {
            // Close unregisters, which takes the (re-entrant) lock and edits the list: leave.
            file->Close();
            return;
        }
    }
}

bool Platform::MoveOpenFiles(const wchar16* oldPath, const wchar16* newPath, bool rename)
{
    OpenFileRegistry* r = Registry();
    if (!r)
        return Files::RenameFile(oldPath, newPath, true);
    ScopedLock lock(r->m_sync);
    vector<BinFile*> moved;
    for (BinFile* file : r->m_files) {
        if (oldPath && file->GetPath().Compare(oldPath) == 0) {
            // Only a file that is sure to be resumed is suspended.
            if (!moved.push_back(file)) {
                moved.clear_alloc_failed();
                continue;
            }
            file->Suspend();
        }
    }
    if (rename) {
        if (!Files::RenameFile(oldPath, newPath, true)) {
            System::SetLastError(1, 1, __LINE__, __FILE__, nullptr);
            return false;
        }
    } else {
        Files::DeleteFile(oldPath);
    }
    for (BinFile* file : moved)
        file->Resume(newPath);
    return true;
}

} // namespace zp
