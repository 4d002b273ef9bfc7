/*
 * Shows a control's tooltip in one tracking tooltip window that is created on first use and
 * reused. Show fills the tool record, sends it to the window and moves the tip to the hover point.
 * Hide switches tracking off but keeps the window, and Destroy releases it. The record's text
 * pointer points into m_text, so that member has to stay alive as long as the window can read the
 * record.
 */
#include "ui/window/ToolTip.h"

#include <string.h>

#include "ui/markup/ResourceSettings.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

void CToolTip::Show(HWND owner, CControlUI* control, POINT point) {
  CUIString text = control->ToolTip();
  if (text.IsEmpty()) {
    return;
  }
  CPaintHost::ExpandLanguageTokens(text);
  // Stored in the member because lpszText below points into it; a local string would end with this
  // call while the window still refers to the record.
  m_text = text;
  const HINSTANCE instance = CResourceSettings::Process().ModuleInstance();
  // The first version of the record with lParam (44 bytes in the 32-bit product).
  memset(&m_toolInfo, 0, TTTOOLINFOW_V2_SIZE);
  m_toolInfo.cbSize = TTTOOLINFOW_V2_SIZE;
  m_toolInfo.uFlags = TTF_IDISHWND;
  m_toolInfo.hwnd = owner;
  m_toolInfo.uId = reinterpret_cast<UINT_PTR>(owner);
  m_toolInfo.hinst = instance;
  m_toolInfo.lpszText = const_cast<wchar_t*>(m_text.GetData());
  m_toolInfo.rect = control->PixelRect();
  const int width = control->ToPixels(control->ToolTipWidth());
  const LPARAM info = reinterpret_cast<LPARAM>(&m_toolInfo);
  // Only on the first show: the window is created owned by `owner`, and the tool is added, given
  // its width, set and put into tracking mode. Later calls reuse the window and only update the
  // tool.
  if (m_window == nullptr) {
    m_window = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
    SendMessageW(m_window, TTM_ADDTOOLW, 0, info);
    SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, width);
    SendMessageW(m_window, TTM_SETTOOLINFOW, 0, info);
    SendMessageW(m_window, TTM_TRACKACTIVATE, TRUE, info);
  }
  if (m_control == nullptr) {
    m_control = control;
  } else {
    // The same control again sets the width only when it changed.
    if (m_control != control || width != m_width) {
      if (m_control == control) {
        m_width = width;
      }
      SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, width);
    }
    SendMessageW(m_window, TTM_SETTOOLINFOW, 0, info);
    SendMessageW(m_window, TTM_TRACKACTIVATE, TRUE, info);
  }
  // Every call ends here, the first one included, so the tracked tip always follows the latest
  // hover point.
  SendMessageW(m_window, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
}

// Only deactivates tracking. The window and the record survive, so the next Show skips creation.
void CToolTip::Hide() {
  if (m_window != nullptr) {
    SendMessageW(m_window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
  }
}

void CToolTip::Destroy() {
  if (m_window != nullptr) {
    DestroyWindow(m_window);
    m_window = nullptr;
  }
}

// Passing null clears the remembered control whatever it was, while a specific control clears it
// only on a match.
void CToolTip::Forget(CControlUI* control) {
  if (control == nullptr || m_control == control) {
    m_control = nullptr;
  }
}

// Before the first Show creates the window, the field's default of 1000 is answered.
DWORD CToolTip::HoverTime() const {
  return m_window != nullptr ? static_cast<DWORD>(SendMessageW(m_window, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                             : static_cast<DWORD>(m_hoverTime);
}

}  // namespace SkinUI
