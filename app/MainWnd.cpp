#include "app/MainWnd.h"

#include <windowsx.h>

#include <cwchar>

#include "app/ProcessEnd.h"
#include "app/SelfDelete.h"
#include "app/UninstallReport.h"
#include "app/UninstallWorker.h"
#include "resources/resource_ids.h"
#include "ui/builder/LayoutBuilder.h"
#include "ui/window/ControlUI.h"

using SkinUI::CControlUI;

namespace {

const wchar_t kLayoutFile[] = L"main.xml";

// Texts of a Chinese interface; the layout holds the English ones.
const wchar_t kConfirmTextZh[] = L"\u786E\u5B9A\u8981\u5B8C\u5168\u5378\u8F7D Quorvex \u5417\uFF1F";
const wchar_t kConfirmCaptionZh[] = L"Quorvex \u5378\u8F7D\u7A0B\u5E8F";
const wchar_t kTitleZh[] = L"Quorvex VPN \u5378\u8F7D\u7A0B\u5E8F";
const wchar_t kStatusZh[] = L"\u6B63\u5728\u5378\u8F7D";
// What screen readers say for the bar, the close button and its action; the layout holds the
// English ones ("accname", "accaction").
const wchar_t kBarNameZh[] = L"\u5378\u8F7D\u8FDB\u5EA6";
const wchar_t kCloseNameZh[] = L"\u5173\u95ED";
const wchar_t kPressZh[] = L"\u6309\u4E0B";
// The status line when the bar halts for good because a step failed, and at the end; short
// enough for the status label of the layout.
const wchar_t kHaltedStatusZh[] =
    L"\u90E8\u5206\u9879\u76EE\u672A\u80FD\u5220\u9664\u3002\u5173\u95ED\u7A97\u53E3\u5373\u53EF\u5B8C\u6210\u3002";
const wchar_t kCompleteStatusZh[] = L"\u5378\u8F7D\u5B8C\u6210\u3002";
const wchar_t kHaltedStatus[] = L"Some items remain. Close to finish.";
const wchar_t kCompleteStatus[] = L"Uninstall complete.";
const wchar_t kConfirmText[] = L"Are you sure you want to completely remove Quorvex?";
const wchar_t kConfirmCaption[] = L"Quorvex Uninstall Window";

}  // namespace

CMainWnd::CMainWnd() {
  progress.finished = 0;
  g_mainWnd = this;
}

CMainWnd::~CMainWnd() {
  // Nobody should see a window that cannot answer while the worker is awaited.
  if (IsWindow(Handle())) ShowWindow(Handle(), SW_HIDE);
  if (thread.StopAll() > 0) {
    // The terminated worker may have died holding the heap's or the loader's lock; the teardown
    // from here on (members, runtime, DLL detach) takes such locks and could wait for ever.
    // The steps did not all run.
    TerminateProcess(GetCurrentProcess(), kExitFailed);
  }
  g_mainWnd = nullptr;
}

const wchar_t* CMainWnd::ClassName() const { return L"CMainWnd"; }

UINT CMainWnd::ClassStyle() const { return CS_DBLCLKS; }

bool CMainWnd::IsChineseUi() { return (GetUserDefaultUILanguage() & 0x3FF) == LANG_CHINESE; }

LRESULT CMainWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = true;
  LRESULT result = 0;
  switch (msg) {
    case WM_CREATE: result = OnCreateWindow(); break;
    case WM_SIZE: result = OnResized(msg, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: result = 0; break;  // the whole window is client area
    case WM_NCHITTEST: result = OnHitTest(lParam); break;
    case WM_SYSCOMMAND: result = OnSystemCommand(msg, wParam, lParam, handled); break;
    case WM_CLOSE:
      // Our own close (SelfDeleteAndClose) destroys the window; anyone else's is the user's.
      if (closing) {
        handled = false;
      } else {
        RequestClose();
      }
      break;
    case WM_KEYDOWN:
      // Escape, as in a dialog; a held Escape closes once; none while the box disables us.
      if (wParam == VK_ESCAPE && (lParam & 0x40000000) == 0 && IsWindowEnabled(Handle())) {
        RequestClose();
      } else {
        handled = false;
      }
      break;
    case WM_TIMER: OnProgressTimer(wParam, lParam, handled); break;
    case WM_UNINSTALL_FINISHED: SelfDeleteAndClose(); break;
    case WM_UNINSTALL_STEP_DONE: OnWorkerStepDone(); break;
    case WM_CONFIRM_UNINSTALL: OnConfirmPosted(); break;
    default: handled = false; break;
  }
  if (handled) return result;
  if (paintHost.ProcessMessage(msg, wParam, lParam, result)) return result;
  return CWindowWnd::OnMessage(msg, wParam, lParam);
}

LRESULT CMainWnd::OnCreateWindow() {
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  style &= ~(WS_CAPTION | WS_THICKFRAME);
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  SetWindowLongW(Handle(), GWL_STYLE, style);

  paintHost.Attach(Handle());
  SkinUI::CLayoutBuilder builder;
  CControlUI* root = builder.Create(kLayoutFile, nullptr, nullptr, &paintHost, nullptr);
  paintHost.AttachRoot(root);
  paintHost.AddNotifyListener(this);
  return 0;
}

LRESULT CMainWnd::OnHitTest(LPARAM lParam) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(Handle(), &point);
  RECT client;
  GetClientRect(Handle(), &client);
  const RECT caption = paintHost.ToPixels(paintHost.CaptionRect());
  if (point.x >= client.left + caption.left && point.x < client.right - caption.right &&
      point.y >= caption.top && point.y < caption.bottom) {
    CControlUI* control = paintHost.ControlAt(point);
    if (control) {
      const wchar_t* cls = control->ControlClass();
      if (wcscmp(cls, L"Button") != 0 && wcscmp(cls, L"Option") != 0 && wcscmp(cls, L"Combo") != 0) {
        return HTCAPTION;
      }
    }
  }
  return HTCLIENT;
}

LRESULT CMainWnd::OnResized(UINT, WPARAM, LPARAM, bool& handled) {
  const SIZE corner = paintHost.ToPixels(paintHost.RoundCorner());
  if (!IsIconic(Handle()) && (corner.cx != 0 || corner.cy != 0)) {
    RECT window;
    GetWindowRect(Handle(), &window);
    OffsetRect(&window, -window.left, -window.top);
    window.right++;
    window.bottom++;
    // The region belongs to the window once set.
    HRGN region = CreateRoundRectRgn(window.left, window.top, window.right, window.bottom, corner.cx, corner.cy);
    if (region && !SetWindowRgn(Handle(), region, TRUE)) DeleteObject(region);
  }
  handled = false;
  return 0;
}

LRESULT CMainWnd::OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      RequestClose();
      return 0;
    case SC_KEYMENU:
      return 0;
    default:
      return CWindowWnd::OnMessage(msg, wParam, lParam);
  }
}

void CMainWnd::OnNotify(SkinUI::NotifyEvent& event) {
  if (event.type == L"windowinit") {
    StartUninstall();
  } else if (event.type == L"click" && event.sender && event.sender->GetName() == L"close_btn") {
    RequestClose();
  }
}

// The close button, Alt+F4, Escape and WM_CLOSE. A client is never left half-removed: while the
// steps run the window only hides, and the worker's last report ends the program
// (OnWorkerStepDone).
void CMainWnd::RequestClose() {
  if (closing) return;
  if (!uninstallStarted) {
    // Before the user's OK (the box, or the frame before it): a cancel, nothing was changed.
    EndProcessWith(kExitCancelled);
  }
  if (progress.finished == 1) {
    SelfDeleteAndClose();
    return;
  }
  Show(false, true);
}

void CMainWnd::StartUninstall() {
  SetWindowIcon(IDI_APP_ICON);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // "windowinit" comes before the first frame is drawn; a box opened here would be created and
  // shown first, and the window would reach the screen only from the paint inside the box's
  // message loop. Asked once this paint is over instead.
  confirmPending = true;
  if (!PostMessageW(Handle(), WM_CONFIRM_UNINSTALL, 0, 0)) ConfirmAndRun();
}

void CMainWnd::OnConfirmPosted() {
  if (!confirmPending) return;  // asked once, and only after "windowinit"
  // The first frame now, not at the next tick of the repaint timer, which the box would hold up.
  LRESULT ignored = 0;
  paintHost.ProcessMessage(WM_PAINT, 0, 0, ignored);
  ConfirmAndRun();
}

void CMainWnd::ConfirmAndRun() {
  confirmPending = false;
  const bool chinese = IsChineseUi();
  // Only OK goes on. The box also answers 0 when it was taken down with its owner.
  if (MessageBoxW(Handle(), chinese ? kConfirmTextZh : kConfirmText,
                  chinese ? kConfirmCaptionZh : kConfirmCaption, MB_OKCANCEL | MB_TOPMOST) != IDOK) {
    EndProcessWith(kExitCancelled);
  }
  SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (chinese) {
    if (CControlUI* title = paintHost.ControlByName(L"title_lab")) title->SetText(kTitleZh);
    if (CControlUI* status = paintHost.ControlByName(L"status_lab")) status->SetText(kStatusZh);
    if (CControlUI* bar = paintHost.ControlByName(L"pro_unins_lab")) bar->SetAccessibleName(kBarNameZh);
    if (CControlUI* close = paintHost.ControlByName(L"close_btn")) {
      close->SetAccessibleName(kCloseNameZh);
      close->SetAccessibleAction(kPressZh);
    }
  }
  StartProgress();
  thread.Start(UninstallWorker, 0);
}

void CMainWnd::StartProgress() {
  progressBar = paintHost.ControlByName(L"pro_unins_lab");
  percentLabel = paintHost.ControlByName(L"unins_percent_lab");
  progress.locationStepDone = 0;
  progress.shortcutStepDone = 0;
  barRunning = true;
  uninstallStarted = true;
  SetTimer(Handle(), kProgressTimerId, kProgressTimerPeriodMs, nullptr);
}

void CMainWnd::OnProgressTimer(WPARAM timerId, LPARAM, bool& handled) {
  if (timerId != kProgressTimerId) {
    handled = false;
    return;
  }
  // A layout without the bar counts as a full bar; a missing control is never touched.
  const int width = progressBar ? progressBar->FixedWidth() : kFullBar;
  wchar_t text[16];  // "-2147483648%" at most
  wsprintfW(text, L"%d%%", width * 100 / kFullBar);
  if (percentLabel) percentLabel->SetText(text);
  // Screen readers read the bar's value: one change event per percentage step.
  if (progressBar) progressBar->SetAccessibleValue(text);
  TakeBarStep(NextBarStep(width, progress.locationStepDone, progress.shortcutStepDone, progress.finished), width);
}

CMainWnd::BarStep CMainWnd::NextBarStep(int width, BYTE locationStepDone, BYTE shortcutStepDone,
                                        BYTE finished) {
  if (width > kFirstGate && locationStepDone == 0) return BarStep::Halt;
  if (width > kSecondGate && shortcutStepDone == 0) return BarStep::Halt;
  if (width < kFullBar) return BarStep::Widen;
  return finished == 1 ? BarStep::Finish : BarStep::WaitFull;
}

void CMainWnd::TakeBarStep(BarStep step, int width) {
  switch (step) {
    case BarStep::Halt:
      KillTimer(Handle(), kProgressTimerId);
      // With the worker done the bar stays here: say so, and how to go on.
      if (progress.finished == 1) SetStatus(kHaltedStatus, kHaltedStatusZh);
      break;
    case BarStep::Widen:
      if (progressBar) progressBar->SetFixedWidth(width + kBarStep);
      break;
    case BarStep::Finish:
      SetStatus(kCompleteStatus, kCompleteStatusZh);
      barRunning = false;
      PostMessageW(Handle(), WM_UNINSTALL_FINISHED, 0, 0);
      KillTimer(Handle(), kProgressTimerId);
      break;
    case BarStep::WaitFull:
      if (progressBar) progressBar->SetFixedWidth(kFullBar);
      break;
  }
}

// The worker wrote a flag. Restarting the timer here, on the thread that also runs the tick,
// means a tick that saw the old flag and halts the bar always comes before the restart.
void CMainWnd::OnWorkerStepDone() {
  if (barRunning && !closing) {
    KillTimer(Handle(), kProgressTimerId);
    SetTimer(Handle(), kProgressTimerId, kProgressTimerPeriodMs, nullptr);
  }
  if (progress.finished == 1 && !IsWindowVisible(Handle())) SelfDeleteAndClose();
}

// Only the text changes (screen readers hear it through the name-change event); the layout's
// look stays.
void CMainWnd::SetStatus(const wchar_t* english, const wchar_t* chinese) {
  if (CControlUI* status = paintHost.ControlByName(L"status_lab")) status->SetText(IsChineseUi() ? chinese : english);
}

void CMainWnd::SelfDeleteAndClose() {
  // The finish message, the close button and a hidden finished window may all ask; once is enough.
  if (closing) return;
  closing = true;
  if (selfDeleteOnClose) ScheduleSelfDelete();
  Show(false, true);
  PostClose(0);
}
