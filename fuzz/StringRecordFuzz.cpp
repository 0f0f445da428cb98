// libFuzzer target for string records: a fixed language table of four languages and a small
// context dictionary, the input decoded as a record for every wanted language, in the single,
// all-languages and streamed forms. Replayed by StringRecordFuzzCorpusTests.

#include "MapFuzzSupport.h"

#include "DBReader/StringDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstring>
#include <vector>

using namespace zp;

namespace {

void U16(std::vector<uint8_t>& b, uint32 v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(std::vector<uint8_t>& b, uint32 v)
{
    U16(b, v);
    U16(b, v >> 16);
}

// Four languages (eng, deu, rus, ell), at most 4 per string, texts of at most 24 units.
std::vector<uint8_t> LanguageTable()
{
    std::vector<uint8_t> b;
    U32(b, 0);
    U16(b, 4);
    U16(b, 4);
    U16(b, 24);
    U32(b, 40);
    U32(b, 0);
    const char* codes[] = {"engZZZLatn", "deuZZZLatn", "rusZZZCyrl", "ellZZZGrek"};
    for (const char* c : codes) {
        b.insert(b.end(), c, c + 3);
        b.push_back(0);
        b.insert(b.end(), c + 3, c + 6);
        b.push_back(0);
        b.insert(b.end(), c + 6, c + 10);
        U32(b, 0);
    }
    for (int i = 0; i < 8; ++i)
        U16(b, 0);
    return b;
}

// A: literal only. B: context 0 {a, end, escape}, context "a" {a, escape}.
std::vector<uint8_t> Dictionaries()
{
    std::vector<uint8_t> b;
    U32(b, 1);
    U32(b, 0);
    U16(b, 1);
    U16(b, 0xFFFB);
    U32(b, 2);
    U32(b, 0);
    U32(b, uint32('a') << 16);
    U16(b, 3); // cells: node 0 -> (leaf a, node 2); node 2 -> (end, escape)
    for (uint32 c : {4u, 2u, 5u, 6u, uint32('a'), 0xFFFCu, 0xFFFBu})
        U16(b, c);
    U16(b, 2);
    for (uint32 c : {2u, 3u, uint32('a'), 0xFFFBu})
        U16(b, c);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    mapfuzz::StubLanguageUtils utils;
    DBReader::CStringReader reader(&utils);
    std::vector<uint8_t> table = LanguageTable(), otm = Dictionaries();
    BinMem t(table.data(), table.size(), false), o(otm.data(), otm.size(), false);
    if (!reader.ReadLanguages(t) || !reader.ReadOtm(o))
        __builtin_trap(); // the fixed tables must load
    wchar16 out[26];
    const char* wanted[] = {"eng-ZZZ-Latn", "rus-ZZZ-Cyrl", "jpn-ZZZ-Jpan"};
    for (const char* w : wanted) {
        TLanguageCode code(w, 1);
        reader.DecompressString(DBReader::TBitSpan(data, size), code,
                                DBReader::CStringReader::KModeSingle, out, 25, nullptr);
        uint32 extra = 0;
        reader.DecompressString(DBReader::TBitSpan(data, size), code,
                                DBReader::CStringReader::KModeAllLanguages, nullptr, 0, &extra);
        size_t offset = 0;
        DBReader::TWordBits bits;
        bits.m_Fetch = function<bool, uint64&>([&](uint64& word) {
            if (offset >= size)
                return false;
            uint8_t bytes[8] = {};
            std::memcpy(bytes, data + offset, size - offset < 8 ? size - offset : 8);
            offset += 8;
            word = 0;
            for (int i = 7; i >= 0; --i)
                word = word << 8 | bytes[i];
            return true;
        });
        reader.DecompressString(bits, code, out, 25);
    }
    return 0;
}
