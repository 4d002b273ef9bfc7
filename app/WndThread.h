#pragma once
#include <windows.h>

#include <map>

// Registry of the threads a window starts. The owner calls StopAll before it destroys this
// object; the destructor stops nothing.
class CWndThread {
 public:
  using ThreadFunction = void (*)(DWORD argument);

  CWndThread();
  virtual ~CWndThread();
  CWndThread(const CWndThread&) = delete;
  CWndThread& operator=(const CWndThread&) = delete;

  // Runs function(argument) on a new thread; returns its id, or 0 when no thread could be made.
  DWORD Start(ThreadFunction function, DWORD argument);
  // Waits up to 3000 ms for each registered thread, terminates those still running, and
  // forgets them all. Returns how many it had to terminate. A terminated thread may have held a
  // lock of the heap or the loader: after a non-zero result nothing that takes such a lock is
  // safe any more, and the caller should end the process without teardown.
  [[nodiscard]] size_t StopAll();
  // Threads started and not yet ended or stopped.
  size_t Count() const;

 private:
  struct ThreadEntry {
    HANDLE handle;  // owned: closed by whoever removes the entry from `threads`
    ThreadFunction function;
    DWORD argument;
  };

  static unsigned __stdcall ThreadMain(void* owner);

  mutable CRITICAL_SECTION lock;  // guards `threads` only; never held while a thread runs or is awaited
  std::map<DWORD, ThreadEntry> threads;
};
