#pragma once

// Control contract (ui/window): the accessible roles of controls.

#include <windows.h>

namespace SkinUI {

class CControlUI;

// The role that takes a control out of the accessible tree: its visible children take its place
// (a layout container without a name has it from its class).
constexpr int kAccessibleRoleNone = -1;

// The role an "accrole" value names: a lower-case MSAA role name without its ROLE_SYSTEM_
// prefix ("progressbar", "pushbutton", "statictext", ...), "none", or a role number from 1 to
// 64. 0 for anything else: the role then comes from the control's class.
int ParseAccessibleRole(const wchar_t* text);

// The role of the control's class, found by the interfaces it answers, so that a subclass keeps
// its base's role: label and text static text, button push button, a plain control graphic, ...
// kAccessibleRoleNone for containers (which are grouping when they have a name).
int ClassAccessibleRole(CControlUI* control);

}  // namespace SkinUI
