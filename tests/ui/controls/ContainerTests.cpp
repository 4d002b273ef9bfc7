/*
 * Tests the container's child list and its vertical and horizontal layouts: indexing, lookup,
 * insertion, moving, removal with and without destruction, and hard cases. The hard cases are
 * children removed during a search or layout, a thousand nested levels and ten thousand siblings.
 * Most tests read LiveCount before making controls with Make and compare it at the end. A test
 * therefore passes only when every control it made has been destroyed, either by a container or by
 * the test's own DeleteSelf. The last test checks the virtual slot order of the container's
 * operations and of IContainerUI's child-list methods.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>
#include <string.h>

#include <vector>

#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/VerticalLayoutUI.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Copies the children in index order so a whole list can be checked with one EXPECT_EQ.
std::vector<CControlUI*> Children(const CContainerUI& container) {
  std::vector<CControlUI*> result;
  for (int i = 0; i < container.Count(); ++i) {
    result.push_back(container.ItemAt(i));
  }
  return result;
}

// Fixture holding a container with five plain children added in order, so c[i] starts at index i.
class ChildList : public ::testing::Test {
protected:
  void SetUp() override {
    // Read before any control is made, so TearDown's comparison covers the container and all five
    // children.
    before = LiveCount::Value();
    container = Make<CContainerUI>();
    for (CControlUI*& child : c) {
      child = Make<CControlUI>();
      EXPECT_TRUE(container->Add(child));
    }
  }
  void TearDown() override {
    // The container deletes the children it still holds. Tests that take children out without
    // destroying them, or turn auto-destroy off, must delete those children themselves or this
    // check fails.
    container->DeleteSelf();
    EXPECT_EQ(before, LiveCount::Value());
  }

  int before = 0;
  CContainerUI* container = nullptr;
  CControlUI* c[5] = {};
};

TEST_F(ChildList, IndexesAndLookups) {
  EXPECT_EQ(5, container->Count());
  EXPECT_EQ(c[2], container->ItemAt(2));
  // Indexes out of range on either side give null.
  EXPECT_EQ(nullptr, container->ItemAt(-1));
  EXPECT_EQ(nullptr, container->ItemAt(5));
  EXPECT_EQ(3, container->IndexOf(c[3]));
  EXPECT_EQ(-1, container->IndexOf(container));
  EXPECT_FALSE(container->Add(nullptr));
  EXPECT_FALSE(container->Insert(nullptr, 0));
  // The interface name gives the IContainerUI base pointer, while the class names give the object
  // itself.
  EXPECT_EQ(static_cast<IContainerUI*>(container), container->FindInterface(L"IContainer"));
  EXPECT_EQ(container, container->FindInterface(L"Container"));
  EXPECT_EQ(container, container->FindInterface(L"Control"));
  EXPECT_EQ(-1, container->FindSelectable(5, true));  // no list items here
}

TEST_F(ChildList, InsertAndMove) {
  CControlUI* extra = Make<CControlUI>();
  // Inserting at 1 shifts c[1] and every later child one place right.
  EXPECT_TRUE(container->Insert(extra, 1));
  EXPECT_EQ((std::vector<CControlUI*>{c[0], extra, c[1], c[2], c[3], c[4]}), Children(*container));
  // In a list of six, index 5 is the last place; the other children close up around the gap.
  EXPECT_TRUE(container->MoveItem(extra, 5));
  EXPECT_EQ((std::vector<CControlUI*>{c[0], c[1], c[2], c[3], c[4], extra}), Children(*container));
  EXPECT_FALSE(container->MoveItem(container, 0));
  // Block of two starting at c[1] moved to index 3.
  EXPECT_TRUE(container->MoveItems(c[1], 2, 3));
  // Taking c[1],c[2] out of {c0,c1,c2,c3,c4,extra} leaves {c0,c3,c4,extra}, and putting the block
  // back starting at index 3 gives this order.
  EXPECT_EQ((std::vector<CControlUI*>{c[0], c[3], c[4], c[1], c[2], extra}), Children(*container));
  EXPECT_TRUE(container->MoveItems(c[1], 2, 3));  // already there
  EXPECT_FALSE(container->MoveItems(nullptr, 1, 0));
  EXPECT_FALSE(container->MoveItems(c[0], -1, 0));
  EXPECT_FALSE(container->MoveItems(c[0], 1, -1));
  // c[4] is at index 2, so five items from there would need indexes 2 to 6, past the last child at
  // 5.
  EXPECT_FALSE(container->MoveItems(c[4], 5, 0));  // does not fit at its old place
  // A block of two starting at index 5 would need index 6, which does not exist among six
  // children.
  EXPECT_FALSE(container->MoveItems(c[0], 2, 5));  // does not fit at its new place
  // Failed moves leave the order untouched.
  EXPECT_EQ((std::vector<CControlUI*>{c[0], c[3], c[4], c[1], c[2], extra}), Children(*container));
}

TEST_F(ChildList, RemoveDeletesUnlessKeptAlive) {
  // Baseline taken after SetUp, so each drop below counts only the children this test destroys.
  const int live = LiveCount::Value();
  // With true the child is taken out but not destroyed, so the count stays the same.
  EXPECT_TRUE(container->Remove(c[1], true));
  EXPECT_EQ(live, LiveCount::Value());
  c[1]->DeleteSelf();  // back in the caller's ownership
  EXPECT_TRUE(container->Remove(c[2]));
  // Two fewer: c[1] deleted by the test, c[2] destroyed by Remove's default.
  EXPECT_EQ(live - 2, LiveCount::Value());
  EXPECT_FALSE(container->Remove(c[2]));  // no longer a child
  EXPECT_FALSE(container->Remove(nullptr));
  EXPECT_FALSE(container->RemoveAt(7));
  // Index 0 is now c[0]; destroying it makes three controls gone in all.
  EXPECT_TRUE(container->RemoveAt(0));
  EXPECT_EQ((std::vector<CControlUI*>{c[3], c[4]}), Children(*container));
  EXPECT_EQ(live - 3, LiveCount::Value());
}

TEST_F(ChildList, RemoveAllWithoutAutoDestroyOnlyForgets) {
  // Without auto-destroy, RemoveAll only empties the list and the children stay alive.
  container->SetAutoDestroy(false);
  const int live = LiveCount::Value();
  container->RemoveAll();
  EXPECT_EQ(0, container->Count());
  EXPECT_EQ(live, LiveCount::Value());
  for (CControlUI* child : c) {
    // The five children now belong to the test and must be deleted here to balance TearDown's
    // count.
    child->DeleteSelf();
  }
  container->SetAutoDestroy(true);
}

TEST_F(ChildList, RemoveAllDeletesEveryChild) {
  const int live = LiveCount::Value();
  container->RemoveAll();
  EXPECT_EQ(0, container->Count());
  EXPECT_EQ(live - 5, LiveCount::Value());
}

// Shared by RemoveVisited and the test: the searched container and the children taken out of it.
// They are deleted only after the search returns, so no pointer the search still holds is freed.
struct Removal {
  CContainerUI* container;
  std::vector<CControlUI*> removed;  // kept alive until the search is over
};

// A search callback that takes each visited child out of its container while the container is
// still walking its list.
CControlUI* RemoveVisited(CControlUI* control, void* data) {
  Removal* removal = static_cast<Removal*>(data);
  // The search also offers the container itself, which is skipped. A child is recorded only when
  // removal succeeded, so none is deleted twice.
  if (control != removal->container && removal->container->Remove(control, true)) {
    removal->removed.push_back(control);
  }
  // Returning null lets the search go on.
  return nullptr;
}

TEST_F(ChildList, RemovingChildrenDuringASearchDoesNotCrash) {
  for (UINT flags : {0u, static_cast<UINT>(FindTopFirst)}) {
    Removal removal = {container, {}};
    // The search is repeated until the list is empty, so the test does not depend on one pass
    // reaching every child after removals.
    while (container->Count() > 0) {
      EXPECT_EQ(nullptr, container->FindControl(RemoveVisited, &removal, flags));
    }
    for (CControlUI* control : removal.removed) {
      control->DeleteSelf();
    }
    // The first round empties the container, so the FindTopFirst round meets no children and
    // records none.
    EXPECT_EQ(flags == 0 ? 5u : 0u, removal.removed.size());
  }
}

// Removes its sibling at the next position when it is placed, as an application handler might.
class SiblingRemover : public Counted<CControlUI> {
public:
  // Places itself first, then removes the child after it while the parent's layout is still
  // running.
  void SetItemRect(const CUIRect& rect, bool invalidate) override {
    CControlUI::SetItemRect(rect, invalidate);
    // Only ever added to a layout container in this file, so the cast holds here.
    CContainerUI* container = static_cast<CContainerUI*>(Parent());
    const int index = container->IndexOf(this);
    container->RemoveAt(index + 1);
  }
};

TEST(ContainerBadInput, ChildRemovedDuringLayoutIsNotPlaced) {
  for (bool vertical : {true, false}) {
    const int before = LiveCount::Value();
    CContainerUI* layout = vertical ? static_cast<CContainerUI*>(Make<CVerticalLayoutUI>())
                                    : static_cast<CContainerUI*>(Make<CHorizontalLayoutUI>());
    // Added first so that, once placed, it removes the second child before layout reaches it.
    ASSERT_TRUE(layout->Add(new SiblingRemover()));
    ASSERT_TRUE(layout->Add(Make<CControlUI>()));
    ASSERT_TRUE(layout->Add(Make<CControlUI>()));
    layout->AttachHost(nullptr, nullptr, false);
    // Three children share 90 pixels, 30 each. The removed child is not placed, so the last child
    // lands directly after the first, at 30..60 along the layout's axis.
    layout->SetItemRect(CUIRect(0, 0, 90, 90), false);
    // The placed child took out its next sibling; the one after it was still placed.
    EXPECT_EQ(2, layout->Count()) << vertical;
    // It keeps the share computed before the removal.
    EXPECT_EQ(vertical ? CUIRect(0, 30, 90, 60) : CUIRect(30, 0, 60, 90), layout->ItemAt(1)->ItemRect()) << vertical;
    // Deletes the two remaining children; RemoveAt already destroyed the third.
    layout->DeleteSelf();
    EXPECT_EQ(before, LiveCount::Value());
  }
}

// cb is set to the extended structure's size, so GetProcessMemoryInfo also fills PrivateUsage.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return counters.PrivateUsage;
}

// Counts every control offered to it and never stops the search.
CControlUI* CountVisits(CControlUI*, void* data) {
  ++*static_cast<int*>(data);
  return nullptr;
}

TEST(ContainerBadInput, ThousandNestedLevels) {
  const int before = LiveCount::Value();
  const SIZE_T bytesBefore = PrivateBytes();
  for (int round = 0; round < 3; ++round) {
    // Containers alternate horizontal and vertical, 1000 levels under root, with one plain leaf at
    // the bottom.
    CVerticalLayoutUI* root = Make<CVerticalLayoutUI>();
    CContainerUI* deepest = root;
    for (int level = 0; level < 1000; ++level) {
      CContainerUI* next = level % 2 == 0 ? static_cast<CContainerUI*>(Make<CHorizontalLayoutUI>())
                                          : static_cast<CContainerUI*>(Make<CVerticalLayoutUI>());
      ASSERT_TRUE(deepest->Add(next));
      deepest = next;
    }
    CControlUI* leaf = Make<CControlUI>();
    ASSERT_TRUE(deepest->Add(leaf));
    root->AttachHost(nullptr, nullptr, true);
    root->SetItemRect(CUIRect(0, 0, 400, 300), false);
    // Each level holds one child that fills it, so the root's whole rectangle reaches the leaf.
    EXPECT_EQ(CUIRect(0, 0, 400, 300), leaf->ItemRect());

    int visits = 0;
    root->FindControl(CountVisits, &visits, FindVisible);
    // 1002 = the root, 1000 nested containers and the leaf.
    EXPECT_EQ(1002, visits);
    POINT pt = {10, 10};
    // The callback returns whatever it is offered; the hit test at (10,10) must reach the leaf
    // through every level.
    EXPECT_EQ(leaf, root->FindControl([](CControlUI* c, void*) { return c; }, &pt, FindHitTest | FindVisible));
    root->SetVisible(false);
    // Hiding the root hides the leaf 1001 levels down, and showing it again restores it.
    EXPECT_FALSE(leaf->IsVisible());
    root->SetVisible(true);
    EXPECT_TRUE(leaf->IsVisible());
    root->DeleteSelf();
    EXPECT_EQ(before, LiveCount::Value());
  }
  // Three rounds of a thousand containers leave no lasting growth (generous slack for the heap).
  EXPECT_LT(PrivateBytes(), bytesBefore + 4 * 1024 * 1024);
}

TEST(ContainerBadInput, TenThousandSiblings) {
  const int before = LiveCount::Value();
  for (bool vertical : {true, false}) {
    CContainerUI* layout = vertical ? static_cast<CContainerUI*>(Make<CVerticalLayoutUI>())
                                    : static_cast<CContainerUI*>(Make<CHorizontalLayoutUI>());
    std::vector<CControlUI*> children;
    for (int i = 0; i < 10000; ++i) {
      // Each child is fixed at one pixel along the layout's axis.
      CControlUI* child = Make<CControlUI>(vertical ? L"height=\"1\"" : L"width=\"1\"");
      children.push_back(child);
      ASSERT_TRUE(layout->Add(child));
    }
    layout->AttachHost(nullptr, nullptr, true);
    layout->SetItemRect(CUIRect(0, 0, 100, 100), false);
    // They overflow the 100 pixels one after another.
    const CUIRect last = children.back()->ItemRect();
    // Ten thousand one-pixel children laid from 0 put the last at 9999..10000, far past the
    // 100-pixel layout.
    EXPECT_EQ(vertical ? CUIRect(0, 9999, 100, 10000) : CUIRect(9999, 0, 10000, 100), last);
    POINT pt = {50, 50};
    // Child 50 spans 50..51 along the axis, so it is the one under (50,50).
    EXPECT_EQ(children[50], layout->FindControl([](CControlUI* c, void*) { return c; }, &pt,
                                                FindHitTest | FindVisible | FindTopFirst));
    // Remove every other child, then the rest with the container.
    for (int i = 0; i < 10000; i += 2) {
      // Remove destroys the even-indexed children; the 5000 odd ones go with the layout.
      ASSERT_TRUE(layout->Remove(children[i]));
    }
    EXPECT_EQ(5000, layout->Count());
    layout->DeleteSelf();
    EXPECT_EQ(before, LiveCount::Value());
  }
}

}  // namespace

namespace {

// The vtable slot of a virtual member function (GCC's member pointers hold 1 + slot offset).
template <class F>
ptrdiff_t Slot(F member) {
  // Takes the first pointer-sized word of the member pointer.
  ptrdiff_t word = 0;
  memcpy(&word, &member, sizeof(word));
  // With 8-byte pointers, a stored word of 25 gives (25 - 1) / 8 = slot 3.
  return (word - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

TEST(ContainerInterface, AppendedOperationsFollowTheControlSlots) {
  // Starts at CControlUI::PostPaint; each later entry must sit exactly one slot after the one
  // before, in this order.
  const std::vector<ptrdiff_t> slots = {
      Slot(&CControlUI::PostPaint),            Slot(&CContainerUI::Inset),
      Slot(&CContainerUI::SetInset),           Slot(&CContainerUI::ChildPadding),
      Slot(&CContainerUI::SetChildPadding),    Slot(&CContainerUI::ChildAlign),
      Slot(&CContainerUI::SetChildAlign),      Slot(&CContainerUI::ChildVAlign),
      Slot(&CContainerUI::SetChildVAlign),     Slot(&CContainerUI::IsAutoDestroy),
      Slot(&CContainerUI::SetAutoDestroy),     Slot(&CContainerUI::IsDelayedDestroy),
      Slot(&CContainerUI::SetDelayedDestroy),  Slot(&CContainerUI::IsMouseChildEnabled),
      Slot(&CContainerUI::SetMouseChildEnabled), Slot(&CContainerUI::FindSelectable),
      Slot(&CContainerUI::ScrollPos),          Slot(&CContainerUI::ScrollRange),
      Slot(&CContainerUI::SetScrollPos),       Slot(&CContainerUI::LineUp),
      Slot(&CContainerUI::LineDown),           Slot(&CContainerUI::PageUp),
      Slot(&CContainerUI::PageDown),           Slot(&CContainerUI::ScrollToTop),
      Slot(&CContainerUI::ScrollToBottom),     Slot(&CContainerUI::LineLeft),
      Slot(&CContainerUI::LineRight),          Slot(&CContainerUI::PageLeft),
      Slot(&CContainerUI::PageRight),          Slot(&CContainerUI::ScrollToLeftEnd),
      Slot(&CContainerUI::ScrollToRightEnd),   Slot(&CContainerUI::EnableScrollBar),
      Slot(&CContainerUI::VerticalScrollBar),  Slot(&CContainerUI::HorizontalScrollBar),
      Slot(&CContainerUI::PlaceFloatingChild), Slot(&CContainerUI::UpdateScrollBars)};
  for (size_t i = 1; i < slots.size(); ++i) {
    // The message names the entry that is out of place.
    EXPECT_EQ(slots[i - 1] + 1, slots[i]) << "operation " << i;
  }
  // The child list keeps its own order in the IContainerUI view.
  const std::vector<ptrdiff_t> list = {Slot(&IContainerUI::ItemAt), Slot(&IContainerUI::IndexOf),
                                       Slot(&IContainerUI::MoveItem), Slot(&IContainerUI::MoveItems),
                                       Slot(&IContainerUI::Count), Slot(&IContainerUI::Add),
                                       Slot(&IContainerUI::Insert), Slot(&IContainerUI::Remove),
                                       Slot(&IContainerUI::RemoveAt), Slot(&IContainerUI::RemoveAll)};
  for (size_t i = 0; i < list.size(); ++i) {
    // The child-list methods must fill IContainerUI's slots 0 to 9 in the listed order.
    EXPECT_EQ(static_cast<ptrdiff_t>(i), list[i]);
  }
}

}  // namespace
