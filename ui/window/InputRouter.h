#pragma once

// Paint host collaborator (ui/window): input.

#include <windows.h>

#include "ui/base/UIArrays.h"
#include "ui/window/ToolTip.h"
#include "ui/window/UIEvents.h"

namespace SkinUI {

class CControlUI;
class CPaintHost;

// One mouse message, decoded once where the host receives it.
struct MouseInput {
  UINT msg;
  POINT point;  // client coordinates (the wheel and the context menu arrive in screen ones)
  WPARAM wParam;
  LPARAM lParam;
  WORD buttons;     // the key state a button message carries in its wParam
  short wheelDelta;  // WM_MOUSEWHEEL only

  static MouseInput Decode(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static bool IsMouseMessage(UINT msg);
};

// Turns one window's mouse and keyboard input into control events: which control is under the
// mouse (hover), which one was pressed and holds the capture, which one has the focus and got
// the last key-down, the controls that want to hear every hover change (leave listeners), Tab
// and Alt-shortcut navigation, and the tooltip. Owned by a CPaintHost, whose public operations
// it uses to reach the tree, the window and the notifications; it owns none of the controls.
class CInputRouter {
public:
  explicit CInputRouter(CPaintHost& host);
  CInputRouter(const CInputRouter&) = delete;
  CInputRouter& operator=(const CInputRouter&) = delete;

  // ---- State ----

  // Last mouse position seen, in client coordinates; (-1, -1) before any.
  POINT MousePosition() const { return m_mousePosition; }
  void SetMousePosition(POINT point) { m_mousePosition = point; }
  CControlUI* Focused() const { return m_focused; }
  CControlUI* Hovered() const { return m_hover; }
  CControlUI* Pressed() const { return m_pressed; }
  bool IsCaptured() const { return m_captured; }
  void Capture();
  void Release();
  // A tab-stop search is due at the next paint (a new tree, or focus asked for before layout).
  bool IsFocusPending() const { return m_focusPending; }
  void SetFocusPending(bool pending) { m_focusPending = pending; }
  HWND ToolTipWindow() const { return m_toolTip.Window(); }
  void DestroyToolTip() { m_toolTip.Destroy(); }

  // ---- Binding ----

  // The host's window changed: a capture or tracking of the old one is gone with it.
  void WindowChanged();
  // A new root: the focus leaves the old tree and nothing is hovered, pressed or keyed.
  void ResetForNewRoot();
  // Drops every reference to a control that is being destroyed.
  void Forget(CControlUI* control);

  // ---- Mouse ----

  // False: the window's procedure goes on with the message (a hover is consumed).
  bool HandleMouse(const MouseInput& input);
  // The position the mouse message carries, for a message a filter consumed.
  void TrackPosition(const MouseInput& input);
  // WM_SETCURSOR over the client area: true when a control set the cursor (or one has the
  // capture).
  bool HandleSetCursor(WPARAM wParam, LPARAM lParam, WORD hitTest);
  // WM_CLOSE: the hovered and pressed controls are let go, the focus goes back to the owner.
  void HandleClose();
  void AddLeaveListener(CControlUI* control);
  void RemoveLeaveListener(CControlUI* control);

  // ---- Keyboard and focus ----

  void HandleKey(UINT msg, WPARAM wParam, LPARAM lParam);
  // The focus went to a native child window of ours: its control takes the focus too.
  void HandleKillFocus(WPARAM wParam);
  // Tab, Alt shortcuts and system keys during pre-translation; true when consumed.
  bool PreTranslateKey(UINT msg, WPARAM wParam);
  // WM_SIZE, for the focused control.
  void DeliverWindowSize(WPARAM wParam, LPARAM lParam);
  void FocusControl(CControlUI* control, bool focusWindow);
  void FocusWhenReady(CControlUI* control);
  bool FocusNextTabStop(bool forward);

  // ---- Focus cues (the window's UI state) ----

  // A new window starts without cues unless the user always wants them.
  void InitializeUiState();
  bool ShowsFocusCues() const { return (m_uiState & UISF_HIDEFOCUS) == 0; }
  // WM_CHANGEUISTATE, WM_UPDATEUISTATE and WM_QUERYUISTATE of a top-level window, answered as
  // the system's default handling does on Windows (Wine's keeps no state: it always answers 0).
  // True with `result` when answered; a changed state repaints the focused control.
  bool HandleUiState(UINT msg, WPARAM wParam, LRESULT& result);

private:
  // Keyboard use shows the cues, a mouse press hides them (WM_CHANGEUISTATE).
  void ChangeUiState(WORD action);

  // The ten mouse messages, one handler each.
  bool OnMouseMove(const MouseInput& input);
  bool OnMouseHover(const MouseInput& input);
  bool OnMouseLeave();
  bool OnButtonDown(const MouseInput& input);
  bool OnDoubleClick(const MouseInput& input);
  bool OnButtonUp(const MouseInput& input);
  bool OnRightButtonDown(const MouseInput& input);
  bool OnRightButtonUp(const MouseInput& input);
  bool OnContextMenu(const MouseInput& input);
  bool OnMouseWheel(const MouseInput& input);

  void StartTracking();
  void ChangeHover(CControlUI* control, const UIEvent& event);
  // A button press: the window takes the focus unless noActivate; the control under the point
  // when it is one of this host's, else null.
  CControlUI* PressTarget(POINT point);
  // The pressed control is pressed no longer and gets an event of `kind`.
  void LetGoPressed(int kind, const MouseInput& input);
  // Sends the focused control KillFocus (naming `next`) and "killfocus"; the focus is then none.
  void TakeFocusFrom(CControlUI* next);

  CPaintHost& m_host;
  CToolTip m_toolTip;
  POINT m_mousePosition = {-1, -1};
  CControlUI* m_focused = nullptr;
  CControlUI* m_hover = nullptr;
  CControlUI* m_pressed = nullptr;
  CControlUI* m_keyDownControl = nullptr;
  bool m_captured = false;
  bool m_mouseTracking = false;
  bool m_focusPending = false;
  WORD m_uiState = 0;  // UISF_* bits of the window
  CUIPtrArray m_leaveListeners;  // CControlUI*, not owned
};

}  // namespace SkinUI
