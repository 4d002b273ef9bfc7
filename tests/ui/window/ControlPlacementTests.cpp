/*
 * Tests how CControlUI and CContainerUI place, show and enable controls, and how they search a
 * tree, pass events up and handle their own lifetime. Each test builds a small tree, usually with
 * Make, and calls AttachHost(nullptr, nullptr, ...) when placement or events must reach the root.
 * It then checks rectangles, flags, FindControl results or the LiveCount total, and ends with
 * DeleteSelf on the root. The SearchTree fixture builds the same four-child root before each test
 * and deletes it afterwards. The FindControl callbacks return the control to accept it or nullptr
 * to pass over it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/window/ControlUI.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Records the events that reach it, as a root would see them bubbling up.
class EventRecorder : public Counted<CContainerUI> {
public:
  // The copy is pushed before the base class runs, so `seen` holds the event as it arrived at the
  // root.
  void ProcessEvent(UIEvent& event) override {
    seen.push_back(event);
    CContainerUI::ProcessEvent(event);
  }
  std::vector<UIEvent> seen;
};

// Returning a non-null control ends the search with that control as the result (see
// FirstAcceptEndsTheSearch).
CControlUI* AcceptAll(CControlUI* control, void*) {
  return control;
}

// Always returns nullptr so the walk never stops, and `visited` ends up holding the full visit
// order.
CControlUI* CollectAll(CControlUI* control, void* data) {
  static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
  return nullptr;
}

CControlUI* Reject(CControlUI*, void*) {
  return nullptr;
}

// An inverted side is clamped to zero size at its start: in (10,10,5,20) right 5 < left 10 becomes
// 10, and in (10,30,20,20) bottom 20 < top 30 becomes 30.
TEST(ControlPlacement, InvertedRectangleIsCorrected) {
  CControlUI control;
  control.SetItemRect(CUIRect(10, 10, 5, 20));
  EXPECT_EQ(CUIRect(10, 10, 10, 20), control.ItemRect());
  control.SetItemRect(CUIRect(10, 30, 20, 20));
  EXPECT_EQ(CUIRect(10, 30, 20, 30), control.ItemRect());
}

// Once the control floats with no parent, the later SetItemRect leaves the rectangle at (1,2,3,4).
TEST(ControlPlacement, FloatingWithoutParentKeepsItsRectangle) {
  CControlUI control;
  control.SetItemRect(CUIRect(1, 2, 3, 4));
  control.SetFloat(true);
  control.SetItemRect(CUIRect(10, 10, 50, 50));
  EXPECT_EQ(CUIRect(1, 2, 3, 4), control.ItemRect());
}

TEST(ControlPlacement, RelativeRectAndMoveBy) {
  CContainerUI* parent = Make<CContainerUI>();
  CControlUI* child = Make<CControlUI>();
  ASSERT_TRUE(parent->Add(child));
  parent->AttachHost(nullptr, nullptr, false);
  parent->SetItemRect(CUIRect(100, 50, 300, 250), false);
  // The child fills the parent's 200 x 200 area, measured from the parent's top-left corner
  // (100,50).
  EXPECT_EQ(CUIRect(0, 0, 200, 200), child->RelativeRect());
  // Both rectangles shift by (5,-3): 100+5 = 105 and 50-3 = 47, so the child moves with its
  // parent.
  parent->MoveBy(5, -3, false);
  EXPECT_EQ(CUIRect(105, 47, 305, 247), parent->ItemRect());
  EXPECT_EQ(CUIRect(105, 47, 305, 247), child->ItemRect());
  parent->DeleteSelf();
}

TEST(ControlPlacement, CoverFollowsItsControl) {
  CControlUI* control = Make<CControlUI>();
  CControlUI* cover = Make<CControlUI>(L"maxwidth=\"30\" minheight=\"80\"");
  control->SetCover(cover);
  EXPECT_EQ(cover, control->Cover());
  // Placing a cover needs an attached control: the host is what makes placement complete.
  control->SetItemRect(CUIRect(10, 10, 110, 60), false);
  EXPECT_EQ(CUIRect(), cover->ItemRect());
  control->SetCover(control->Cover());  // same cover: nothing happens
  EXPECT_EQ(cover, control->Cover());
  const int before = LiveCount::Value();
  control->SetCover(nullptr);  // the old cover is deleted
  EXPECT_EQ(before - 1, LiveCount::Value());
  control->DeleteSelf();
}

// Hiding reaches every level: the nested container, its leaf and the leaf's cover.
TEST(ControlVisibility, HidingAContainerHidesItsDescendants) {
  CContainerUI* root = Make<CContainerUI>();
  CContainerUI* middle = Make<CContainerUI>();
  CControlUI* leaf = Make<CControlUI>();
  CControlUI* cover = Make<CControlUI>();
  leaf->SetCover(cover);
  ASSERT_TRUE(middle->Add(leaf));
  ASSERT_TRUE(root->Add(middle));
  root->SetVisible(false);
  EXPECT_FALSE(middle->IsVisible());
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_FALSE(cover->IsVisible());
  // A child added to a hidden container inherits the hiding.
  CControlUI* late = Make<CControlUI>();
  ASSERT_TRUE(middle->Add(late));
  EXPECT_FALSE(late->IsVisible());
  // Showing the root again restores every control that was hidden only through it.
  root->SetVisible(true);
  EXPECT_TRUE(leaf->IsVisible());
  EXPECT_TRUE(cover->IsVisible());
  EXPECT_TRUE(late->IsVisible());
  // Own visibility survives the parent's.
  leaf->SetVisible(false);
  root->SetVisible(false);
  root->SetVisible(true);
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_FALSE(cover->IsVisible());
  root->DeleteSelf();
}

// Activate succeeds only while the control is both enabled and visible, and a disabled control
// also refuses the keyboard.
TEST(ControlVisibility, DisabledControlRefusesKeyboardAndActivation) {
  CControlUI control;
  EXPECT_TRUE(control.Activate());
  control.SetEnabled(false);
  EXPECT_FALSE(control.IsKeyboardEnabled());
  EXPECT_FALSE(control.Activate());
  control.SetEnabled(true);
  control.SetVisible(false);
  EXPECT_FALSE(control.Activate());
}

class SearchTree : public ::testing::Test {
protected:
  // root (0,0)-(200,100), inset 10; a at (10,10)-(100,90); b floating over the inset corner;
  // c hidden; d disabled.
  void SetUp() override {
    root = Make<CContainerUI>(L"inset=\"10,10,10,10\" name=\"root\"");
    a = Make<CControlUI>(L"name=\"a\" maxwidth=\"90\"");
    b = Make<CControlUI>(L"name=\"b\" float=\"true\" pos=\"0,0,20,20\"");
    c = Make<CControlUI>(L"name=\"c\" visible=\"false\"");
    d = Make<CControlUI>(L"name=\"d\" enabled=\"false\" maxwidth=\"30\"");
    for (CControlUI* child : {a, b, c, d}) {
      EXPECT_TRUE(root->Add(child));
    }
    root->AttachHost(nullptr, nullptr, false);
    // With inset 10, a gets x 10..100 from maxwidth 90 and d gets x 10..40 from maxwidth 30. Both
    // start at the inset's left edge, so d overlaps a. Floating b keeps its pos (0,0,20,20),
    // measured from the root's corner and not from the inset.
    root->SetItemRect(CUIRect(0, 0, 200, 100), false);
  }
  void TearDown() override { root->DeleteSelf(); }

  // The point goes in as the callback data, and `extra` is combined with the hit-test and
  // visibility flags.
  CControlUI* HitTest(LONG x, LONG y, UINT extra = 0) {
    POINT pt = {x, y};
    return root->FindControl(AcceptAll, &pt, FindHitTest | FindVisible | extra);
  }

  CContainerUI* root = nullptr;
  CControlUI* a = nullptr;
  CControlUI* b = nullptr;
  CControlUI* c = nullptr;
  CControlUI* d = nullptr;
};

TEST_F(SearchTree, ChildrenArePlacedAsExpected) {
  EXPECT_EQ(CUIRect(10, 10, 100, 90), a->ItemRect());
  EXPECT_EQ(CUIRect(0, 0, 20, 20), b->ItemRect());
  EXPECT_EQ(CUIRect(10, 10, 40, 90), d->ItemRect());
}

TEST_F(SearchTree, WalkVisitsChildrenFirstThenTheContainer) {
  std::vector<CControlUI*> visited;
  EXPECT_EQ(nullptr, root->FindControl(CollectAll, &visited, 0));
  // By default children come first in the order they were added, then the container. FindMeFirst |
  // FindTopFirst reverses both.
  EXPECT_EQ((std::vector<CControlUI*>{a, b, c, d, root}), visited);
  visited.clear();
  root->FindControl(CollectAll, &visited, FindMeFirst | FindTopFirst);
  EXPECT_EQ((std::vector<CControlUI*>{root, d, c, b, a}), visited);
  visited.clear();
  // Hidden c and disabled d are skipped; the root passes both filters and is still visited.
  root->FindControl(CollectAll, &visited, FindVisible | FindEnabled);
  EXPECT_EQ((std::vector<CControlUI*>{a, b, root}), visited);
}

TEST_F(SearchTree, FirstAcceptEndsTheSearch) {
  EXPECT_EQ(a, root->FindControl(AcceptAll, nullptr, 0));
  EXPECT_EQ(root, root->FindControl(AcceptAll, nullptr, FindMeFirst));
  EXPECT_EQ(d, root->FindControl(AcceptAll, nullptr, FindTopFirst));
  EXPECT_EQ(nullptr, root->FindControl(Reject, nullptr, 0));
}

TEST_F(SearchTree, UpdateTestSkipsAcceptedControls) {
  // The callback accepts everything, so every control is skipped, the container first.
  EXPECT_EQ(nullptr, root->FindControl(AcceptAll, nullptr, FindUpdateTest));
}

TEST_F(SearchTree, HitTests) {
  EXPECT_EQ(a, HitTest(50, 50));
  // d was added after a, so FindTopFirst reaches it first at (20,50). Adding FindEnabled skips d
  // and falls back to a.
  EXPECT_EQ(d, HitTest(20, 50, FindTopFirst));  // d lies over a
  EXPECT_EQ(a, HitTest(20, 50, FindTopFirst | FindEnabled));
  // (5,5) lies in the inset but inside b's 0..20 rectangle.
  EXPECT_EQ(b, HitTest(5, 5));                  // floating child in the inset
  // x 150 is right of a (ends at 100) and d (ends at 40) but still inside the root.
  EXPECT_EQ(root, HitTest(150, 50));            // no child there
  EXPECT_EQ(nullptr, HitTest(250, 50));         // outside
  // y 95 lies below the inset's bottom edge at 90, so only the root covers it.
  EXPECT_EQ(root, HitTest(150, 95));            // inset
}

TEST_F(SearchTree, HitInTheInsetDoesNotReturnANonFloatingChild) {
  // Widen a into the inset: a point there still belongs to the container.
  a->SetItemRect(CUIRect(0, 10, 100, 90), false);
  // x 5 is inside the 10-pixel inset, while x 15 is past it and inside a's widened rectangle.
  EXPECT_EQ(root, HitTest(5, 50));
  EXPECT_EQ(a, HitTest(15, 50));
}

TEST_F(SearchTree, MouseDisabledControlsAreNotHitButTheirCoverIs) {
  CControlUI* cover = Make<CControlUI>();
  a->SetCover(cover);
  a->SetMouseEnabled(false);
  cover->SetItemRect(CUIRect(20, 20, 30, 30), false);
  // The cover at (20,20)-(30,30) is still hit even though a itself refuses the mouse.
  EXPECT_EQ(cover, HitTest(25, 25));
  EXPECT_EQ(root, HitTest(50, 50));
  // With the root's children cut off from the mouse, the cover is no longer hit either. Once the
  // root also refuses the mouse, nothing is returned.
  root->SetMouseChildEnabled(false);
  EXPECT_EQ(root, HitTest(25, 25));
  root->SetMouseEnabled(false);
  EXPECT_EQ(nullptr, HitTest(25, 25));
}

TEST(ControlEvents, UnhandledEventsBubbleUpUnchanged) {
  EventRecorder* root = new EventRecorder();
  CContainerUI* middle = Make<CContainerUI>();
  CControlUI* leaf = Make<CControlUI>();
  ASSERT_TRUE(middle->Add(leaf));
  ASSERT_TRUE(root->Add(middle));
  root->AttachHost(nullptr, nullptr, false);

  // Zero-initialised, so every field not set below is zero in the recorded copy.
  UIEvent event = {};
  event.kind = UIEventKind::ButtonDown;
  event.sender = leaf;
  event.mousePoint = {3, 4};
  event.wParam = 7;
  leaf->HandleEvent(event);
  // The event passed through middle untouched and reached the root exactly once, with its kind,
  // sender, point and wParam unchanged.
  ASSERT_EQ(1u, root->seen.size());
  EXPECT_EQ(UIEventKind::ButtonDown, root->seen[0].kind);
  EXPECT_EQ(leaf, root->seen[0].sender);
  EXPECT_EQ(3, root->seen[0].mousePoint.x);
  EXPECT_EQ(7u, root->seen[0].wParam);

  // Focus events stay with the control.
  event.kind = UIEventKind::SetFocus;
  leaf->HandleEvent(event);
  EXPECT_TRUE(leaf->IsFocused());
  event.kind = UIEventKind::KillFocus;
  leaf->HandleEvent(event);
  EXPECT_FALSE(leaf->IsFocused());
  // Still one event: SetFocus and KillFocus only changed the leaf's focus state and did not reach
  // the root.
  EXPECT_EQ(1u, root->seen.size());

  // A mouse event given to a container that refuses the mouse goes straight to its parent.
  middle->SetMouseEnabled(false);
  event.kind = UIEventKind::MouseMove;
  event.sender = middle;
  middle->HandleEvent(event);
  ASSERT_EQ(2u, root->seen.size());
  EXPECT_EQ(middle, root->seen[1].sender);
  root->DeleteSelf();
}

// A false return from an onEvent delegate stops the event, as the next test shows with `seen`
// staying empty.
bool RefuseEvent(void*) {
  return false;
}

TEST(ControlEvents, OnEventDelegateCanSwallowTheEvent) {
  EventRecorder* root = new EventRecorder();
  CControlUI* leaf = Make<CControlUI>();
  ASSERT_TRUE(root->Add(leaf));
  root->AttachHost(nullptr, nullptr, false);
  leaf->onEvent += RefuseEvent;
  UIEvent event = {};
  event.kind = UIEventKind::ButtonUp;
  leaf->HandleEvent(event);
  EXPECT_TRUE(root->seen.empty());
  root->DeleteSelf();
}

int g_initialised = 0;
bool CountInit(void*) {
  ++g_initialised;
  return true;
}

TEST(ControlLifecycle, AttachWithInitInitialisesChildrenWithAParent) {
  // Reset because this global keeps its value across tests.
  g_initialised = 0;
  CContainerUI* root = Make<CContainerUI>();
  CControlUI* child = Make<CControlUI>();
  child->onInit += CountInit;
  root->onInit += CountInit;
  ASSERT_TRUE(root->Add(child));
  root->AttachHost(nullptr, nullptr, true);
  // The root has no parent and is not initialised; its child is.
  EXPECT_EQ(1, g_initialised);
  EXPECT_EQ(root, child->Parent());
  root->DeleteSelf();
}

int g_destroyed = 0;
bool CountDestroy(void*) {
  ++g_destroyed;
  return true;
}

TEST(ControlLifecycle, DestructionDeletesCoverAndFiresOnDestroy) {
  g_destroyed = 0;
  const int before = LiveCount::Value();
  CControlUI* control = Make<CControlUI>();
  CControlUI* cover = Make<CControlUI>();
  control->onDestroy += CountDestroy;
  cover->onDestroy += CountDestroy;
  control->SetCover(cover);
  control->SetAttribute(L"custom", L"value");
  control->DeleteSelf();
  // One onDestroy each for the control and the cover it owns. LiveCount returning to its starting
  // value shows both objects were freed.
  EXPECT_EQ(2, g_destroyed);
  EXPECT_EQ(before, LiveCount::Value());
}

}  // namespace
