/*
 * Connects one host's control tree to MSAA clients. WM_GETOBJECT hands out IAccessible objects
 * kept per id in m_objects, and controls get 1-based numbers in m_controls. Events and queued
 * default actions are translated between those numbers and live controls. Each control also
 * carries its number and owner in its AccessibleProps, so IdOf, Forget and the destructor must
 * keep both sides in step. Objects reach the server only through the shared AccessibleLink, which
 * the destructor cuts before releasing its own reference.
 */
#include "ui/window/accessibility/AccessibleServer.h"

#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/accessibility/AccessibleObject.h"
#include "ui/window/accessibility/AccessibleProps.h"
#include "ui/window/accessibility/AccessibleTree.h"

namespace SkinUI {

namespace {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

LresultFromObjectFn LresultFromObjectFunction() {
  // Resolved once per process and null for the run when oleacc.dll or the export cannot be had,
  // which makes AnswerGetObject decline every request.
  static const LresultFromObjectFn function =
      reinterpret_cast<LresultFromObjectFn>(reinterpret_cast<void*>(AccessibleLibraryFunction("LresultFromObject")));
  return function;
}

}  // namespace

// The link starts with the server's own reference; each object made by NewAccessibleObject adds
// one of its own.
CAccessibleServer::CAccessibleServer(CPaintHost& host) : m_host(host), m_link(new AccessibleLink{1, this}) {}

CAccessibleServer::~CAccessibleServer() {
  DisconnectAll();
  // Numbered controls that outlive the server must not call Forget on it later, so their owner and
  // id are cleared here.
  for (int i = 0; i < m_controls.GetSize(); ++i) {
    CControlUI* control = static_cast<CControlUI*>(m_controls.GetAt(i));
    if (control != nullptr) {
      control->Accessible().owner = nullptr;
      control->Accessible().id = 0;
    }
  }
  // Objects still held by clients now see a null server and answer with an error; the link itself
  // lives until the last of them releases it.
  m_link->server = nullptr;
  m_link->Release();
}

bool CAccessibleServer::AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The object id arrives as a 32-bit value, also in a 64-bit process.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT || m_host.WindowHandle() == nullptr) {
    return false;
  }
  const LresultFromObjectFn lresultFromObject = LresultFromObjectFunction();
  // ObjectOf(0) is the client-area object, returned with a reference for this call.
  IAccessible* object = lresultFromObject != nullptr ? ObjectOf(0) : nullptr;
  if (object == nullptr) {
    return false;  // the system's own client object answers instead
  }
  // LresultFromObject takes its own reference for the client, so the one from ObjectOf is released
  // right after, whatever the answer.
  const LRESULT answer = lresultFromObject(IID_IAccessible, wParam, object);
  object->Release();
  // A failure comes back as a negative HRESULT inside the LRESULT.
  if (FAILED(static_cast<HRESULT>(answer))) {
    return false;
  }
  result = answer;
  return true;
}

IAccessible* CAccessibleServer::ObjectOf(LONG id) {
  if (id < 0) {
    return nullptr;
  }
  // Null slots are added up to id so that id indexes the array directly: asking for id 3 when the
  // size is 1 adds three slots, leaving size 4.
  while (m_objects.GetSize() <= id) {
    if (!m_objects.Add(nullptr)) {
      return nullptr;
    }
  }
  IAccessible* object = static_cast<IAccessible*>(m_objects.GetAt(id));
  if (object == nullptr) {
    object = NewAccessibleObject(m_link, id);
    if (object == nullptr) {
      return nullptr;
    }
    m_objects.SetAt(id, object);  // the reference NewAccessibleObject gave
  }
  // The array keeps the first reference; this one is the caller's.
  object->AddRef();
  return object;
}

void CAccessibleServer::DropObject(LONG id) {
  if (id < 0 || id >= m_objects.GetSize()) {
    return;
  }
  IAccessible* object = static_cast<IAccessible*>(m_objects.GetAt(id));
  if (object == nullptr) {
    return;
  }
  // The slot is emptied first, so a later ObjectOf for this id builds a fresh object instead of
  // returning the disconnected one.
  m_objects.SetAt(id, nullptr);
  // Proxies of other processes and apartments now fail at once; nothing waits for our thread.
  CoDisconnectObject(object, 0);
  object->Release();
}

void CAccessibleServer::DisconnectAll() {
  for (int id = 0; id < m_objects.GetSize(); ++id) {
    DropObject(id);
  }
}

void CAccessibleServer::WindowFocused() {
  // With no focused control, null makes Raise report the client area.
  CControlUI* focused = m_host.FocusedControl();
  Raise(EVENT_OBJECT_FOCUS, focused);
}

UINT CAccessibleServer::ActionMessage() {
  // Registered once; every registration of the same name yields the same message number.
  static const UINT message = RegisterWindowMessageW(L"SkinUI.AccessibleAction");
  return message;
}

bool CAccessibleServer::PostAction(CControlUI* control) {
  const HWND window = m_host.WindowHandle();
  // The number, not the pointer, travels in wParam, so a control deleted before the message
  // arrives is found missing by ControlOf. If IdOf fails it posts 0, which ControlOf never
  // resolves.
  return window != nullptr && PostMessageW(window, ActionMessage(), static_cast<WPARAM>(IdOf(control)), 0);
}

void CAccessibleServer::RunAction(WPARAM id) {
  // Asked again: a box may have come up since the action was queued, and its loop runs ours.
  CControlUI* control = ControlOf(static_cast<LONG>(id));
  if (control != nullptr && CAccessibleTree(m_host).CanAct(control)) {
    control->Activate();
  }
}

void CAccessibleServer::Raise(DWORD event, CControlUI* control) {
  const HWND window = m_host.WindowHandle();
  // Nothing is computed when no client listens for this event.
  if (window == nullptr || !IsWinEventHookInstalled(event)) {
    return;
  }
  if (control == nullptr) {
    NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF);
    return;
  }
  const CAccessibleTree tree(m_host);
  // A control outside the host's tree is unknown to clients, so nothing is raised for it.
  if (!tree.IsAttached(control)) {
    return;
  }
  if (!tree.IsExposed(control)) {
    if (event != EVENT_OBJECT_SHOW && event != EVENT_OBJECT_HIDE && event != EVENT_OBJECT_NAMECHANGE &&
        event != EVENT_OBJECT_FOCUS) {
      return;
    }
    // Clients see the change as the one above it whose children changed (or got the focus).
    CControlUI* parent = tree.Parent(control);
    // For example, hiding an unnamed container whose exposed parent is numbered 5 raises a reorder
    // on child -5; with no exposed parent, the client area is named.
    NotifyWinEvent(event == EVENT_OBJECT_FOCUS ? EVENT_OBJECT_FOCUS : EVENT_OBJECT_REORDER, window, OBJID_CLIENT,
                   parent != nullptr ? -IdOf(parent) : CHILDID_SELF);
    return;
  }
  // Negative child ids name a control anywhere in the tree (AccessibleObject.cpp); positive ones
  // are positions among an object's children.
  NotifyWinEvent(event, window, OBJID_CLIENT, -IdOf(control));
  // MayBeCaptionLabel tests only this control and is checked before CaptionLabel's search of the
  // whole tree; the client area takes its name from the caption label.
  if (event == EVENT_OBJECT_NAMECHANGE && tree.MayBeCaptionLabel(control) && tree.CaptionLabel() == control) {
    NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF);  // the window's title changed with it
  }
}

LONG CAccessibleServer::IdOf(CControlUI* control) {
  // The control must not be null.
  AccessibleProps& props = control->Accessible();
  if (props.owner == this) {
    return props.id;
  }
  // A control numbered by another server is dropped there first, so each control has one owner and
  // one number.
  if (props.owner != nullptr) {
    props.owner->Forget(control);
  }
  if (!m_controls.Add(control)) {
    return 0;
  }
  props.owner = this;
  // Numbers are 1-based and never reused: the first control added makes the size 1 and gets id 1
  // at index 0, and Forget nulls slots rather than removing them.
  props.id = m_controls.GetSize();
  return props.id;
}

CControlUI* CAccessibleServer::ControlOf(LONG id) const {
  if (id < 1 || id > m_controls.GetSize()) {
    return nullptr;
  }
  CControlUI* control = static_cast<CControlUI*>(m_controls.GetAt(id - 1));
  // A number resolves only while the control is reachable from the root, so a control taken out of
  // the tree but still alive yields null.
  return control != nullptr && CAccessibleTree(m_host).Contains(control) ? control : nullptr;
}

void CAccessibleServer::Forget(CControlUI* control) {
  const AccessibleProps* props = control != nullptr ? control->AccessibleRecord() : nullptr;
  if (props == nullptr || props->owner != this) {
    return;
  }
  // The slot is cleared only while it still holds this control; the object, kept at index id
  // rather than id - 1, is dropped with it.
  if (props->id >= 1 && props->id <= m_controls.GetSize() && m_controls.GetAt(props->id - 1) == control) {
    m_controls.SetAt(props->id - 1, nullptr);
    DropObject(props->id);
  }
  // Owner and id are cleared in every case that gets this far.
  control->Accessible().owner = nullptr;
  control->Accessible().id = 0;
}

}  // namespace SkinUI
