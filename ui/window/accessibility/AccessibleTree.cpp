/*
 * Computes the tree that accessibility clients see over a host's controls. It reads the host and
 * the controls on each call and keeps no state of its own, so a CAccessibleTree can be built
 * wherever one is needed. Role decides exposure: controls whose role is kAccessibleRoleNone are
 * skipped, with Parent climbing past them and Children collecting through them, so their
 * descendants appear under the nearest exposed ancestor. Name, Description, State and
 * DefaultAction fall back from a control's AccessibleProps to its text, class and the host's
 * state. Null stands for the window's client area throughout, and the caption label found in the
 * caption band names it.
 */
#include "ui/window/accessibility/AccessibleTree.h"

// oleacc.h needs the OLE types, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <ole2.h>
#include <oleacc.h>

#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/accessibility/AccessibleProps.h"
#include "ui/window/accessibility/AccessibleRoles.h"

namespace SkinUI {

namespace {

// Carries the walk's inputs through FindControl's untyped data argument; a null parent means the
// client area.
struct ChildSearch {
  const CAccessibleTree* tree;
  CControlUI* parent;
  CUIPtrArray* children;
};

CControlUI* CollectChild(CControlUI* control, void* data) {
  ChildSearch* search = static_cast<ChildSearch*>(data);
  // The walk covers the whole visible subtree, start included. A control is collected only when it
  // is exposed and its nearest exposed ancestor is the parent, so the children of an unexposed
  // container surface here while those of an exposed child do not. Returning null keeps the walk
  // going.
  if (control != search->parent && search->tree->IsExposed(control) &&
      search->tree->Parent(control) == search->parent) {
    search->children->Add(control);
  }
  return nullptr;
}

struct CaptionSearch {
  const CAccessibleTree* tree;
  RECT band;  // client coordinates
};

CControlUI* MatchCaptionLabel(CControlUI* control, void* data) {
  const CaptionSearch* search = static_cast<CaptionSearch*>(data);
  // A control matches when the centre of its rectangle lies in the band, its role is static text
  // and its name is not empty; a rectangle (10,0)-(110,30) has its centre at (60,15). Returning
  // the control ends FindControl's search.
  const RECT rect = control->PixelRect();
  const POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  if (!PtInRect(&search->band, centre) || search->tree->Role(control) != ROLE_SYSTEM_STATICTEXT) {
    return nullptr;
  }
  return search->tree->Name(control).IsEmpty() ? nullptr : control;
}

CControlUI* MatchControl(CControlUI* control, void* data) {
  return control == data ? control : nullptr;
}

// AccessibleRecord can be null, and every caller then falls back as if no field had been set.
const AccessibleProps* PropsOf(CControlUI* control) {
  return control->AccessibleRecord();
}

}  // namespace

bool CAccessibleTree::Contains(CControlUI* control) const {
  CControlUI* root = m_host.Root();
  if (control == nullptr || control->Host() != &m_host || root == nullptr) {
    return false;
  }
  // Searched from the root, not by walking up: a container's child taken out but kept alive
  // still names it as its parent.
  return root->FindControl(MatchControl, control, 0) != nullptr;
}

bool CAccessibleTree::IsAttached(CControlUI* control) const {
  if (control == nullptr || control->Host() != &m_host) {
    return false;
  }
  // Follows parent links only, which is cheaper than Contains' search from the root.
  CControlUI* top = control;
  while (top->Parent() != nullptr) {
    top = top->Parent();
  }
  return top == m_host.Root();
}

int CAccessibleTree::Role(CControlUI* control) const {
  if (control == nullptr) {
    return ROLE_SYSTEM_CLIENT;
  }
  const AccessibleProps* props = PropsOf(control);
  // An explicit role comes first, then the class role. Containers, which get none from their
  // class, become a grouping only when named: an unnamed layout is skipped, while the same layout
  // with accname "Tools" is a grouping.
  if (props != nullptr && props->role != 0) {
    return props->role;
  }
  const int role = ClassAccessibleRole(control);
  if (role != kAccessibleRoleNone) {
    return role;
  }
  return Name(control).IsEmpty() ? kAccessibleRoleNone : ROLE_SYSTEM_GROUPING;
}

bool CAccessibleTree::IsExposed(CControlUI* control) const {
  return Role(control) != kAccessibleRoleNone;
}

CUIString CAccessibleTree::Name(CControlUI* control) const {
  if (control == nullptr) {
    // The client area takes the caption label's name, else the window title, cut to 255 characters
    // by the buffer.
    CControlUI* caption = CaptionLabel();
    if (caption != nullptr) {
      return Name(caption);
    }
    wchar_t text[256] = {};
    GetWindowTextW(m_host.WindowHandle(), text, 256);
    return CUIString(text);
  }
  const AccessibleProps* props = PropsOf(control);
  if (props != nullptr && !props->name.IsEmpty()) {
    return props->name;
  }
  // The text is used with its language tokens expanded; a control with neither name nor text falls
  // back to its tooltip.
  CUIString text = control->GetText();
  if (!text.IsEmpty()) {
    CPaintHost::ExpandLanguageTokens(text);
    return text;
  }
  return control->ToolTip();
}

CUIString CAccessibleTree::Description(CControlUI* control) const {
  if (control == nullptr) {
    return CUIString();
  }
  const CUIString toolTip = control->ToolTip();
  // The tooltip is a description only when it is not already the name: a button with no text and
  // tooltip "Save" is named "Save" and has no description.
  return Name(control) == toolTip ? CUIString() : toolTip;
}

DWORD CAccessibleTree::State(CControlUI* control) const {
  const HWND window = m_host.WindowHandle();
  const bool windowFocused = window != nullptr && GetFocus() == window;
  // Window-level flags apply to every object: a hidden window, or none at all, makes everything
  // invisible, and a window that takes no input makes everything unavailable.
  DWORD state = IsWindowVisible(window) ? 0 : STATE_SYSTEM_INVISIBLE;
  CControlUI* focused = m_host.FocusedControl();
  if (!WindowTakesInput()) state |= STATE_SYSTEM_UNAVAILABLE;
  if (control == nullptr) {
    state |= STATE_SYSTEM_FOCUSABLE;
    // The client area reports the focus only when the window has it and no exposed control does.
    if (windowFocused && (focused == nullptr || !IsExposed(focused))) {
      state |= STATE_SYSTEM_FOCUSED;
    }
    return state;
  }
  if (!control->IsVisible()) state |= STATE_SYSTEM_INVISIBLE;
  if (!control->IsEnabled()) state |= STATE_SYSTEM_UNAVAILABLE;
  // Only tab stops are focusable.
  if ((control->ControlFlags() & ControlFlagTabStop) != 0) state |= STATE_SYSTEM_FOCUSABLE;
  if (windowFocused && focused == control) state |= STATE_SYSTEM_FOCUSED;
  if (m_host.HoveredControl() == control) state |= STATE_SYSTEM_HOTTRACKED;
  if (m_host.PressedControl() == control) state |= STATE_SYSTEM_PRESSED;
  if (Role(control) == ROLE_SYSTEM_STATICTEXT) state |= STATE_SYSTEM_READONLY;
  return state;
}

bool CAccessibleTree::WindowTakesInput() const {
  HWND window = m_host.WindowHandle();
  if (window == nullptr) {
    return false;
  }
  // A disabled window anywhere up the chain, such as an owner disabled under a modal box, makes
  // this one refuse input.
  while (window != nullptr) {
    if (!IsWindowEnabled(window)) {
      return false;
    }
    // A child window answers to its parent, a top-level one to its owner.
    window = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : GetWindow(window, GW_OWNER);
  }
  return true;
}

bool CAccessibleTree::CanAct(CControlUI* control) const {
  CUIString name;
  // Only whether there is a default action matters here; its name is dropped.
  return DefaultAction(control, name) && control->IsVisible() && control->IsEnabled() && WindowTakesInput();
}

bool CAccessibleTree::DefaultAction(CControlUI* control, CUIString& name) const {
  if (control == nullptr) {
    return false;
  }
  const AccessibleProps* props = PropsOf(control);
  if (props != nullptr && !props->action.IsEmpty()) {
    name = props->action;
    return true;
  }
  // Role includes an explicit accrole, so a control given the role pushbutton also gets "Press".
  if (Role(control) == ROLE_SYSTEM_PUSHBUTTON) {
    name = L"Press";
    return true;
  }
  return false;
}

RECT CAccessibleTree::ScreenRect(CControlUI* control) const {
  RECT rect = {0, 0, 0, 0};
  const HWND window = m_host.WindowHandle();
  if (control == nullptr) {
    GetClientRect(window, &rect);
  } else {
    rect = control->PixelRect();
  }
  // Both corners are mapped from client to screen coordinates; a null control gives the whole
  // client area.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Returns the nearest exposed ancestor; null means the parent is the client area.
CControlUI* CAccessibleTree::Parent(CControlUI* control) const {
  for (CControlUI* ancestor = control != nullptr ? control->Parent() : nullptr; ancestor != nullptr;
       ancestor = ancestor->Parent()) {
    if (IsExposed(ancestor)) {
      return ancestor;
    }
  }
  return nullptr;
}

void CAccessibleTree::Children(CControlUI* control, CUIPtrArray& children) const {
  children.Empty();
  CControlUI* start = control != nullptr ? control : m_host.Root();
  // An invisible control has no children, and null starts the walk from the root.
  if (start == nullptr || (control != nullptr && !control->IsVisible())) {
    return;
  }
  ChildSearch search = {this, control, &children};
  start->FindControl(CollectChild, &search, FindVisible | FindMeFirst);
}

CControlUI* CAccessibleTree::ChildAt(CControlUI* control, POINT point) const {
  CUIPtrArray children;
  Children(control, children);
  // The point is in client coordinates, like PixelRect; the last collected child that contains it
  // wins.
  for (int i = children.GetSize() - 1; i >= 0; --i) {
    CControlUI* child = static_cast<CControlUI*>(children.GetAt(i));
    const RECT rect = child->PixelRect();
    if (PtInRect(&rect, point)) {
      return child;
    }
  }
  return nullptr;
}

bool CAccessibleTree::IsWithin(CControlUI* control, CControlUI* ancestor) const {
  // Null stands for the client area, which holds every control; the walk follows raw parent links,
  // exposed or not.
  if (ancestor == nullptr) {
    return true;
  }
  for (CControlUI* c = control; c != nullptr; c = c->Parent()) {
    if (c == ancestor) {
      return true;
    }
  }
  return false;
}

bool CAccessibleTree::CaptionBand(RECT& band) const {
  // After scaling, the caption rectangle's left and right are insets from the client edges, while
  // its top and bottom are used as they are. Insets 4 and 100 with top 0 and bottom 32, in a
  // client area 800 wide, give the band (4,0)-(700,32). A caption with no height means there is no
  // band.
  const RECT caption = ScaleToDpi(m_host.CaptionRect(), m_host.Dpi());
  RECT client;
  if (caption.bottom <= caption.top || !GetClientRect(m_host.WindowHandle(), &client)) {
    return false;
  }
  band = {client.left + caption.left, caption.top, client.right - caption.right, caption.bottom};
  return true;
}

CControlUI* CAccessibleTree::CaptionLabel() const {
  CControlUI* root = m_host.Root();
  CaptionSearch search = {this, {}};
  if (root == nullptr || !CaptionBand(search.band)) {
    return nullptr;
  }
  // The first match in FindControl's visible, parent-first order is the label.
  return root->FindControl(MatchCaptionLabel, &search, FindVisible | FindMeFirst);
}

bool CAccessibleTree::MayBeCaptionLabel(CControlUI* control) const {
  CaptionSearch search = {this, {}};
  // Tests this one control against the band, so callers can skip CaptionLabel's full search when
  // it cannot match.
  return CaptionBand(search.band) && MatchCaptionLabel(control, &search) != nullptr;
}

}  // namespace SkinUI
