// libFuzzer target for the JSON readers. Each input is read by the declarative reader (with
// objects, values, arrays and a grabber declared), converted to a Variant whole and in two chunks
// cut in the middle (both must agree), and, when it converts, written back and read again (the
// tree must survive the round trip). Memory errors are the sanitizers' to find. The corpus is
// also replayed by a normal test through this same function.

#include "Platform/JSON/JsonParser.h"
#include "Platform/JSON/JsonToVariant.h"
#include "Platform/JSON/YajlGen.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zp;

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "json reader fuzz: %s\n", what);
        std::abort();
    }
}

class CountingGrabber : public JsonParser::IGrabber
{
public:
    int events = 0;
    void OnBegin() override { ++events; }
    void OnEnd() override { ++events; }
    void OnValue(Variant) override { ++events; }
    void OnStartMap() override { ++events; }
    void OnMapKey(const char*, size_t) override { ++events; }
    void OnEndMap() override { ++events; }
    void OnStartArray() override { ++events; }
    void OnEndArray() override { ++events; }
};

// Whether the input holds a UTF-16 surrogate in its 3-byte form (ED A0..BF) or escaped.
bool HoldsSurrogateForm(const char* text, size_t size)
{
    for (size_t i = 0; i + 1 < size; ++i) {
        if (uint8_t(text[i]) == 0xED && (uint8_t(text[i + 1]) & 0xE0) == 0xA0)
            return true;
        if (text[i] == '\\' && text[i + 1] == 'u' && i + 2 < size &&
            (text[i + 2] == 'd' || text[i + 2] == 'D'))
            return true;
    }
    return false;
}

void Declarative(const char* text, size_t size, bool numbersAsText)
{
    JsonParser reader;
    auto* obj = reader.AddObject(nullptr, "o");
    int i = 0;
    unsigned int u = 0;
    int64 l = 0;
    float f = 0;
    double d = 0;
    StringA s;
    StringW w;
    vector<double> v1;
    vector<vector<double>> v2;
    vector<vector<vector<vector<double>>>> v4;
    vector<int64> vi;
    deque<StringA> vs;
    CountingGrabber grabber;
    reader.AddValue(obj, "i", &i);
    reader.AddValue(obj, "u", &u);
    reader.AddValue(nullptr, "l", &l);
    reader.AddValue(nullptr, "f", &f);
    reader.AddValue(obj, "d", &d);
    reader.AddValue(nullptr, "s", &s);
    reader.AddValue(obj, "w", &w);
    reader.AddArray(nullptr, "a", &v1);
    reader.AddArray(obj, "b", &v2);
    reader.AddArray(nullptr, "c", &v4);
    reader.AddArray(obj, "n", &vi);
    reader.AddArray(nullptr, "t", &vs);
    reader.AddGrabber(obj, "g", &grabber);
    reader.AddValueCallback(obj, "cb", [](JsonParser::TPairBase*, const char*, const StringA& v) {
        return v.GetLength() != 3;
    });
    StringA error;
    reader.Parse(text, size, true, &error, numbersAsText);
}

} // namespace

extern "C" int JsonReaderFuzzOne(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    Declarative(text, size, false);
    Declarative(text, size, true);

    BinMem whole(data, size, false);
    StringA error;
    Variant tree = JsonToVariantConverter::FromStream(whole, error);
    const bool converted = error.GetLength() == 0;

    JsonToVariant chunked;
    StringA error2;
    bool ok = chunked.Parse(text, size / 2, &error2) &&
              chunked.Parse(text + size / 2, size - size / 2, &error2);
    Variant tree2 = ok ? chunked.GetResult(&error2) : Variant(Variant::KInteger);
    Check(converted == (ok && error2.GetLength() == 0), "whole and chunked results differ");
    if (!converted)
        return 0;
    Check(tree == tree2, "whole and chunked trees differ");
    if (tree.GetKind() == Variant::KMap) {
        BinMem out;
        if (VariantToJson::Parse(tree, &out, (size & 1) != 0)) {
            out.SeekStart();
            StringA error3;
            Variant again = JsonToVariantConverter::FromStream(out, error3);
            Check(error3.GetLength() == 0, "written JSON does not read back");
            // Texts holding UTF-16 surrogates in their 3-byte form are written as valid UTF-8
            // (a pair as its 4-byte form, a lone one as an escape, which a lone high half reads
            // back as '?'): the tree may change once, and is then stable.
            if (!(again == tree)) {
                Check(HoldsSurrogateForm(text, size), "written JSON reads back differently");
                BinMem out2;
                Check(VariantToJson::Parse(again, &out2, false), "rewritten JSON not written");
                out2.SeekStart();
                Variant third = JsonToVariantConverter::FromStream(out2, error3);
                Check(error3.GetLength() == 0 && third == again, "rewritten JSON not stable");
            }
        }
    }
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return JsonReaderFuzzOne(data, size);
}
#endif
