#include "ui/window/UIEvents.h"

namespace SkinUI {

WORD CurrentKeyState() {
  // One snapshot of the thread's key state (the values GetKeyState reports) instead of five
  // GetKeyState calls: each is a round trip to the window system, paid on every event.
  BYTE keys[256];
  if (!GetKeyboardState(keys)) {
    return 0;
  }
  WORD state = 0;
  if (keys[VK_LBUTTON] & 0x80) state |= UIKeyState::LeftButton;
  if (keys[VK_RBUTTON] & 0x80) state |= UIKeyState::RightButton;
  if (keys[VK_SHIFT] & 0x80) state |= UIKeyState::Shift;
  if (keys[VK_CONTROL] & 0x80) state |= UIKeyState::Control;
  if (keys[VK_MENU] & 0x80) state |= UIKeyState::Alt;
  return state;
}

UIEvent MakeUIEvent(int kind, CControlUI* sender, POINT point, WPARAM wParam, LPARAM lParam, WORD keyState,
                    wchar_t keyChar) {
  UIEvent event = {};
  event.kind = kind;
  event.sender = sender;
  event.timestamp = GetTickCount();
  event.mousePoint = point;
  event.keyChar = keyChar;
  event.keyState = keyState;
  event.wParam = wParam;
  event.lParam = lParam;
  return event;
}

}  // namespace SkinUI
