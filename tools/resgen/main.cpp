// tarvune_resgen: writes the engine's default resource set (the start-up files) into a folder,
// from the readable sources beside this tool. Run by the build; the plugin embeds the output
// under ":/__TARVUNE_DATA__".
//
//   tarvune_resgen <output folder> <translations table> <style-0 font file> <CA bundle>
//                  <iso-codes ISO 3166-1 JSON> <bold font> [key=value ...]
//   options: country-inputs=DIR (country_names.tsv and icons/ of make_country_inputs.py) and
//            mapscheme=FILE (mapscheme.txt): with both, the realistic country and map scheme
//            resources; without, the minimal ones.
//   tarvune_resgen --style <source.json> <class table> <output .style>

#include "ResGen.h"

#include "Platform/Utils/Platform.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace resgen {

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool ReadFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

Bytes RawDeflate(const Bytes& in)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace resgen

namespace {

// The value of option key among argv[7...] ("key=value"), or "".
std::string Option(int argc, char** argv, const std::string& key)
{
    for (int i = 7; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(key + "=", 0) == 0)
            return arg.substr(key.size() + 1);
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace resgen;
    // tarvune_resgen --style <source.json> <class table> <output>: one map style.
    if (argc == 5 && std::string(argv[1]) == "--style") {
        if (!zp::Platform::Init(false))
            return 1;
        const bool ok = WriteStyle(argv[2], argv[3], argv[4]);
        zp::Platform::Shutdown(false);
        return ok ? 0 : 1;
    }
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s <out> <translations table> <font> <CA bundle> <countries> "
                     "<bold font>\n",
                     argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string res = out + "/Data/Res/";
    Bytes font, bold, bundle;
    const std::string countryInputs = Option(argc, argv, "country-inputs");
    const std::string mapScheme = Option(argc, argv, "mapscheme");
    if (!zp::Platform::Init(false))
        return 1;
    const struct
    {
        const char* name;
        bool ok;
    } steps[] = {
        {"Translations.proto", WriteTranslations(argv[2], res + "Translations.proto")},
        {"Icon.db", WriteIconDatabase(res + "Icon.db")},
        {"Countries.proto",
         countryInputs.empty()
             ? WriteCountries(argv[5], res + "Countries.proto")
             : WriteRealisticCountries(countryInputs + "/country_names.tsv",
                                       res + "Countries.proto")},
        {"MapScheme.proto",
         countryInputs.empty() || mapScheme.empty()
             ? WriteMapScheme(res + "MapScheme.proto")
             : WriteRealisticMapScheme(mapScheme, countryInputs + "/icons",
                                       res + "MapScheme.proto")},
        {"Traffic.proto", WriteTraffic(res + "Traffic.proto")},
        {"Weather.proto", WriteWeather(res + "Weather.proto")},
        {"Font-2.sys", ReadFile(argv[3], font) && WriteFile(res + "Renderer/Font-2.sys", font)},
        {"Font-Bold2.sys",
         ReadFile(argv[6], bold) && WriteFile(res + "Renderer/Font-Bold2.sys", bold)},
        {"Fonts2.chf", WriteCachedFontFile(res + "Renderer/")},
        {"cacerts/bundle.pem",
         ReadFile(argv[4], bundle) && WriteFile(res + "cacerts/bundle.pem", bundle)},
        {"version.txt", WriteFile(out + "/version.txt", "7.1.23.43 9C0907E7\n")},
    };
    zp::Platform::Shutdown(false);
    int failed = 0;
    for (const auto& step : steps) {
        if (!step.ok) {
            std::fprintf(stderr, "tarvune_resgen: could not write %s\n", step.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
