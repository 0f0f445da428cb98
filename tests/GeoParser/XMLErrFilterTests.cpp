// The XML input repair filter: byte cases, chunk boundaries, held bytes at the end, failure paths.

#include "GeoTestSupport.h"

#include "GeoParser/XMLErrFilter.h"

namespace geotest {
namespace {

class XMLErrFilter : public GeoTest
{
protected:
    // The input through one filter in chunks of chunk bytes (the filter stream's way).
    std::string Repair(const std::string& input, size_t chunk = 131072)
    {
        auto filter = zp::CreateXMLErrFilter();
        EXPECT_FALSE(filter.empty());
        std::string out;
        for (size_t at = 0; at < input.size(); at += chunk) {
            const size_t n = std::min(chunk, input.size() - at);
            zp::BinMem piece(input.data() + at, n, false);
            zp::BinMem* repaired = filter(piece, zp::FilterStream::KFilterData);
            EXPECT_TRUE(repaired);
            if (!repaired)
                break;
            EXPECT_EQ(repaired->Tell(), 0);
            out += S(*repaired);
        }
        return out;
    }
};

TEST_F(XMLErrFilter, ByteCases)
{
    struct Case
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"AT&T", "AT&amp;T"},
        {"&amp; &lt;&gt;&quot;&apos;", "&amp; &lt;&gt;&quot;&apos;"},
        {"&am x", "&amp;am x"},
        {"&qu", ""}, // held at the end: lost
        {"&#65;", "&#65;"},
        {"&#65 x", "&#65; x"},
        {"&#x41;", "&#x41;"},
        {"&#x4G", "&#x4;G"},
        {"&#xa1F;", "&#xa1F;"},
        {"&&", "&amp;"}, // the second ampersand is held at the end
        {"&&amp;", "&amp;&amp;"},
        {std::string("a\x0b"
                     "b",
                     3) +
             std::string(1, '\0') +
             "\x85"
             "c",
         "abc"},
        {"\t\n\r", "\t\n\r"},
        {"\x7f\x9f", ""},
        {"\xa0\xc1", "\xc2\xa0\xc3\x81"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xc2\x85"
         "x",
         "x"},
        {"\xef\xbf\xbe"
         "x",
         "x"},
        {"\xef\xbb\xbf<a/>", "\xef\xbb\xbf<a/>"},
        {"\xe9tude", "e"},
        {"\xe2\x82", ""},           // incomplete at the end: lost
        {"\xf8\x80\x80\x80z", "z"}, // lead above 0xF4: all four dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Repair(c.in), c.out) << c.in;
}

TEST_F(XMLErrFilter, SplitsAcrossChunksRepairLikeOnePiece)
{
    // Every cut position of a text holding each kind of repair gives the output of one piece.
    const std::string text = "a&b &amp; &#12 &#x1f; \xe9 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 z";
    const std::string whole = Repair(text);
    for (size_t chunk = 1; chunk < text.size(); ++chunk)
        EXPECT_EQ(Repair(text, chunk), whole) << chunk;
}

TEST_F(XMLErrFilter, EntitySplitAcross128KiBChunks)
{
    std::string text(131072 - 3, 'x');
    text += "&amp;&bad \xe2\x82\xac";
    const std::string expected = std::string(131072 - 3, 'x') + "&amp;&amp;bad \xe2\x82\xac";
    EXPECT_EQ(Repair(text), expected);
    // Through a filter stream as the readers use it.
    zp::BinMem input(text.data(), text.size(), false);
    zp::FilterStream stream;
    zp::FilterStream::TFilters filters;
    filters.push_back(zp::CreateXMLErrFilter());
    ASSERT_TRUE(stream.Open(&input, filters, 131072));
    std::string out(expected.size() + 16, '\0');
    const auto n = stream.Read(&out[0], out.size());
    out.resize(size_t(n));
    EXPECT_EQ(out, expected);
}

TEST_F(XMLErrFilter, OtherOperationsFail)
{
    auto filter = zp::CreateXMLErrFilter();
    zp::BinMem piece("x", 1, false);
    EXPECT_EQ(filter(piece, zp::FilterStream::KFilterFinish), nullptr);
    EXPECT_EQ(filter(piece, zp::FilterStream::KFilterFlush), nullptr);
}

// An output that refuses writes: Process reports the failure.
TEST_F(XMLErrFilter, FailedWriteIsReported)
{
    char block[2] = {};
    zp::BinMem full(block, 0, true); // attached, no room
    zp::XMLErrProcessor processor;
    EXPECT_FALSE(processor.Process('a', full));
    zp::XMLErrProcessor held;
    EXPECT_TRUE(held.Process('&', full)); // nothing written yet
}

} // namespace
} // namespace geotest
