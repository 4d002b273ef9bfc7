// Console stand-in for the main window until it exists: runs the uninstall worker the way the
// window does (progress flags, progress timer, worker thread, StopAll on close, self-deletion)
// and prints what the worker reported. Used by scripts/demo.sh; not part of the product.
#include <windows.h>

#include <cstdio>

#include "app/SelfDelete.h"
#include "app/UninstallProgress.h"
#include "app/UninstallWorker.h"
#include "app/WndThread.h"

namespace {

constexpr DWORD kWorkerTimeoutMs = 60000;

// A message-only window that owns the progress flags. Its tick halts the timer, as the bar does
// at a gate, so every tick counted is a restart by the worker.
class CDemoWindow : public IUninstallWindowUI {
 public:
  CDemoWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CDemoWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvexUninstallDemo";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CDemoWindow() {
    if (window) DestroyWindow(window);
  }
  CDemoWindow(const CDemoWindow&) = delete;
  CDemoWindow& operator=(const CDemoWindow&) = delete;

  HWND ProgressWindow() const override { return window; }
  UninstallProgress& Progress() override { return progress; }
  int Ticks() const { return ticks; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CDemoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == WM_TIMER && wParam == kProgressTimerId) {
      ++self->ticks;
      KillTimer(hwnd, kProgressTimerId);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND window = nullptr;
  UninstallProgress progress;
  int ticks = 0;
};

void Pump(DWORD forMs, const UninstallProgress* untilFinished) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < forMs && !(untilFinished && untilFinished->finished)) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace

int wmain() {
  CDemoWindow window;
  if (!window.ProgressWindow()) {
    std::printf("uninstall_demo: no window\n");
    return 1;
  }
  g_mainWnd = &window;
  CWndThread thread;
  const DWORD start = GetTickCount();
  if (!thread.Start(&UninstallWorker, 0)) {
    g_mainWnd = nullptr;
    std::printf("uninstall_demo: the worker thread did not start\n");
    return 1;
  }
  Pump(kWorkerTimeoutMs, &window.Progress());
  const DWORD elapsed = GetTickCount() - start;
  Pump(200, nullptr);  // the tick of the last timer restart
  // As the main window's destructor does.
  thread.StopAll();
  g_mainWnd = nullptr;

  const UninstallProgress& p = window.Progress();
  std::printf("worker: %lu ms; locationStepDone=%d shortcutStepDone=%d registryStepResult=%d finished=%d; "
              "progress timer restarted by the worker: %d tick(s) seen\n",
              elapsed, p.locationStepDone.load(), p.shortcutStepDone.load(),
              p.registryStepResult.load(), p.finished.load(), window.Ticks());
  wchar_t self[512] = {};
  GetModuleFileNameW(nullptr, self, 512);
  std::printf("self-deletion scheduled for %ls\n", self);
  ScheduleSelfDelete();
  return 0;
}
