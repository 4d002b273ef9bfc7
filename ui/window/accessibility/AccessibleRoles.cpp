#include "ui/window/accessibility/AccessibleRoles.h"

// oleacc.h needs the OLE types, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <ole2.h>
#include <oleacc.h>

#include <wchar.h>

#include "ui/window/ControlUI.h"

namespace SkinUI {

namespace {

struct NamedRole {
  const wchar_t* name;
  int role;
};

// The names a layout may give; the MSAA role names, lower case, without their prefix.
const NamedRole kRoleNames[] = {
    {L"none", kAccessibleRoleNone},
    {L"alert", ROLE_SYSTEM_ALERT},
    {L"animation", ROLE_SYSTEM_ANIMATION},
    {L"buttondropdown", ROLE_SYSTEM_BUTTONDROPDOWN},
    {L"buttonmenu", ROLE_SYSTEM_BUTTONMENU},
    {L"cell", ROLE_SYSTEM_CELL},
    {L"checkbutton", ROLE_SYSTEM_CHECKBUTTON},
    {L"client", ROLE_SYSTEM_CLIENT},
    {L"combobox", ROLE_SYSTEM_COMBOBOX},
    {L"dialog", ROLE_SYSTEM_DIALOG},
    {L"graphic", ROLE_SYSTEM_GRAPHIC},
    {L"grouping", ROLE_SYSTEM_GROUPING},
    {L"indicator", ROLE_SYSTEM_INDICATOR},
    {L"link", ROLE_SYSTEM_LINK},
    {L"list", ROLE_SYSTEM_LIST},
    {L"listitem", ROLE_SYSTEM_LISTITEM},
    {L"menuitem", ROLE_SYSTEM_MENUITEM},
    {L"outline", ROLE_SYSTEM_OUTLINE},
    {L"outlineitem", ROLE_SYSTEM_OUTLINEITEM},
    {L"pagetab", ROLE_SYSTEM_PAGETAB},
    {L"pagetablist", ROLE_SYSTEM_PAGETABLIST},
    {L"pane", ROLE_SYSTEM_PANE},
    {L"progressbar", ROLE_SYSTEM_PROGRESSBAR},
    {L"pushbutton", ROLE_SYSTEM_PUSHBUTTON},
    {L"radiobutton", ROLE_SYSTEM_RADIOBUTTON},
    {L"scrollbar", ROLE_SYSTEM_SCROLLBAR},
    {L"separator", ROLE_SYSTEM_SEPARATOR},
    {L"slider", ROLE_SYSTEM_SLIDER},
    {L"spinbutton", ROLE_SYSTEM_SPINBUTTON},
    {L"statictext", ROLE_SYSTEM_STATICTEXT},
    {L"statusbar", ROLE_SYSTEM_STATUSBAR},
    {L"table", ROLE_SYSTEM_TABLE},
    {L"text", ROLE_SYSTEM_TEXT},
    {L"toolbar", ROLE_SYSTEM_TOOLBAR},
};

// First match wins: derived classes (a check box is an option is a button is a label) come
// before their bases, the plain control last, since every control answers "Control".
const NamedRole kClassRoles[] = {
    {L"CheckBox", ROLE_SYSTEM_CHECKBUTTON},
    {L"Option", ROLE_SYSTEM_RADIOBUTTON},
    {L"Button", ROLE_SYSTEM_PUSHBUTTON},
    {L"RichEdit", ROLE_SYSTEM_TEXT},
    {L"Edit", ROLE_SYSTEM_TEXT},
    {L"Progress", ROLE_SYSTEM_PROGRESSBAR},
    {L"Slider", ROLE_SYSTEM_SLIDER},
    {L"Combo", ROLE_SYSTEM_COMBOBOX},
    {L"ScrollBar", ROLE_SYSTEM_SCROLLBAR},
    {L"TreeView", ROLE_SYSTEM_OUTLINE},
    {L"List", ROLE_SYSTEM_LIST},
    {L"Text", ROLE_SYSTEM_STATICTEXT},
    {L"Label", ROLE_SYSTEM_STATICTEXT},
    {L"IContainer", kAccessibleRoleNone},
    {L"Control", ROLE_SYSTEM_GRAPHIC},
};

const int kLastSystemRole = 0x40;  // ROLE_SYSTEM_OUTLINEBUTTON

}  // namespace

int ParseAccessibleRole(const wchar_t* text) {
  if (text == nullptr) {
    return 0;
  }
  for (const NamedRole& entry : kRoleNames) {
    if (wcscmp(text, entry.name) == 0) {
      return entry.role;
    }
  }
  // A number, digits only: "42", not " 42" or "42x".
  int number = 0;
  const wchar_t* p = text;
  for (; *p >= L'0' && *p <= L'9' && number <= kLastSystemRole; ++p) {
    number = number * 10 + (*p - L'0');
  }
  return p != text && *p == L'\0' && number >= 1 && number <= kLastSystemRole ? number : 0;
}

int ClassAccessibleRole(CControlUI* control) {
  if (control == nullptr) {
    return 0;
  }
  for (const NamedRole& entry : kClassRoles) {
    if (control->FindInterface(entry.name) != nullptr) {
      return entry.role;
    }
  }
  return ROLE_SYSTEM_CLIENT;
}

}  // namespace SkinUI
