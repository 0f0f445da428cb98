#pragma once

// Replays a libFuzzer target's corpus through the target's own entry function inside an ordinary
// test, so the seeds (and any crash input added to the corpus later) run under the sanitizers of
// every test build. Each input runs whole (the entry must return 0) and then truncated at a series
// of prefix lengths: those only have to stop cleanly, which the sanitizers judge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zptest {

// A fuzz target's entry function (the signature of LLVMFuzzerTestOneInput).
using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// Which prefixes of an input replay: every `step`-th length for inputs of up to `largeAbove`
// bytes; a longer input replays about `largeCount` lengths spread over it instead.
struct PrefixPlan
{
    size_t step = 1;
    size_t largeAbove = std::numeric_limits<size_t>::max();
    size_t largeCount = 1;

    size_t StepFor(size_t size) const { return size > largeAbove ? size / largeCount : step; }
};

// Every prefix of every input.
constexpr PrefixPlan kEveryPrefix{};

// Every prefix of small inputs, about 200 spread over inputs beyond 400 bytes.
constexpr PrefixPlan kSpreadPrefixes{1, 400, 200};

struct CorpusFile
{
    std::string path;
    std::vector<uint8_t> bytes;
};

// The regular files of `folder` with their contents, sorted by name so that every run replays
// in the same order; hidden files (a leading '.') are not inputs. A file that cannot be read
// fails the test.
inline std::vector<CorpusFile> ReadCorpus(const std::string& folder)
{
    std::vector<CorpusFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(kindError))
            continue;
        CorpusFile file;
        file.path = entry.path().string();
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in)
            ADD_FAILURE() << "cannot read " << file.path;
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.push_back(std::move(file));
    }
    if (error)
        ADD_FAILURE() << "cannot list " << folder << ": " << error.message();
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    return files;
}

// Runs every file of `files` whole through `entry`, expecting 0, then its prefixes per `plan`.
inline void ReplayCorpus(const std::vector<CorpusFile>& files, FuzzEntry entry,
                         PrefixPlan plan = kEveryPrefix)
{
    for (const CorpusFile& file : files) {
        SCOPED_TRACE(file.path);
        // Never a null pointer, even for an empty file: the fuzzing engine never passes one.
        static const uint8_t kEmpty = 0;
        const uint8_t* data = file.bytes.empty() ? &kEmpty : file.bytes.data();
        const size_t size = file.bytes.size();
        EXPECT_EQ(entry(data, size), 0);
        const size_t step = plan.StepFor(size);
        for (size_t n = 0; n < size; n += step)
            entry(data, n);
    }
}

// One row of a parameterised corpus test: the corpus folder's name (below the suite's corpus
// root) and the target that reads it. Tests and failures show the folder's name.
struct CorpusTarget
{
    const char* folder;
    FuzzEntry entry;
    PrefixPlan prefixes = kEveryPrefix;
};

inline void PrintTo(const CorpusTarget& target, std::ostream* os)
{
    *os << target.folder;
}

// Names the instantiated tests after the corpus folder (INSTANTIATE_TEST_SUITE_P's last argument).
inline std::string CorpusTargetName(const ::testing::TestParamInfo<CorpusTarget>& info)
{
    return info.param.folder;
}

} // namespace zptest
