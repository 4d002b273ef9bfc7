/*
 * Checks how controls behave once a paint host holds their tree: layout marking and placement,
 * lookup by name, focus loss on hiding, timer and menu notifications, delayed destruction, covers,
 * window invalidation and separator dragging. The AttachedTree fixture builds a vertical root with
 * two children inside a CPaintHost and lays the root out at 200 by 100, so first sits at
 * (0,0,200,20) and second fills (0,20,200,100). Deleting the host in TearDown frees the tree, and
 * the live control count must then equal its value from before SetUp. InvalidationTest adds a real
 * window so update regions can be read back. SeparatorDrag builds its own tree with resizable
 * bands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/UIListeners.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Counts onSize calls for the placement test; the test resets it before subscribing, so only sizes
// after that point count.
int g_sizeEvents = 0;
bool CountSize(void*) {
  ++g_sizeEvents;
  return true;
}

// Copies each notification's type, sender and wParam into parallel vectors in arrival order, so a
// test can check count, order and contents afterwards.
class NotifyRecorder : public INotifyUI {
public:
  void OnNotify(NotifyEvent& event) override {
    types.push_back(std::wstring(event.type));
    senders.push_back(event.sender);
    wParams.push_back(event.wParam);
  }
  std::vector<std::wstring> types;
  std::vector<CControlUI*> senders;
  std::vector<WPARAM> wParams;
};

// A host with a root vertical layout holding two children; the host owns the tree.
class AttachedTree : public ::testing::Test {
protected:
  void SetUp() override {
    // Taken before any control is made, so the TearDown check covers every control built here and
    // in the test body.
    before = LiveCount::Value();
    host = new CPaintHost();
    root = Make<CVerticalLayoutUI>(L"name=\"root\"");
    first = Make<CControlUI>(L"name=\"first\" height=\"20\"");
    second = Make<CControlUI>(L"name=\"second\"");
    EXPECT_TRUE(root->Add(first));
    EXPECT_TRUE(root->Add(second));
    EXPECT_TRUE(host->AttachRoot(root));
    // The root lays out at once: first takes its fixed 20 rows, (0,0,200,20), and second gets the
    // rest, (0,20,200,100).
    root->SetItemRect(CUIRect(0, 0, 200, 100), false);
  }
  void TearDown() override {
    // Deleting the host frees the attached tree; a control left alive afterwards shows up as a
    // live count mismatch.
    delete host;
    EXPECT_EQ(before, LiveCount::Value());
  }

  int before = 0;
  CPaintHost* host = nullptr;
  CVerticalLayoutUI* root = nullptr;
  CControlUI* first = nullptr;
  CControlUI* second = nullptr;
};

TEST_F(AttachedTree, PlacementClearsPendingLayoutAndFiresOnSize) {
  EXPECT_EQ(host, second->Host());
  EXPECT_EQ(root, second->Parent());
  EXPECT_FALSE(root->IsLayoutPending());
  EXPECT_FALSE(second->IsLayoutPending());
  g_sizeEvents = 0;
  second->onSize += CountSize;
  first->SetFixedHeight(30);  // also when the value is new or unchanged, the parent relays out
  // The change only marks the parent; nothing is placed until the root's SetItemRect runs.
  EXPECT_TRUE(root->IsLayoutPending());
  // Reapplying the same rectangle still runs the pending layout: first grows to 30 rows, so second
  // moves to (0,30,200,100), and that one size change fires onSize once.
  root->SetItemRect(root->ItemRect(), false);
  EXPECT_FALSE(root->IsLayoutPending());
  EXPECT_EQ(1, g_sizeEvents);
  EXPECT_EQ(CUIRect(0, 30, 200, 100), second->ItemRect());
  first->SetFixedHeight(30);
  EXPECT_TRUE(root->IsLayoutPending());
}

TEST_F(AttachedTree, ChildAddedLaterIsAttachedAndFoundByName) {
  CControlUI* late = Make<CControlUI>(L"name=\"late\" text=\"old\"");
  // Adding to an already attached root attaches the child to the host at once, so the host's name
  // lookup finds it without a relayout.
  EXPECT_TRUE(root->Add(late));
  EXPECT_EQ(host, late->Host());
  EXPECT_EQ(late, host->ControlByName(L"late"));
  EXPECT_TRUE(root->SetSubControlText(L"late", L"new"));
  // Looking up "LATE" returns the text set through "late", so sub-control names match without
  // regard to case.
  EXPECT_EQ(std::wstring(L"new"), std::wstring(root->GetSubControlText(L"LATE")));
  EXPECT_TRUE(root->SetSubControlFixedWidth(L"late", 12));
  EXPECT_TRUE(root->SetSubControlFixedHeight(L"late", 7));
  EXPECT_TRUE(root->SetSubControlUserData(L"late", L"data"));
  EXPECT_EQ(12, root->GetSubControlFixedWidth(L"late"));
  EXPECT_EQ(7, root->GetSubControlFixedHeight(L"late"));
  EXPECT_EQ(std::wstring(L"data"), std::wstring(root->GetSubControlUserData(L"late")));
  // For an unknown name the setters return false, the size getters return -1 and the text getter
  // returns an empty string.
  EXPECT_FALSE(root->SetSubControlText(L"nobody", L"x"));
  EXPECT_EQ(-1, root->GetSubControlFixedWidth(L"nobody"));
  EXPECT_EQ(-1, root->GetSubControlFixedHeight(L"nobody"));
  EXPECT_TRUE(root->GetSubControlText(L"nobody").IsEmpty());
  // Deleting it makes the host forget it.
  EXPECT_TRUE(root->Remove(late));
  EXPECT_EQ(nullptr, host->ControlByName(L"late"));
}

TEST_F(AttachedTree, HidingTheFocusedControlDropsTheFocus) {
  second->RequestFocus();
  EXPECT_EQ(second, host->FocusedControl());
  EXPECT_TRUE(second->IsFocused());
  // Hiding clears both the host's focused control and the control's own focused state.
  second->SetVisible(false);
  EXPECT_EQ(nullptr, host->FocusedControl());
  EXPECT_FALSE(second->IsFocused());
  second->SetVisible(true);
  // Showing the control again does not give the focus back.
  EXPECT_EQ(nullptr, host->FocusedControl());

  // Hiding an ancestor does the same.
  first->RequestFocus();
  EXPECT_EQ(first, host->FocusedControl());
  // The root is an ancestor of first, so hiding it has the same effect as hiding first.
  root->SetVisible(false);
  EXPECT_EQ(nullptr, host->FocusedControl());
  root->SetVisible(true);
}

TEST_F(AttachedTree, TimerAndMenuEventsBecomeNotifications) {
  NotifyRecorder recorder;
  host->AddNotifyListener(&recorder);
  // Zero-initialised, so only the kind and wParam set below reach HandleEvent.
  UIEvent event = {};
  event.kind = UIEventKind::Timer;
  event.wParam = 7;
  second->HandleEvent(event);
  event.kind = UIEventKind::ContextMenu;
  second->HandleEvent(event);  // menus not used: nothing
  // Once the menu attribute is true, a ContextMenu event becomes a "menu" notification that
  // carries the event's wParam and names the control as sender.
  second->SetAttribute(L"menu", L"true");
  event.wParam = 3;
  second->HandleEvent(event);
  // Removed while the recorder is still alive, before its vectors are read.
  host->RemoveNotifyListener(&recorder);
  ASSERT_EQ(2u, recorder.types.size());
  EXPECT_EQ(L"timer", recorder.types[0]);
  EXPECT_EQ(7u, recorder.wParams[0]);
  EXPECT_EQ(L"menu", recorder.types[1]);
  EXPECT_EQ(3u, recorder.wParams[1]);
  EXPECT_EQ(second, recorder.senders[1]);
}

TEST_F(AttachedTree, DelayedDestroyHandsTheChildToTheHost) {
  root->SetDelayedDestroy(true);
  const int live = LiveCount::Value();
  EXPECT_TRUE(root->Remove(second));
  // Remove returns true and unparents the child, but the count is unchanged; the TearDown count
  // check then passes only if the host frees it when it is deleted.
  EXPECT_EQ(live, LiveCount::Value());  // still alive, deleted later by the host
  EXPECT_EQ(nullptr, second->Parent());
  EXPECT_EQ(1, root->Count());
}

TEST_F(AttachedTree, CoverJoinsTheHostWithItsControlAsParent) {
  CControlUI* cover = Make<CControlUI>(L"name=\"cover\" float=\"true\" pos=\"5,5,15,15\"");
  // SetCover joins the cover to the host and makes first its parent without any Add on a
  // container.
  first->SetCover(cover);
  EXPECT_EQ(host, cover->Host());
  EXPECT_EQ(first, cover->Parent());
  EXPECT_EQ(cover, host->ControlByName(L"cover"));
  // The relayout places the cover from its pos relative to first, which sits at (0,0,200,20),
  // giving (5,5,15,15).
  root->SetItemRect(root->ItemRect(), false);
  EXPECT_EQ(CUIRect(5, 5, 15, 15), cover->ItemRect());
  POINT pt = {8, 8};
  // (8,8) lies in both first and the cover; the cover is returned, so it is hit-tested above its
  // control.
  EXPECT_EQ(cover, host->ControlAt(pt));
}

// A visible top-level window to watch what controls invalidate.
class InvalidationTest : public AttachedTree {
protected:
  void SetUp() override {
    AttachedTree::SetUp();
    // The window is 300 by 200, larger than the root, so control rectangles are never cut by the
    // window edge.
    window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"controls", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    host->Attach(window);
    // Clears any update region that creation and attaching left, so Dirty reports only what the
    // test itself invalidates.
    Validate();
  }
  void TearDown() override {
    // The host is deleted while the window still exists; the window is destroyed afterwards.
    AttachedTree::TearDown();
    DestroyWindow(window);
  }
  void Validate() { ValidateRect(window, nullptr); }
  CUIRect Dirty() {
    RECT rc = {0, 0, 0, 0};
    // FALSE asks for no erase; with nothing pending the rectangle comes back empty, matching
    // CUIRect().
    GetUpdateRect(window, &rc, FALSE);
    return rc;
  }
  HWND window = nullptr;
};

TEST_F(InvalidationTest, MoveRepaintsOldAndNewPlaceClippedToAncestors) {
  EXPECT_EQ(CUIRect(0, 0, 200, 20), first->ItemRect());
  // With false the rectangle moves to (0,5,200,25), but nothing is invalidated.
  first->MoveBy(0, 5, false);
  EXPECT_EQ(CUIRect(), Dirty());
  first->MoveBy(0, 5, true);
  // Old (0,5,200,25) and new (0,10,200,30) unite to (0,5,200,30).
  EXPECT_EQ(CUIRect(0, 5, 200, 30), Dirty());
  Validate();
  first->MoveBy(-10, 0, true);  // partly outside the root on the left: clipped to it
  // New (-10,10,190,30) and old (0,10,200,30) unite to (-10,10,200,30), and the root's left edge
  // at 0 cuts this to (0,10,200,30).
  EXPECT_EQ(CUIRect(0, 10, 200, 30), Dirty());
  root->SetVisible(false);
  Validate();
  first->MoveBy(5, 0, true);  // hidden: nothing
  EXPECT_EQ(CUIRect(), Dirty());
}

TEST_F(InvalidationTest, SettersRepaintTheControl) {
  second->SetText(L"new text");
  EXPECT_EQ(CUIRect(0, 20, 200, 100), Dirty());
  Validate();
  second->SetText(L"new text");  // unchanged
  EXPECT_EQ(CUIRect(), Dirty());
  second->SetItemRect(CUIRect(300, 300, 400, 400), true);  // only the old place lies in the root
  // The new place (300,300,400,400) lies outside the root, so only the old rectangle is dirtied.
  EXPECT_EQ(CUIRect(0, 20, 200, 100), Dirty());
  Validate();
  second->SetBackgroundColor(0xFF00FF00);  // outside every ancestor: nothing
  EXPECT_EQ(CUIRect(), Dirty());
  second->SetItemRect(CUIRect(10, 30, 50, 60), true);
  EXPECT_EQ(CUIRect(10, 30, 200, 100), Dirty());
}

class SeparatorDrag : public ::testing::Test {
protected:
  void SetUp() override {
    host = new CPaintHost();
    // The root is 200 by 200; pane is 50 rows high with a 4-row band, and side is 60 by 30 with a
    // 3-column band and sepimm set.
    root = Make<CVerticalLayoutUI>();
    pane = Make<CVerticalLayoutUI>(L"sepheight=\"4\" height=\"50\" minheight=\"20\" maxheight=\"90\"");
    side = Make<CHorizontalLayoutUI>(L"sepwidth=\"-3\" height=\"30\" width=\"60\" sepimm=\"true\"");
    EXPECT_TRUE(root->Add(pane));
    EXPECT_TRUE(root->Add(side));
    EXPECT_TRUE(host->AttachRoot(root));
    root->SetItemRect(CUIRect(0, 0, 200, 200), false);
  }
  void TearDown() override { delete host; }

  void Send(CControlUI* control, int kind, LONG x, LONG y) {
    // Sent straight to the control's HandleEvent with the control as sender, without going through
    // the host.
    UIEvent event = {};
    event.kind = kind;
    event.sender = control;
    event.mousePoint = {x, y};
    control->HandleEvent(event);
  }

  CPaintHost* host = nullptr;
  CVerticalLayoutUI* root = nullptr;
  CVerticalLayoutUI* pane = nullptr;
  CHorizontalLayoutUI* side = nullptr;
};

TEST_F(SeparatorDrag, BandsAndCursorFlags) {
  EXPECT_EQ(CUIRect(0, 0, 200, 50), pane->ItemRect());
  // A positive sepheight puts the band on the bottom rows: 50 - 4 = 46.
  EXPECT_EQ(CUIRect(0, 46, 200, 50), pane->SeparatorRect(false));
  EXPECT_EQ(CUIRect(0, 50, 60, 80), side->ItemRect());
  // Side starts below pane at row 50; the negative sepwidth puts a 3-column band on its left edge,
  // columns 0 to 2.
  EXPECT_EQ(CUIRect(0, 50, 3, 80), side->SeparatorRect(false));
  // The band makes pane report SetCursor; disabling pane clears it, and the root has no band at
  // all.
  EXPECT_EQ(static_cast<UINT>(ControlFlagSetCursor), pane->ControlFlags());
  pane->SetEnabled(false);
  EXPECT_EQ(0u, pane->ControlFlags());
  EXPECT_EQ(0u, root->ControlFlags());
}

TEST_F(SeparatorDrag, DraggingTheBottomBandGrowsTheFixedHeight) {
  Send(pane, UIEventKind::ButtonDown, 100, 48);  // 2 pixels above the bottom edge
  EXPECT_EQ(1, host->PostPaintCount());           // preview mode
  Send(pane, UIEventKind::MouseMove, 100, 60);    // in one step to 10 pixels below the edge
  // 50 + (60 - 48) = 62.
  EXPECT_EQ(62, pane->FixedHeight());
  Send(pane, UIEventKind::MouseMove, 100, 63);    // less than 4 below the new edge: ignored
  EXPECT_EQ(62, pane->FixedHeight());
  EXPECT_EQ(CUIRect(0, 0, 200, 50), pane->ItemRect());  // the rectangle waits for the release
  Send(pane, UIEventKind::MouseMove, 100, 200);   // past the maximum: held at 90
  // 50 + (200 - 48) = 202, which is clamped to maxheight 90.
  EXPECT_EQ(90, pane->FixedHeight());
  Send(pane, UIEventKind::MouseMove, 100, 250);   // already at the maximum: ignored
  EXPECT_EQ(90, pane->FixedHeight());
  Send(pane, UIEventKind::ButtonUp, 100, 250);
  // Release ends the preview and applies the height, so the rectangle becomes (0,0,200,90).
  EXPECT_EQ(0, host->PostPaintCount());
  EXPECT_EQ(CUIRect(0, 0, 200, 90), pane->ItemRect());
  root->SetItemRect(root->ItemRect(), false);
  // The fixed height is now 90, so a relayout keeps that rectangle.
  EXPECT_EQ(CUIRect(0, 0, 200, 90), pane->ItemRect());
}

TEST_F(SeparatorDrag, PressOutsideTheBandIsNotADrag) {
  // Row 40 lies above the band, which starts at 46, so no drag starts: the height stays 50 and no
  // preview is posted.
  Send(pane, UIEventKind::ButtonDown, 100, 40);
  Send(pane, UIEventKind::MouseMove, 100, 80);
  EXPECT_EQ(50, pane->FixedHeight());
  EXPECT_EQ(0, host->PostPaintCount());
}

TEST_F(SeparatorDrag, ImmediateLeftBandFollowsTheMouse) {
  Send(side, UIEventKind::ButtonDown, 1, 60);
  // With sepimm set, no preview entry is posted.
  EXPECT_EQ(0, host->PostPaintCount());
  Send(side, UIEventKind::MouseMove, 11, 60);  // moving the left edge right narrows the layout
  // Moving by 11 - 1 = 10 columns gives 60 - 10 = 50; the left edge moves to 10 while the right
  // edge stays at 60.
  EXPECT_EQ(50, side->FixedWidth());
  EXPECT_EQ(CUIRect(10, 50, 60, 80), side->ItemRect());
  Send(side, UIEventKind::ButtonUp, 11, 60);
  EXPECT_EQ(50, side->FixedWidth());
}

}  // namespace
