#pragma once

// The platform's registry of open files: file streams register themselves on open and leave on
// close, in registration order. Operations on it belong to the file streams; they take m_sync.

#include "Platform/STL/stl_deque.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class BinFile;

struct OpenFileRegistry : public zpAlloc
{
    ThreadSync m_sync;
    deque<BinFile*> m_files;
};

} // namespace zp
