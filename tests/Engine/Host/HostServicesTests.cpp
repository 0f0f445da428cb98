// The SDK's host callbacks (timer claim, the tick, snapshot answers, diagnostics and the
// exception report file), the log hook, the start-up file helpers and the exit queue.

#include "HostTestSupport.h"

#include "Engine/ApiImpl/ExitQueue.h"
#include "Engine/ApiImpl/HostFiles.h"
#include "Engine/ApiImpl/LogHook.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include "tev/IApiCallLogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using hosttest::FakeTimerService;
using hosttest::HostTest;
using hosttest::RecordingListener;
using tevImpl::CExternalFunctions;

namespace {

zp::StringW W(const QString& s)
{
    return zp::StringW(reinterpret_cast<const zp::wchar16*>(s.utf16()));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---- Host timer claim ---------------------------------------------------------------------------

using HostTimerTest = HostTest;

TEST_F(HostTimerTest, OneManagerAtATimeClaimsTheHostTimer)
{
    EXPECT_EQ(service->starts, (std::vector<zp::int32>{5}));
    EXPECT_FALSE(host->CanProvideTimer());
    zp::MultiTimer other;
    EXPECT_FALSE(host->StartTimer(10, &other));
    host->StopTimer(&other); // not the holder: nothing
    EXPECT_EQ(host->GetMainTimer(), timer);
    EXPECT_EQ(service->stops, 0);
    host->StopTimer(timer);
    EXPECT_EQ(service->stops, 1);
    EXPECT_EQ(host->GetMainTimer(), nullptr);
    EXPECT_TRUE(host->CanProvideTimer());
    EXPECT_TRUE(host->StartTimer(5, timer));
}

TEST_F(HostTimerTest, AFailedStartReleasesTheClaim)
{
    host->StopTimer(timer);
    service->startResult = -1;
    zp::MultiTimer other;
    EXPECT_FALSE(host->StartTimer(7, &other));
    EXPECT_EQ(host->GetMainTimer(), nullptr);
    service->startResult = 0;
    EXPECT_TRUE(host->StartTimer(5, timer));
    EXPECT_EQ(host->GetMainTimer(), timer);
}

TEST_F(HostTimerTest, AGoneTimerServiceIsNeverCalled)
{
    host->StopTimer(timer);
    int stops = service->stops;
    size_t starts = service->starts.size();
    tev::ITimerListener* tick = service->listener;
    auto keep = service;
    service.reset();
    keep.reset(); // the weak reference expires
    EXPECT_FALSE(host->CanProvideTimer());
    EXPECT_FALSE(host->StartTimer(5, timer));
    host->StopTimer(timer);
    tick->OnTimer(); // still safe: no manager claimed, the tick runs its own steps
    (void)stops;
    (void)starts;
    service = std::make_shared<FakeTimerService>(); // for TearDown's tick
    service->listener = tick;
}

TEST_F(HostTimerTest, TheTickRecordsTheTickingThreadAsMain)
{
    zp::uint32 mine = zp::Platform::GetCurrentThreadId();
    std::atomic<zp::uint32> other{0};
    std::atomic<zp::uint32> seenMain{0};
    std::thread t([&] {
        other = zp::Platform::GetCurrentThreadId();
        Tick();
        seenMain = zp::Platform::GetMainThreadId();
    });
    t.join();
    EXPECT_EQ(seenMain.load(), other.load());
    Tick();
    EXPECT_EQ(zp::Platform::GetMainThreadId(), mine);
}

TEST_F(HostTimerTest, TheTickRunsThePostedProceduresOnlyWhileAManagerIsClaimed)
{
    bool ran = false;
    ASSERT_TRUE(
        tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>([&ran] { ran = true; })));
    host->StopTimer(timer); // the claim goes, the posted procedure stays queued
    Tick();
    EXPECT_FALSE(ran);
    ASSERT_TRUE(host->StartTimer(5, timer));
    Tick();
    EXPECT_TRUE(ran);
}

TEST_F(HostTimerTest, DestructionUnregistersFromTheTimerService)
{
    auto svc = std::make_shared<FakeTimerService>();
    {
        CExternalFunctions* h =
            new CExternalFunctions(tev::Listener<tev::ITimerService>(svc, false));
        EXPECT_EQ(svc->listener, static_cast<tev::ITimerListener*>(h));
        h->Release();
    }
    EXPECT_EQ(svc->removed, 1);
}

// ---- Snapshot answers ---------------------------------------------------------------------------

using HostStateTest = HostTest;

TEST_F(HostStateTest, ConnectionTypesMapToTheCoresKinds)
{
    struct Case
    {
        bool controller;
        zp::int32 type;
        zp::int32 expected;
    };
    const Case cases[] = {{true, 0, 1}, {true, 1, 2}, {true, 2, 0},
                          {true, -1, 0}, {true, 7, 0}, {false, 0, 0}};
    for (const Case& c : cases) {
        tevImpl::THostState s;
        s.m_hasOnlineServices = c.controller;
        s.m_connectionType = c.type;
        host->SetHostState(s);
        EXPECT_EQ(host->GetConnectionType(), c.expected) << c.type;
    }
}

TEST_F(HostStateTest, WithoutAControllerTheOnlineAnswersAreNeutral)
{
    tevImpl::THostState s;
    s.m_usePlainHttp = true;
    s.m_proxyKind = 2;
    s.m_proxyHost.Set("proxy");
    s.m_parallelDownloads = false;
    host->SetHostState(s);
    zp::StringA address;
    zp::int32 port = -1;
    EXPECT_EQ(host->GetProxy(address, port), 0);
    EXPECT_FALSE(host->UsePlainHttp());
    EXPECT_FALSE(host->IsDownloadSerialised());
    s.m_hasOnlineServices = true;
    s.m_proxyPort = 3128;
    host->SetHostState(s);
    EXPECT_EQ(host->GetProxy(address, port), 2);
    EXPECT_STREQ(address.GetPtr(), "proxy");
    EXPECT_EQ(port, 3128);
    EXPECT_TRUE(host->UsePlainHttp());
    EXPECT_TRUE(host->IsDownloadSerialised());
}

TEST_F(HostStateTest, PositionTimeFallsBackToTheSystemClockUnlessForbidden)
{
    EXPECT_EQ(host->GetPositionTime(true).GetTicks(), 0);
    EXPECT_GT(host->GetPositionTime(false).GetTicks(), zp::Time::kUnixEpoch);
    tevImpl::THostState s;
    s.m_hasPositionTime = true;
    s.m_positionTime = zp::Time(123456789);
    host->SetHostState(s);
    EXPECT_EQ(host->GetPositionTime(true).GetTicks(), 123456789);
    EXPECT_FALSE(host->MayRetryAllocation());
}

// The engines' share lives while an engine holds it; the next request after the last one let go,
// or after the share was invalidated, gets a fresh one.
TEST_F(HostStateTest, CurlShareIsKeptWeaklyAndRenewed)
{
    zp::shared_ptr<zp::CurlShareData> a = host->GetCurlShareData();
    ASSERT_TRUE(a);
    ASSERT_NE(a->GetHandle(), nullptr);
    zp::shared_ptr<zp::CurlShareData> b = host->GetCurlShareData();
    EXPECT_EQ(a.get(), b.get());
    a->Invalidate();
    zp::shared_ptr<zp::CurlShareData> c = host->GetCurlShareData();
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), a.get());
    EXPECT_TRUE(c->IsValid());
}

TEST_F(HostStateTest, WorkerThreadsReadTheSnapshotWhileTheMainThreadReplacesIt)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            zp::StringA a = host->GetNetworkAddress();
            ASSERT_TRUE(a.GetLength() == 0 || a.GetLength() == 9);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        tevImpl::THostState s;
        s.m_hasOnlineServices = (i & 1) != 0;
        s.m_ipAddress.Set("10.0.0.1/");
        host->SetHostState(s);
    }
    stop = true;
    reader.join();
}

TEST_F(HostStateTest, DiagnosticsCompleteTheDebugListener)
{
    RecordingListener listener;
    host->SetDebugListener(tev::Listener<tev::IProgressListener>(&listener));
    host->ReportMemoryValue(123456);
    host->ReportAllocation("Map.cpp", 42, 4096);
    EXPECT_EQ(listener.Events(),
              (std::vector<std::string>{"complete:0:123456", "complete:0:Map.cpp:42 4096 bytes"}));
}

TEST_F(HostStateTest, ExceptionRecordsAppendToTheReportFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(zp::System::SetPaths(W(root.path() + "/").GetPtr(), true, nullptr, false));
    host->ReportTransferDiagnostics(nullptr, "first");
    host->ReportTransferDiagnostics("CURL (ip 10.0.0.1)", "second");
    ASSERT_TRUE(CExternalFunctions::WriteExceptionRecord(1, "oom", "third", nullptr));
    QByteArray text = ReadAll(root.path() + "/TVcrashlogs/os_exceptions.txt");
    QByteArray expected =
        "##################### Generic: exception #####################\r\nfirst\r\n"
        "##################### Generic:CURL (ip 10.0.0.1) exception #####################\r\n"
        "second\r\n"
        "##################### Low memory:oom exception #####################\r\nthird\r\n";
    EXPECT_TRUE(text.startsWith(expected)) << text.constData();
    EXPECT_TRUE(text.mid(expected.size()).startsWith("Native memory: "));
    EXPECT_TRUE(text.contains("Native memory peak: "));
}

// ---- Log hook -----------------------------------------------------------------------------------

namespace {

class Sink : public tev::IApiCallLogger
{
public:
    void onLog(int32_t level, const char* text, uint32_t length) override
    {
        std::lock_guard<std::mutex> l(m);
        lines.emplace_back(std::to_string(level) + "|" + std::string(text, length));
    }
    int32_t GetLogLevel() override { return level; }
    bool IsSystemLogEnabled() override { return false; }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> l(m);
        return lines;
    }
    int32_t level = 0;

private:
    std::mutex m;
    std::vector<std::string> lines;
};

} // namespace

using LogHookTest = zptest::PlatformTest;

TEST_F(LogHookTest, TheSinksThresholdDecidesWhatReachesIt)
{
    struct Case
    {
        int32_t threshold;
        int32_t level;
        bool reaches;
    };
    const Case cases[] = {{2, 1, false}, {2, 2, true}, {0, 0, true}, {6, 5, false}};
    for (const Case& c : cases) {
        auto sink = std::make_shared<Sink>();
        sink->level = c.threshold;
        zp::Platform::GetInstance()->GetSystemLogger()->SetHook(
            new tevImpl::CLogHook(tev::Listener<tev::IApiCallLogger>(sink, false)));
        size_t banner = sink->Lines().size();
        ZP_LOG(c.level, "<%s><%s> probe %d", "Test", "Probe", c.level);
        EXPECT_EQ(sink->Lines().size() - banner, c.reaches ? 1u : 0u) << c.threshold;
    }
    zptest::InstallCapture();
}

TEST_F(LogHookTest, AMultiLineMessageGivesOneCallPerLine)
{
    auto sink = std::make_shared<Sink>();
    zp::Platform::GetInstance()->GetSystemLogger()->SetHook(
        new tevImpl::CLogHook(tev::Listener<tev::IApiCallLogger>(sink, false)));
    size_t before = sink->Lines().size();
    ZP_LOG(zp::Log::Warning, "<%s><%s> one\ntwo\nthree", "Test", "Lines");
    auto lines = sink->Lines();
    ASSERT_EQ(lines.size() - before, 3u);
    EXPECT_NE(lines[before].find("one"), std::string::npos);
    EXPECT_NE(lines[before + 2].find("three"), std::string::npos);
    EXPECT_EQ(lines[before][0], '3');
    zptest::InstallCapture();
}

TEST_F(LogHookTest, WithoutASinkTheHookAnswersItsDefaults)
{
    auto sink = std::make_shared<Sink>();
    tevImpl::CLogHook weak(tev::Listener<tev::IApiCallLogger>(sink, false));
    sink->level = 4;
    EXPECT_EQ(weak.GetLevel(0, "f", 1), 4);
    EXPECT_FALSE(weak.UseConsole());
    sink.reset(); // the client's sink went away
    tevImpl::CLogHook none{tev::Listener<tev::IApiCallLogger>()};
    for (tevImpl::CLogHook* h : {&weak, &none}) {
        EXPECT_EQ(h->GetLevel(0, "f", 1), 1);
        EXPECT_TRUE(h->UseConsole());
        EXPECT_FALSE(h->PrefixConsole());
        h->Print(2, "x", 1); // nothing to call
    }
}

// ---- Start-up file helpers ------------------------------------------------------------------------

using HostFilesTest = zptest::PlatformTest;

TEST_F(HostFilesTest, AWritableFolderIsTestedOnceAndLeavesNoFile)
{
    QTemporaryDir dir;
    QString folder = dir.path() + "/roots/a";
    zp::StringW last;
    EXPECT_TRUE(tevImpl::CheckWritableFolder(last, W(folder)));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(folder + "/__tvtestRW__"));
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    QDir(folder).removeRecursively(); // the same root again is not tested
    EXPECT_TRUE(tevImpl::CheckWritableFolder(last, W(folder)));
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(HostFilesTest, ARegularFileAsParentMakesTheFolderUnwritable)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    zp::StringW last;
    zp::StringW folder = W(dir.path() + "/file/sub");
    EXPECT_FALSE(tevImpl::CheckWritableFolder(last, folder));
    EXPECT_EQ(last.GetLength(), 0u);
    EXPECT_FALSE(tevImpl::CheckWritableFolder(last, folder)); // tested again, fails again
}

namespace {

// The bytes of field 11 inside a top-level message: null when the field is absent.
bool ReadAttachment(zp::BinMem& out, QByteArray& payload)
{
    QByteArray bytes(static_cast<int>(out.GetSize()), '\0');
    out.SeekStart();
    out.Read(bytes.data(), static_cast<zp::uint64>(bytes.size()));
    if (bytes.size() < 2 || bytes[0] != char(0x03) || bytes[bytes.size() - 1] != char(0x04))
        return false;
    if (bytes.size() == 2)
        return false;
    EXPECT_EQ(static_cast<zp::uint8>(bytes[1]), 90);
    zp::uint64 len = 0;
    int shift = 0, i = 2;
    for (;; ++i) {
        zp::uint8 b = static_cast<zp::uint8>(bytes[i]);
        len |= zp::uint64(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80))
            break;
    }
    payload = bytes.mid(i + 1, static_cast<int>(len));
    EXPECT_EQ(static_cast<zp::uint64>(payload.size()), len);
    return true;
}

} // namespace

TEST_F(HostFilesTest, TheLogAttachmentKeepsAtMostTenMebibytesFromALineStart)
{
    const zp::uint64 max = tevImpl::kLogAttachmentMax;
    struct Case
    {
        const char* name;
        QByteArray log;
        bool present;
        QByteArray expected;
    };
    QByteArray exact(static_cast<int>(max), 'a');
    exact[5] = '\n';
    QByteArray over(static_cast<int>(max + 1), 'b');
    over[3] = '\n'; // inside the last 10 MiB: the copy starts after it
    over[4] = '\n'; // further line feeds are skipped
    QByteArray noBreak(static_cast<int>(max + 1), 'c');
    noBreak[0] = '\n'; // before the last 10 MiB: not found
    const Case cases[] = {
        {"empty", QByteArray(), true, QByteArray()},
        {"exact", exact, true, exact},
        {"over", over, true, over.mid(5)},
        {"no line feed", noBreak, false, QByteArray()},
    };
    for (const Case& c : cases) {
        zp::BinMem log(c.log.constData(), static_cast<zp::uint64>(c.log.size()), false);
        log.SeekEnd(); // the copy starts from the stream's start wherever it stands
        auto target = zp::make_shared<zp::BinMem>();
        bool ok;
        {
            zp::TStreamContext context{zp::shared_ptr<zp::Stream>(target)};
            ok = tevImpl::WriteLogAttachment(context, log);
            EXPECT_TRUE(context.Finish());
        }
        EXPECT_TRUE(ok) << c.name;
        QByteArray payload;
        EXPECT_EQ(ReadAttachment(*target, payload), c.present) << c.name;
        EXPECT_TRUE(payload == c.expected) << c.name << " " << payload.size();
    }
}

TEST_F(HostFilesTest, TheSessionDigestIsTheMd5OfTheSessionIdentifier)
{
    zp::StringA digest;
    tevImpl::GetSessionDigest(digest);
    const char* id = zp::System::GetUniqueId();
    QByteArray expected =
        QCryptographicHash::hash(QByteArray(id ? id : ""), QCryptographicHash::Md5).toHex();
    EXPECT_EQ(QByteArray(digest.GetPtr()), expected);
}

// ---- Exit queue and current-map-view listeners ------------------------------------------------------

namespace {
std::vector<char>& Order()
{
    static std::vector<char> order;
    return order;
}
void ExitA() { Order().push_back('A'); }
void ExitB() { Order().push_back('B'); }

class ViewListener : public tevImpl::ICurrentMapViewChangeListener
{
public:
    ViewListener(tevImpl::CCurrentMapViewListeners& r, char n, std::string& log)
        : ICurrentMapViewChangeListener(r), name(n), log(log)
    {
    }
    void OnCurrentMapViewChanged(const void* now, const void* before) override
    {
        log += name;
        log += before ? '1' : '0';
        log += now ? '1' : '0';
    }
    char name;
    std::string& log;
};
} // namespace

using ExitQueueTest = zptest::PlatformTest;

TEST_F(ExitQueueTest, ExitFunctionsRunOnceInRegistrationOrder)
{
    Order().clear();
    tevImpl::CExitQueue queue;
    ASSERT_TRUE(queue.Register(&ExitA));
    ASSERT_TRUE(queue.Register(nullptr));
    ASSERT_TRUE(queue.Register(&ExitB));
    queue.Run();
    queue.Run();
    EXPECT_EQ(Order(), (std::vector<char>{'A', 'B'}));
}

TEST_F(ExitQueueTest, MapViewListenersFollowTheCurrentViewAndLeaveOnDestruction)
{
    tevImpl::CCurrentMapViewListeners registry;
    std::string log;
    int view = 0;
    ViewListener a(registry, 'a', log);
    {
        ViewListener b(registry, 'b', log);
        registry.SetCurrent(&view);
        EXPECT_EQ(log, "a01b01");
    }
    EXPECT_EQ(registry.GetCount(), 1u);
    registry.Remove(nullptr); // not in the list: unchanged
    EXPECT_EQ(registry.GetCount(), 1u);
    log.clear();
    registry.SetCurrent(nullptr);
    EXPECT_EQ(log, "a10");
}
