#pragma once

// Paint host collaborator (ui/window): the control tree as accessibility clients see it.

#include <windows.h>

#include "ui/base/UIArrays.h"
#include "ui/base/UIString.h"

namespace SkinUI {

class CControlUI;
class CPaintHost;

// How one host's tree looks to accessibility clients. The top is the window's client area,
// written as a null control. A control is exposed when it has a role: its "accrole", else its
// class's (AccessibleRoles.h); a container without a name has none, so its visible children
// appear in its place. Only visible controls are children. A view on the host, made where needed;
// it keeps nothing.
class CAccessibleTree {
public:
  explicit CAccessibleTree(CPaintHost& host) : m_host(host) {}

  // The control is in this host's tree now (not deleted, detached or in another host's); a
  // search of the tree.
  bool Contains(CControlUI* control) const;
  // Its ancestors lead to this host's root: in the tree unless a container let it go but keeps
  // it alive (which still names the container as its parent). A walk up, for frequent questions.
  bool IsAttached(CControlUI* control) const;
  // ROLE_SYSTEM_CLIENT for the top; kAccessibleRoleNone for a control that is not exposed.
  int Role(CControlUI* control) const;
  bool IsExposed(CControlUI* control) const;
  // The top: the text of the caption label (CaptionLabel), else the window's text. A control:
  // its "accname", else its text, else its tooltip.
  CUIString Name(CControlUI* control) const;
  // The tooltip, unless the name is taken from it.
  CUIString Description(CControlUI* control) const;
  // STATE_SYSTEM_* bits. Everything is unavailable while the window takes no input.
  DWORD State(CControlUI* control) const;
  // The window and every window above it (parents, owners) are enabled: a modal box of the
  // window or of its owner is not up.
  bool WindowTakesInput() const;
  // The control's default action may run now: it has one, is visible and enabled, and its
  // window takes input.
  bool CanAct(CControlUI* control) const;
  // True with the action's name for a push button or a control with "accaction".
  bool DefaultAction(CControlUI* control, CUIString& name) const;
  // Screen coordinates.
  RECT ScreenRect(CControlUI* control) const;

  // The nearest exposed ancestor; null: the top.
  CControlUI* Parent(CControlUI* control) const;
  // The visible exposed controls whose parent (as above) is `control`, in tree order.
  void Children(CControlUI* control, CUIPtrArray& children) const;
  // The child (as above) of `control` under the point (client coordinates), the topmost when
  // children overlap; null when the point is on no child.
  CControlUI* ChildAt(CControlUI* control, POINT point) const;
  // `control` is `ancestor` or below it; every control is below the top.
  bool IsWithin(CControlUI* control, CControlUI* ancestor) const;
  // The first visible static text of the tree whose centre lies in the Window element's caption
  // band: the window's title.
  CControlUI* CaptionLabel() const;
  // The control lies where the caption label would (a test without a search of the tree).
  bool MayBeCaptionLabel(CControlUI* control) const;

private:
  // The caption band in client coordinates; false when the Window element names none.
  bool CaptionBand(RECT& band) const;

  CPaintHost& m_host;
};

}  // namespace SkinUI
