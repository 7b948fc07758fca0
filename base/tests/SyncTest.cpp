// Locks, events, threads and atomics within one process.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "ShmTestPrefix.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVAtomic.h"
#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVEvent.h"
#include "base/system/ZAVLock.h"
#include "base/system/ZAVThread.h"

namespace {

// Runs a callback body on a ZAVThread; the body ends when asked to stop.
void WaitForStop(ZAVThread* thread, void*) {
  while (!thread->StopRequested()) ZAVTime::Sleep(1);
}

// Never looks at StopRequested, so only a signal on the event passed as context ends this body.
void IgnoreStop(ZAVThread*, void* context) {
  auto* release = static_cast<ZAVEvent*>(context);
  release->WaitForSignal();
}

// Tries the lock without waiting and leaves the status in the pair: 2 when taken, -3 when another
// thread holds it. It must run on a second thread, since the owner of a ZAVLock may take it again.
void TryLockElsewhere(ZAVThread*, void* context) {
  auto* args = static_cast<std::pair<ZAVLock*, ZAVStatus>*>(context);
  args->second = args->first->Lock(0);
  // Only a successful Lock is undone, so the lock is left as it was found.
  if (args->second > 0) args->first->Unlock();
}

}  // namespace

TEST(ZAVLock, RecursiveAndExclusive) {
  ZAVLock lock;
  ASSERT_EQ(lock.Lock(), 2);
  ASSERT_EQ(lock.Lock(0), 2);  // the owner may take it again
  std::pair<ZAVLock*, ZAVStatus> args{&lock, 0};
  ZAVThread other;
  other.Attach(&TryLockElsewhere, &args);
  ASSERT_EQ(other.Start(), 2);
  // Stop waits for the body to end, so args.second can be read afterwards without further locking.
  ASSERT_EQ(other.Stop(), 2);
  EXPECT_EQ(args.second, -3);
  EXPECT_EQ(lock.Unlock(), 2);
  // Two Lock calls need two Unlock calls before another thread can get in.
  EXPECT_EQ(lock.Unlock(), 2);
  // The attached body is kept, so the same thread object can run it again.
  other.Start();
  other.Stop();
  EXPECT_EQ(args.second, 2);
}

TEST(ZAVLock, TimedWaitTimesOut) {
  ZAVLock lock;
  lock.Lock();
  std::pair<ZAVLock*, ZAVStatus> args{&lock, 0};
  ZAVThread other;
  other.Attach(
      [](ZAVThread*, void* context) {
        auto* a = static_cast<std::pair<ZAVLock*, ZAVStatus>*>(context);
        // The main thread unlocks only after Stop has returned, so this wait has to run out and
        // give -3.
        a->second = a->first->Lock(20);
      },
      &args);
  other.Start();
  other.Stop();
  EXPECT_EQ(args.second, -3);
  lock.Unlock();
}

TEST(ZAVLock, NamedLocksShareOneMutex) {
  // The process id keeps the name apart from that of a test run going on at the same time.
  const std::string name = "Global\\ZAVTestLock" + std::to_string(getpid());
  ZAVLock a(name.c_str());
  ZAVLock b(name.c_str());
  ASSERT_EQ(a.Lock(), 2);
  // The other thread tries b while a is held, so -3 shows that both objects stand for one mutex.
  std::pair<ZAVLock*, ZAVStatus> args{&b, 0};
  ZAVThread other;
  other.Attach(&TryLockElsewhere, &args);
  other.Start();
  other.Stop();
  EXPECT_EQ(args.second, -3);
  a.Unlock();
  other.Start();
  other.Stop();
  EXPECT_EQ(args.second, 2);
}

TEST(ZAVAutoLock, HoldsForScopeAndIgnoresNull) {
  ZAVLock lock;
  std::pair<ZAVLock*, ZAVStatus> args{&lock, 0};
  ZAVThread other;
  other.Attach(&TryLockElsewhere, &args);
  {
    // The inner block ends the life of hold, and with it the lock, before the second try.
    ZAVAutoLock hold(&lock);
    other.Start();
    other.Stop();
    EXPECT_EQ(args.second, -3);
  }
  other.Start();
  other.Stop();
  EXPECT_EQ(args.second, 2);
  ZAVAutoLock none(nullptr);
}

TEST(ZAVEvent, AutoResetConsumesSignal) {
  ZAVEvent ev(false, nullptr);
  bool state = true;
  EXPECT_EQ(ev.GetState(&state), 2);
  EXPECT_FALSE(state);
  EXPECT_EQ(ev.Signal(), 2);
  // On an auto-reset event GetState consumes the signal just as a wait does: this call reads true
  // and the next one false.
  EXPECT_EQ(ev.GetState(&state), 2);
  EXPECT_TRUE(state);
  EXPECT_EQ(ev.GetState(&state), 2);
  EXPECT_FALSE(state);
  EXPECT_EQ(ev.WaitForSignal(0), -3);
  EXPECT_EQ(ev.WaitForSignal(10), -3);
  ev.SetState(true);
  EXPECT_EQ(ev.WaitForSignal(10), 2);
  EXPECT_EQ(ev.WaitForSignal(0), -3);
  EXPECT_EQ(ev.GetState(nullptr), 2);
}

TEST(ZAVEvent, ManualResetStaysUntilCleared) {
  ZAVEvent ev(true, "");
  bool manual = false;
  EXPECT_EQ(ev.GetManualReset(&manual), 2);
  EXPECT_TRUE(manual);
  EXPECT_EQ(ev.GetManualReset(nullptr), -2);
  ev.Signal();
  EXPECT_EQ(ev.WaitForSignal(0), 2);
  EXPECT_EQ(ev.WaitForSignal(ZAV_WAIT_INFINITE), 2);
  ev.Clear();
  EXPECT_EQ(ev.WaitForSignal(0), -3);
  // Recorded only; the event keeps its kind.
  EXPECT_EQ(ev.SetManualReset(false), 2);
  ev.GetManualReset(&manual);
  EXPECT_FALSE(manual);
  // GetManualReset now says false, yet one Signal still satisfies both waits below, as only a
  // manual-reset event does.
  ev.Signal();
  EXPECT_EQ(ev.WaitForSignal(0), 2);
  EXPECT_EQ(ev.WaitForSignal(0), 2);
  uint64_t object = 0;
  EXPECT_EQ(ev.GetEventObject(&object), 2);
  EXPECT_NE(object, 0u);
  EXPECT_EQ(ev.GetEventObject(nullptr), 2);
}

// The two events hand control back and forth. An auto-reset event holds at most one pending
// signal, so the main thread waits for done before it signals ev again; otherwise two signals
// could merge and the count fall short of 100.
TEST(ZAVEvent, WakesWaiterOnAnotherThread) {
  ZAVEvent ev(false, nullptr);
  ZAVEvent done(false, nullptr);
  struct Ctx {
    ZAVEvent* ev;
    ZAVEvent* done;
    int rounds;
  } ctx{&ev, &done, 0};
  ZAVThread waiter;
  waiter.Attach(
      [](ZAVThread*, void* p) {
        auto* c = static_cast<Ctx*>(p);
        for (int i = 0; i < 100; ++i) {
          if (c->ev->WaitForSignal() != 2) return;
          ++c->rounds;
          c->done->Signal();
        }
      },
      &ctx);
  waiter.Start();
  for (int i = 0; i < 100; ++i) {
    ev.Signal();
    ASSERT_EQ(done.WaitForSignal(5000), 2);
  }
  waiter.Stop();
  EXPECT_EQ(ctx.rounds, 100);
}

TEST(ZAVEvent, NamedEventsShareState) {
  const std::string name = "Global\\ZAVTestEvent" + std::to_string(getpid());
  ZAVEvent a(true, name.c_str());
  ZAVEvent b(false, name.c_str());  // opens the existing manual-reset event
  a.Signal();
  EXPECT_EQ(b.WaitForSignal(0), 2);
  // A second wait succeeds without a new signal, so b follows the manual reset chosen by a, not
  // its own false.
  EXPECT_EQ(b.WaitForSignal(0), 2);
  b.Clear();
  EXPECT_EQ(a.WaitForSignal(0), -3);
}

TEST(ZAVThread, StartStopAndRestart) {
  ZAVThread t;
  EXPECT_EQ(t.Stop(), 2);   // idle: nothing to stop
  EXPECT_EQ(t.Kill(0), 2);  // idle: nothing to kill
  t.Attach(&WaitForStop, nullptr);
  EXPECT_FALSE(t.Active());
  ASSERT_EQ(t.Start(), 2);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.Start(), 2);  // still running: nothing new
  EXPECT_FALSE(t.IsCurrentThread());
  EXPECT_FALSE(t.StopRequested());
  EXPECT_EQ(t.Stop(), 2);
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.Start(), 2);
  // Start clears the stop request left by the previous Stop; otherwise WaitForStop would return at
  // once.
  EXPECT_FALSE(t.StopRequested());
  EXPECT_EQ(t.Stop(), 2);
  EXPECT_EQ(t.Stop(), 2);
}

// While Stop waits (holding the thread's lock) the body may still ask about itself.
TEST(ZAVThread, BodyQueriesDoNotBlockStop) {
  // If these queries took the lock that Stop holds, the body could not reach its next
  // StopRequested check and Stop would never return.
  ZAVThread t;
  t.Attach(
      [](ZAVThread* self, void*) {
        int priority = 0;
        while (!self->StopRequested()) {
          if (!self->IsCurrentThread() || self->GetPriority(&priority) != 2) return;
        }
      },
      nullptr);
  ASSERT_EQ(t.Start(), 2);
  ZAVTime::Sleep(5);
  EXPECT_EQ(t.Stop(), 2);
}

TEST(ZAVThread, StopWithoutWaitingLetsGo) {
  ZAVThread t;
  t.Attach(&WaitForStop, nullptr);
  t.Start();
  EXPECT_EQ(t.Stop(0), 2);
  // Active turns false at once, though the body may still be running.
  EXPECT_FALSE(t.Active());
  EXPECT_TRUE(t.StopRequested());
  // Destruction still waits for the body, which now sees the stop flag.
}

TEST(ZAVThread, StopTimesOutOnABodyThatIgnoresIt) {
  // Declared before the thread, so it is destroyed after it and outlives the body that waits on
  // it.
  ZAVEvent release(true, nullptr);
  ZAVThread t;
  t.Attach(&IgnoreStop, &release);
  t.Start();
  // A timed-out Stop returns -3 and leaves the thread active, so a later Stop can still finish the
  // job.
  EXPECT_EQ(t.Stop(10), -3);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.Kill(1), -2);  // no forced termination
  EXPECT_TRUE(t.Active());
  release.Signal();
  EXPECT_EQ(t.Stop(), 2);
  EXPECT_EQ(t.Kill(1), 2);
}

namespace {

class CountingThread : public ZAVThread {
 public:
  // Stops here because the overrides and counters of this class are gone by the time the base
  // destructor runs.
  ~CountingThread() override { Stop(); }
  ZAVStatus ThreadInit() override {
    inits++;
    return initResult;
  }
  bool ThreadLoop() override {
    ++loops;
    if (IsCurrentThread()) sawSelf = true;
    // The fifth call returns false and ends the run, so loops stops at 5.
    return loops < 5;
  }
  ZAVStatus ThreadFlush() override {
    flushes++;
    return 2;
  }
  std::atomic<int> inits{0}, loops{0}, flushes{0};
  std::atomic<bool> sawSelf{false};
  // Set before Start; a negative value makes the run skip both ThreadLoop and ThreadFlush.
  ZAVStatus initResult = 2;
};

class ThrowingThread : public ZAVThread {
 public:
  ~ThrowingThread() override { Stop(); }
  bool ThreadLoop() override { throw std::runtime_error("boom"); }
};

}  // namespace

TEST(ZAVThread, RunDrivesInitLoopFlush) {
  CountingThread t;
  // The test waits for Active to fall instead of calling Stop, so the loop ends by its own count.
  t.Start();
  while (t.Active()) ZAVTime::Sleep(1);
  EXPECT_EQ(t.inits, 1);
  EXPECT_EQ(t.loops, 5);
  EXPECT_EQ(t.flushes, 1);
  EXPECT_TRUE(t.sawSelf);

  CountingThread failing;
  failing.initResult = -2;
  failing.Start();
  while (failing.Active()) ZAVTime::Sleep(1);
  EXPECT_EQ(failing.inits, 1);
  EXPECT_EQ(failing.loops, 0);
  EXPECT_EQ(failing.flushes, 0);
}

// An exception that escapes a thread's entry function ends the whole process, so reaching Stop
// shows that it was caught on the thread.
TEST(ZAVThread, ExceptionsStayOnTheThread) {
  ThrowingThread t;
  EXPECT_EQ(t.Start(), 2);
  EXPECT_EQ(t.Stop(), 2);
}

TEST(ZAVThread, Priorities) {
  ZAVThread t;
  int p = 0;
  EXPECT_EQ(t.GetPriority(&p), 2);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(t.GetPriority(nullptr), -5);
  EXPECT_EQ(t.SetPriority(7), 2);  // stored silently while idle
  t.GetPriority(&p);
  EXPECT_EQ(p, 7);
  t.Attach(&WaitForStop, nullptr);
  EXPECT_EQ(t.Start(), 2);  // the bad value is reported, not fatal
  // A running thread refuses a bad priority with -4, whereas an idle one stored 7 and returned 2.
  EXPECT_EQ(t.SetPriority(9), -4);
  EXPECT_EQ(t.SetPriority(1), 2);  // lowering is always allowed
  t.Stop();
  EXPECT_EQ(t.Unsupported(0), -2);
}

TEST(ZAVAtomic, IncrementDecrementAndWrap) {
  int32_t v = 0;
  EXPECT_EQ(ZAVAtomic::Increment(&v), 1);
  EXPECT_EQ(ZAVAtomic::Decrement(&v), 0);
  EXPECT_EQ(ZAVAtomic::Decrement(&v), -1);
  v = 2147483647;
  // The counter wraps from the largest int32_t to the smallest, written as a subtraction because
  // 2147483648 does not fit an int.
  EXPECT_EQ(ZAVAtomic::Increment(&v), -2147483647 - 1);
  EXPECT_EQ(ZAVAtomic::Increment(nullptr), 0);

  int32_t counter = 0;
  struct Ctx {
    int32_t* counter;
  } ctx{&counter};
  ZAVThread threads[4];
  for (ZAVThread& t : threads) {
    t.Attach(
        [](ZAVThread*, void* p) {
          for (int i = 0; i < 10000; ++i) ZAVAtomic::Increment(static_cast<Ctx*>(p)->counter);
        },
        &ctx);
    t.Start();
  }
  for (ZAVThread& t : threads) t.Stop();
  // 4 threads times 10000 increments; a lost update would leave less.
  EXPECT_EQ(counter, 40000);
}
