// Decoding a representative search-like reply (a header and 50 places with texts, coordinates and
// packed tags): our struct decoder against libprotobuf's generated parser over the same bytes.

#include "StructDecoderBench.pb.h"

#include "BenchMain.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/StringA.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Place
{
    zp::int32 id = 0;
    zp::StringA name;
    double lat = 0, lon = 0;
    zp::uint32 category = 0;
    zp::vector<zp::uint32> tags;
    zp::StringA address;
    float rating = 0;

    // Empties the place for reuse, keeping the memory of its texts and tags (what libprotobuf's
    // generated Clear does).
    void Clear()
    {
        id = 0;
        name.SetLength(0);
        lat = lon = 0;
        category = 0;
        tags.clear();
        address.SetLength(0);
        rating = 0;
    }
};

bool PreparePlace(zp::StructDecoder& d, Place& p)
{
    return d.AddField(1, &p.id) && d.AddField(2, &p.name) && d.AddField(3, &p.lat) &&
           d.AddField(4, &p.lon) && d.AddField(5, &p.category) && d.AddField(6, &p.tags) &&
           d.AddField(7, &p.address) && d.AddField(8, &p.rating);
}

struct Reply
{
    zp::uint32 version = 0;
    zp::int64 timestamp = 0;
    zp::StringA query;
    zp::vector<Place> places;
    zp::BinMem token;

    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddField(1, &version) && d.AddField(2, &timestamp) && d.AddField(3, &query) &&
               d.AddStructArray(4, &places, PreparePlace) && d.AddField(5, &token);
    }
};

std::string ReplyBytes()
{
    tarvune_bench::Reply r;
    r.set_version(3);
    r.set_timestamp(-1234567890123ll);
    r.set_query("coffee near the station");
    for (int i = 0; i < 50; ++i) {
        tarvune_bench::Place* p = r.add_places();
        p->set_id(i * 7919 - 100000);
        p->set_name("Place number " + std::to_string(i));
        p->set_lat(48.85 + i * 0.001);
        p->set_lon(2.35 - i * 0.001);
        p->set_category(100 + i % 12);
        for (int t = 0; t < 6; ++t)
            p->add_tags(static_cast<zp::uint32>(i * 31 + t * 1000));
        p->set_address(std::to_string(i) + " Rue de la Paix, 75002 Paris");
        p->set_rating(3.5f + (i % 3) * 0.5f);
    }
    r.set_token(std::string(32, '\x5A'));
    return r.SerializeAsString();
}

const std::string& Payload()
{
    static const std::string bytes = ReplyBytes();
    return bytes;
}

zp::BlockAllocMgr* g_mgr = nullptr;
zp::BlockAllocMgr* g_ownMgr = nullptr; // made here when the platform has none

// Our main messages are framed as group 0: 0x03, the fields, 0x04.
const std::string& Framed()
{
    static const std::string bytes = "\x03" + Payload() + "\x04";
    return bytes;
}

// Each reply into a fresh record, as a reply handler receives it. Our decoder is built once per
// format and reset between messages; libprotobuf parses into a new message.
void DecodeReplyOurs(benchmark::State& state)
{
    Reply first;
    zp::_CBMainStructDecoderRef<Reply> decoder(first, g_mgr);
    for (auto _ : state) {
        Reply reply;
        decoder.SetTarget(reply);
        decoder.Reset();
        zp::BinMem in(Framed().data(), Framed().size(), false);
        if (zp::StructDecoder::DecodeAll(decoder, in) != zp::CBDone) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(reply.places.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(DecodeReplyOurs)->Name("DecodeReply:ours");

void DecodeReplyProtobuf(benchmark::State& state)
{
    const std::string& bytes = Payload();
    for (auto _ : state) {
        tarvune_bench::Reply reply;
        if (!reply.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(reply.places_size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecodeReplyProtobuf)->Name("DecodeReply:libprotobuf");

// One record decoded into again and again: libprotobuf keeps the memory of its cleared message;
// our decoder in reuse mode refills the record's places and their texts and tags in place.
void DecodeReusedOurs(benchmark::State& state)
{
    Reply reply;
    zp::_CBMainStructDecoderRef<Reply> decoder(reply, g_mgr);
    decoder.SetReuse(true);
    for (auto _ : state) {
        decoder.Reset();
        zp::BinMem in(Framed().data(), Framed().size(), false);
        if (zp::StructDecoder::DecodeAll(decoder, in) != zp::CBDone) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(reply.places.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(DecodeReusedOurs)->Name("DecodeReplyReused:ours");

void DecodeReusedProtobuf(benchmark::State& state)
{
    const std::string& bytes = Payload();
    tarvune_bench::Reply reply;
    for (auto _ : state) {
        if (!reply.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(reply.places_size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecodeReusedProtobuf)->Name("DecodeReplyReused:libprotobuf");

// The arena blocks come from the platform's manager when it has one.
bool SetUp()
{
    g_mgr = zp::BlockAllocMgr::GetPlatformMgr();
    if (!g_mgr)
        g_mgr = g_ownMgr = new zp::BlockAllocMgr(nullptr, 0, 65536, 0);
    return true;
}

void TearDown()
{
    delete g_ownMgr;
    g_ownMgr = nullptr;
}

} // namespace

const zp::bench::BenchHooks g_hooks(SetUp, TearDown);
