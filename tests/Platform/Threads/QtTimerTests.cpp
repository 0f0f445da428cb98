// The system timer on a real Qt event loop, and the main manager started on it: in a process of
// its own, since the Qt application object is process-wide.

#include "ThreadsTestSupport.h"

#include "Platform/Threads/EmulTimer.h"

#include <QCoreApplication>

using namespace zp;

namespace {

class QtTimerTest : public zptest::ThreadsTest
{
};

struct Counter : Timer::PTimerObserver
{
    void OnTimer() override { ++ticks; }
    void OnTimerStopped() override { ++stopped; }
    int ticks = 0;
    int stopped = 0;
};

} // namespace

TEST_F(QtTimerTest, SysTimerAndMainManagerTickOnTheEventLoop)
{
    int argc = 1;
    char name[] = "QtTimerTests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    SysTimer timer;
    Counter counter;
    timer.RegisterObserver(&counter);
    ASSERT_TRUE(timer.Start(1, false, false));
    while (counter.ticks < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.Stop();
    EXPECT_EQ(counter.stopped, 1);
    EXPECT_FALSE(timer.IsRunning());

    // Without host callbacks the main manager runs on a system timer of this thread.
    MultiTimer* main = ThreadServices::GetTimerService(true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetInterval(), 5u);
    EXPECT_FALSE(main->IsHostDriven());
    bool ran = false;
    ASSERT_TRUE(StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] { ran = true; })),
                                nullptr, __FILE__, __LINE__));
    while (!ran)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ThreadServices::StopTimerService();
    EXPECT_EQ(main->GetInterval(), Timer::kStopped);
}
