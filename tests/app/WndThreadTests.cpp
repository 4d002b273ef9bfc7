// The thread registry: threads that run their function and remove themselves, and StopAll's
// wait-then-terminate.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "app/WndThread.h"

namespace {

// Thread functions take one 32-bit argument; what they report goes through these.
std::atomic<DWORD> g_seenArgument{0};
std::atomic<DWORD> g_seenThread{0};
std::atomic<int> g_completed{0};
HANDLE g_entered = nullptr;  // semaphore: released once by every function that starts running
HANDLE g_never = nullptr;    // never set: waiting on it with a time-out is a sleep
const CWndThread* g_registry = nullptr;  // the registry the running test stops

void Record(DWORD argument) {
  g_seenArgument = argument;
  g_seenThread = GetCurrentThreadId();
}

// Runs until terminated.
void RunForEver(DWORD) {
  ReleaseSemaphore(g_entered, 1, nullptr);
  WaitForSingleObject(g_never, INFINITE);
  ++g_completed;
}

// Ends once StopAll has taken the entries of g_registry, that is while StopAll waits for it.
void EndOnceStopped(DWORD) {
  ReleaseSemaphore(g_entered, 1, nullptr);
  const DWORD start = GetTickCount();
  while (g_registry->Count() != 0 && GetTickCount() - start < 30000) Sleep(1);
  ++g_completed;
}

class WndThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seenArgument = 0;
    g_seenThread = 0;
    g_completed = 0;
    g_entered = CreateSemaphoreW(nullptr, 0, 100, nullptr);
    g_never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseHandle(g_entered);
    CloseHandle(g_never);
    g_registry = nullptr;
  }

  static bool WaitForCount(const CWndThread& threads, size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (threads.Count() != count) {
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(5);
    }
    return true;
  }
};

TEST_F(WndThreadTest, RunsTheFunctionWithItsArgumentThenForgetsTheThread) {
  CWndThread threads;
  const DWORD id = threads.Start(&Record, 0xC0FFEEu);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitForCount(threads, 0, 30000)) << "the ended thread did not remove its entry";
  EXPECT_EQ(g_seenArgument.load(), 0xC0FFEEu);
  EXPECT_EQ(g_seenThread.load(), id) << "Start returns the id of the thread that ran";
}

TEST_F(WndThreadTest, StopAllTerminatesAThreadStillRunningAfter3000Ms) {
  CWndThread threads;
  const DWORD id = threads.Start(&RunForEver, 0);
  ASSERT_NE(id, 0u);
  HANDLE own = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(WaitForSingleObject(g_entered, 30000), WAIT_OBJECT_0);

  const DWORD start = GetTickCount();
  EXPECT_EQ(threads.StopAll(), 1u) << "one thread terminated";
  const DWORD elapsed = GetTickCount() - start;
  std::printf("[ measured ] StopAll on a thread that never ends: %lu ms\n", elapsed);
  EXPECT_GE(elapsed, 2900u) << "terminated before the 3000 ms were over";
  EXPECT_LT(elapsed, 20000u) << "waited far beyond the 3000 ms";
  EXPECT_EQ(WaitForSingleObject(own, 1000), WAIT_OBJECT_0) << "terminated";
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(own, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(g_completed.load(), 0);
  EXPECT_EQ(threads.Count(), 0u);
  CloseHandle(own);
}

// Ending during the wait needs the lock, which StopAll must not hold while it waits: a thread
// that ends only once StopAll waits for it would otherwise be terminated.
TEST_F(WndThreadTest, AThreadEndingDuringStopAllRemovesItselfWithoutBlocking) {
  CWndThread threads;
  g_registry = &threads;
  ASSERT_NE(threads.Start(&EndOnceStopped, 0), 0u);
  ASSERT_EQ(WaitForSingleObject(g_entered, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(threads.StopAll(), 0u) << "the thread could not end by itself";
  EXPECT_EQ(g_completed.load(), 1) << "the thread ran to its end";
  EXPECT_EQ(threads.Count(), 0u);

  // The registry stays usable.
  ASSERT_NE(threads.Start(&Record, 7), 0u);
  ASSERT_TRUE(WaitForCount(threads, 0, 30000));
  EXPECT_EQ(g_seenArgument.load(), 7u);
}

TEST_F(WndThreadTest, StopAllHandlesEveryThreadInTurn) {
  CWndThread threads;
  g_registry = &threads;
  ASSERT_NE(threads.Start(&EndOnceStopped, 0), 0u);
  ASSERT_NE(threads.Start(&RunForEver, 0), 0u);
  ASSERT_NE(threads.Start(&EndOnceStopped, 0), 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(g_entered, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(threads.Count(), 3u);
  const DWORD start = GetTickCount();
  EXPECT_EQ(threads.StopAll(), 1u) << "only the thread that never ends is terminated";
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 2900u);
  EXPECT_EQ(g_completed.load(), 2);
  EXPECT_EQ(threads.Count(), 0u);
}

TEST_F(WndThreadTest, StopAllWithoutThreadsReturnsAtOnce) {
  CWndThread threads;
  const DWORD start = GetTickCount();
  EXPECT_EQ(threads.StopAll(), 0u);
  EXPECT_LT(GetTickCount() - start, 2900u) << "waited for a thread that does not exist";
}

}  // namespace
