#pragma once

// What the benches over the map writer's fixtures share: a map language for the reader, UTF-8
// to UTF-16 paths, and a fixture copied into a throwaway root and opened as a reader and map
// tools (context 4). Benches only; the caller removes the root when it is done.

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace benchmap {

class Utils : public DBReader::ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32*, const char*) override { return false; }
    bool GetCountryName(zp::StringWBase&, zp::uint16) override { return false; }
};

inline std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

struct TBenchMap
{
    Utils utils;
    std::string root;
    zp::shared_ptr<DBReader::CDBReader> reader;
    zp::shared_ptr<DBTools::CDBTools> tools;
};

// Copies the fixture folder's world map "WM_7_409.map" and its region maps into a new folder
// named after pattern (a mkdtemp pattern), makes it the engine's paths and opens the maps.
inline bool OpenBenchMap(TBenchMap& m, const std::string& fixture, const char* pattern)
{
    namespace fs = std::filesystem;
    std::vector<char> name(pattern, pattern + std::char_traits<char>::length(pattern) + 1);
    if (!mkdtemp(name.data()))
        return false;
    m.root = name.data();
    fs::create_directories(m.root + "/Data/Maps");
    fs::create_directories(m.root + "/cache");
    fs::copy_file(fixture + "/WM_7_409.map", m.root + "/WM_7_409.map");
    for (const auto& e : fs::directory_iterator(fixture + "/Data/Maps"))
        fs::copy_file(e.path(), m.root + "/Data/Maps/" + e.path().filename().string());
    if (!zp::System::SetPaths(Wide(m.root + "/").c_str(), true, Wide(m.root + "/").c_str(), true))
        return false;
    m.reader = zp::make_shared<DBReader::CDBReader>(&m.utils);
    m.reader->SetWeakSelf(m.reader);
    if (!m.reader->Create(Wide(m.root + "/WM_7_409.map").c_str(), nullptr) ||
        !m.reader->OpenMaps(Wide(m.root + "/cache/").c_str()))
        return false;
    m.tools = DBTools::CDBTools::Create(4, m.reader);
    return static_cast<bool>(m.tools);
}

} // namespace benchmap
