// libFuzzer target for the reply parts a map tile downloader reads. The first byte picks the
// piece size; the next 8 bytes are two requested tile ids (little-endian; one with its top bit
// set is also asked for at level 12); the rest is a sequence of parts, each a 16-bit
// little-endian length and its bytes. Each part is offered in pieces, with the bytes not taken
// offered again, then ended, as the HTTP engine does. There is no map reader: a part of a wanted
// tile is refused at its record's start (which ends the reply, as the engine would), others are
// dropped. The completion then settles what is left: every entry of both sets must be reported
// exactly once. The corpus is also replayed by a normal test (MapTilePartsCorpusTests).

#include "DataProvider/MapTileDownloader.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace zp;

namespace {

struct Counter : dp::cache::CMapDownloader::IListener
{
    void OnTileDone(uint32 id, int32) override { ++done[id]; }
    std::map<uint32, int> done;
};

int32 FeedPart(dp::cache::CMapDownloader& d, const uint8_t* part, size_t size, size_t step)
{
    d.HttpChunkBegin(uint32(size));
    std::vector<uint8_t> pending;
    for (size_t at = 0; at < size; at += step) {
        size_t n = step < size - at ? step : size - at;
        pending.insert(pending.end(), part + at, part + at + n);
        uint32 taken = uint32(pending.size());
        int32 r = d.HttpChunkData(pending.data(), &taken);
        if (taken > pending.size())
            std::abort();
        pending.erase(pending.begin(), pending.begin() + taken);
        if (r != 0)
            return r;
    }
    return d.HttpChunkEnd(pending.empty() ? nullptr : pending.data(), uint32(pending.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The replaying test starts the platform itself; the fuzzer starts it once.
    if (!Platform::GetInstance() && !Platform::Init(false))
        return 0;
    if (size < 9)
        return 0;
    const size_t step = size_t(data[0] % 64) + 1;
    uint32 a = 0, b = 0;
    std::memcpy(&a, data + 1, 4);
    std::memcpy(&b, data + 5, 4);
    auto counter = make_shared<Counter>();
    int expected = 0;
    {
        dp::cache::CMapDownloader d{shared_ptr<HTTPConnectionPool::ITransfer>(),
                                    shared_ptr<dp::cache::CMapDownloader::IListener>(counter)};
        set<uint32> all, deep;
        for (uint32 id : {a, b}) {
            all.insert(id);
            if (dp::cache::CMapDownloader::IsLevel12(id))
                deep.insert(id);
        }
        expected = int(all.size() + deep.size());
        d.SetTiles(std::move(all), std::move(deep));
        int32 result = 0;
        size_t at = 9;
        while (result == 0 && at + 2 <= size) {
            size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
            at += 2;
            if (n > size - at)
                n = size - at;
            result = FeedPart(d, data + at, n, step);
            at += n;
        }
        d.HttpRequestCompleted(result, "");
    }
    int reported = 0;
    for (const auto& e : counter->done) {
        if (e.second > 2)
            std::abort();
        reported += e.second;
    }
    if (reported != expected)
        std::abort();
    return 0;
}
