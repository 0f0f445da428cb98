#pragma once

// The platform's registry of open files: file streams register themselves on open and leave on
// close, in registration order. Operations on it belong to the file streams; they take m_sync.

#include "Platform/Alloc/CoreStdAllocator.h"
#include "Platform/Utils/ThreadSync.h"

#include <deque>

namespace zp {

class BinFile;

struct OpenFileRegistry : public zpAlloc
{
    ThreadSync m_sync;
    std::deque<BinFile*, CoreStdAllocator<BinFile*>> m_files;
};

} // namespace zp
