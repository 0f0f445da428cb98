// The world-map header container: dispatch by id in file order, and its failures.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

using namespace dbtest;

namespace {

class Container : public zptest::PlatformTest
{
protected:
    std::string Put(const Bytes& data) { return root.Put("h.map", data); }
    TempRoot root;
};

using Mem = zp::shared_ptr<zp::BinMem>;
using File = zp::shared_ptr<zp::BinFile>;

TEST_F(Container, DispatchesInFileOrder)
{
    std::vector<std::string> calls;
    Mem kept;
    CQTMapHeader h;
    auto mem = [&](uint32 id) {
        return CQTMapHeader::TMemHandler([&calls, &kept, id](Mem s) {
            std::string payload(static_cast<size_t>(s->GetSize()), '\0');
            s->Read(&payload[0], payload.size());
            calls.push_back("m" + std::to_string(id) + ":" + payload);
            if (id == 1)
                kept = s; // a kept stream is not reused for the next section
            return true;
        });
    };
    ASSERT_TRUE(h.AddSectionHandler(1, mem(1)));
    ASSERT_TRUE(h.AddSectionHandler(2, mem(2)));
    ASSERT_TRUE(h.AddSectionHandler(2, mem(99))); // the first registration stays
    ASSERT_TRUE(h.AddFileSectionHandler(2, CQTMapHeader::TFileHandler([&](File f) {
                                            calls.push_back("f2@" + std::to_string(f->Tell()));
                                            return true;
                                        })));
    Bytes file = BuildHeader({{2, {'a'}}, {7, {'x', 'y'}}, {1, {'b', 'c'}}, {1, {}}, {2, {'d'}}});
    ASSERT_TRUE(h.Initialize(Wide(Put(file)).c_str()));
    EXPECT_EQ(calls, (std::vector<std::string>{"f2@5", "m2:a", "m1:bc", "f2@30", "m2:d"}));
    ASSERT_TRUE(kept);
    kept->SeekStart();
    char c[2];
    kept->Read(c, 2);
    EXPECT_EQ(std::string(c, 2), "bc");
    EXPECT_EQ(h.GetFileSize(), file.size());
}

TEST_F(Container, Failures)
{
    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"empty file", {}, true},
        {"ends inside a record header", {1, 1, 0}, false},
        {"length past the end", {1, 5, 0, 0, 0, 'a'}, false},
        {"unknown id skipped", BuildHeader({{200, {1, 2, 3}}, {1, {}}}), true},
        {"handler refuses", BuildHeader({{3, {1}}}), false},
    };
    for (const Case& c : cases) {
        CQTMapHeader h;
        h.AddSectionHandler(3, CQTMapHeader::TMemHandler([](Mem) { return false; }));
        EXPECT_EQ(h.Initialize(Wide(Put(c.file)).c_str()), c.ok) << c.name;
    }
    CQTMapHeader h;
    zptest::ClearCapture();
    EXPECT_FALSE(h.Initialize(u"/nonexistent/header.map"));
    EXPECT_EQ(zptest::LinesWith("Error opening world map header").size(), 1u);
}

} // namespace
