// The log uploader over a fake upload engine: the details record, file against folder tasks,
// the further files, cancellation and progress.

#include "../../Networking/NetTestSupport.h"

#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/LogUploaderImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/Result.h"

#include <fstream>

namespace {

struct S : tevImpl::CString
{
    explicit S(const char16_t* text) { Set(text, -1); }
    explicit S(const std::string& utf8) { SetUtf8(utf8.c_str(), int32_t(utf8.size())); }
};

std::string Utf8(const zp::StringW& s)
{
    return zp::StringA(s.GetPtr()).GetPtr();
}

class FakeEngine : public acq::CFileDataAcquisition
{
public:
    struct TTask
    {
        std::string folder, details, mask;
        bool hasFiles;
        std::vector<std::string> files;
    };
    zp::int32 AddTask(const zp::StringW& folder, const char* details, const zp::StringW& mask,
                      const TFiles* files, zp::int32) override
    {
        TTask t{Utf8(folder), details, Utf8(mask), files != nullptr, {}};
        if (files)
            for (const auto& f : *files)
                t.files.push_back(Utf8(f.first) + "|" + Utf8(f.second));
        m_Tasks.push_back(t);
        return 0;
    }
    void CancelTask(const zp::StringW& folder, const zp::StringW& mask) override
    {
        m_Cancelled.push_back(Utf8(folder) + "|" + Utf8(mask));
        m_Listener->OnProgress(folder, mask, 100, -3, 0);
    }
    acq::CFileDataAcquisition::IProgressListener* m_Listener = nullptr;
    std::vector<TTask> m_Tasks;
    std::vector<std::string> m_Cancelled;
};

class Listener : public tev::ILogUploaderListener
{
public:
    void OnProgress(const tev::IString& path, int32_t percent, int32_t status,
                    const tev::ITime&) override
    {
        m_Seen.push_back(zp::StringA(path.c_str()).GetPtr() + std::string(" ") +
                         std::to_string(percent) + " " + std::to_string(status));
    }
    std::vector<std::string> m_Seen;
};

class LogUploaderTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(false);
        zptest::fs::create_directories(m_root / "logs");
        std::ofstream(m_root / "logs/a.log") << "log";
        m_Engine = std::make_shared<FakeEngine>();
        m_Uploader.reset(new tevImpl::CLogUploader(
            &m_Listener, [this](const char* owner, acq::CFileDataAcquisition::IProgressListener* l) {
                m_Owner = owner;
                m_Engine->m_Listener = l;
                return m_Engine;
            }));
        ASSERT_TRUE(m_Uploader->Init(true));
    }
    std::string Path(const std::string& rel) const { return (m_root / rel).string(); }

    std::shared_ptr<FakeEngine> m_Engine;
    Listener m_Listener;
    std::unique_ptr<tevImpl::CLogUploader> m_Uploader;
    std::string m_Owner;
};

TEST_F(LogUploaderTest, FilesAndFoldersBecomeTasksWithTheDetails)
{
    EXPECT_EQ("SensorLogUpload", m_Owner);
    const S name(u"Ann"), mail(u"Ann@Example.COM"), details(u"route \"7\""), empty(u"");
    EXPECT_EQ(tev::KRequired, m_Uploader->Upload(S(Path("logs/a.log")), name, empty, details, nullptr));
    EXPECT_TRUE(m_Engine->m_Tasks.empty());

    tevImpl::CListImpl<tev::String> none, more;
    more.Append(tev::String(u"/x/y/extra.bin"));
    struct Case
    {
        std::string path;
        const tev::IList<tev::String>* files;
        std::string folder, mask;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {Path("logs/a.log"), nullptr, Path("logs/"), "a.log", {}},
        {Path("logs"), &none, Path("logs"), "*", {}},
        {Path("logs"), &more, Path("logs"), "*", {"/x/y/extra.bin|extra.bin"}},
    };
    for (const Case& c : cases) {
        m_Engine->m_Tasks.clear();
        ASSERT_EQ(0, m_Uploader->Upload(S(c.path), name, mail, details, c.files)) << c.path;
        ASSERT_EQ(1u, m_Engine->m_Tasks.size());
        const FakeEngine::TTask& t = m_Engine->m_Tasks[0];
        EXPECT_EQ(c.folder, t.folder);
        EXPECT_EQ(c.mask, t.mask);
        EXPECT_EQ(c.files != nullptr, t.hasFiles);
        EXPECT_EQ(c.pairs, t.files);
        EXPECT_EQ("{\"name\":\"Ann\",\"mail\":\"ann@example.com\",\"details\":\"route \\\"7\\\"\"}",
                  t.details);
    }
}

TEST_F(LogUploaderTest, CancelReportsThroughTheListener)
{
    m_Uploader->Cancel(S(Path("logs/a.log")));
    m_Uploader->Cancel(S(Path("logs")));
    EXPECT_EQ((std::vector<std::string>{Path("logs/") + "|a.log", Path("logs") + "|*"}),
              m_Engine->m_Cancelled);
    EXPECT_EQ((std::vector<std::string>{Path("logs/a.log") + " 100 -3", Path("logs") + " 100 -3"}),
              m_Listener.m_Seen);
}

TEST_F(LogUploaderTest, WithoutAnEngineUploadsAreRefused)
{
    tevImpl::CLogUploader uploader(&m_Listener, nullptr);
    EXPECT_TRUE(uploader.Init(true));
    EXPECT_FALSE(uploader.Init(false));
    EXPECT_EQ(tev::KInternalAbort,
              uploader.Upload(S(Path("logs")), S(u"a"), S(u"m@x.y"), S(u""), nullptr));
    uploader.Cancel(S(Path("logs"))); // nothing to cancel
    // Release while no SDK is started leaves the uploader alive.
    uploader.Release();
    SUCCEED();
}

} // namespace
