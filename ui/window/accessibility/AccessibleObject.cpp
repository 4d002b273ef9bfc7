/*
 * Implements IAccessible over a paint host's controls: each object stands for the window's client
 * area (id 0) or one control, named by the number the server gave it. Every method first resolves
 * its target with Resolve, which reaches the server through the shared AccessibleLink. An object
 * that outlives its server, window or control therefore answers CO_E_OBJNOTCONNECTED. Tree shape,
 * names, roles, states and rectangles come from a CAccessibleTree built over the host for each
 * call. Child objects are obtained from the server, and default actions are posted to it rather
 * than run inside the client's call.
 */
#include "ui/window/accessibility/AccessibleObject.h"

#include <wctype.h>

#include <new>

#include "ui/base/SystemLibrary.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/accessibility/AccessibleProps.h"
#include "ui/window/accessibility/AccessibleServer.h"
#include "ui/window/accessibility/AccessibleTree.h"

namespace SkinUI {

namespace {

// What a call is about: the object itself or the child it names, on a live server.
struct Target {
  CAccessibleServer* server;
  CControlUI* control;  // null: the window's client area
};

// Empty text answers S_FALSE and leaves *out as the caller set it (TextOf has nulled it). An
// allocation failure answers E_OUTOFMEMORY.
HRESULT TextAnswer(const CUIString& text, BSTR* out) {
  if (text.IsEmpty()) {
    return S_FALSE;
  }
  *out = SysAllocString(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

void SetI4(VARIANT* out, LONG value) {
  out->vt = VT_I4;
  out->lVal = value;
}

// The objects hold no state of their own but the number of their control; the server keeps one
// per control and hands it out again (CAccessibleServer::ObjectOf).
class CAccessibleObject final : public IAccessible {
public:
  // Holds one link reference for its whole life. m_references starts at 1, so the creator owns the
  // first object reference.
  CAccessibleObject(AccessibleLink* link, LONG id) : m_link(link), m_id(id) { m_link->AddRef(); }
  CAccessibleObject(const CAccessibleObject&) = delete;
  CAccessibleObject& operator=(const CAccessibleObject&) = delete;

  // ---- IUnknown ----

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
  // The object deletes itself at zero, and its destructor then releases the link reference.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) {
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // ---- IDispatch: clients use the IAccessible methods; there is no type information ----

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) {
      return E_POINTER;
    }
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IAccessible: the tree ----

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    Target self;
    const HRESULT hr = Resolve(SelfVariant(), self);
    if (hr != S_OK) return hr;
    // A control's parent is the tree's parent of it. A null parent maps through ObjectOf to the
    // client area object (id 0).
    if (self.control != nullptr) {
      return ObjectOf(self.server, CAccessibleTree(self.server->Host()).Parent(self.control), parent);
    }
    // Above the client area: the system's object of the window.
    using CreateStdFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    // The client area's parent is the system's window object, created through oleacc. Without that
    // function the answer is S_FALSE with no parent.
    const CreateStdFn create =
        reinterpret_cast<CreateStdFn>(reinterpret_cast<void*>(AccessibleLibraryFunction("CreateStdAccessibleObject")));
    if (create == nullptr) return S_FALSE;
    return create(self.server->Host().WindowHandle(), OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent));
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    Target self;
    const HRESULT hr = Resolve(SelfVariant(), self);
    if (hr != S_OK) return hr;
    CUIPtrArray children;
    // For the client area object self.control is null, so this counts the client area's top-level
    // children.
    CAccessibleTree(self.server->Host()).Children(self.control, children);
    *count = children.GetSize();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The object itself is not a child, so CHILDID_SELF and VT_EMPTY are rejected here.
    if (IsSelf(child)) return E_INVALIDARG;
    Target target;
    const HRESULT hr = Resolve(child, target);
    if (hr != S_OK) return hr;
    return ObjectOf(target.server, target.control, object);
  }

  // ---- IAccessible: what an object is ----

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return TextOf(child, name, TextKind::Name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return TextOf(child, value, TextKind::Value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return TextOf(child, description, TextKind::Description);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return TextOf(child, help, TextKind::Help);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return TextOf(child, shortcut, TextKind::Shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return TextOf(child, action, TextKind::Action);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return NumberOf(child, role, false);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return NumberOf(child, state, true);
  }

  // No help topics exist: once the target resolves, the answer is always S_FALSE with the empty
  // file and -1.
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (file == nullptr || topic == nullptr) return E_POINTER;
    *file = nullptr;
    *topic = -1;
    Target target;
    const HRESULT hr = Resolve(child, target);
    return hr != S_OK ? hr : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    *left = *top = *width = *height = 0;
    Target target;
    const HRESULT hr = Resolve(child, target);
    if (hr != S_OK) return hr;
    const RECT rect = CAccessibleTree(target.server->Host()).ScreenRect(target.control);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }

  // ---- IAccessible: focus, selection, navigation, hit testing ----

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    Target self;
    const HRESULT hr = Resolve(SelfVariant(), self);
    if (hr != S_OK) return hr;
    CPaintHost& host = self.server->Host();
    const CAccessibleTree tree(host);
    // S_FALSE unless the host window holds keyboard focus. A focused control that the tree does
    // not expose is replaced by its tree parent before it is compared with this object.
    if (GetFocus() != host.WindowHandle()) return S_FALSE;
    CControlUI* focused = host.FocusedControl();
    if (focused != nullptr && !tree.IsExposed(focused)) focused = tree.Parent(focused);
    if (focused == self.control) {
      SetI4(focus, CHILDID_SELF);
      return S_OK;
    }
    // Focus outside this object's subtree, or on nothing, is not reported from here.
    if (focused == nullptr || !tree.IsWithin(focused, self.control)) return S_FALSE;
    return DispatchAnswer(self.server, focused, focus);
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    VariantInit(selection);
    Target self;
    const HRESULT hr = Resolve(SelfVariant(), self);
    // No selection is kept; a live object always answers S_FALSE.
    return hr != S_OK ? hr : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    Target target;
    const HRESULT hr = Resolve(child, target);
    if (hr != S_OK) return hr;
    // Only taking focus is supported. The client area focuses the window; a control must be a tab
    // stop to receive focus.
    if ((flags & SELFLAG_TAKEFOCUS) == 0) return DISP_E_MEMBERNOTFOUND;
    CPaintHost& host = target.server->Host();
    if (target.control == nullptr) {
      SetFocus(host.WindowHandle());
      return S_OK;
    }
    if ((target.control->ControlFlags() & ControlFlagTabStop) == 0) return E_INVALIDARG;
    host.FocusControl(target.control, true);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    VariantInit(end);
    Target from;
    const HRESULT hr = Resolve(start, from);
    if (hr != S_OK) return hr;
    const CAccessibleTree tree(from.server->Host());
    CUIPtrArray list;
    int index = -1;
    // Example: siblings [a, b, c]. NEXT from b gives index 2 and returns c; NEXT from c gives 3
    // and answers S_FALSE. A control missing from its parent's list stays at -1 and also answers
    // S_FALSE.
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
      case NAVDIR_LASTCHILD:
        tree.Children(from.control, list);
        index = direction == NAVDIR_FIRSTCHILD ? 0 : list.GetSize() - 1;
        break;
      case NAVDIR_NEXT:
      case NAVDIR_PREVIOUS:
        if (from.control == nullptr) return S_FALSE;  // the client area has no siblings here
        tree.Children(tree.Parent(from.control), list);
        index = list.Find(from.control);
        if (index >= 0) index += direction == NAVDIR_NEXT ? 1 : -1;
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;  // no spatial navigation
    }
    if (index < 0 || index >= list.GetSize()) return S_FALSE;
    return DispatchAnswer(from.server, static_cast<CControlUI*>(list.GetAt(index)), end);
  }

  // Screen coordinates.
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (hit == nullptr) return E_POINTER;
    VariantInit(hit);
    Target self;
    const HRESULT hr = Resolve(SelfVariant(), self);
    if (hr != S_OK) return hr;
    const CAccessibleTree tree(self.server->Host());
    const RECT rect = tree.ScreenRect(self.control);
    const POINT screenPoint = {x, y};
    // Outside the object's screen rectangle, or on a hidden control, nothing is hit. Inside, the
    // point is converted to client coordinates for ChildAt, and no child there means the object
    // itself.
    if (!PtInRect(&rect, screenPoint) || (self.control != nullptr && !self.control->IsVisible())) return S_FALSE;
    POINT point = screenPoint;
    ScreenToClient(self.server->Host().WindowHandle(), &point);
    CControlUI* child = tree.ChildAt(self.control, point);
    if (child == nullptr) {
      SetI4(hit, CHILDID_SELF);
      return S_OK;
    }
    return DispatchAnswer(self.server, child, hit);
  }

  // ---- IAccessible: doing ----

  // Queued, as the system's own buttons do: the client's call returns before whatever the
  // action sets off (a dialog, the end of the program) happens.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    Target target;
    const HRESULT hr = Resolve(child, target);
    if (hr != S_OK) return hr;
    CUIString name;
    // A control without a default action reports DISP_E_MEMBERNOTFOUND before the modal check is
    // made.
    if (!CAccessibleTree(target.server->Host()).DefaultAction(target.control, name)) return DISP_E_MEMBERNOTFOUND;
    // Refused while a modal box of the window (or of its owner) is up: the box's own loop
    // would run the action behind the user's back.
    if (!CAccessibleTree(target.server->Host()).CanAct(target.control)) return E_FAIL;
    // Whether the action was queued decides the answer; the action itself runs later, from the
    // server.
    return target.server->PostAction(target.control) ? S_OK : E_FAIL;
  }

  // Names and values are read-only through this interface.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
  enum class TextKind { Name, Value, Description, Help, Shortcut, Action };

  ~CAccessibleObject() { m_link->Release(); }

  HRESULT TextOf(const VARIANT& child, BSTR* out, TextKind kind) const;
  // The role, or the state bits.
  HRESULT NumberOf(const VARIANT& child, VARIANT* out, bool state) const;

  static VARIANT SelfVariant() {
    VARIANT self;
    VariantInit(&self);
    SetI4(&self, CHILDID_SELF);
    return self;
  }

  // VT_EMPTY counts as the object itself as well as CHILDID_SELF.
  static bool IsSelf(const VARIANT& child) { return child.vt == VT_EMPTY || (child.vt == VT_I4 && child.lVal == CHILDID_SELF); }

  // The object itself (CHILDID_SELF), its n-th child (n > 0), or the control numbered -n below
  // it (n < 0, as events name them). CO_E_OBJNOTCONNECTED once the object's control, its window
  // or its host is gone.
  // Not inlined: every method starts with it.
  __attribute__((noinline)) HRESULT Resolve(const VARIANT& child, Target& target) const;

  // The object of `control` (null: the client area).
  HRESULT ObjectOf(CAccessibleServer* server, CControlUI* control, IDispatch** object) const {
    // Id 0 asks the server for the client area object. A null answer is reported as out of memory.
    IAccessible* accessible = server->ObjectOf(control != nullptr ? server->IdOf(control) : 0);
    if (accessible == nullptr) {
      return E_OUTOFMEMORY;
    }
    *object = accessible;
    return S_OK;
  }

  HRESULT DispatchAnswer(CAccessibleServer* server, CControlUI* control, VARIANT* out) const {
    IDispatch* object = nullptr;
    const HRESULT hr = ObjectOf(server, control, &object);
    if (hr == S_OK) {
      out->vt = VT_DISPATCH;
      out->pdispVal = object;
    }
    return hr;
  }

  LONG m_references = 1;
  AccessibleLink* m_link;  // one reference held
  const LONG m_id;         // 0: the client area
};

// Checks, in order: the link still has a server and its window exists, the object's own control is
// still known, then the child id. Positive ids are 1-based: with two children, 2 gives the second
// and 3 gives E_INVALIDARG.
HRESULT CAccessibleObject::Resolve(const VARIANT& child, Target& target) const {
  target.server = m_link->server;
  target.control = nullptr;
  if (target.server == nullptr || !IsWindow(target.server->Host().WindowHandle())) {
    return CO_E_OBJNOTCONNECTED;
  }
  CControlUI* self = nullptr;
  if (m_id != 0 && (self = target.server->ControlOf(m_id)) == nullptr) {
    return CO_E_OBJNOTCONNECTED;
  }
  if (IsSelf(child)) {
    target.control = self;
    return S_OK;
  }
  if (child.vt != VT_I4) {
    return E_INVALIDARG;
  }
  const CAccessibleTree tree(target.server->Host());
  if (child.lVal > 0) {
    CUIPtrArray children;
    tree.Children(self, children);
    if (child.lVal > children.GetSize()) {
      return E_INVALIDARG;
    }
    target.control = static_cast<CControlUI*>(children.GetAt(child.lVal - 1));
    return S_OK;
  }
  // Negative ids such as -17 look up control 17. It must exist, differ from this object, lie
  // within it and be exposed.
  CControlUI* named = target.server->ControlOf(-child.lVal);
  if (named == nullptr || named == self || !tree.IsWithin(named, self) || !tree.IsExposed(named)) {
    return E_INVALIDARG;
  }
  target.control = named;
  return S_OK;
}

HRESULT CAccessibleObject::NumberOf(const VARIANT& child, VARIANT* out, bool state) const {
  if (out == nullptr) {
    return E_POINTER;
  }
  VariantInit(out);
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (hr != S_OK) {
    return hr;
  }
  const CAccessibleTree tree(target.server->Host());
  // The role and the state bits both travel as VT_I4.
  SetI4(out, state ? static_cast<LONG>(tree.State(target.control)) : tree.Role(target.control));
  return S_OK;
}

HRESULT CAccessibleObject::TextOf(const VARIANT& child, BSTR* out, TextKind kind) const {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = nullptr;
  Target target;
  const HRESULT hr = Resolve(child, target);
  if (hr != S_OK) {
    return hr;
  }
  const CAccessibleTree tree(target.server->Host());
  CUIString text;
  switch (kind) {
    case TextKind::Name:
      text = tree.Name(target.control);
      break;
    case TextKind::Value:
      // The client area never has a value, and an empty value counts as none.
      if (target.control == nullptr || *target.control->AccessibleValue() == L'\0') {
        return DISP_E_MEMBERNOTFOUND;  // no value at all, not an empty one
      }
      text = target.control->AccessibleValue();
      break;
    case TextKind::Description:
      text = tree.Description(target.control);
      break;
    // Help text is always empty, so TextAnswer answers S_FALSE.
    case TextKind::Help:
      break;
    case TextKind::Shortcut:
      // A shortcut character 'f' is reported as "Alt+F"; a zero character leaves the text empty.
      if (target.control != nullptr && target.control->Shortcut() != L'\0') {
        text = L"Alt+";
        text += static_cast<wchar_t>(towupper(target.control->Shortcut()));
      }
      break;
    case TextKind::Action:
      // The success flag is not needed: a control without an action leaves the text empty, which
      // answers S_FALSE.
      tree.DefaultAction(target.control, text);
      break;
  }
  return TextAnswer(text, out);
}

}  // namespace

FARPROC AccessibleLibraryFunction(const char* name) {
  // Loaded once per process; if the library is missing, every lookup answers null.
  static const HMODULE library = LoadSystemLibrary(L"oleacc.dll");
  return library != nullptr ? GetProcAddress(library, name) : nullptr;
}

// Without a link or a live server no object is made. The nothrow allocation may also answer null,
// and a new object comes back holding one reference.
IAccessible* NewAccessibleObject(AccessibleLink* link, LONG id) {
  if (link == nullptr || link->server == nullptr) {
    return nullptr;
  }
  return new (std::nothrow) CAccessibleObject(link, id);
}

}  // namespace SkinUI
