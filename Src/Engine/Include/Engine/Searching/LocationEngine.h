#pragma once

// What the world-map helpers use of the search services' offline location engine before the
// search services exist: an engine made by a registered maker, initialised over the map reader
// with an engine mode, run with a search description, and its error code and first result
// afterwards. The search services register the maker; until then no engine is made and the
// offline label look-up finds nothing.
//
// Threads: an engine belongs to the caller that made it; the maker slot: any thread.

#include "Engine/Searching/SearchInput.h"
#include "Engine/Searching/SearchRecords.h"

#include <atomic>
#include <cstdint>

namespace DBReader {
class CDBReader;
}

namespace tevImpl {

// Engine mode of the world map's look-ups.
constexpr int32_t KLocationEngineWorldMap = 3;

class ILocationEngine
{
public:
    virtual ~ILocationEngine() = default;
    virtual bool Init(DBReader::CDBReader& reader, int32_t mode) = 0;
    virtual bool Run(const TSearchInput& input) = 0;
    // After Run: 0 when no error.
    virtual int32_t GetError() const = 0;
    virtual uint32_t GetResultCount() const = 0;
    // The first result, or null without results.
    virtual const SearchPOIRecord* GetFirstResult() const = 0;

    using TMaker = ILocationEngine* (*)();
    static TMaker GetMaker() { return Slot().load(); }
    static void SetMaker(TMaker maker) { Slot().store(maker); }

private:
    static std::atomic<TMaker>& Slot()
    {
        static std::atomic<TMaker> slot{nullptr};
        return slot;
    }
};

} // namespace tevImpl
