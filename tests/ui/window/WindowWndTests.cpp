/*
 * Tests the CWindowWnd window base on real Win32 windows: creating windows of its own class or of
 * a superclassed system class, subclassing an existing window, modal loops and their owners,
 * centring, client-area resizing, icon ownership, and the passive-control check on a bound control
 * tree. PlainWindow records every message that reaches its object and the handle given to
 * OnDestroyed. The tests use these records to tell which messages the object handled and which the
 * window procedure kept. Each test destroys the windows it creates.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/window/HostTestSupport.h"

using namespace SkinUI;
using namespace hosttest;

namespace {

class PlainWindow : public CWindowWnd {
public:
  const wchar_t* ClassName() const override { return L"SkinUIPlainTestWindow"; }
  // Messages are recorded before they are forwarded, so seen keeps the order the object received
  // them in, including those the base then passes on.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(msg);
    return CWindowWnd::OnMessage(msg, wParam, lParam);
  }
  // The handle is kept to compare with the one DestroyWindow was given, because Handle() is
  // already null afterwards.
  void OnDestroyed(HWND window) override { destroyedWindow = window; }
  std::vector<UINT> seen;
  HWND destroyedWindow = nullptr;
};

// A superclass of the system's button class.
class CheckWindow : public CWindowWnd {
public:
  const wchar_t* ClassName() const override { return L"SkinUITestCheck"; }
  // Messages the object leaves unhandled, such as BM_SETCHECK and BM_GETCHECK, go on to the system
  // BUTTON class.
  const wchar_t* BaseClassName() const override { return L"BUTTON"; }
  void OnDestroyed(HWND) override { destroyed = true; }
  bool destroyed = false;
};

class FlaggedContainer : public CContainerUI {
public:
  // Any non-zero flag on this container makes every control beneath it non-passive.
  UINT ControlFlags() const override { return ControlFlagTabStop; }
};

// Returns the work area of the monitor nearest the window, the reference for centring when there
// is no usable owner.
RECT WorkArea(HWND window) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

RECT WindowRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

TEST(WindowBase, TwoWindowsOfOneKindAndTheirLifecycle) {
  PlainWindow first;
  PlainWindow second;
  EXPECT_EQ(nullptr, first.Handle());
  HWND one = first.CreateNative(nullptr, L"one", WS_POPUP, 0, 0, 0, 50, 50);
  HWND two = second.CreateNative(nullptr, L"two", WS_POPUP, 0, RECT{10, 20, 70, 100});
  ASSERT_NE(nullptr, one);
  ASSERT_NE(nullptr, two) << "the class already exists: still a success";
  EXPECT_EQ(one, first.Handle());
  // The RECT overload takes edges, not a size: right 70 minus left 10 gives 60, bottom 100 minus
  // top 20 gives 80.
  EXPECT_EQ(60, WindowRect(two).right - WindowRect(two).left);
  EXPECT_EQ(80, WindowRect(two).bottom - WindowRect(two).top);
  EXPECT_EQ(WM_NCCREATE, first.seen.front()) << "nothing before WM_NCCREATE reached the object";
  // The sum is 42 only if Send returns 0, so default handling of WM_NULL answers 0.
  EXPECT_EQ(42, first.Send(WM_NULL) + 42);
  EXPECT_TRUE(first.Post(WM_NULL));
  DestroyWindow(one);
  EXPECT_EQ(one, first.destroyedWindow);
  EXPECT_EQ(nullptr, first.Handle());
  EXPECT_NE(first.seen.end(), std::find(first.seen.begin(), first.seen.end(), static_cast<UINT>(WM_DESTROY)));
  // The object's handle is already null when WM_NCDESTROY comes, so the message never reaches
  // OnMessage.
  EXPECT_EQ(first.seen.end(), std::find(first.seen.begin(), first.seen.end(), static_cast<UINT>(WM_NCDESTROY)))
      << "WM_NCDESTROY is handled by the static procedure";
  first.Show(true);  // no window: nothing happens
  first.PostClose(3);
  // RunModal gives 0 rather than 3, so PostClose on an object with no window recorded no result.
  EXPECT_EQ(0u, first.RunModal()) << "no window: returns at once with the last result";
  DestroyWindow(two);
}

TEST(WindowBase, SuperclassLeavesUnhandledMessagesToTheSystemClass) {
  CheckWindow check;
  HWND window = check.CreateNative(nullptr, L"check", WS_POPUP | BS_AUTOCHECKBOX, 0, 0, 0, 80, 20);
  ASSERT_NE(nullptr, window);
  // The window keeps a pointer to its object in the window property WndX.
  EXPECT_EQ(&check, GetPropW(window, L"WndX"));
  check.Send(BM_SETCHECK, BST_CHECKED);
  EXPECT_EQ(BST_CHECKED, check.Send(BM_GETCHECK));
  wchar_t text[16] = {};
  GetWindowTextW(window, text, 16);
  EXPECT_STREQ(L"check", text);
  DestroyWindow(window);
  EXPECT_TRUE(check.destroyed);
  EXPECT_EQ(nullptr, check.Handle());
}

TEST(WindowBase, SubclassingAnExistingWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"plain", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  PlainWindow object;
  // AttachSubclass returns the handle it took over and makes it the object's Handle().
  EXPECT_EQ(window, object.AttachSubclass(window));
  EXPECT_EQ(window, object.Handle());
  SetWindowTextW(window, L"renamed");
  EXPECT_NE(object.seen.end(), std::find(object.seen.begin(), object.seen.end(), static_cast<UINT>(WM_SETTEXT)));
  wchar_t text[16] = {};
  GetWindowTextW(window, text, 16);
  EXPECT_STREQ(L"renamed", text) << "the static class still handles what the object leaves";
  object.DetachSubclass();
  object.seen.clear();
  SetWindowTextW(window, L"again");
  EXPECT_TRUE(object.seen.empty());
  DestroyWindow(window);
  // After DetachSubclass, neither WM_SETTEXT nor the destruction reaches the object.
  EXPECT_EQ(nullptr, object.destroyedWindow) << "detached: the object hears nothing more";
}

TEST(WindowBase, RunModalReturnsThePostCloseResultAndReenablesTheOwner) {
  PlainWindow owner;
  ASSERT_NE(nullptr, owner.CreateNative(nullptr, L"owner", WS_POPUP, 0, 0, 0, 50, 50));
  HostWindow dialog;
  ASSERT_NE(nullptr, dialog.CreateNative(owner.Handle(), L"modal", WS_POPUP, 0, 0, 0, 100, 100));
  bool ownerDisabled = false;
  // The hook runs for each message the modal loop dispatches; returning false leaves the message
  // to default handling.
  dialog.beforeHost = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_APP + 7) {
      ownerDisabled = !IsWindowEnabled(owner.Handle());
      dialog.PostClose(5);
    }
    return false;
  };
  // The posted message is dispatched only once RunModal is pumping, so the hook sees the owner
  // while the dialog holds it disabled.
  dialog.Post(WM_APP + 7);
  EXPECT_EQ(5u, dialog.RunModal());
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_FALSE(IsWindow(dialog.Handle())) << "default close handling destroyed the window";
  DestroyWindow(owner.Handle());
}

TEST(WindowBase, QuitDuringRunModalEndsTheLoopAndIsPostedAgain) {
  PlainWindow owner;
  ASSERT_NE(nullptr, owner.CreateNative(nullptr, L"owner", WS_POPUP, 0, 0, 0, 50, 50));
  PlainWindow dialog;
  ASSERT_NE(nullptr, dialog.CreateNative(owner.Handle(), L"modal", WS_POPUP, 0, 0, 0, 100, 100));
  // The quit message is already queued. RunModal leaves its loop on it without destroying the
  // dialog, re-enables the owner, and posts the quit again with its code 7.
  PostQuitMessage(7);
  dialog.RunModal(false, false);
  EXPECT_TRUE(IsWindow(dialog.Handle()));
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  MSG msg = {};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
  DestroyWindow(dialog.Handle());
  DestroyWindow(owner.Handle());
}

TEST(WindowBase, CentringOnTheOwnerOrTheWorkArea) {
  PlainWindow owner;
  ASSERT_NE(nullptr, owner.CreateNative(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 100, 400, 300));
  PlainWindow child;
  ASSERT_NE(nullptr, child.CreateNative(owner.Handle(), L"child", WS_POPUP, 0, 0, 0, 100, 50));
  // The owner is at (100, 100) and 400 by 300, the child 100 by 50. So left is 100 + (400 - 100) /
  // 2 = 250 and top is 100 + (300 - 50) / 2 = 225.
  child.CenterOnOwner();
  EXPECT_EQ(250, WindowRect(child.Handle()).left);
  EXPECT_EQ(225, WindowRect(child.Handle()).top);

  // A minimised owner gives no usable rectangle, so the child is centred in the work area: centre
  // minus half its 100 by 50 size.
  ShowWindow(owner.Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(owner.Handle()));
  child.CenterOnOwner();
  const RECT work = WorkArea(owner.Handle());
  EXPECT_EQ((work.left + work.right) / 2 - 50, WindowRect(child.Handle()).left) << "minimised owner: the work area";
  EXPECT_EQ((work.top + work.bottom) / 2 - 25, WindowRect(child.Handle()).top);

  PlainWindow huge;
  // A window without an owner that is 300 wider and 200 taller than the work area is pinned to the
  // work area's top-left corner rather than centred.
  const int width = work.right - work.left + 300;
  const int height = work.bottom - work.top + 200;
  ASSERT_NE(nullptr, huge.CreateNative(nullptr, L"huge", WS_POPUP, 0, 50, 50, width, height));
  huge.CenterOnOwner();
  EXPECT_EQ(work.left, WindowRect(huge.Handle()).left) << "larger than the work area: its top-left corner";
  EXPECT_EQ(work.top, WindowRect(huge.Handle()).top);
  DestroyWindow(huge.Handle());
  DestroyWindow(child.Handle());
  DestroyWindow(owner.Handle());
}

TEST(WindowBase, ResizeClientAreaKeepsWhatIsMinusOne) {
  PlainWindow framed;
  ASSERT_NE(nullptr, framed.CreateNative(nullptr, L"framed", WS_OVERLAPPEDWINDOW, 0, 0, 0, 300, 200));
  RECT before;
  GetClientRect(framed.Handle(), &before);
  // A size of -1 keeps the current client width. The height 300 is that of the client area, not of
  // the framed outer window.
  EXPECT_TRUE(framed.ResizeClientArea(-1, 300));
  RECT after;
  GetClientRect(framed.Handle(), &after);
  EXPECT_EQ(before.right, after.right);
  EXPECT_EQ(300, after.bottom);
  EXPECT_TRUE(framed.ResizeClientArea(120, -1));
  GetClientRect(framed.Handle(), &after);
  EXPECT_EQ(120, after.right);
  EXPECT_EQ(300, after.bottom);
  framed.SetWindowIcon(101);  // no such icon in this program: nothing is set, nothing breaks
  DestroyWindow(framed.Handle());
  PlainWindow gone;
  // An object whose window was never created has nothing to resize and returns false.
  EXPECT_FALSE(gone.ResizeClientArea(10, 10));
}

// An icon handle that still names an icon.
bool IsIcon(HICON icon) {
  // GetIconInfo fails for a destroyed icon. On success it hands back bitmaps the caller must
  // delete, so the check leaks nothing.
  ICONINFO info = {};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return false;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return true;
}

// The icons the window base loads are its own: those it replaces, and the last ones once the
// window is gone, are destroyed, however often the icon is set.
TEST(WindowBase, WindowIconsGoWhenReplacedAndWithTheWindow) {
  const UINT kIconId = 201;  // this program's icon resource
  const HINSTANCE saved = CPaintHost::ModuleInstance();
  // The module instance is pointed at this executable, which holds resource 201. It is restored at
  // the end so later tests see the instance they expect.
  CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));
  PlainWindow window;
  ASSERT_NE(nullptr, window.CreateNative(nullptr, L"icons", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 100));
  auto icon = [&window](WPARAM which) {
    return reinterpret_cast<HICON>(SendMessageW(window.Handle(), WM_GETICON, which, 0));
  };
  window.SetWindowIcon(kIconId);
  const HICON big = icon(ICON_BIG);
  const HICON small = icon(ICON_SMALL);
  ASSERT_TRUE(IsIcon(big));
  ASSERT_TRUE(IsIcon(small));
  // Setting the same id again still loads new handles. The checks below show the first pair was
  // destroyed.
  window.SetWindowIcon(kIconId);
  const HICON big2 = icon(ICON_BIG);
  const HICON small2 = icon(ICON_SMALL);
  EXPECT_TRUE(IsIcon(big2));
  EXPECT_TRUE(IsIcon(small2));
  EXPECT_FALSE(IsIcon(big)) << "the replaced big icon is destroyed";
  EXPECT_FALSE(IsIcon(small)) << "the replaced small icon is destroyed";
  DestroyWindow(window.Handle());
  EXPECT_FALSE(IsIcon(big2)) << "the big icon goes with the window";
  EXPECT_FALSE(IsIcon(small2)) << "the small icon goes with the window";
  CPaintHost::SetModuleInstance(saved);
}

TEST(WindowBase, PassiveControlsHaveNoFlagsUpTheirTree) {
  PlainWindow window;
  // The window is never created: IsPassiveControl here depends only on the control tree that
  // AttachRoot binds.
  CPaintHost host;  // binds the tree (parents are set when it is attached)
  CContainerUI* root = new CContainerUI();
  TestControl* plain = new TestControl(L"plain");
  root->Add(plain);
  CContainerUI* inner = new CContainerUI();
  root->Add(inner);
  TestControl* nested = new TestControl(L"nested");
  inner->Add(nested);
  TestControl* stop = new TestControl(L"stop", ControlFlagTabStop);
  root->Add(stop);
  FlaggedContainer* flagged = new FlaggedContainer();
  root->Add(flagged);
  TestControl* under = new TestControl(L"under");
  flagged->Add(under);
  ASSERT_TRUE(host.AttachRoot(root));
  EXPECT_TRUE(window.IsPassiveControl(plain));
  EXPECT_TRUE(window.IsPassiveControl(nested));
  EXPECT_FALSE(window.IsPassiveControl(stop));
  EXPECT_FALSE(window.IsPassiveControl(nullptr));
  // under has no flags itself, but its parent FlaggedContainer reports a tab stop, so it is not
  // passive.
  EXPECT_FALSE(window.IsPassiveControl(under)) << "an ancestor with flags";
}

}  // namespace
