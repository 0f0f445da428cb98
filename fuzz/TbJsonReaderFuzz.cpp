// libFuzzer target for the tile builder's JSON pull reader: every value read one by one, the
// completed top-level values kept across reads (detached, looked up, edited and freed), and a
// whole-tree read of the same input, and a pass of the tree-free pull mode over the raw bytes
// (NULs included) with every value's first token skipped past once. The corpus (fuzz/corpus/tb_json_reader) is replayed by
// TileBuilderCorpusTests.

#include "GeoJson/JsonParser.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <string>

namespace {

bool Started()
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

void ReadValues(const std::string& text)
{
    tb::TJsonReader* r = tb::JsonStartString(text.c_str());
    if (!r)
        return;
    tb::TJsonEntity* kept = nullptr;
    while (tb::TJsonEntity* e = tb::JsonRead(r)) {
        if (!e->parent && !kept) {
            tb::JsonDetach(e);
            kept = e;
        }
    }
    if (kept) {
        tb::JsonHashGet(kept, "type");
        if (kept->length > 0 && kept->type == tb::JT_ARRAY)
            tb::JsonFree(kept->array[0]);
        if (kept->length > 0 && kept->type == tb::JT_HASH)
            tb::JsonFree(kept->keys[0]);
        tb::JsonFree(kept);
    }
    tb::JsonEnd(r);
}

void PullTokens(const uint8_t* data, size_t size)
{
    tb::TJsonPull p;
    tb::JsonPullStart(p, reinterpret_cast<const char*>(data), size);
    tb::TJsonToken t;
    bool skip = true;
    for (;;) {
        const tb::EJsonToken kind = tb::JsonPullNext(p, t);
        if (kind == tb::JK_END || kind == tb::JK_ERROR)
            break;
        if (kind == tb::JK_HASH_BEGIN || kind == tb::JK_ARRAY_BEGIN) {
            if (skip && !tb::JsonPullSkip(p, t))
                break;
            skip = !skip;
        }
    }
    tb::JsonPullEnd(p);
}

} // namespace

extern "C" int TbJsonReaderFuzzOne(const uint8_t* data, size_t size)
{
    if (!Started() || size > (1u << 20))
        return 0;
    // The reader takes NUL-terminated text: a NUL ends the input like the end of the data.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadValues(text);
    tb::TJsonReader* r = tb::JsonStartString(text.c_str());
    if (r) {
        tb::JsonReadTree(r);
        tb::JsonEnd(r);
    }
    PullTokens(data, size);
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return TbJsonReaderFuzzOne(data, size);
}
#endif
