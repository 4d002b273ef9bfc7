#pragma once

// Control contract (ui/window): what a control tells accessibility clients beyond its text and class.

#include <windows.h>

#include "ui/base/UIString.h"

namespace SkinUI {

class CAccessibleServer;

// The accessibility record of one control, made when a layout or the application first sets one
// of its fields or a client first asks for the control. Owned by the control.
struct AccessibleProps {
  CUIString name;    // "accname"; empty: the control's text, else its tooltip
  CUIString value;   // "accvalue"; empty: no value
  CUIString action;  // "accaction": the default action's name; empty: the role's own, if any
  int role = 0;      // "accrole": a ROLE_SYSTEM_* value, kAccessibleRoleNone, or 0 for the class's
  // The server that numbered the control for its clients, and the number (0: none yet). Kept by
  // that server, which the control's destructor tells.
  CAccessibleServer* owner = nullptr;
  LONG id = 0;
};

}  // namespace SkinUI
