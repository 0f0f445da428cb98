#pragma once

// tev::ISettingsService: a client's persistent key-value store. Named sections of text values in
// memory, typed values converted to and from text, and the whole store written to its file one
// second after the last change (and when the store is released). Keys are case-insensitive for
// ASCII letters (stored upper-cased); values are kept as given. Every key operation acts on the
// current section, "DEFAULT" until SetSection changes it.
//
// Made by ISdk::CreateSettingsService; released like every shared object.
//
// Threads: the main thread only (the save timer runs there too).

#include "tev/IString.h"
#include "tev/Shared.h"

#include <cstdint>

namespace tev {

class ISettingsService : public IShared
{
public:
    // The resolved path of the store file.
    virtual void GetFilePath(IString& out) const = 0;
    // Writes the store now when it has unsaved changes.
    virtual void Sync() = 0;
    virtual void SetSection(const IString& name) = 0;
    virtual void SetDefaultSection() = 0;
    // The current section's name (upper-cased when set through SetSection).
    virtual void GetSection(IString& out) const = 0;
    virtual void SetUInt64(const IString& key, uint64_t value) = 0;
    // Kept with six decimals.
    virtual void SetDouble(const IString& key, double value) = 0;
    virtual void SetInt(const IString& key, int32_t value) = 0;
    virtual void SetBool(const IString& key, bool value) = 0;
    virtual void SetString(const IString& key, const IString& value) = 0;
    // Getters answer their default only for a missing key; a malformed value parses as far as it
    // goes (GetUInt64: 0 for anything but an optional '-' and digits).
    virtual uint64_t GetUInt64(const IString& key, uint64_t defaultValue) = 0;
    virtual double GetDouble(const IString& key, double defaultValue) = 0;
    virtual int32_t GetInt(const IString& key, int32_t defaultValue) = 0;
    // False only for exactly "false" or "0".
    virtual bool GetBool(const IString& key, bool defaultValue) = 0;
    virtual IString& GetString(const IString& key, const IString& defaultValue, IString& out) = 0;
    // Removes the current section's keys matching pattern ('*' matches any run); the removal
    // reaches the file with the next save that a setter triggers.
    virtual void RemoveKeys(const IString& pattern) = 0;
    virtual void RemoveAll() = 0;
};

} // namespace tev
