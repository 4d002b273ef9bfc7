#include "app/WndThread.h"

#include <process.h>

namespace {
constexpr DWORD kStopWaitMs = 3000;
// The system's usual stack reservation, instead of the executable's (2 MB with this toolchain):
// Wine commits a thread's whole stack up front and never gives less than 1 MB; Windows commits
// only the pages used.
constexpr unsigned kStackReserveBytes = 1024 * 1024;

class LockGuard {
 public:
  explicit LockGuard(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~LockGuard() { LeaveCriticalSection(&section_); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  CRITICAL_SECTION& section_;
};
}  // namespace

CWndThread::CWndThread() {
  InitializeCriticalSection(&lock);
}

CWndThread::~CWndThread() {
  DeleteCriticalSection(&lock);
}

DWORD CWndThread::Start(ThreadFunction function, DWORD argument) {
  unsigned id = 0;
  const uintptr_t handle = _beginthreadex(nullptr, kStackReserveBytes, &CWndThread::ThreadMain, this,
                                          CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  if (handle == 0) return 0;
  // Registered before it runs, so the thread always finds its own entry.
  {
    LockGuard guard(lock);
    threads[id] = ThreadEntry{reinterpret_cast<HANDLE>(handle), function, argument};
  }
  ResumeThread(reinterpret_cast<HANDLE>(handle));
  return id;
}

size_t CWndThread::StopAll() {
  // Freed only when every thread ended by itself: after a TerminateThread, freeing could wait for
  // ever on a heap lock the dead thread held, and the process is about to end anyway.
  auto* taken = new std::map<DWORD, ThreadEntry>;
  {
    LockGuard guard(lock);
    taken->swap(threads);
  }
  // Outside the lock: a thread ending meanwhile must be able to look for its entry.
  size_t terminated = 0;
  for (auto& [id, entry] : *taken) {
    if (WaitForSingleObject(entry.handle, kStopWaitMs) != WAIT_OBJECT_0) {
      TerminateThread(entry.handle, 0);
      ++terminated;
    }
    CloseHandle(entry.handle);
  }
  if (terminated == 0) delete taken;
  return terminated;
}

size_t CWndThread::Count() const {
  LockGuard guard(lock);
  return threads.size();
}

unsigned __stdcall CWndThread::ThreadMain(void* owner) {
  CWndThread* self = static_cast<CWndThread*>(owner);
  const DWORD id = GetCurrentThreadId();
  ThreadEntry entry{nullptr, nullptr, 0};
  bool found = false;
  {
    LockGuard guard(self->lock);
    const auto it = self->threads.find(id);
    if (it != self->threads.end()) {
      entry = it->second;
      found = true;
    }
  }
  if (found && entry.function) entry.function(entry.argument);
  {
    LockGuard guard(self->lock);
    const auto it = self->threads.find(id);
    if (it != self->threads.end()) {
      CloseHandle(it->second.handle);
      self->threads.erase(it);
    }
  }
  return 0;
}
