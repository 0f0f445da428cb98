#pragma once

// tev::ISdkSettings: the engine's user-facing preferences, one per SDK (owned by it, not
// reference-counted): the unit system, the separators of distance and number texts, the
// client's identification strings, the size limit of the online data storage and the map
// language mode; the permission to go online, the service groups and the offboard listener,
// which the online services controller keeps. Nothing is persisted: every value starts from its
// default at each start.
//
// Threads: the main thread. The separators are process-wide values that the formatting helpers
// read on any thread.

#include "tev/ILanguage.h"
#include "tev/IList.h"
#include "tev/IOffboardListener.h"
#include "tev/IString.h"
#include "tev/IVoice.h"
#include "tev/Listener.h"

#include <cstdint>

namespace tev {

class ITransferStatistics;

class ISdkSettings
{
public:
    virtual ~ISdkSettings() = default;
    // 0 metric, 1 imperial, 2 imperial (US); not validated.
    virtual int32_t GetUnitSystem() const = 0;
    virtual void SetUnitSystem(int32_t system) = 0;
    // 0: none (the formatted number keeps '.'; no digit grouping).
    virtual void SetDecimalSeparator(char16_t separator) = 0;
    virtual char16_t GetDecimalSeparator() const = 0;
    virtual void SetDigitGroupSeparator(char16_t separator) = 0;
    virtual char16_t GetDigitGroupSeparator() const = 0;
    // The online services controller's connection permission (false at start).
    virtual bool GetAllowInternetConnection() const = 0;
    // Gives the listener to the controller as its offboard listener, then sets the permission.
    virtual void SetAllowInternetConnection(bool allow, Listener<IOffboardListener> listener) = 0;
    // Service groups: 0 map data (services 1, 6, 7, 11), 1 traffic (5), 2 online data (2, 38),
    // 3 content (8); another group is refused (nothing changes, false or 0 answered).
    // false blocks the group's services on mobile networks; true lifts the block.
    virtual void SetServiceGroupEnabled(int32_t group, bool enabled) = 0;
    // True when the group may use mobile data. statistics (may be null) receives the group's
    // transfer statistics, owned by the controller; null while the engine keeps none.
    virtual bool GetServiceGroup(int32_t group, ITransferStatistics** statistics) = 0;
    // Why the group's representative service cannot be used now: 1 not connected, 2 blocked
    // on this network type, 4 busy, 8 map data expired, 0x10 reserved; 0 when usable.
    virtual int32_t GetServiceGroupState(int32_t group) = 0;
    // The highest restriction bit GetServiceGroupState's source uses (16).
    virtual int32_t GetServiceGroupLimit() = 0;
    // The listener of online notifications, kept by the controller (a copy is taken).
    virtual void SetOffboardListener(Listener<IOffboardListener> listener) = 0;
    virtual Listener<IOffboardListener> GetOffboardListener() = 0;
    // A new language (the caller's reference) for the current UI language; 0 or -14.
    virtual int32_t CreateCurrentLanguage(ILanguage*& out) = 0;
    // The UI language that best matches the request (the first of the list when none matches);
    // -15 for a language of other than 3 letters, a region of other than 0 or 3, a script of
    // other than 0 or 4; -36 when there is no UI language; -14.
    virtual int32_t CreateLanguage(ILanguage*& out, const IString& language, const IString& region,
                                   const IString& script, int32_t variant) = 0;
    // A new list (the caller's reference) with one language per UI language, in list order; 0,
    // or -14 with a null list.
    virtual int32_t GetLanguages(IList<ILanguage>*& out) = 0;
    // Selects the UI language by display name: -5 when it is the name last asked for, -11 when
    // no UI language has it, else 0.
    virtual int32_t SetLanguage(const IString& name) = 0;
    // 0: map texts follow the UI language; other: the map's own language.
    virtual int32_t GetMapLanguageMode() const = 0;
    virtual void SetMapLanguageMode(int32_t mode) = 0;
    // A new copy of the current voice (empty until one is selected); 0 or -14.
    virtual int32_t GetCurrentVoice(IVoice*& out) = 0;
    // A new list (the caller's reference) of the catalogue's voices that serve language (3
    // letters) and region (0 or 3), the best first. The catalogue is rebuilt first; its failure
    // is answered as it is, with a null list (-11: no voice at all). -15 for bad code lengths
    // (the caller still owns the empty list); -14 with a null list.
    virtual int32_t GetVoices(IList<IVoice>*& out, const IString& language,
                              const IString& region) = 0;
    // Selects the voice stored at path; language chooses a text-to-speech voice's language
    // (null: the voice's own). -11 when the catalogue is empty or no voice has that path, -45
    // while no voice prompt exists to speak with it.
    virtual int32_t SetVoiceByPath(const IString& path, const ILanguage* language) = 0;
    // KiB, 0 = no limit; -15 for a negative value (nothing changes).
    virtual int32_t SetOnlineStorageLimit(int32_t kib) = 0;
    virtual int32_t GetOnlineStorageLimit() const = 0;
    virtual void SetApplicationName(const IString& name) = 0;
    virtual const IString& GetApplicationName() const = 0;
    virtual void SetApplicationVersion(int32_t major, int32_t minor, int32_t build) = 0;
    virtual void GetApplicationVersion(int32_t& major, int32_t& minor, int32_t& build) const = 0;
    virtual void SetInfoString1(const IString& text) = 0;
    virtual const IString& GetInfoString1() const = 0;
    virtual void SetInfoString2(const IString& text) = 0;
    virtual const IString& GetInfoString2() const = 0;
};

} // namespace tev
