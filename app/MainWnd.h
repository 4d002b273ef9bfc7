#pragma once
#include <windows.h>

#include "app/UninstallProgress.h"
#include "app/WndThread.h"
#include "ui/window/PaintHost.h"
#include "ui/window/UIListeners.h"
#include "ui/window/WindowWnd.h"

namespace SkinUI {
class CControlUI;
}

// Posted to the main window when the bar is full and the worker has finished.
constexpr UINT WM_UNINSTALL_FINISHED = WM_USER + 1004;
// Posted by the window to itself on "windowinit": its first frame goes to the screen, then the
// confirmation box opens.
constexpr UINT WM_CONFIRM_UNINSTALL = WM_USER + 1006;

// Tests reach the private parts of the window through this class; it is defined once, in the
// tests' support code.
class MainWndTestAccess;

// The uninstaller's only window: the skinned progress window drawn from "main.xml". It asks for
// confirmation once the tree is ready, runs the uninstall worker, animates the bar and closes
// itself at the end. Close, Alt+F4 and Escape cancel before the steps, hide the window while
// they run and end the program once they are done. Lives on the stack of UninstallerMain; owns its paint host (and through it
// the control tree) and its worker thread registry. The progress timer is killed and started on
// the window's own thread only; the worker reports through WM_UNINSTALL_STEP_DONE.
class CMainWnd : public SkinUI::CWindowWnd, public SkinUI::INotifyUI, public IUninstallWindowUI {
public:
  CMainWnd();
  ~CMainWnd();

  const wchar_t* ClassName() const override;
  UINT ClassStyle() const override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT OnResized(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

  void OnNotify(SkinUI::NotifyEvent& event) override;

  HWND ProgressWindow() const override { return Handle(); }
  // False: closing leaves the self-deletion to whoever runs the window (it has work left after).
  void SetSelfDeleteOnClose(bool on) { selfDeleteOnClose = on; }
  UninstallProgress& Progress() override { return progress; }

  // Chinese when the primary language of the user's interface language is Chinese, asked
  // afresh on every call.
  static bool IsChineseUi();

  // The bar's full width and the two widths at which it waits for the worker.
  static constexpr int kFullBar = 400;
  static constexpr int kBarStep = 3;
  static constexpr int kFirstGate = 218;
  static constexpr int kSecondGate = 312;

private:
  friend class MainWndTestAccess;

  // What one tick does with the bar, decided from its width and the flags as read at that tick.
  enum class BarStep {
    Widen,     // 3 pixels more
    Halt,      // at a gate whose flag is 0: the timer is killed until the worker reports
    Finish,    // full and finished: the finish message is posted and the timer killed
    WaitFull,  // full, the worker not yet finished: keep ticking
  };

  LRESULT OnCreateWindow();
  LRESULT OnHitTest(LPARAM lParam);
  LRESULT OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  void OnProgressTimer(WPARAM timerId, LPARAM lParam, bool& handled);
  static BarStep NextBarStep(int width, BYTE locationStepDone, BYTE shortcutStepDone, BYTE finished);
  void TakeBarStep(BarStep step, int width);
  void OnWorkerStepDone();
  void StartUninstall();
  void OnConfirmPosted();
  void ConfirmAndRun();
  void StartProgress();
  void RequestClose();
  void SetStatus(const wchar_t* english, const wchar_t* chinese);
  void SelfDeleteAndClose();

  SkinUI::CPaintHost paintHost;
  CWndThread thread;  // destroyed before paintHost: declared after it
  SkinUI::CControlUI* progressBar = nullptr;   // not owned: part of paintHost's tree
  SkinUI::CControlUI* percentLabel = nullptr;  // not owned
  UninstallProgress progress;
  bool barRunning = false;  // from the start of the uninstall until the finish message is posted
  bool uninstallStarted = false;  // the user said OK: the bar and the steps have started
  bool closing = false;     // SelfDeleteAndClose has run
  bool confirmPending = false;  // "windowinit" came, the box has not been opened yet
  bool selfDeleteOnClose = true;
};
