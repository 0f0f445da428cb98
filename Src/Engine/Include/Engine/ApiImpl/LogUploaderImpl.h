#pragma once

// CLogUploader: the public front of the background file-upload engine for the owner
// "SensorLogUpload". A task is a folder and a mask ("*": every file of the folder; otherwise one
// file name in it); each carries the sender's details as a terminated JSON text
// {"name", "mail" (lower-cased), "details"}.
//
// The upload engine belongs to the file-acquisition subsystem; until it lands no engine can be
// made, so Upload answers -21. Tests substitute an engine through the factory.
//
// Threads: main thread (the engine posts its progress reports there).

#include "tev/ILogUploader.h"
#include "tev/Listener.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

#include <functional>
#include <utility>
#include <vector>

namespace acq {

// The file-upload engine's face the uploader uses.
class CFileDataAcquisition
{
public:
    class IProgressListener
    {
    public:
        virtual ~IProgressListener() = default;
        virtual void OnProgress(const zp::StringW& folder, const zp::StringW& mask,
                                zp::int32 percent, zp::int32 status, zp::int64 startTicks) = 0;
    };
    using TFiles = std::vector<std::pair<zp::StringW, zp::StringW>>; // path, file name

    virtual ~CFileDataAcquisition() = default;
    virtual zp::int32 AddTask(const zp::StringW& folder, const char* details,
                              const zp::StringW& mask, const TFiles* files, zp::int32 flag) = 0;
    virtual void CancelTask(const zp::StringW& folder, const zp::StringW& mask) = 0;
};

} // namespace acq

namespace tevImpl {

class CLogUploader : public tev::ILogUploader,
                     public acq::CFileDataAcquisition::IProgressListener,
                     public zp::zpAlloc
{
public:
    // Makes the engine of an owner with its listener (empty: none can be made).
    using TEngineFactory = std::function<std::shared_ptr<acq::CFileDataAcquisition>(
        const char* owner, acq::CFileDataAcquisition::IProgressListener* listener)>;

    CLogUploader(const tev::Listener<tev::ILogUploaderListener>& listener, TEngineFactory factory);
    ~CLogUploader() override = default;

    // Makes the engine; true when it exists or flag is set.
    bool Init(bool flag);

    int32_t Upload(const tev::IString& path, const tev::IString& name, const tev::IString& mail,
                   const tev::IString& details, const tev::IList<tev::String>* files) override;
    void Cancel(const tev::IString& path) override;
    void Release() override;

    void OnProgress(const zp::StringW& folder, const zp::StringW& mask, zp::int32 percent,
                    zp::int32 status, zp::int64 startTicks) override;

    // The details record: the JSON object and a 32-bit zero after it.
    static bool WriteDetails(zp::BinMem& out, const tev::IString& name, const tev::IString& mail,
                             const tev::IString& details);

private:
    tev::Listener<tev::ILogUploaderListener> m_listener;
    TEngineFactory m_factory;
    std::shared_ptr<acq::CFileDataAcquisition> m_engine;
};

} // namespace tevImpl
