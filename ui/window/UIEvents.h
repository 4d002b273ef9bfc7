#pragma once

// Control contract (ui/window): the records and constants between the paint host and controls.

#include <windows.h>

#include "ui/base/UIString.h"

namespace SkinUI {

class CControlUI;

// Kinds of the events the host delivers to a control. The values are fixed: controls test
// ranges of them (IsMouseEventKind, IsKeyEventKind). 1, 2, 7, 8 and 20 are never sent.
struct UIEventKind {
  enum Value : int {
    KeyDown = 3,
    KeyUp = 4,
    Char = 5,
    SysKey = 6,
    MouseMove = 9,
    MouseLeave = 10,
    MouseEnter = 11,
    MouseHover = 12,
    ButtonDown = 13,
    ButtonUp = 14,
    RightButtonDown = 15,
    RightButtonUp = 16,
    DoubleClick = 17,
    ContextMenu = 18,
    ScrollWheel = 19,
    KillFocus = 21,
    SetFocus = 22,
    WindowSize = 23,
    SetCursor = 24,
    Timer = 25,
  };
};

inline bool IsMouseEventKind(int kind) {
  return kind > 8 && kind < 20;
}

inline bool IsKeyEventKind(int kind) {
  return kind >= UIEventKind::KeyDown && kind <= UIEventKind::SysKey;
}

// Bits of UIEvent::keyState.
struct UIKeyState {
  enum Value : WORD {
    LeftButton = 0x01,
    RightButton = 0x02,
    Shift = 0x04,
    Control = 0x08,
    Alt = 0x20,
  };
};

// The keyState bits of the calling thread's keyboard state (GetKeyState, high bit = down).
WORD CurrentKeyState();

// One input or timer event for a control; built by the host, zeroed first.
struct UIEvent {
  int kind;
  CControlUI* sender;  // for KillFocus: the control gaining focus, or null
  DWORD timestamp;
  POINT mousePoint;  // client coordinates
  wchar_t keyChar;
  WORD keyState;
  WPARAM wParam;
  LPARAM lParam;
};

// The one way an event is built: zeroed, stamped with GetTickCount, the rest as given (focus
// events carry only kind, sender and timestamp).
UIEvent MakeUIEvent(int kind, CControlUI* sender, POINT point = POINT{0, 0}, WPARAM wParam = 0, LPARAM lParam = 0,
                    WORD keyState = 0, wchar_t keyChar = 0);

// One named notification ("click", "windowinit", ...) for the sender's onNotify delegates and
// the host's INotifyUI listeners.
struct NotifyEvent {
  CUIString type;
  CUIString virtualWindow;
  CControlUI* sender = nullptr;
  DWORD timestamp = 0;
  POINT mousePoint = {0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Result bits of CControlUI::ControlFlags.
enum : UINT {
  ControlFlagTabStop = 0x1,
  ControlFlagSetCursor = 0x2,
};

// Flags of CControlUI::FindControl.
enum : UINT {
  FindVisible = 0x1,
  FindEnabled = 0x2,
  FindHitTest = 0x4,  // the data pointer designates a POINT in client coordinates
  FindUpdateTest = 0x8,
  FindTopFirst = 0x10,
  FindMeFirst = 0x80000000,
};

// Search callback: returns the control it accepts (which ends the search) or null.
typedef CControlUI* (*FindControlProc)(CControlUI* control, void* data);

}  // namespace SkinUI
