#pragma once

// tevImpl::CSettingsService: the settings store behind tev::ISettingsService, and the owner of
// its file format:
//
//   [DEFAULT]\r\n            sections in ascending byte order, one empty line between them;
//   UNITS=true\r\n           keys upper-cased, ascending byte order; the value after the first
//   \r\n                     '='; no comments, no escapes
//   [VIEW]\r\n
//   ZOOM=12\r\n
//
// Reading trims each line of blanks, treats any run of CR/LF as one separator, and puts entries
// before the first header into the section with the empty name (written first, after an empty
// line, so it reads back the same).
//
// Saving writes a temporary file beside the store ("<name without extension>.tmp"), checks every
// write and the flush, and only then renames it over the store file in one step; a failed write
// or rename keeps the store dirty, so the next change or the destructor tries again and the good
// file is never truncated. Relative store names are resolved under the platform's roots and may
// not contain a ".." element; absolute names are used as given.
//
// Threads: the main thread (the thread that ticks the timer manager); no lock.

#include "tev/ISettingsService.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/EmulTimer.h"

#include <map>
#include <string>

namespace tevImpl {

class CSettingsService : public tev::ISettingsService, public zp::EmulTimer
{
public:
    // The save delay after the last change, in milliseconds.
    static constexpr zp::uint32 KSaveDelayMs = 1000;

    // name: the store's file name, relative to the roots or absolute; empty for "default.ini".
    // manager: the timer manager of the save timer; null for the platform's main manager.
    explicit CSettingsService(const tev::IString& name, zp::MultiTimer* manager = nullptr);
    ~CSettingsService() override;
    CSettingsService(const CSettingsService&) = delete;
    CSettingsService& operator=(const CSettingsService&) = delete;

    void GetFilePath(tev::IString& out) const override;
    void Sync() override;
    void SetSection(const tev::IString& name) override;
    void SetDefaultSection() override;
    void GetSection(tev::IString& out) const override;
    void SetUInt64(const tev::IString& key, uint64_t value) override;
    void SetDouble(const tev::IString& key, double value) override;
    void SetInt(const tev::IString& key, int32_t value) override;
    void SetBool(const tev::IString& key, bool value) override;
    void SetString(const tev::IString& key, const tev::IString& value) override;
    uint64_t GetUInt64(const tev::IString& key, uint64_t defaultValue) override;
    double GetDouble(const tev::IString& key, double defaultValue) override;
    int32_t GetInt(const tev::IString& key, int32_t defaultValue) override;
    bool GetBool(const tev::IString& key, bool defaultValue) override;
    tev::IString& GetString(const tev::IString& key, const tev::IString& defaultValue,
                            tev::IString& out) override;
    void RemoveKeys(const tev::IString& pattern) override;
    void RemoveAll() override;

    // The save timer's expiry: save, once.
    void NotifyTimer() override;

    bool IsDirty() const { return m_dirty; }

private:
    using Section = std::map<std::string, std::string>;

    void ResolvePath(const tev::IString& name);
    // Loads the file at path into the maps, continuing in section (updated to the last header).
    bool Load(const zp::wchar16* path, std::string& section);
    void LoadOverride(std::string& section);
    // The text of the whole store in the file format.
    std::string Serialise() const;
    bool WriteFile(const zp::StringW& path, const std::string& text) const;
    void Store(const tev::IString& key, std::string value);
    // The stored value of key in the current section (which is created when absent); null when
    // the key is missing.
    const std::string* Find(const tev::IString& key);

    bool m_dirty = false;
    std::map<std::string, Section> m_sections;
    std::string m_section = "[DEFAULT]";
    zp::StringW m_path;
};

} // namespace tevImpl
