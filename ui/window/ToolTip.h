#pragma once

// Paint host collaborator (ui/window), owned by the input router: the tooltip.

#include <windows.h>
#include <commctrl.h>

#include "ui/base/UIString.h"

namespace SkinUI {

class CControlUI;

// The tooltip window of one paint host's window: made at the first hover over a control that
// has a tooltip, tracked to the hover point, hidden when the hover ends, destroyed when the
// window closes or the host goes. Owns its window and the text its tool record points into.
class CToolTip {
public:
  CToolTip() = default;
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;
  ~CToolTip() { Destroy(); }

  // Shows the control's tooltip (language tokens expanded) at `point` of `owner`'s client
  // area; nothing for a control without one.
  void Show(HWND owner, CControlUI* control, POINT point);
  void Hide();
  void Destroy();
  // Forgets the control it last showed when that is `control` (which is going), or whichever
  // it was for null (the tree was replaced).
  void Forget(CControlUI* control);

  HWND Window() const { return m_window; }
  // How long the mouse rests before a hover: the tooltip's initial delay once it exists.
  DWORD HoverTime() const;

private:
  HWND m_window = nullptr;
  TOOLINFOW m_toolInfo = {};
  CUIString m_text;  // the text m_toolInfo points into
  CControlUI* m_control = nullptr;
  int m_width = -1;
  int m_hoverTime = 1000;
};

}  // namespace SkinUI
