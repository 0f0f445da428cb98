#pragma once

// What the list processing of the online services controller does with the service-specific data
// of a new services list: the map service's version decision (which servers to keep, which
// version is the best this engine can use, whether the installed map is up to date, old or no
// longer served), the content store's rows per content type, and the hand-over of a credentials
// reply into its URL entry.
//
// Threads: main thread, with the registry's shared lock held by the caller for the map and
// content store steps (they change no map structure other than the entry list they are given).

#include "Engine/Sdk/Online/ServicesList.h"

namespace tevImpl {

constexpr uint32_t KSdkLevel = 12;     // map versions needing a higher level are not usable
constexpr int32_t KRoadMapContentType = 3;

struct TMapDecision
{
    enum TKind : int32_t {
        NoVersions = 0, // no map version at all: the list processing fails
        ExpiredSdk,     // no version this engine can use
        UpToDate,
        OldData,        // a newer map exists and the installed one is still served
        ExpiredData,    // the installed map is no longer served
    };
    TKind m_Kind = NoVersions;
    bool m_Unsupported = false; // the newest version needs a newer engine
    uint32_t m_Newest = 0;      // highest version over all entries
    const TMapServiceVersion* m_Best = nullptr; // of the current entry; valid with the entries
};

// Steps of the map service: drops, in order, the entries whose own newest version is below the
// newest of all, then decides from the current remaining entry against installed (0: none).
TMapDecision DecideMapService(TService& service, uint32_t installed);

// One row list per content type over all entries with content store data, the first entry that
// has a type winning over later ones.
void CollectContentStoreUpdates(const TService& service,
                                zp::map<int32_t, zp::vector<TContentUpdateRow>>& out);

} // namespace tevImpl
