// Replays the fuzz corpora of the repair filter and the four readers through the fuzz targets'
// own entry functions, so the seeds (and any crash input added to the corpora) run under the
// sanitizers of every test build; every prefix of a seed is a truncated input read as well.

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

extern "C" int GeoRepairFuzzOne(const uint8_t* data, size_t size);
extern "C" int GpxReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int NmeaReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int KmlReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int GeoJsonReaderFuzzOne(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Corpus(const std::string& dir)
{
    std::vector<std::vector<uint8_t>> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::vector<uint8_t> data;
            if (FILE* f = std::fopen((dir + "/" + e->d_name).c_str(), "rb")) {
                int c;
                while ((c = std::fgetc(f)) != EOF)
                    data.push_back(static_cast<uint8_t>(c));
                std::fclose(f);
            }
            files.push_back(data);
        }
        closedir(d);
    }
    return files;
}

struct Target
{
    const char* folder;
    int (*one)(const uint8_t*, size_t);
};

void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.folder;
}

class GeoFuzzCorpus : public ::testing::TestWithParam<Target>
{
};

TEST_P(GeoFuzzCorpus, Replays)
{
    auto files = Corpus(std::string(TARVUNE_GEO_CORPUS) + "/" + GetParam().folder);
    ASSERT_FALSE(files.empty());
    for (auto& data : files) {
        EXPECT_EQ(GetParam().one(data.data(), data.size()), 0);
        for (size_t n = 0; n < data.size(); ++n)
            GetParam().one(data.data(), n);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, GeoFuzzCorpus,
                         ::testing::Values(Target{"geo_repair", GeoRepairFuzzOne},
                                           Target{"gpx_reader", GpxReaderFuzzOne},
                                           Target{"nmea_reader", NmeaReaderFuzzOne},
                                           Target{"kml_reader", KmlReaderFuzzOne},
                                           Target{"geojson_reader", GeoJsonReaderFuzzOne}),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.folder);
                         });

} // namespace
