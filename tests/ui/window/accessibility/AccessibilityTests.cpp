// The paint host's window as a screen reader sees it: through the real MSAA calls of oleacc, in
// this process, on a real window with a tree of labels, buttons and layouts.
#include <gtest/gtest.h>

#include <ole2.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "tests/ui/support/ControlTestSupport.h"
#include "tests/ui/support/HostWindow.h"
#include "ui/controls/ButtonUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/LabelUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/window/accessibility/AccessibleRoles.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Owns one COM reference.
template <class T>
class Ref {
public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Reset(); }
  void Reset(T* p = nullptr) {
    if (p_ != nullptr) p_->Release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    Reset();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};

VARIANT Self() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

VARIANT ChildId(LONG id) {
  VARIANT v = Self();
  v.lVal = id;
  return v;
}

std::wstring Take(BSTR text) {
  std::wstring result = text != nullptr ? text : L"";
  SysFreeString(text);
  return result;
}

std::wstring Name(IAccessible* object) {
  BSTR name = nullptr;
  object->get_accName(Self(), &name);
  return Take(name);
}

LONG Role(IAccessible* object) {
  VARIANT role;
  VariantInit(&role);
  return SUCCEEDED(object->get_accRole(Self(), &role)) && role.vt == VT_I4 ? role.lVal : 0;
}

LONG State(IAccessible* object) {
  VARIANT state;
  VariantInit(&state);
  return SUCCEEDED(object->get_accState(Self(), &state)) && state.vt == VT_I4 ? state.lVal : -1;
}

const wchar_t* RoleName(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT: return L"client";
    case ROLE_SYSTEM_WINDOW: return L"window";
    case ROLE_SYSTEM_STATICTEXT: return L"statictext";
    case ROLE_SYSTEM_PUSHBUTTON: return L"pushbutton";
    case ROLE_SYSTEM_GRAPHIC: return L"graphic";
    case ROLE_SYSTEM_GROUPING: return L"grouping";
    case ROLE_SYSTEM_PROGRESSBAR: return L"progressbar";
    default: return L"?";
  }
}

// The object a VARIANT answer holds; null for a child id or nothing.
IAccessible* ObjectIn(VARIANT& answer) {
  IAccessible* object = nullptr;
  if (answer.vt == VT_DISPATCH && answer.pdispVal != nullptr) {
    answer.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object));
  }
  VariantClear(&answer);
  return object;
}

// One line per object, children indented, read as screen readers do (AccessibleChildren).
void Dump(IAccessible* object, int depth, std::wstring& out) {
  out += std::wstring(2 * depth, L' ') + RoleName(Role(object)) + L" \"" + Name(object) + L"\"";
  BSTR value = nullptr;
  if (object->get_accValue(Self(), &value) == S_OK) {
    out += L" = " + Take(value);
  }
  out += L"\n";
  long count = 0;
  ASSERT_EQ(S_OK, object->get_accChildCount(&count));
  if (count == 0) {
    return;
  }
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long got = 0;
  const HRESULT hr = AccessibleChildren(object, 0, count, children.data(), &got);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  ASSERT_EQ(count, got);
  for (VARIANT& child : children) {
    Ref<IAccessible> sub(ObjectIn(child));
    ASSERT_TRUE(sub) << "every child is an object of its own";
    Dump(sub.get(), depth + 1, out);
  }
}

// A window with a caption band over
//   row (layout): title label, close button
//   line (accrole none), logo (plain control with accname)
//   group (layout named "Details"): status label, hidden label, tip button (tooltip only)
//   bar (label as progress bar with a value), off (disabled button)
class Accessibility : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NE(nullptr, window.Create(400, 230));
    window.host.SetWindowAttribute(L"caption", L"0,0,0,32");
    window.host.AddNotifyListener(&log);
    root = Make<CVerticalLayoutUI>();
    row = Make<CHorizontalLayoutUI>(L"height=\"32\"");
    title = Make<CLabelUI>(L"text=\"Window title\"");
    close = Make<CButtonUI>(L"name=\"close\" width=\"46\" accname=\"Close\"");
    row->Add(title);
    row->Add(close);
    root->Add(row);
    root->Add(Make<CControlUI>(L"height=\"1\" accrole=\"none\""));
    root->Add(Make<CControlUI>(L"width=\"40\" height=\"20\" accname=\"Logo\""));
    group = Make<CVerticalLayoutUI>(L"height=\"60\" accname=\"Details\"");
    status = Make<CLabelUI>(L"text=\"Working\" height=\"30\"");
    hidden = Make<CLabelUI>(L"text=\"Hidden\" height=\"10\" visible=\"false\"");
    tip = Make<CButtonUI>(L"tooltip=\"Help\" width=\"50\" height=\"30\"");
    group->Add(status);
    group->Add(hidden);
    group->Add(tip);
    root->Add(group);
    bar = Make<CLabelUI>(L"height=\"4\" accrole=\"progressbar\" accname=\"Progress\" accvalue=\"0%\"");
    root->Add(bar);
    off = Make<CButtonUI>(L"text=\"Off\" height=\"30\" enabled=\"false\"");
    root->Add(off);
    window.host.AttachRoot(root);
    InvalidateRect(window.Handle(), nullptr, FALSE);
    uitest::PaintPending(window.Handle());
    uitest::PumpPosted();
  }
  void TearDown() override {
    window.host.RemoveNotifyListener(&log);
    if (IsWindow(window.Handle())) DestroyWindow(window.Handle());
    CoUninitialize();
  }

  // The client area's object, as a screen reader gets it from the window.
  IAccessible* Client() {
    IAccessible* object = nullptr;
    EXPECT_EQ(S_OK, AccessibleObjectFromWindow(window.Handle(), OBJID_CLIENT, IID_IAccessible,
                                               reinterpret_cast<void**>(&object)));
    return object;
  }
  // The object of the n-th child (1-based) of `parent`.
  IAccessible* Child(IAccessible* parent, LONG n) {
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(S_OK, parent->get_accChild(ChildId(n), &dispatch));
    IAccessible* object = nullptr;
    if (dispatch != nullptr) {
      dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object));
      dispatch->Release();
    }
    return object;
  }
  // Where the control is on the screen: the window is at (100, 100), its client area with it.
  POINT ScreenPoint(CControlUI* control) {
    const RECT r = control->ItemRect();
    return POINT{100 + (r.left + r.right) / 2, 100 + (r.top + r.bottom) / 2};
  }

  uitest::HostWindow window;
  uitest::NotifyLog log;
  CVerticalLayoutUI* root = nullptr;
  CHorizontalLayoutUI* row = nullptr;
  CLabelUI* title = nullptr;
  CButtonUI* close = nullptr;
  CVerticalLayoutUI* group = nullptr;
  CLabelUI* status = nullptr;
  CLabelUI* hidden = nullptr;
  CButtonUI* tip = nullptr;
  CLabelUI* bar = nullptr;
  CButtonUI* off = nullptr;
};

// ---- The tree and the mapping of controls to roles and names ----

TEST_F(Accessibility, TreeShowsVisibleControlsWithTheirRolesNamesAndValues) {
  Ref<IAccessible> client(Client());
  ASSERT_TRUE(client);
  std::wstring tree;
  Dump(client.get(), 0, tree);
  // Layouts without a name are left out (their children take their place), "accrole=none"
  // too; the named layout is a grouping; the hidden label is not there; the name is the
  // "accname", else the text, else the tooltip; the window is named by its caption label.
  EXPECT_EQ(L"client \"Window title\"\n"
            L"  statictext \"Window title\"\n"
            L"  pushbutton \"Close\"\n"
            L"  graphic \"Logo\"\n"
            L"  grouping \"Details\"\n"
            L"    statictext \"Working\"\n"
            L"    pushbutton \"Help\"\n"
            L"  progressbar \"Progress\" = 0%\n"
            L"  pushbutton \"Off\"\n",
            tree);
}

TEST_F(Accessibility, WindowWithoutCaptionLabelIsNamedByItsText) {
  title->SetVisible(false);
  Ref<IAccessible> client(Client());
  EXPECT_EQ(L"host test", Name(client.get()));
  title->SetVisible(true);
  title->SetText(L"Renamed");
  EXPECT_EQ(L"Renamed", Name(client.get()));
}

TEST(AccessibleRoles, LayoutNamesAndNumbersOfRoles) {
  const struct {
    const wchar_t* text;
    int role;
  } cases[] = {
      {L"progressbar", ROLE_SYSTEM_PROGRESSBAR}, {L"statictext", ROLE_SYSTEM_STATICTEXT},
      {L"pushbutton", ROLE_SYSTEM_PUSHBUTTON},   {L"grouping", ROLE_SYSTEM_GROUPING},
      {L"none", kAccessibleRoleNone},            {L"42", 42},
      {L"64", 64},                               {L"1", 1},
      // Anything else leaves the role to the class.
      {L"0", 0}, {L"65", 0}, {L"4294967338", 0}, {L" 42", 0}, {L"42x", 0}, {L"-5", 0},
      {L"ProgressBar", 0}, {L"", 0}, {L"bogus", 0}, {nullptr, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.role, ParseAccessibleRole(c.text)) << (c.text != nullptr ? c.text : L"(null)");
  }
}

TEST_F(Accessibility, UnknownRoleNameKeepsTheClassRole) {
  status->SetAttribute(L"accrole", L"bogus");
  Ref<IAccessible> client(Client());
  Ref<IAccessible> details(Child(client.get(), 4));
  Ref<IAccessible> working(Child(details.get(), 1));
  EXPECT_EQ(L"Working", Name(working.get()));
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, Role(working.get()));
}

// ---- States, location ----

TEST_F(Accessibility, StatesFollowTheControls) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  Ref<IAccessible> offObject(Child(client.get(), 6));
  Ref<IAccessible> details(Child(client.get(), 4));
  Ref<IAccessible> working(Child(details.get(), 1));
  // (The first paint may have focused the button, the only tab stop.)
  EXPECT_EQ(STATE_SYSTEM_FOCUSABLE, State(closeObject.get()) & ~STATE_SYSTEM_FOCUSED);
  EXPECT_EQ(STATE_SYSTEM_UNAVAILABLE, State(offObject.get()) & ~STATE_SYSTEM_FOCUSABLE);
  EXPECT_EQ(STATE_SYSTEM_READONLY, State(working.get()));

  SetForegroundWindow(window.Handle());
  SetFocus(window.Handle());
  window.host.FocusControl(close);
  EXPECT_EQ(STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, State(closeObject.get()));
  window.Send(WM_MOUSEMOVE, close->ItemRect().left + 5, 10);
  EXPECT_NE(0, State(closeObject.get()) & STATE_SYSTEM_HOTTRACKED);
  window.Send(WM_LBUTTONDOWN, close->ItemRect().left + 5, 10, MK_LBUTTON);
  EXPECT_NE(0, State(closeObject.get()) & STATE_SYSTEM_PRESSED);
  window.Send(WM_MOUSEMOVE, 300, 200, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 300, 200);

  // An object a client holds while its control is hidden, enabled or disabled.
  off->SetEnabled(true);
  EXPECT_EQ(0, State(offObject.get()) & STATE_SYSTEM_UNAVAILABLE);
  group->SetVisible(false);
  EXPECT_NE(0, State(working.get()) & STATE_SYSTEM_INVISIBLE);
  EXPECT_NE(0, State(details.get()) & STATE_SYSTEM_INVISIBLE);
  long count = -1;
  EXPECT_EQ(S_OK, details->get_accChildCount(&count));
  EXPECT_EQ(0, count) << "a hidden object has no visible children";
  EXPECT_EQ(L"client: statictext pushbutton graphic progressbar pushbutton", [&] {
    std::wstring roles = L"client:";
    long n = 0;
    client->get_accChildCount(&n);
    for (LONG i = 1; i <= n; ++i) {
      Ref<IAccessible> child(Child(client.get(), i));
      roles += std::wstring(L" ") + RoleName(Role(child.get()));
    }
    return roles;
  }());
}

TEST_F(Accessibility, LocationIsInScreenCoordinates) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(S_OK, closeObject->accLocation(&x, &y, &w, &h, Self()));
  EXPECT_EQ((std::vector<long>{100 + 354, 100, 46, 32}), (std::vector<long>{x, y, w, h}));
  ASSERT_EQ(S_OK, client->accLocation(&x, &y, &w, &h, Self()));
  EXPECT_EQ((std::vector<long>{100, 100, 400, 230}), (std::vector<long>{x, y, w, h}));
  // A child named by its position answers for itself too.
  ASSERT_EQ(S_OK, client->accLocation(&x, &y, &w, &h, ChildId(2)));
  EXPECT_EQ(100 + 354, x);
}

// ---- Hit testing and navigation ----

TEST_F(Accessibility, HitTestFindsTheChildUnderThePoint) {
  Ref<IAccessible> client(Client());
  const struct {
    POINT point;
    const wchar_t* expected;  // name of the child, "self", or "nothing"
  } cases[] = {
      {ScreenPoint(close), L"Close"},
      {ScreenPoint(title), L"Window title"},
      {ScreenPoint(status), L"Details"},  // the direct child; its own hit test goes deeper
      {ScreenPoint(bar), L"Progress"},
      {{100 + 200, 100 + 200}, L"self"},  // on the window, on no control
      {{100 + 200, 100 + 32}, L"self"},   // on the line with accrole none
      {{50, 50}, L"nothing"},             // outside the window
  };
  for (const auto& c : cases) {
    VARIANT hit;
    VariantInit(&hit);
    const HRESULT hr = client->accHitTest(c.point.x, c.point.y, &hit);
    std::wstring found = L"nothing";
    if (hit.vt == VT_I4 && hit.lVal == CHILDID_SELF) {
      found = L"self";
    } else if (hit.vt == VT_DISPATCH) {
      Ref<IAccessible> child(ObjectIn(hit));
      found = Name(child.get());
    }
    EXPECT_EQ(c.expected, found) << c.point.x << "," << c.point.y;
    EXPECT_EQ(found == L"nothing" ? S_FALSE : S_OK, hr);
  }
  // Below the group: the group's own hit test finds its label.
  Ref<IAccessible> details(Child(client.get(), 4));
  VARIANT hit;
  VariantInit(&hit);
  ASSERT_EQ(S_OK, details->accHitTest(ScreenPoint(tip).x, ScreenPoint(tip).y, &hit));
  Ref<IAccessible> help(ObjectIn(hit));
  ASSERT_TRUE(help);
  EXPECT_EQ(L"Help", Name(help.get()));
  // From a point the way a screen reader does: oleacc descends from the window.
  IAccessible* fromPoint = nullptr;
  VARIANT child;
  VariantInit(&child);
  ASSERT_EQ(S_OK, AccessibleObjectFromPoint(ScreenPoint(tip), &fromPoint, &child));
  Ref<IAccessible> deepest(fromPoint);
  EXPECT_EQ(L"Help", Name(deepest.get()));
}

TEST_F(Accessibility, NavigationWalksSiblingsChildrenAndParents) {
  Ref<IAccessible> client(Client());
  auto navigate = [](IAccessible* from, long direction, VARIANT start) -> std::wstring {
    VARIANT end;
    VariantInit(&end);
    const HRESULT hr = from->accNavigate(direction, start, &end);
    if (hr != S_OK) return hr == S_FALSE ? L"(none)" : L"(error)";
    Ref<IAccessible> object(ObjectIn(end));
    return object ? Name(object.get()) : L"(not an object)";
  };
  EXPECT_EQ(L"Window title", navigate(client.get(), NAVDIR_FIRSTCHILD, Self()));
  EXPECT_EQ(L"Off", navigate(client.get(), NAVDIR_LASTCHILD, Self()));
  Ref<IAccessible> titleObject(Child(client.get(), 1));
  Ref<IAccessible> offObject(Child(client.get(), 6));
  EXPECT_EQ(L"Close", navigate(titleObject.get(), NAVDIR_NEXT, Self()));
  EXPECT_EQ(L"(none)", navigate(titleObject.get(), NAVDIR_PREVIOUS, Self()));
  EXPECT_EQ(L"Progress", navigate(offObject.get(), NAVDIR_PREVIOUS, Self()));
  EXPECT_EQ(L"(none)", navigate(offObject.get(), NAVDIR_NEXT, Self()));
  // From the parent, naming the child to start from.
  EXPECT_EQ(L"Logo", navigate(client.get(), NAVDIR_NEXT, ChildId(2)));
  Ref<IAccessible> details(Child(client.get(), 4));
  EXPECT_EQ(L"Help", navigate(details.get(), NAVDIR_LASTCHILD, Self()));
  EXPECT_EQ(L"(none)", navigate(client.get(), NAVDIR_NEXT, Self()));

  // Parents: label -> group -> client area -> the window's own object.
  Ref<IAccessible> working(Child(details.get(), 1));
  Ref<IDispatch> parent;
  ASSERT_EQ(S_OK, working->get_accParent(parent.out()));
  Ref<IAccessible> up;
  ASSERT_EQ(S_OK, parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(up.out())));
  EXPECT_EQ(L"Details", Name(up.get()));
  ASSERT_EQ(S_OK, up->get_accParent(parent.out()));
  ASSERT_EQ(S_OK, parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(up.out())));
  EXPECT_EQ(ROLE_SYSTEM_CLIENT, Role(up.get()));
  // Above the client area: the system's object of the window (Wine's answers little of itself).
  ASSERT_EQ(S_OK, up->get_accParent(parent.out()));
  EXPECT_TRUE(parent);

  // Positions past the end and other kinds of child ids are refused.
  IDispatch* none = nullptr;
  EXPECT_EQ(E_INVALIDARG, client->get_accChild(ChildId(7), &none));
  EXPECT_EQ(E_INVALIDARG, client->get_accChild(Self(), &none));
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = nullptr;
  EXPECT_EQ(E_INVALIDARG, client->get_accChild(text, &none));
  EXPECT_EQ(nullptr, none);
}

// ---- The default action ----

TEST_F(Accessibility, DefaultActionDoesWhatAClickDoes) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  BSTR action = nullptr;
  ASSERT_EQ(S_OK, closeObject->get_accDefaultAction(Self(), &action));
  EXPECT_EQ(L"Press", Take(action));
  ASSERT_EQ(S_OK, closeObject->accDoDefaultAction(Self()));
  EXPECT_EQ(0, log.Count(L"click")) << "queued: the client's call returns first";
  ASSERT_TRUE(uitest::PumpPosted());
  ASSERT_EQ(1, log.Count(L"click"));
  EXPECT_EQ(close, log.senders.back());

  // A label has no action; a disabled button does nothing, as a click on it would.
  Ref<IAccessible> titleObject(Child(client.get(), 1));
  EXPECT_EQ(S_FALSE, titleObject->get_accDefaultAction(Self(), &action));
  EXPECT_EQ(nullptr, action);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, titleObject->accDoDefaultAction(Self()));
  Ref<IAccessible> offObject(Child(client.get(), 6));
  EXPECT_EQ(E_FAIL, offObject->accDoDefaultAction(Self()));
  ASSERT_TRUE(uitest::PumpPosted());
  EXPECT_EQ(1, log.Count(L"click"));

  // "accaction" names it.
  close->SetAttribute(L"accaction", L"Open");
  ASSERT_EQ(S_OK, closeObject->get_accDefaultAction(Self(), &action));
  EXPECT_EQ(L"Open", Take(action));
}

// While a modal box of the window (or of its owner) is up, the box's own loop would run a queued
// action behind the user's back: the action is refused, and the objects say they are unavailable.
TEST_F(Accessibility, DefaultActionIsRefusedWhileTheWindowOrItsOwnerIsDisabled) {
  uitest::HostWindow owner;
  ASSERT_NE(nullptr, owner.Create(60, 40));
  SetWindowLongPtrW(window.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.Handle()));
  ASSERT_EQ(owner.Handle(), GetWindow(window.Handle(), GW_OWNER));
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  const struct {
    const char* what;
    BOOL windowEnabled;
    BOOL ownerEnabled;
    bool acts;
  } cases[] = {
      {"window and owner enabled", TRUE, TRUE, true},
      {"window disabled", FALSE, TRUE, false},
      {"window disabled through its owner", TRUE, FALSE, false},
  };
  for (const auto& c : cases) {
    EnableWindow(window.Handle(), c.windowEnabled);
    EnableWindow(owner.Handle(), c.ownerEnabled);
    const int before = log.Count(L"click");
    EXPECT_EQ(c.acts ? S_OK : E_FAIL, closeObject->accDoDefaultAction(Self())) << c.what;
    ASSERT_TRUE(uitest::PumpPosted());
    EXPECT_EQ(before + (c.acts ? 1 : 0), log.Count(L"click")) << c.what;
    EXPECT_EQ(c.acts, (State(closeObject.get()) & STATE_SYSTEM_UNAVAILABLE) == 0) << c.what;
    EXPECT_EQ(c.acts, (State(client.get()) & STATE_SYSTEM_UNAVAILABLE) == 0) << c.what;
    // The default action keeps its name, as a disabled system button's does.
    BSTR action = nullptr;
    EXPECT_EQ(S_OK, closeObject->get_accDefaultAction(Self(), &action)) << c.what;
    EXPECT_EQ(L"Press", Take(action)) << c.what;
  }

  // Queued while the window took input, run after a box came up: nothing happens.
  EnableWindow(window.Handle(), TRUE);
  EnableWindow(owner.Handle(), TRUE);
  const int before = log.Count(L"click");
  ASSERT_EQ(S_OK, closeObject->accDoDefaultAction(Self()));
  EnableWindow(window.Handle(), FALSE);
  ASSERT_TRUE(uitest::PumpPosted());
  EXPECT_EQ(before, log.Count(L"click"));
  EnableWindow(window.Handle(), TRUE);
  SetWindowLongPtrW(window.Handle(), GWLP_HWNDPARENT, 0);  // the owner goes first
}

// Readers match events to objects by identity: one control, one object, while it lives.
TEST_F(Accessibility, SameControlAnswersWithTheSameObject) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> first(Child(client.get(), 2));
  Ref<IAccessible> second(Child(client.get(), 2));
  Ref<IUnknown> firstUnknown, secondUnknown;
  ASSERT_EQ(S_OK, first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(firstUnknown.out())));
  ASSERT_EQ(S_OK, second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(secondUnknown.out())));
  EXPECT_EQ(firstUnknown.get(), secondUnknown.get());
  // Reached another way (navigation from the title), and the client area asked for again.
  Ref<IAccessible> titleObject(Child(client.get(), 1));
  VARIANT next;
  VariantInit(&next);
  ASSERT_EQ(S_OK, titleObject->accNavigate(NAVDIR_NEXT, Self(), &next));
  Ref<IAccessible> navigated(ObjectIn(next));
  Ref<IUnknown> navigatedUnknown;
  ASSERT_EQ(S_OK, navigated->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(navigatedUnknown.out())));
  EXPECT_EQ(firstUnknown.get(), navigatedUnknown.get());
  Ref<IAccessible> clientAgain(Client());
  Ref<IUnknown> clientUnknown, clientAgainUnknown;
  ASSERT_EQ(S_OK, client->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(clientUnknown.out())));
  ASSERT_EQ(S_OK, clientAgain->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(clientAgainUnknown.out())));
  EXPECT_EQ(clientUnknown.get(), clientAgainUnknown.get());
  // Another control, another object.
  Ref<IAccessible> logo(Child(client.get(), 3));
  EXPECT_NE(static_cast<IAccessible*>(first.get()), logo.get());
}

// A client in another apartment, as a screen reader is in another process, calls in through a
// proxy; the call is served by the window's thread. Once the window is destroyed its objects are
// disconnected: a call fails at once, while the thread is busy elsewhere (as the uninstaller's is
// while it waits for its worker), instead of waiting for it.
struct ApartmentClient {
  IStream* stream = nullptr;   // the client area, marshalled for the client's apartment
  HANDLE ready = nullptr;      // the client has its objects
  HANDLE go = nullptr;         // the window is gone: call in
  HANDLE done = nullptr;       // the call returned
  bool sameObject = false;     // two get_accChild of one control gave one IUnknown
  std::wstring name;           // the button's name read through the proxy
  HRESULT afterDestroy = S_OK;

  static DWORD WINAPI Run(void* data) {
    ApartmentClient& self = *static_cast<ApartmentClient*>(data);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAccessible* client = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(self.stream, IID_IAccessible, reinterpret_cast<void**>(&client)))) {
      IDispatch* a = nullptr;
      IDispatch* b = nullptr;
      client->get_accChild(ChildId(2), &a);
      client->get_accChild(ChildId(2), &b);
      IUnknown* ua = nullptr;
      IUnknown* ub = nullptr;
      if (a != nullptr) a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
      if (b != nullptr) b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
      self.sameObject = ua != nullptr && ua == ub;
      IAccessible* button = nullptr;
      if (a != nullptr) a->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&button));
      if (button != nullptr) self.name = Name(button);
      SetEvent(self.ready);
      WaitForSingleObject(self.go, INFINITE);
      BSTR text = nullptr;
      self.afterDestroy = button != nullptr ? button->get_accName(Self(), &text) : E_POINTER;
      SysFreeString(text);
      SetEvent(self.done);
      if (button != nullptr) button->Release();
      for (IUnknown* p : {static_cast<IUnknown*>(ua), static_cast<IUnknown*>(ub), static_cast<IUnknown*>(a),
                          static_cast<IUnknown*>(b), static_cast<IUnknown*>(client)}) {
        if (p != nullptr) p->Release();
      }
    } else {
      SetEvent(self.ready);
      SetEvent(self.done);
    }
    CoUninitialize();
    return 0;
  }
};

TEST_F(Accessibility, ObjectsOfADestroyedWindowFailAtOnceInAnotherApartment) {
  Ref<IAccessible> client(Client());
  ApartmentClient other;
  ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IAccessible, client.get(), &other.stream));
  other.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  other.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  other.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &ApartmentClient::Run, &other, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  // Its calls are served here, by this thread's messages.
  ASSERT_TRUE(uitest::PumpUntil([&] { return WaitForSingleObject(other.ready, 0) == WAIT_OBJECT_0; }, 30000));
  EXPECT_EQ(L"Close", other.name);
  EXPECT_TRUE(other.sameObject) << "two proxies for one control";

  DestroyWindow(window.Handle());
  SetEvent(other.go);
  // This thread serves nothing now; a call that still needed it would wait for ever.
  const bool returned = WaitForSingleObject(other.done, 20000) == WAIT_OBJECT_0;
  EXPECT_TRUE(returned) << "the call waited for the window's thread";
  EXPECT_TRUE(FAILED(other.afterDestroy)) << std::hex << other.afterDestroy;
  uitest::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000);
  CloseHandle(thread);
  CloseHandle(other.ready);
  CloseHandle(other.go);
  CloseHandle(other.done);
}

// ---- Objects outliving their controls ----

TEST_F(Accessibility, ObjectOfADeletedControlAnswersWithAnError) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> details(Child(client.get(), 4));
  Ref<IAccessible> working(Child(details.get(), 1));
  Ref<IAccessible> help(Child(details.get(), 2));
  ASSERT_EQ(L"Working", Name(working.get()));
  ASSERT_TRUE(group->Remove(status));  // deleted

  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, working->get_accName(Self(), &text));
  EXPECT_EQ(nullptr, text);
  long x = 1, y = 1, w = 1, h = 1;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, working->accLocation(&x, &y, &w, &h, Self()));
  IDispatch* parent = nullptr;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, working->get_accParent(&parent));
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, working->accDoDefaultAction(Self()));
  VARIANT end;
  VariantInit(&end);
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, working->accNavigate(NAVDIR_NEXT, Self(), &end));
  EXPECT_EQ(VT_EMPTY, end.vt);
  // The rest of the tree answers as before.
  EXPECT_EQ(L"Help", Name(help.get()));

  // A control taken out of the tree but kept alive answers with an error while it is out.
  ASSERT_TRUE(group->Remove(tip, true));
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, help->get_accName(Self(), &text));
  ASSERT_TRUE(group->Add(tip));
  EXPECT_EQ(L"Help", Name(help.get()));
}

TEST_F(Accessibility, QueuedActionOfAControlDeletedMeanwhileDoesNothing) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  ASSERT_EQ(S_OK, closeObject->accDoDefaultAction(Self()));
  row->Remove(close);
  close = nullptr;
  ASSERT_TRUE(uitest::PumpPosted());
  EXPECT_EQ(0, log.Count(L"click"));
}

TEST_F(Accessibility, ObjectsOutlivingTheWindowAndTheHostAnswerWithAnError) {
  Ref<IAccessible> client(Client());
  Ref<IAccessible> closeObject(Child(client.get(), 2));
  DestroyWindow(window.Handle());
  long count = -1;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, client->get_accChildCount(&count));
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, closeObject->accDoDefaultAction(Self()));

  // A host that goes while a client still holds its objects.
  Ref<IAccessible> orphan;
  {
    uitest::HostWindow other;
    ASSERT_NE(nullptr, other.Create(100, 50));
    other.host.AttachRoot(Make<CButtonUI>(L"text=\"Gone\""));
    InvalidateRect(other.Handle(), nullptr, FALSE);
    UpdateWindow(other.Handle());
    Ref<IAccessible> otherClient;
    ASSERT_EQ(S_OK, AccessibleObjectFromWindow(other.Handle(), OBJID_CLIENT, IID_IAccessible,
                                               reinterpret_cast<void**>(otherClient.out())));
    orphan.Reset(Child(otherClient.get(), 1));
    ASSERT_EQ(L"Gone", Name(orphan.get()));
  }
  BSTR name = nullptr;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, orphan->get_accName(Self(), &name));
}

// ---- Change events ----

struct WinEventRecord {
  DWORD event;
  HWND window;
  LONG object;
  LONG child;
};
std::vector<WinEventRecord>& Events() {
  static std::vector<WinEventRecord> events;
  return events;
}
void CALLBACK RecordWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  Events().push_back({event, window, object, child});
}

class AccessibilityEvents : public Accessibility {
protected:
  void SetUp() override {
    Accessibility::SetUp();
    hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_DEFACTIONCHANGE, nullptr, RecordWinEvent,
                           GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(nullptr, hook);
    // The window has the focus already: the system's own focus event does not come in between.
    SetForegroundWindow(window.Handle());
    SetFocus(window.Handle());
    uitest::PumpPosted();
    Events().clear();
  }
  void TearDown() override {
    UnhookWinEvent(hook);
    Accessibility::TearDown();
  }
  // "event:name" of what arrived for our window's client area since the last call (at least
  // `atLeast` are waited for, then whatever was queued with them); the name is that of the object
  // the event names, as a screen reader would get it.
  std::vector<std::wstring> Arrived(size_t atLeast) {
    uitest::PumpUntil([&] { return Count() >= atLeast; });
    uitest::PumpPosted();
    std::vector<std::wstring> seen;
    for (const WinEventRecord& e : Events()) {
      if (e.window != window.Handle() || e.object != OBJID_CLIENT) continue;
      IAccessible* object = nullptr;
      VARIANT child;
      VariantInit(&child);
      std::wstring name = L"?";
      if (SUCCEEDED(AccessibleObjectFromEvent(e.window, e.object, e.child, &object, &child))) {
        BSTR text = nullptr;
        object->get_accName(child, &text);
        name = Take(text);
        object->Release();
      }
      seen.push_back(EventName(e.event) + L":" + (e.child == CHILDID_SELF ? L"[client] " : L"") + name);
    }
    Events().clear();
    return seen;
  }
  size_t Count() const {
    size_t n = 0;
    for (const WinEventRecord& e : Events()) n += e.window == window.Handle() && e.object == OBJID_CLIENT;
    return n;
  }
  static std::wstring EventName(DWORD event) {
    switch (event) {
      case EVENT_OBJECT_NAMECHANGE: return L"name";
      case EVENT_OBJECT_VALUECHANGE: return L"value";
      case EVENT_OBJECT_SHOW: return L"show";
      case EVENT_OBJECT_HIDE: return L"hide";
      case EVENT_OBJECT_REORDER: return L"reorder";
      case EVENT_OBJECT_FOCUS: return L"focus";
      case EVENT_OBJECT_STATECHANGE: return L"state";
      default: return std::to_wstring(event);
    }
  }

  HWINEVENTHOOK hook = nullptr;
};

TEST_F(AccessibilityEvents, TextValueVisibilityAndFocusChangesRaiseTheirEvents) {
  using V = std::vector<std::wstring>;
  // The caption label names the window too.
  title->SetText(L"New title");
  EXPECT_EQ((V{L"name:New title", L"name:[client] New title"}), Arrived(2));
  status->SetText(L"Done");
  EXPECT_EQ((V{L"name:Done"}), Arrived(1));
  // One event per change of the value, none for the same value again.
  bar->SetAccessibleValue(L"1%");
  bar->SetAccessibleValue(L"1%");
  bar->SetAccessibleValue(L"2%");
  EXPECT_EQ((V{L"value:Progress", L"value:Progress"}), Arrived(2));
  // A text under an "accname" is not the name: no event.
  close->SetText(L"x");
  EXPECT_EQ((V{}), Arrived(0));
  tip->SetVisible(false);
  group->SetVisible(false);
  EXPECT_EQ((V{L"hide:Help", L"hide:Details"}), Arrived(2));
  group->SetVisible(true);
  EXPECT_EQ((V{L"show:Details"}), Arrived(1));
  // A layout without a name is not seen: its parent's children changed (and the window's
  // caption label goes with it). The focused close button went with it: the window has the
  // focus now.
  row->SetVisible(false);
  EXPECT_EQ((V{L"reorder:[client] host test", L"focus:[client] host test"}), Arrived(2));
  off->SetEnabled(true);
  EXPECT_EQ((V{L"state:Off"}), Arrived(1));
  window.host.FocusControl(off);
  EXPECT_EQ((V{L"focus:Off"}), Arrived(1));
}

// A reader follows the keyboard: the control that has the focus when the window gets it back (a
// box over it closed), and the window itself when no control has it any more.
TEST_F(AccessibilityEvents, FocusEventsFollowTheWindowsKeyboardFocus) {
  using V = std::vector<std::wstring>;
  window.host.FocusControl(tip);
  EXPECT_EQ((V{L"focus:Help"}), Arrived(1));
  // Another window takes the keyboard; the focused control changes meanwhile unheard.
  uitest::HostWindow box;
  ASSERT_NE(nullptr, box.Create(60, 40, window.Handle()));
  SetForegroundWindow(box.Handle());
  SetFocus(box.Handle());
  uitest::PumpPosted();
  Events().clear();
  window.host.FocusControl(close);
  EXPECT_EQ((V{}), Arrived(0)) << "the window does not have the keyboard";
  // Back to the window: its focused control.
  SetForegroundWindow(window.Handle());
  SetFocus(window.Handle());
  const V back = Arrived(1);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(L"focus:Close", back.back());
  // No control focused: the client area.
  window.host.FocusControl(nullptr);
  EXPECT_EQ((V{L"focus:[client] Window title"}), Arrived(1));
}

}  // namespace
