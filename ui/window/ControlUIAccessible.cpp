// What a control tells accessibility clients beyond its text and class.
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/accessibility/AccessibleProps.h"

namespace SkinUI {

namespace {

const wchar_t* TextOr(const AccessibleProps* props, CUIString AccessibleProps::*field) {
  return props != nullptr ? (props->*field).GetData() : L"";
}

}  // namespace

AccessibleProps& CControlUI::Accessible() {
  if (accessible == nullptr) {
    accessible = new AccessibleProps();
  }
  return *accessible;
}

void CControlUI::RaiseAccessibleEvent(DWORD event) {
  if (host != nullptr) {
    host->RaiseAccessibleEvent(event, this);
  }
}

const wchar_t* CControlUI::AccessibleName() const {
  return TextOr(accessible, &AccessibleProps::name);
}

void CControlUI::SetAccessibleName(const wchar_t* text) {
  if (Accessible().name == (text != nullptr ? text : L"")) {
    return;
  }
  accessible->name = text;
  RaiseAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

int CControlUI::AccessibleRole() const {
  return accessible != nullptr ? accessible->role : 0;
}

void CControlUI::SetAccessibleRole(int role) {
  if (AccessibleRole() == role) {
    return;
  }
  Accessible().role = role;
  // Clients see the control's place in the tree change: a reorder of the one above it.
  if (host != nullptr) {
    host->RaiseAccessibleEvent(EVENT_OBJECT_REORDER, nullptr);
  }
}

const wchar_t* CControlUI::AccessibleValue() const {
  return TextOr(accessible, &AccessibleProps::value);
}

void CControlUI::SetAccessibleValue(const wchar_t* text) {
  if (Accessible().value == (text != nullptr ? text : L"")) {
    return;
  }
  accessible->value = text;
  RaiseAccessibleEvent(EVENT_OBJECT_VALUECHANGE);
}

const wchar_t* CControlUI::AccessibleAction() const {
  return TextOr(accessible, &AccessibleProps::action);
}

void CControlUI::SetAccessibleAction(const wchar_t* text) {
  if (Accessible().action == (text != nullptr ? text : L"")) {
    return;
  }
  accessible->action = text;
  RaiseAccessibleEvent(EVENT_OBJECT_DEFACTIONCHANGE);
}

}  // namespace SkinUI
