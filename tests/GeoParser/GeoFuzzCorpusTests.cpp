// Replays the fuzz corpora of the repair filter and the four readers through the fuzz targets'
// own entry functions, so the seeds (and any crash input added to the corpora) run under the
// sanitizers of every test build; every prefix of a seed is a truncated input read as well.

#include "CorpusReplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" int GeoRepairFuzzOne(const uint8_t* data, size_t size);
extern "C" int GpxReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int NmeaReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int KmlReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int GeoJsonReaderFuzzOne(const uint8_t* data, size_t size);

namespace {

using zptest::CorpusTarget;

class GeoFuzzCorpus : public ::testing::TestWithParam<CorpusTarget>
{
};

TEST_P(GeoFuzzCorpus, Replays)
{
    const auto files =
        zptest::ReadCorpus(std::string(TARVUNE_GEO_CORPUS) + "/" + GetParam().folder);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, GetParam().entry, GetParam().prefixes);
}

INSTANTIATE_TEST_SUITE_P(Targets, GeoFuzzCorpus,
                         ::testing::Values(CorpusTarget{"geo_repair", GeoRepairFuzzOne},
                                           CorpusTarget{"gpx_reader", GpxReaderFuzzOne},
                                           CorpusTarget{"nmea_reader", NmeaReaderFuzzOne},
                                           CorpusTarget{"kml_reader", KmlReaderFuzzOne},
                                           CorpusTarget{"geojson_reader", GeoJsonReaderFuzzOne}),
                         zptest::CorpusTargetName);

} // namespace
