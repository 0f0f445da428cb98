#include "Engine/ApiImpl/SettingsServiceImpl.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Strings/Printf.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <vector>

namespace tevImpl {

using zp::int32;
using zp::StringW;
using zp::uint64;
using zp::wchar16;

namespace {

constexpr char KComponent[] = "SDK";

std::string UpperKey(const tev::IString& key)
{
    std::string text = key.ToUtf8(0, -1);
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when a '\'- or '/'-separated element of path is "..".
bool ClimbsOut(const std::u16string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = path.size();
        if (path.compare(start, end - start, u"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The folder part (through the last separator) and the file name of a relative name.
void SplitName(const std::u16string& name, std::u16string& folder, std::u16string& file)
{
    const size_t cut = name.find_last_of(u"\\/");
    folder = cut == std::u16string::npos ? std::u16string() : name.substr(0, cut + 1);
    file = cut == std::u16string::npos ? name : name.substr(cut + 1);
}

// _wtoi: leading blanks, an optional sign, digits up to the first other character; saturating.
int32 ParseInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : int32(value));
}

// Optional '-', then digits only, in wrapping 64-bit arithmetic; anything else gives 0.
uint64_t ParseUInt64(const std::string& text)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10u + uint64_t(text[i] - '0');
    }
    return negative ? uint64_t(0) - value : value;
}

} // namespace

CSettingsService::CSettingsService(const tev::IString& name, zp::MultiTimer* manager)
    : zp::EmulTimer(manager)
{
    ResolvePath(name);
    char* path = zp::Log::WideArg(m_path.GetPtr());
    ZP_LOG(zp::Log::Debug, "<%s><%s> Settings service file path:%s", KComponent,
           "tevImpl::CSettingsService::CSettingsService", path ? path : "");
    zp::CoreFree(path);

    std::string section;
    if (!m_path.GetLength() == 0 && Load(m_path.GetPtr(), section))
        LoadOverride(section);
}

CSettingsService::~CSettingsService()
{
    StopAndWait();
    Sync();
}

void CSettingsService::ResolvePath(const tev::IString& name)
{
    const std::u16string given =
        name.Length() > 0 ? std::u16string(name.c_str(), size_t(name.Length())) : u"default.ini";
    if (zp::Path::IsAbsolute(given.c_str())) {
        m_path.Set(given.c_str());
        return;
    }
    if (ClimbsOut(given)) {
        // A store may not reach outside its root: it stays in memory only.
        ZP_LOG(zp::Log::Error, "<%s><%s> Settings file name leaves its root!", KComponent,
               "tevImpl::CSettingsService::CSettingsService");
        return;
    }
    std::u16string folder, file;
    SplitName(given, folder, file);
    StringW found;
    if (zp::System::FindFirstFile(folder.c_str(), file.c_str(), found)) {
        m_path = found;
        return;
    }
    zp::System::GetAppResBasePathNS(m_path, 0, true);
    zp::Path::Append(m_path, given.c_str());
}

bool CSettingsService::Load(const wchar16* path, std::string& section)
{
    zp::BinFile file;
    if (!file.Open(path, zp::FileRead))
        return false;
    const int64_t size = file.GetSize();
    std::string text(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0 && file.Read(&text[0], uint64(size)) != uint64(size))
        text.resize(0);
    file.Close();

    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        size_t first = pos, last = end;
        while (first < last && IsBlank(text[first]))
            ++first;
        while (last > first && IsBlank(text[last - 1]))
            --last;
        pos = end + 1;
        if (first == last)
            continue;
        const std::string line = text.substr(first, last - first);
        if (line[0] == '[') {
            section = line;
            m_sections[section];
            continue;
        }
        const size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        for (char& c : key)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        m_sections[section][key] = equals == std::string::npos ? line : line.substr(equals + 1);
    }
    return true;
}

void CSettingsService::LoadOverride(std::string& section)
{
    const int32 slash = m_path.ReverseFindChar(u'/');
    StringW name(u"Custom");
    name.Append(m_path.GetPtr() + (slash < 0 ? 0 : slash + 1));
    StringW found;
    if (!zp::System::FindFirstFile(u"", name.GetPtr(), found))
        return;
    // Merged values count as changes, so they reach the store file at the next save.
    if (Load(found.GetPtr(), section))
        m_dirty = true;
    zp::Files::DeleteFile(found.GetPtr());
}

void CSettingsService::GetFilePath(tev::IString& out) const
{
    out.Set(m_path.GetPtr(), int32(m_path.GetLength()));
}

std::string CSettingsService::Serialise() const
{
    std::string text;
    bool first = true;
    for (const auto& section : m_sections) {
        if (!first)
            text += "\r\n";
        first = false;
        text += section.first;
        text += "\r\n";
        for (const auto& entry : section.second) {
            text += entry.first;
            text += '=';
            text += entry.second;
            text += "\r\n";
        }
    }
    return text;
}

bool CSettingsService::WriteFile(const StringW& path, const std::string& text) const
{
    zp::BinFile file;
    if (!file.Open(path.GetPtr(), zp::FileWrite)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Cannot open temp settings file for writing!", KComponent,
               "tevImpl::CSettingsService::Sync");
        return false;
    }
    bool written = text.empty() || file.Write(text.data(), uint64(text.size())) == text.size();
    written = written && file.Flush();
    file.Close();
    if (!written) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Cannot write temp settings file!", KComponent,
               "tevImpl::CSettingsService::Sync");
        zp::Files::DeleteFile(path.GetPtr());
    }
    return written;
}

void CSettingsService::Sync()
{
    if (!m_dirty)
        return;
    if (m_path.GetLength() == 0) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Cannot open temp settings file for writing!", KComponent,
               "tevImpl::CSettingsService::Sync");
        return;
    }
    StringW temporary = zp::Path::WithoutExtension(m_path.GetPtr());
    temporary.Append(u".tmp");
    if (!WriteFile(temporary, Serialise()))
        return;
    if (!zp::Files::RenameFile(temporary.GetPtr(), m_path.GetPtr(), true)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Cannot replace settings file!", KComponent,
               "tevImpl::CSettingsService::Sync");
        zp::Files::DeleteFile(temporary.GetPtr());
        return;
    }
    m_dirty = false;
}

void CSettingsService::NotifyTimer()
{
    Stop();
    Sync();
}

void CSettingsService::SetSection(const tev::IString& name)
{
    m_section = "[" + UpperKey(name) + "]";
}

void CSettingsService::SetDefaultSection()
{
    m_section = "[DEFAULT]";
}

void CSettingsService::GetSection(tev::IString& out) const
{
    if (m_section.size() < 2) {
        out.SetUtf8("", 0);
        return;
    }
    out.SetUtf8(m_section.data() + 1, int32(m_section.size() - 2));
}

void CSettingsService::Store(const tev::IString& key, std::string value)
{
    Start(KSaveDelayMs, false, false);
    m_sections[m_section][UpperKey(key)] = std::move(value);
    m_dirty = true;
}

const std::string* CSettingsService::Find(const tev::IString& key)
{
    Section& section = m_sections[m_section];
    const auto found = section.find(UpperKey(key));
    return found == section.end() ? nullptr : &found->second;
}

void CSettingsService::SetUInt64(const tev::IString& key, uint64_t value)
{
    char text[32];
    zp::SnPrintfA(text, sizeof(text), "%I64u", value);
    Store(key, text);
}

void CSettingsService::SetDouble(const tev::IString& key, double value)
{
    char text[384];
    zp::SnPrintfA(text, sizeof(text), "%.6f", value);
    Store(key, text);
}

void CSettingsService::SetInt(const tev::IString& key, int32_t value)
{
    char text[16];
    zp::SnPrintfA(text, sizeof(text), "%i", value);
    Store(key, text);
}

void CSettingsService::SetBool(const tev::IString& key, bool value)
{
    Store(key, value ? "true" : "false");
}

void CSettingsService::SetString(const tev::IString& key, const tev::IString& value)
{
    Store(key, value.ToUtf8(0, -1));
}

uint64_t CSettingsService::GetUInt64(const tev::IString& key, uint64_t defaultValue)
{
    const std::string* value = Find(key);
    return value ? ParseUInt64(*value) : defaultValue;
}

double CSettingsService::GetDouble(const tev::IString& key, double defaultValue)
{
    const std::string* value = Find(key);
    return value ? zp::StrToDouble(value->c_str()) : defaultValue;
}

int32_t CSettingsService::GetInt(const tev::IString& key, int32_t defaultValue)
{
    const std::string* value = Find(key);
    return value ? ParseInt(*value) : defaultValue;
}

bool CSettingsService::GetBool(const tev::IString& key, bool defaultValue)
{
    const std::string* value = Find(key);
    if (!value)
        return defaultValue;
    return *value != "false" && *value != "0";
}

tev::IString& CSettingsService::GetString(const tev::IString& key, const tev::IString& defaultValue,
                                          tev::IString& out)
{
    const std::string* value = Find(key);
    if (value)
        out.SetUtf8(value->data(), int32(value->size()));
    else if (&out != &defaultValue)
        out.Set(defaultValue);
    return out;
}

void CSettingsService::RemoveKeys(const tev::IString& pattern)
{
    const std::string upper = UpperKey(pattern);
    Section& section = m_sections[m_section];
    for (auto it = section.begin(); it != section.end();) {
        if (zp::StrMatchWildcard(it->first.c_str(), -1, upper.c_str()))
            it = section.erase(it);
        else
            ++it;
    }
}

void CSettingsService::RemoveAll()
{
    m_sections.clear();
}

} // namespace tevImpl
