#pragma once
#include <windows.h>

#include <atomic>

// The worker thread writes these flags and the main window's progress tick reads them; each is a
// single lock-free byte, so neither side ever waits for the other.
struct UninstallProgress {
  std::atomic<BYTE> locationStepDone{0};
  std::atomic<BYTE> shortcutStepDone{0};
  std::atomic<BYTE> registryStepResult{0};
  std::atomic<BYTE> finished{0};
};
static_assert(sizeof(std::atomic<BYTE>) == 1, "progress flags are single bytes");

// The progress timer of the main window. Only the window's own thread kills and starts it.
constexpr UINT_PTR kProgressTimerId = 4098;
constexpr UINT kProgressTimerPeriodMs = 10;

// Posted by the worker to the main window (both parameters 0) after each step the bar waits for
// and once more after its last step, each time after it wrote that step's flag. The window then
// restarts its progress timer; a halted bar moves on if the flag lets it.
constexpr UINT WM_UNINSTALL_STEP_DONE = WM_USER + 1005;

// What the worker thread reaches of the main window. CMainWnd implements it and owns the
// progress record; it points g_mainWnd at itself in its constructor and sets it back to null in
// its destructor once its worker threads were stopped.
class IUninstallWindowUI {
 public:
  virtual HWND ProgressWindow() const = 0;
  virtual UninstallProgress& Progress() = 0;

 protected:
  ~IUninstallWindowUI() = default;
};

// The live main window, or null; not owned.
extern IUninstallWindowUI* g_mainWnd;
