// libFuzzer target for the protobuf-wire struct decoder. Each input is decoded four ways:
// whole from memory, one byte per call (resuming), as a bounded block, and twice into one
// reused record; the first two must agree on the result and, when it is complete, on the
// decoded record, and the reused record must read the same both times. Memory errors are the
// sanitizers' to find. The corpus is also replayed by a normal test through this same function.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

namespace {

struct Leaf
{
    uint64 id = 0;
    StringW label;
};

struct Inner
{
    int32 a = 0;
    StringA name;
    vector<uint32> values;
    Leaf leaf;
};

bool PrepareLeaf(StructDecoder& d, Leaf& l)
{
    return d.AddField(1, &l.id) && d.AddField(2, &l.label);
}

bool PrepareInner(StructDecoder& d, Inner& i)
{
    return d.AddField(1, &i.a) && d.AddField(2, &i.name) && d.AddField(3, &i.values) &&
           d.AddStruct(4, &i.leaf, PrepareLeaf);
}

struct FuzzRecord
{
    uint32 u32 = 0;
    int32 s32 = 0;
    uint64 u64 = 0;
    int64 s64 = 0;
    bool flag = false;
    float f = 0;
    double d = 0;
    StringA text;
    StringW wide;
    BinMem blob;
    vector<uint32> packed;
    deque<int64> signedPacked;
    vector<double> doubles;
    vector<StringA> names;
    Inner inner;
    vector<Inner> items;
    TextA<8> code;
    int16 fixedStorage[4] = {};
    _CBvector<int16> fixed{fixedStorage, 4};
    double fromInt = 0;
    StructInfoDecoder info;
    uint8 u8 = 0;
    int8 s8 = 0;
    uint16 u16 = 0;
    int16 s16 = 0;
    uint32 seen = 0;
    uint32 messages = 0;

    bool RegisterFieldDecoders(StructDecoder& dec)
    {
        return dec.AddField(1, &u32) && dec.AddField(2, &s32) && dec.AddField(3, &u64) &&
               dec.AddField(4, &s64) && dec.AddField(5, &flag) && dec.AddField(6, &f) &&
               dec.AddField(7, &d) && dec.AddField(8, &text) && dec.AddField(9, &wide) &&
               dec.AddField(10, &blob) && dec.AddField(11, &packed) &&
               dec.AddField(12, &signedPacked) && dec.AddField(13, &doubles) &&
               dec.AddField(14, &names) && dec.AddStruct(15, &inner, PrepareInner) &&
               dec.AddStructArray(16, &items, PrepareInner, nullptr,
                                  [this](Inner&, bool& skip) {
                                      // Every fifth element asks to be skipped.
                                      skip = ++seen % 5 == 0;
                                      return true;
                                  }) &&
               dec.AddField(17, &code) && dec.AddField(18, &fixed) &&
               dec.AddFieldCast<int32>(19, &fromInt) && dec.AddField(20, &info) &&
               dec.AddField(21, &u8) && dec.AddField(22, &s8) && dec.AddField(23, &u16) &&
               dec.AddField(24, &s16);
    }
    bool OnDecodeEnd()
    {
        ++messages;
        return true;
    }
};

void AddWide(std::string& s, StringW& w)
{
    for (uint32 i = 0; i < w.GetLength(); ++i)
        s += std::to_string(w.GetPtr()[i]) + ".";
}

std::string Describe(FuzzRecord& r)
{
    char head[400];
    std::snprintf(head, sizeof(head), "%u %d %llu %lld %d %a %a %u %d %u %d %a %u|", r.u32, r.s32,
                  static_cast<unsigned long long>(r.u64), static_cast<long long>(r.s64), r.flag,
                  r.f, r.d, r.u8, r.s8, r.u16, r.s16, r.fromInt, r.messages);
    std::string s = head;
    s += std::string(r.text.GetPtr()) + "|" + r.code.GetPtr() + "|";
    AddWide(s, r.wide);
    s += "|" + std::string(reinterpret_cast<const char*>(r.blob.GetData()),
                           static_cast<size_t>(r.blob.GetSize()));
    for (uint32 v : r.packed)
        s += std::to_string(v) + ",";
    for (uint64 i = 0; i < r.signedPacked.size(); ++i)
        s += std::to_string(r.signedPacked[i]) + ",";
    for (double v : r.doubles)
        s += std::to_string(v) + ",";
    for (StringA& n : r.names)
        s += std::string(n.GetPtr()) + ",";
    for (int16 v : r.fixed)
        s += std::to_string(v) + ",";
    s += "|" + std::to_string(r.info.m_size);
    auto inner = [&s](Inner& i) {
        s += "{" + std::to_string(i.a) + i.name.GetPtr() + ":" + std::to_string(i.values.size()) +
             ":" + std::to_string(i.leaf.id);
        AddWide(s, i.leaf.label);
        s += "}";
    };
    inner(r.inner);
    for (Inner& i : r.items)
        inner(i);
    return s;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "struct decoder fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    BlockAllocMgr mgr(nullptr, 0, 65536, 0);

    FuzzRecord whole;
    _CBMainStructDecoderRef<FuzzRecord> wholeDecoder(whole, &mgr);
    BinMem all(data, size, false);
    int32 r1 = StructDecoder::DecodeAll(wholeDecoder, all);

    FuzzRecord bytewise;
    _CBMainStructDecoderRef<FuzzRecord> byteDecoder(bytewise, &mgr);
    int32 r2 = CBNeedData;
    for (size_t i = 0; i < size && r2 != CBFail; ++i) {
        BinMem one(data + i, 1, false);
        r2 = StructDecoder::DecodeAll(byteDecoder, one);
    }
    if (size == 0)
        r2 = r1;
    Check(r1 == r2, "whole and byte-by-byte results differ");
    // Records cut short or failed hold partly read values; only complete ones must agree.
    if (r1 == CBDone)
        Check(Describe(whole) == Describe(bytewise), "whole and byte-by-byte records differ");

    FuzzRecord bounded;
    _CBMainStructDecoderRef<FuzzRecord> boundedDecoder(bounded, &mgr);
    BinMem block(data, size, false);
    int32 r3 = StructDecoder::DecodeSize(boundedDecoder, block, size);
    Check(block.Tell() <= static_cast<int64>(size), "bounded decode read past its block");
    if (r1 == CBDone)
        Check(r3 == CBDone, "a complete input failed as a bounded block");

    // Reuse: the input decoded twice into one record, its arrays refilled in place the second
    // time, gives the same result and the same record both times.
    FuzzRecord reused;
    _CBMainStructDecoderRef<FuzzRecord> reuseDecoder(reused, &mgr);
    reuseDecoder.SetReuse(true);
    BinMem firstPass(data, size, false);
    int32 r4 = StructDecoder::DecodeAll(reuseDecoder, firstPass);
    const std::string once = Describe(reused);
    reused.seen = 0;
    reused.messages = 0;
    reuseDecoder.Reset();
    BinMem secondPass(data, size, false);
    int32 r5 = StructDecoder::DecodeAll(reuseDecoder, secondPass);
    Check(r4 == r1 && r5 == r1, "a reused record changed the result");
    if (r1 == CBDone)
        Check(Describe(reused) == once, "a reused record reads differently the second time");
    return 0;
}
