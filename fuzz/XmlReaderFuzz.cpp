// libFuzzer target for the XML readers. Each input is read by the node reader (a GPX-like tree
// with attributes, values and text callbacks), by the event parser with every kind of callback
// switched on (whole, and in two pieces cut in the middle: both must agree on the result and on
// the events), and StripTags runs over it as text. Memory errors are the sanitizers' to find. The
// corpus is also replayed by a normal test through this same function.

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"
#include "Platform/XML/ExpatParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "xml reader fuzz: %s\n", what);
        std::abort();
    }
}

class AllEvents : public ExpatParser::IXMLListener
{
public:
    std::string log;
    void OnStartElement(const char* name, const ExpatParser::TAttrsList& a) override
    {
        log += "<";
        log += name;
        for (a.Reset(); a.GetName(); a.Next())
            log += std::string(" ") + a.GetName() + "=" + a.GetValue();
        a.Find("lat", true);
        a.IsValue("lon", "1", false);
    }
    void OnEndElement(const char* name) override { log += std::string("</") + name; }
    void OnCharacterData(const char* s, int32 n) override { log.append(s, size_t(n)); }
    void OnProcessingInstruction(const char* t, const char* d) override { log += t; }
    void OnComment(const char* t) override { log += t; }
    bool OnUnknownEncoding(const char* name) override { return name[0] == 'x'; }
    void OnStartNamespaceDecl(const char* p, const char* u) override {}
    void OnXmlDecl(const char* v, const char* e, bool s) override {}
    void OnStartDoctypeDecl(const char* n, const char* s, const char* p, bool i) override {}
};

bool Events(const char* text, int32 size, int32 cut, std::string& log)
{
    AllEvents events;
    ExpatParser parser(&events);
    if (!parser.Create(nullptr, (size & 1) ? "|" : nullptr))
        return false;
    parser.EnableElementHandler(true);
    parser.EnableCharacterDataHandler(true);
    parser.EnableProcessingInstructionHandler(true);
    parser.EnableCommentHandler(true);
    parser.EnableCdataSectionHandler(true);
    parser.EnableUnknownEncodingHandler(true);
    parser.EnableNamespaceDeclHandler(true);
    parser.EnableXmlDeclHandler(true);
    parser.EnableDoctypeDeclHandler(true);
    bool ok = cut < size
                  ? parser.Parse(text, cut, false) && parser.Parse(text + cut, size - cut, true)
                  : parser.Parse(text, size, true);
    uint32 n = 0;
    parser.GetCurrentContext(n);
    parser.GetErrorString();
    log = events.log;
    return ok;
}

} // namespace

extern "C" int XmlReaderFuzzOne(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);

    XMLParser reader;
    double ele = 0;
    StringA name;
    int points = 0;
    reader.Create(nullptr, nullptr, nullptr);
    auto* trk = reader.AddNode(nullptr, "trk");
    reader.AddNode(trk, "name", &name);
    auto* pt = reader.AddNode(
        reader.AddNode(trk, "trkseg"), "trkpt",
        [&](void*, const ExpatParser::TAttrsList& a) { return a.Find("skip", false) == nullptr; },
        [&]() { ++points; });
    reader.AddNode(pt, "ele", &ele);
    reader.AddNode(pt, "desc", XMLParser::TextCallback([](const StringA& t) {
                       StringA copy(t);
                       StripTags(copy, true);
                       return true;
                   }));
    BinMem stream(data, size, false);
    reader.Parse(stream);

    std::string wholeLog;
    std::string splitLog;
    bool whole = Events(text, int32(size), int32(size), wholeLog);
    bool split = Events(text, int32(size), int32(size / 2), splitLog);
    Check(whole == split, "whole and split results differ");
    if (whole)
        Check(wholeLog == splitLog, "whole and split events differ");

    std::string copy(text, size);
    for (char& c : copy)
        if (!c)
            c = ' ';
    StringA s(copy.c_str());
    StripTags(s, (size & 1) != 0);
    Check(s.GetLength() <= copy.size(), "StripTags grew the text");
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return XmlReaderFuzzOne(data, size);
}
#endif
