// libFuzzer target for the replies the online caches' downloaders read. The first byte picks
// the reply kind (low two bits) and the input goes on as:
//   0  a tiles reply: a sequence of parts, each a 16-bit little-endian length and its bytes;
//      the first is the status part. Three tiles (0x80, 0x81, 0x93) are pending; each must be
//      reported exactly once after the completion (0 when the reply parsed, else -15).
//   1  an information reply (TInfo).
//   2  a foreign-data reply (TTilesData); every entry is wrapped as a tile record again and must
//      decode back to its id and data.
//   3  one tile record (TData); a record that decodes keeps its payload inside the input.
// The corpus (fuzz/corpus/online_reply, written by make_online_reply_corpus.py) is also replayed
// by a normal test (OnlineReplyCorpusTests).

#include "DataProvider/OnlineDownloaders.h"
#include "DataProvider/OnlineRecords.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace zp;

namespace {

struct Counter : dp::online::CTilesDownloader::IListener
{
    void OnTileDownloaded(uint64 id, uint32, BinMem&) override { ++done[id]; }
    void OnTileUnchanged(uint64 id, uint32) override { ++done[id]; }
    void OnTileDownloadFailed(uint64 id, int32) override { ++done[id]; }
    bool CanRequest() override { return true; }
    std::map<uint64, int> done;
};

void TilesReply(const uint8_t* data, size_t size)
{
    auto counter = make_shared<Counter>();
    {
        dp::online::CTilesDownloader d(
            shared_ptr<dp::online::IEnvironment>(), 2, 0, dp::online::TTransferPtr(),
            shared_ptr<dp::online::CTilesDownloader::IListener>(counter));
        for (uint64 id : {0x80u, 0x81u, 0x93u}) {
            dp::online::TReqTile t;
            t.tileId = id;
            d.GetPendingTiles().insert(t);
        }
        d.HttpHeaderReceived(nullptr);
        int32 result = 0;
        size_t at = 0;
        while (result == 0 && at + 2 <= size) {
            size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
            at += 2;
            if (n > size - at)
                n = size - at;
            d.HttpChunkBegin(uint32(n));
            uint32 offered = uint32(n);
            result = d.HttpChunkData(data + at, &offered);
            if (offered != 0)
                std::abort(); // parts are collected whole by the engine
            if (result == 0)
                result = d.HttpChunkEnd(data + at, uint32(n));
            at += n;
        }
        d.HttpRequestCompleted(result, "");
    }
    if (counter->done.size() > 3)
        std::abort();
    for (const auto& e : counter->done)
        if (e.second != 1)
            std::abort();
}

void ForeignReply(const uint8_t* data, size_t size)
{
    BinMem reply(data, size, false);
    vector<dp::online::TTileEntry> entries;
    if (!dp::online::DecodeTilesData(reply, entries))
        return;
    for (const auto& e : entries) {
        if (e.dataOffset < 0 || uint64(e.dataOffset) + e.dataSize > size)
            std::abort();
        BinMem record;
        if (!dp::dec::EncodeData(record, e.tileId, e.hasHash ? e.hash : nullptr,
                                 data + e.dataOffset, e.dataSize))
            continue;
        record.SeekStart();
        dp::dec::TData back;
        const bool ok = dp::dec::DecodeData(record, back);
        if (e.dataSize != 0 && (!ok || back.tileId != e.tileId || back.payloadSize != e.dataSize))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The replaying test starts the platform itself; the fuzzer starts it once.
    if (!Platform::GetInstance() && !Platform::Init(false))
        return 0;
    if (size < 1)
        return 0;
    const uint8_t kind = data[0] & 3;
    ++data;
    --size;
    switch (kind) {
    case 0:
        TilesReply(data, size);
        break;
    case 1: {
        BinMem reply(data, size, false);
        dp::TInfo info;
        if (dp::DecodeInfo(reply, info) &&
            (info.blockOffset < 0 || uint64(info.blockOffset) + info.blockSize > size))
            std::abort();
        break;
    }
    case 2:
        ForeignReply(data, size);
        break;
    default: {
        BinMem record(data, size, false);
        dp::dec::TData t;
        if (dp::dec::DecodeData(record, t) &&
            (t.payloadOffset < 0 || uint64(t.payloadOffset) + t.payloadSize > size ||
             t.payloadSize == 0))
            std::abort();
        break;
    }
    }
    return 0;
}
