// The push notification service against the loopback server's scripted replies: request bodies
// byte for byte, the argument checks, replies into the listener and the result list, Cancel, the
// blocking topic request, and destruction with a request in flight.

#include "ControllerTestSupport.h"

#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/PushNotificationsImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"

#include "Platform/Threads/EmulTimer.h"

#include <thread>

namespace {

using online_test::Reply;
using tevImpl::CPushNotificationService;

class ProgressRecorder : public tev::IProgressListener
{
public:
    void NotifyStart(bool) override { ++m_Starts; }
    void NotifyComplete(int32_t code, const tev::String&) override { m_Codes.push_back(code); }
    int m_Starts = 0;
    std::vector<int32_t> m_Codes;
};

// An engine string from a literal.
struct S : tevImpl::CString
{
    explicit S(const char16_t* text) { Set(text, -1); }
};

std::string Bytes(const zp::BinMem& mem)
{
    return std::string(reinterpret_cast<const char*>(mem.GetData()),
                       size_t(const_cast<zp::BinMem&>(mem).GetSize()));
}

std::string Text(const std::string& s)
{
    return std::string(1, char(s.size())) + s;
}

class PushTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        zptest::fs::create_directories(m_root / "Data/Temporary");
        m_Controller = tevImpl::COnlineServicesController::Create(nullptr, {}, &m_Poster);
        ASSERT_TRUE(m_Controller);
        m_Controller->GetRegistry().SetState(tevImpl::COnlineServicesController::Connected);
        m_Path = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        tevImpl::TPushEnvironment env;
        env.controller = [this] { return m_Controller.get(); };
        env.language = [] { return zp::StringA("eng"); };
        env.applicationName = [] { return zp::StringA("App"); };
        env.clientId = [] { return zp::StringA("client 1"); };
        m_Service.reset(new CPushNotificationService(env));
    }
    void TearDown() override
    {
        m_Service.reset();
        m_Controller.reset();
        zptest::NetTest::TearDown();
    }
    void Offer()
    {
        auto& r = m_Controller->GetRegistry();
        r.SetServiceRestriction(17, tevImpl::KRestrictNotConnected, false);
        r.SetServiceURLOverride(17, zptest::Loopback().Url(m_Path).c_str());
    }
    // Ticks the main timer until the listener has heard its completion.
    static bool Pump(ProgressRecorder& listener, size_t completions)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (listener.m_Codes.size() < completions && std::chrono::steady_clock::now() < limit) {
            zp::Platform::GetTimerService(false)->OnTimer();
            std::this_thread::yield();
        }
        return listener.m_Codes.size() >= completions;
    }
    static std::string Reply3(int code, const std::vector<std::string>& notes = {})
    {
        std::string body = "\x03";
        body += char(0x08);
        body += char(code);
        for (const std::string& n : notes)
            body += "\x1A" + Text("\x0A" + Text(n));
        return body + "\x04";
    }

    online_test::FakePoster m_Poster;
    zp::shared_ptr<tevImpl::COnlineServicesController> m_Controller;
    std::unique_ptr<CPushNotificationService> m_Service;
    std::string m_Path;
};

TEST_F(PushTest, BodiesAreWrittenByteForByte)
{
    S token(u"tok"), extra(u"x");
    tevImpl::CString empty;
    zp::BinMem query;
    ASSERT_TRUE(m_Service->BuildQueryBody(query));
    EXPECT_EQ(std::string("\x03\x04"), Bytes(query)); // no token yet: field 1 left out

    zp::BinMem reg;
    ASSERT_TRUE(m_Service->BuildRegisterBody(reg, token, empty));
    const int16_t offset = int16_t(zp::Time::GetLocalOffsetMinutes());
    const uint16_t zigzag = uint16_t((uint16_t(offset) << 1) ^ uint16_t(offset >> 15));
    zp::BinMem z;
    std::string zz;
    for (uint32_t v = zigzag;; v >>= 7) {
        zz += char(v > 0x7F ? (v & 0x7F) | 0x80 : v);
        if (v <= 0x7F)
            break;
    }
    const std::string expected = std::string("\x03") + "\x0A" + Text("tok") + "\x10" +
                                 char(zp::System::GetOSKind()) + "\x1A" + Text("eng") + "\x20" +
                                 zz + std::string("\x28\x00", 2) + "\x32" + Text("App") +
                                 std::string("\x3A\x00", 2) + "\x04";
    EXPECT_EQ(expected, Bytes(reg));

    zp::BinMem schedule;
    ASSERT_TRUE(m_Service->BuildScheduleBody(schedule, S(u"hi"), 1000000, 2000000));
    EXPECT_EQ(std::string("\x03\x12") + Text("hi") + "\x18\xE8\x07\x20\xD0\x0F\x04",
              Bytes(schedule));

    tevImpl::CListImpl<tev::String> none;
    zp::BinMem mail;
    ASSERT_TRUE(CPushNotificationService::BuildMailBody(mail, S(u"S"),
                                                        S(u""), &none));
    EXPECT_EQ(std::string("\x03\x0A\x01S\x12\x00\x04", 7), Bytes(mail));
    tevImpl::CListImpl<tev::String> two;
    two.Append(tev::String(u"a@b.c"));
    two.Append(tev::String(u"d@e.f"));
    zp::BinMem mail2;
    ASSERT_TRUE(CPushNotificationService::BuildMailBody(mail2, S(u"S"),
                                                        S(u"T"), &two));
    EXPECT_EQ(std::string("\x03\x0A\x01S\x12\x01T") + "\x1A" + Text("\x0A" + Text("a@b.c")) +
                  "\x1A" + Text("\x0A" + Text("d@e.f")) + "\x04",
              Bytes(mail2));
}

TEST_F(PushTest, AddressesAndSubjectsAreChecked)
{
    struct Case
    {
        std::u16string address;
        bool ok;
    };
    const Case cases[] = {{u"a@b.c", true},       {u"a@.bc", false}, {u"a@bc.", false},
                          {u"ab.c", false},       {u"a@b@c.d", false},
                          {u"a@" + std::u16string(249, u'b') + u".cd", true}, // 254
                          {u"a@" + std::u16string(250, u'b') + u".cd", false}}; // 255
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, CPushNotificationService::IsValidAddress(c.address.c_str()))
            << zp::StringA(c.address.c_str()).GetPtr();

    ProgressRecorder listener;
    tevImpl::CListImpl<tev::String> bad;
    bad.Append(tev::String(u"a@b.c"));
    bad.Append(tev::String(u"nope"));
    const std::u16string s78(78, u's'), s79(79, u's');
    EXPECT_EQ(tev::KInvalidInput, m_Service->AsyncSendMailNotification(
                                      S(s79.c_str()), S(u"t"), nullptr, &listener));
    EXPECT_EQ(tev::KInvalidInput, m_Service->AsyncSendMailNotification(
                                      S(s78.c_str()), S(u"t"), &bad, &listener));
    // 78 characters pass the check; without the service the call ends with -24.
    EXPECT_EQ(tev::KNoConnection, m_Service->AsyncSendMailNotification(
                                      S(s78.c_str()), S(u"t"), nullptr, &listener));
    tevImpl::CTime start, end;
    start.SetUnixMilliseconds(2000);
    end.SetUnixMilliseconds(1000);
    EXPECT_EQ(tev::KInvalidInput,
              m_Service->AsyncScheduleNotification(S(u"x"), start, end, &listener));
    EXPECT_EQ(tev::KInvalidInput,
              m_Service->AsyncSetPushNotificationToken(tevImpl::CString(), tevImpl::CString(), &listener));
    EXPECT_EQ(0, listener.m_Starts);
    EXPECT_TRUE(listener.m_Codes.empty());
}

TEST_F(PushTest, TheTokenIsKeptWithoutTheServiceAndNeverLogged)
{
    ProgressRecorder listener;
    EXPECT_EQ(tev::KNoConnection, m_Service->AsyncSetPushNotificationToken(
                                      S(u"secret-token"), tevImpl::CString(), &listener));
    EXPECT_EQ(std::u16string(u"secret-token"), std::u16string(m_Service->GetPushNotificationToken().c_str()));
    EXPECT_TRUE(zptest::LinesWith("secret-token").empty());
    zp::BinMem query;
    ASSERT_TRUE(m_Service->BuildQueryBody(query));
    EXPECT_EQ(std::string("\x03\x0A") + Text("secret-token") + "\x04", Bytes(query));
}

TEST_F(PushTest, RepliesReachTheListenerAndTheList)
{
    Offer();
    online_test::Script(m_Path + "/notifications/pop", {Reply{200, {}, Reply3(0, {"one", "two", "three"})}});
    online_test::Script(m_Path + "/notifications/push", {Reply{200, {}, Reply3(7)}});
    online_test::Script(m_Path + "/notifications/mail", {Reply{500, {}, ""}});
    tevImpl::CListImpl<tev::String> list;
    list.Append(tev::String(u"a"));
    list.Append(tev::String(u"b"));
    ProgressRecorder q, s, m;
    ASSERT_EQ(0, m_Service->AsyncQueryNotifications(&list, &q));
    EXPECT_EQ(1, q.m_Starts);
    ASSERT_TRUE(Pump(q, 1));
    EXPECT_EQ(std::vector<int32_t>{0}, q.m_Codes);
    ASSERT_EQ(5, list.Size());
    EXPECT_EQ(std::u16string(u"three"), std::u16string(list.At(4)->c_str()));

    tevImpl::CTime start, end;
    start.SetUnixMilliseconds(1000000);
    end.SetUnixMilliseconds(2000000);
    ASSERT_EQ(0, m_Service->AsyncScheduleNotification(S(u"hi"), start, end, &s));
    ASSERT_TRUE(Pump(s, 1));
    EXPECT_EQ(std::vector<int32_t>{7}, s.m_Codes); // the service's own code
    ASSERT_EQ(0, m_Service->AsyncSendMailNotification(S(u"S"), S(u"T"),
                                                      nullptr, &m));
    ASSERT_TRUE(Pump(m, 1));
    EXPECT_EQ(std::vector<int32_t>{tev::KNetworkFailed}, m.m_Codes);
    // The mail body went out byte for byte; its statistics were counted under type 17.
    const auto sent = online_test::RequestsTo(m_Path + "/notifications/mail");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::string("\x03\x0A\x01S\x12\x01T\x04"), sent[0].body);
    EXPECT_EQ(3u, m_Service->GetTransferStatistics()->GetTotalRequestCount());
}

TEST_F(PushTest, CancelWhenIdleDeliversMinusThreeOnce)
{
    ProgressRecorder listener;
    m_Service->Cancel(&listener);
    EXPECT_EQ(std::vector<int32_t>{tev::KCancel}, listener.m_Codes);
}

TEST_F(PushTest, TopicRequestsBlockUntilTheirEnd)
{
    EXPECT_EQ(tev::KNotSupported, m_Service->SendTopicNotification("t", "m", false));
    EXPECT_EQ(tev::KNoConnection, m_Service->SendTopicNotification("t", "m", true));
    Offer();
    const std::string path = m_Path + "/notifications/topic";
    struct Case
    {
        Reply reply;
        int32_t expected;
    };
    const Case cases[] = {{Reply{200, {}, ""}, 0},
                          {Reply{200, {}, "body"}, tev::KIo},
                          {Reply{500, {}, ""}, tev::KInternalAbort}};
    for (const Case& c : cases) {
        online_test::Script(path, {c.reply});
        EXPECT_EQ(c.expected, m_Service->SendTopicNotification("t", "m x", true)) << c.reply.status;
    }
    // A transfer that fails still ends the wait with the pool's code.
    m_Controller->GetRegistry().SetServiceURLOverride(
        17, ("https://127.0.0.1:" + std::to_string(zptest::ClosedPort())).c_str());
    EXPECT_LT(m_Service->SendTopicNotification("t", "m", true), 0);
    // The topic interface is not supported.
    S topic(u"t");
    EXPECT_EQ(tev::KNotSupported, m_Service->Subscribe(topic, nullptr));
    EXPECT_EQ(tev::KNotSupported, m_Service->Unsubscribe(topic));
    EXPECT_EQ(tev::KNotSupported, m_Service->GetTopics(nullptr, nullptr));
    EXPECT_EQ(tev::KNotSupported, m_Service->ClearTopics());
}

TEST_F(PushTest, DestructionWaitsForAMailInFlight)
{
    // The server's silent peer keeps the request open until the client goes.
    auto& r = m_Controller->GetRegistry();
    r.SetServiceRestriction(17, tevImpl::KRestrictNotConnected, false);
    r.SetServiceURLOverride(17, zptest::Loopback().Url("/silent").c_str());
    ProgressRecorder listener;
    ASSERT_EQ(0, m_Service->AsyncSendMailNotification(S(u"S"), S(u"T"),
                                                      nullptr, &listener));
    ASSERT_EQ(1, listener.m_Starts);
    m_Service.reset(); // cancels every kind it sends and waits before its statistics go
    // The cancelled request stays silent.
    zp::Platform::GetTimerService(false)->OnTimer();
    EXPECT_TRUE(listener.m_Codes.empty());
}

} // namespace
