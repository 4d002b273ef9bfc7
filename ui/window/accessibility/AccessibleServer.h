#pragma once

// Paint host collaborator (ui/window): accessibility, served to screen readers through MSAA.

#include <windows.h>

#include "ui/base/UIArrays.h"

struct IAccessible;

namespace SkinUI {

class CControlUI;
class CPaintHost;
struct AccessibleLink;

// Serves one host's window and tree (as CAccessibleTree shows it) to accessibility clients:
// screen readers, and UI Automation clients through its MSAA proxy. It answers WM_GETOBJECT for
// the client area with an IAccessible of its own (AccessibleObject.h), numbers the controls
// that clients get to see, raises the WinEvents of their changes and runs their default actions
// from the window's queue, as a click would. Owned by a CPaintHost; owns no control. The objects
// it hands out hold a link to it and a control's number, never a pointer to the control: once
// the control or the host is gone they answer with an error and touch nothing. It keeps one
// object per numbered control (and one for the client area) and hands out that same object
// while the control lives, as clients match events to objects by identity.
//
// oleacc.dll, which marshals the objects, is not one of the libraries the loader takes from the
// system folder by itself: it is loaded from there at the first request.
class CAccessibleServer {
public:
  explicit CAccessibleServer(CPaintHost& host);
  CAccessibleServer(const CAccessibleServer&) = delete;
  CAccessibleServer& operator=(const CAccessibleServer&) = delete;
  // Objects still held by clients answer with an error from here on.
  ~CAccessibleServer();

  // The object of the control numbered `id` (0: the client area), with one reference for the
  // caller; the same object on every call while the control lives. Null when out of memory.
  IAccessible* ObjectOf(LONG id);
  // The window is being destroyed: every object handed out is cut from its clients at once, so
  // that a client calling in while the thread no longer answers gets an error instead of waiting.
  void DisconnectAll();
  // The window took the keyboard focus: the focused control, or the client area, has it now.
  void WindowFocused();

  CPaintHost& Host() const { return m_host; }

  // WM_GETOBJECT: true, with the answer in `result`, for the client area (OBJID_CLIENT); other
  // objects (the window, its frame) are left to the system.
  bool AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result);

  // The message that carries a control's default action through the window's queue (registered,
  // so that no application message is taken for it).
  static UINT ActionMessage();
  // Queues the default action of `control`; false when the window is gone.
  bool PostAction(CControlUI* control);
  // ActionMessage arrived: the numbered control, if it still is in the tree, is activated.
  void RunAction(WPARAM id);

  // Raises WinEvent `event` (EVENT_OBJECT_*) for `control`, null for the client area. Show,
  // hide and name changes of a control that clients do not see (a container without a name)
  // become a reorder of the one they see above it.
  void Raise(DWORD event, CControlUI* control);

  // The control's number for clients (1, 2, ...), given on first use; kept until it is deleted.
  LONG IdOf(CControlUI* control);
  // The control numbered `id` while it is in this host's tree, else null.
  CControlUI* ControlOf(LONG id) const;
  // The control is being destroyed (or numbered by another host's server): its number dies.
  void Forget(CControlUI* control);

private:
  CPaintHost& m_host;
  // The object of `id`, disconnected from its clients and let go.
  void DropObject(LONG id);

  CUIPtrArray m_controls;  // CControlUI* at index id - 1; null once gone. Not owned.
  CUIPtrArray m_objects;   // IAccessible* at index id (0: the client area); one reference each
  AccessibleLink* m_link;  // shared with the objects handed out; cut by the destructor
};

}  // namespace SkinUI
