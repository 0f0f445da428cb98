#pragma once

// tev::ILogUploader: sends log files (a file, or every file of a folder, with optional further
// files) to the online service of the data-acquisition uploads, with a description of the sender.
// Progress reaches the client's ILogUploaderListener on the main thread: percent 0 to 100 and the
// status (0 in progress, 1 finished, -3 cancelled, -6 failed).
//
// Threads: main thread.

#include "tev/IList.h"
#include "tev/IString.h"
#include "tev/ITime.h"
#include "tev/String.h"

#include <cstdint>

namespace tev {

class ILogUploaderListener
{
public:
    virtual ~ILogUploaderListener() = default;
    virtual void OnProgress(const IString& path, int32_t percent, int32_t status,
                            const ITime& started) = 0;
};

class ILogUploader
{
public:
    virtual ~ILogUploader() = default;
    // -17 for an empty mail; -21 without the upload engine; else the engine's result.
    virtual int32_t Upload(const IString& path, const IString& name, const IString& mail,
                           const IString& details, const IList<String>* files) = 0;
    virtual void Cancel(const IString& path) = 0;
    // Frees the uploader while the SDK is started; otherwise nothing happens.
    virtual void Release() = 0;
};

} // namespace tev
