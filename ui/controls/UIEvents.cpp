/*
 * Builds a UIKeyState bit set from the current state of both mouse buttons, Shift, Ctrl and Alt.
 */
#include "ui/controls/UIEvents.h"

namespace SkinUI {

WORD CurrentKeyState() {
  WORD state = 0;
  // GetKeyState is negative when the key's high bit marks it as down.
  if (GetKeyState(VK_LBUTTON) < 0) state |= UIKeyState::LeftButton;
  if (GetKeyState(VK_RBUTTON) < 0) state |= UIKeyState::RightButton;
  if (GetKeyState(VK_SHIFT) < 0) state |= UIKeyState::Shift;
  if (GetKeyState(VK_CONTROL) < 0) state |= UIKeyState::Control;
  if (GetKeyState(VK_MENU) < 0) state |= UIKeyState::Alt;
  return state;
}

}  // namespace SkinUI
