/*
 * Holds an ordered list of child controls plus up to two scroll bars, and drives their layout,
 * painting, hit testing and keyboard or wheel scrolling. Host attachment, visibility, mouse
 * enabling and moves are passed down so the whole subtree stays consistent with the host.
 * SetItemRect stretches each non-floating child over the client area, clamped to the child's min
 * and max size, while floating children place themselves through FloatingRect. Removal either
 * destroys children at once or queues them with the host, depending on autoDestroy and
 * delayedDestroy. ScrollToBottom only sets a flag and registers with the host, and PostPaint later
 * applies the scroll once and unregisters.
 */
#include "ui/controls/ContainerUI.h"

#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/window/PaintClip.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

// False when there is no control to change.
template <class Change>
bool ApplyToControl(CControlUI* control, Change change) {
  // Each sub-control setter below goes through this, so an unknown sub-control name yields false
  // instead of a null dereference.
  if (control == nullptr) {
    return false;
  }
  change(*control);
  return true;
}

}  // namespace

// By default removed children are destroyed at once, mouse hits can reach children, and there are
// no scroll bars.
CContainerUI::CContainerUI()
    : childPadding(0),
      childAlign(DT_LEFT),
      childVAlign(DT_TOP),
      autoDestroy(true),
      delayedDestroy(false),
      mouseChildEnabled(true),
      scrollBarUpdating(false),
      scrollToEndPending(false),
      verticalScrollBar(nullptr),
      horizontalScrollBar(nullptr) {}

CContainerUI::~CContainerUI() {
  // Drops any post-paint registration that ScrollToBottom may have made for this container.
  if (host != nullptr) {
    host->RemovePostPaint(this);
  }
  // Children go at once: the host's delayed deletion would outlive this container.
  delayedDestroy = false;
  // With autoDestroy false the children are only unlinked from the list, not deleted.
  RemoveAll();
  if (verticalScrollBar != nullptr) {
    verticalScrollBar->DeleteSelf();
    verticalScrollBar = nullptr;
  }
  if (horizontalScrollBar != nullptr) {
    horizontalScrollBar->DeleteSelf();
    horizontalScrollBar = nullptr;
  }
}

const wchar_t* CContainerUI::ControlClass() const {
  return L"Container";
}

// "IContainer" returns the pointer converted to the IContainerUI base, which need not equal this;
// "Container" returns the object itself; other names go to the base class.
void* CContainerUI::FindInterface(const wchar_t* interfaceName) {
  if (interfaceName != nullptr) {
    if (wcscmp(interfaceName, L"IContainer") == 0) {
      return static_cast<IContainerUI*>(this);
    }
    if (wcscmp(interfaceName, L"Container") == 0) {
      return this;
    }
  }
  return CControlUI::FindInterface(interfaceName);
}

void CContainerUI::AttachHost(CPaintHost* newHost, CControlUI* newParent, bool init) {
  // Children first, so that with init they are initialised before their parent.
  for (int i = 0; i < items.GetSize(); ++i) {
    static_cast<CControlUI*>(items[i])->AttachHost(newHost, this, init);
  }
  if (verticalScrollBar != nullptr) {
    verticalScrollBar->AttachHost(newHost, this, init);
  }
  if (horizontalScrollBar != nullptr) {
    horizontalScrollBar->AttachHost(newHost, this, init);
  }
  // The container attaches itself last, under its own parent.
  CControlUI::AttachHost(newHost, newParent, init);
}

bool CContainerUI::IsBarVisible(const CControlUI* bar) const {
  // A null bar counts as hidden, so callers can test bars that do not exist.
  return bar != nullptr && bar->IsVisible();
}

CUIRect CContainerUI::ChildArea() const {
  // The area is layoutRect minus the inset minus each visible bar's thickness. For example,
  // layoutRect (0,0,200,100), an inset of 5 on all sides and a 12-wide vertical bar give
  // (5,5,183,95).
  CUIRect rc(layoutRect.left + inset.left, layoutRect.top + inset.top, layoutRect.right - inset.right,
             layoutRect.bottom - inset.bottom);
  if (IsBarVisible(verticalScrollBar)) {
    rc.right -= verticalScrollBar->FixedWidth();
  }
  if (IsBarVisible(horizontalScrollBar)) {
    rc.bottom -= horizontalScrollBar->FixedHeight();
  }
  return rc;
}

CUIRect CContainerUI::ClientRect() const {
  // The client area and the child area are the same rectangle.
  return ChildArea();
}

void CContainerUI::ResetScrollForResize(const CUIRect& rect) {
  // Compares against Width() and Height() as they are before the new rect is applied. A changed
  // width with a visible horizontal bar resets the horizontal position to 0, and likewise for
  // height.
  if (rect.right - rect.left != Width() && IsBarVisible(horizontalScrollBar)) {
    SetScrollPos(CUISize(0, ScrollPos().cy), false);
  }
  if (rect.bottom - rect.top != Height() && IsBarVisible(verticalScrollBar)) {
    SetScrollPos(CUISize(ScrollPos().cx, 0), false);
  }
}

void CContainerUI::SetItemRect(const CUIRect& rect, bool invalidate) {
  // Must run before the base call, while Width() and Height() still report the old size.
  ResetScrollForResize(rect);
  CControlUI::SetItemRect(rect, invalidate);
  // The range is read after the base call has applied the new rect.
  const CUISize range = ScrollRange();
  if (items.IsEmpty()) {
    return;
  }

  const CUISize pos = ScrollPos();
  CUIRect rc(layoutRect.left + inset.left, layoutRect.top + inset.top, layoutRect.right - inset.right,
             layoutRect.bottom - inset.bottom);
  // The view is shifted by the scroll position and stretched by the range, so children can be
  // taller than the view. For example, top 5, bottom 95, pos.cy 30 and range.cy 200 give top -25
  // and bottom 265.
  if (IsBarVisible(verticalScrollBar)) {
    rc.top -= pos.cy;
    rc.bottom -= pos.cy;
    rc.bottom += range.cy;
    rc.right -= verticalScrollBar->FixedWidth();
  }
  if (IsBarVisible(horizontalScrollBar)) {
    rc.left -= pos.cx;
    rc.right -= pos.cx;
    rc.right += range.cx;
    rc.bottom -= horizontalScrollBar->FixedHeight();
  }

  for (int i = 0; i < items.GetSize(); ++i) {
    CControlUI* child = static_cast<CControlUI*>(items[i]);
    if (!child->IsVisible()) {
      continue;
    }
    if (child->IsFloat()) {
      // Floating children ignore rc and place themselves relative to the container's size.
      PlaceFloatingChild(i);
      continue;
    }
    // Min is applied before max, so max wins when the two conflict. For example, an area 300 wide
    // with min 50 and max 120 gives a width of 120.
    LONG width = rc.right - rc.left;
    if (width < child->MinWidth()) width = child->MinWidth();
    if (width > child->MaxWidth()) width = child->MaxWidth();
    LONG height = rc.bottom - rc.top;
    if (height < child->MinHeight()) height = child->MinHeight();
    if (height > child->MaxHeight()) height = child->MaxHeight();
    // Children are placed without invalidating themselves.
    child->SetItemRect(CUIRect(rc.left, rc.top, rc.left + width, rc.top + height), false);
  }
}

void CContainerUI::MoveBy(int dx, int dy, bool invalidate) {
  // Only visible bars and children are moved; hidden children keep their old coordinates.
  CControlUI::MoveBy(dx, dy, invalidate);
  if (IsBarVisible(verticalScrollBar)) {
    verticalScrollBar->MoveBy(dx, dy, false);
  }
  if (IsBarVisible(horizontalScrollBar)) {
    horizontalScrollBar->MoveBy(dx, dy, false);
  }
  for (int i = 0; i < items.GetSize(); ++i) {
    CControlUI* child = static_cast<CControlUI*>(items[i]);
    if (child->IsVisible()) {
      child->MoveBy(dx, dy, false);
    }
  }
}

void CContainerUI::SetVisible(bool show) {
  if (show == visible) {
    return;
  }
  // Children then receive IsVisible() as it stands after the change, not the raw show flag.
  CControlUI::SetVisible(show);
  for (int i = 0; i < items.GetSize(); ++i) {
    static_cast<CControlUI*>(items[i])->SetInheritedVisible(IsVisible());
  }
}

void CContainerUI::SetInheritedVisible(bool show) {
  CControlUI::SetInheritedVisible(show);
  for (int i = 0; i < items.GetSize(); ++i) {
    static_cast<CControlUI*>(items[i])->SetInheritedVisible(IsVisible());
  }
}

void CContainerUI::SetMouseEnabled(bool enable) {
  // Bars follow this container's mouse setting; children are governed by mouseChildEnabled
  // instead.
  if (verticalScrollBar != nullptr) {
    verticalScrollBar->SetMouseEnabled(enable);
  }
  if (horizontalScrollBar != nullptr) {
    horizontalScrollBar->SetMouseEnabled(enable);
  }
  CControlUI::SetMouseEnabled(enable);
}

CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, UINT flags) {
  // The hit test reads data as a POINT; the other flags work with any data the proc understands.
  if ((flags & FindVisible) != 0 && !IsVisible()) {
    return nullptr;
  }
  if ((flags & FindEnabled) != 0 && !IsEnabled()) {
    return nullptr;
  }
  const bool hitTest = (flags & FindHitTest) != 0;
  if (hitTest && !PtInRect(&itemRect, *static_cast<POINT*>(data))) {
    return nullptr;
  }
  // With FindUpdateTest, a proc match on this container ends the search below it with null.
  if ((flags & FindUpdateTest) != 0 && proc(this, data) != nullptr) {
    return nullptr;
  }

  // Search order is self (only with FindMeFirst), then cover, the vertical bar, the horizontal
  // bar, the children, and finally self when FindMeFirst is off.
  CControlUI* result = nullptr;
  // A mouse-disabled container is never returned by a hit test, but its children can still be hit.
  if ((flags & FindMeFirst) != 0 && (!hitTest || IsMouseEnabled())) {
    result = proc(this, data);
  }
  if (result == nullptr && cover != nullptr && (!hitTest || IsMouseChildEnabled())) {
    result = cover->FindControl(proc, data, flags);
  }
  if (result == nullptr && verticalScrollBar != nullptr && (!hitTest || IsMouseEnabled())) {
    result = verticalScrollBar->FindControl(proc, data, flags);
  }
  if (result == nullptr && horizontalScrollBar != nullptr && (!hitTest || IsMouseEnabled())) {
    result = horizontalScrollBar->FindControl(proc, data, flags);
  }
  if (result != nullptr) {
    return result;
  }

  if (!hitTest || IsMouseChildEnabled()) {
    const CUIRect client = ToPixels(ChildArea());
    const int count = items.GetSize();
    // With FindTopFirst the last child, which is painted last, is tried first. For example, with 3
    // children, n=0 gives i=2.
    const bool topFirst = (flags & FindTopFirst) != 0;
    for (int n = 0; n < count; ++n) {
      // The callback may change the list (a search that deletes); stop at its end.
      const int i = topFirst ? items.GetSize() - 1 - n : n;
      if (i < 0 || i >= items.GetSize()) {
        break;
      }
      CControlUI* found = static_cast<CControlUI*>(items[i])->FindControl(proc, data, flags);
      if (found == nullptr) {
        continue;
      }
      // A non-floating hit in the inset or under a bar belongs to this container.
      if (!hitTest || found->IsFloat() || PtInRect(&client, *static_cast<POINT*>(data))) {
        return found;
      }
    }
  }

  if ((flags & FindMeFirst) == 0 && (!hitTest || IsMouseEnabled())) {
    return proc(this, data);
  }
  return nullptr;
}

void CContainerUI::ProcessEvent(UIEvent& event) {
  // A mouse event taken by PassOnMouseEvent gets no further handling here.
  if (PassOnMouseEvent(event)) {
    return;
  }
  switch (event.kind) {
    // Focus changes only update the flag and do not reach the base handler.
    case UIEventKind::SetFocus:
      focused = true;
      return;
    case UIEventKind::KillFocus:
      focused = false;
      return;
    case UIEventKind::KeyDown:
      if (IsKeyboardEnabled() && IsEnabled() && ScrollByKey(event.keyChar)) {
        return;
      }
      break;
    case UIEventKind::ScrollWheel:
      // A low word of zero in wParam is treated as wheel-up.
      if (ScrollByWheel(LOWORD(event.wParam) == 0, event.mousePoint)) {
        return;
      }
      break;
    default:
      break;
  }
  // Unhandled keys, unscrolled wheel turns and other events fall through to the control's
  // handling.
  CControlUI::ProcessEvent(event);
}

bool CContainerUI::ScrollByKey(wchar_t key) {
  const bool vertical = IsBarVisible(verticalScrollBar) && verticalScrollBar->IsEnabled();
  const bool horizontal = IsBarVisible(horizontalScrollBar) && horizontalScrollBar->IsEnabled();
  // With no usable bar the key is left to the base handler.
  if (!vertical && !horizontal) {
    return false;
  }
  // Each key scrolls along the vertical bar when there is one, else along the horizontal one.
  struct KeyScroll {
    wchar_t key;
    void (CContainerUI::*vertical)();
    void (CContainerUI::*horizontal)();
  };
  static const KeyScroll scrolls[] = {
      {VK_UP, &CContainerUI::LineUp, &CContainerUI::LineLeft},
      {VK_DOWN, &CContainerUI::LineDown, &CContainerUI::LineRight},
      {VK_PRIOR, &CContainerUI::PageUp, &CContainerUI::PageLeft},
      {VK_NEXT, &CContainerUI::PageDown, &CContainerUI::PageRight},
      {VK_HOME, &CContainerUI::ScrollToTop, &CContainerUI::ScrollToLeftEnd},
      {VK_END, &CContainerUI::ScrollToBottom, &CContainerUI::ScrollToRightEnd},
  };
  // For example, VK_NEXT with only a horizontal bar enabled calls PageRight; keys not in the table
  // return false.
  for (const KeyScroll& scroll : scrolls) {
    if (scroll.key == key) {
      (this->*(vertical ? scroll.vertical : scroll.horizontal))();
      return true;
    }
  }
  return false;
}

bool CContainerUI::ScrollByWheel(bool up, POINT point) {
  const bool horizontal = IsBarVisible(horizontalScrollBar) && horizontalScrollBar->IsEnabled();
  const bool vertical = IsBarVisible(verticalScrollBar) && verticalScrollBar->IsEnabled();
  // Over the horizontal bar, or without a vertical one, the wheel scrolls sideways.
  bool sideways = false;
  // For example, with both bars enabled and the pointer outside the horizontal bar, the wheel
  // scrolls vertically.
  if (horizontal) {
    const CUIRect barRect = horizontalScrollBar->PixelRect();
    sideways = PtInRect(&barRect, point) != FALSE || !vertical;
  }
  if (sideways) {
    up ? LineLeft() : LineRight();
    return true;
  }
  if (vertical) {
    up ? LineUp() : LineDown();
    return true;
  }
  return false;
}

void CContainerUI::SetAttribute(const wchar_t* attr, const wchar_t* value) {
  if (wcscmp(attr, L"inset") == 0) {
    SetInset(ParseRect(value));
  } else if (wcscmp(attr, L"mousechild") == 0) {
    SetMouseChildEnabled(IsTrue(value));
  } else if (wcscmp(attr, L"vscrollbar") == 0) {
    // Passes whether a horizontal bar currently exists, so that bar is kept as it is.
    EnableScrollBar(IsTrue(value), horizontalScrollBar != nullptr);
  } else if (wcscmp(attr, L"vscrollbarstyle") == 0) {
    // The style applies only when the bar already exists at this point, so attribute order
    // matters.
    if (verticalScrollBar != nullptr) {
      verticalScrollBar->ApplyAttributeList(value);
    }
  } else if (wcscmp(attr, L"hscrollbar") == 0) {
    EnableScrollBar(verticalScrollBar != nullptr, IsTrue(value));
  } else if (wcscmp(attr, L"hscrollbarstyle") == 0) {
    if (horizontalScrollBar != nullptr) {
      horizontalScrollBar->ApplyAttributeList(value);
    }
  } else if (wcscmp(attr, L"childpadding") == 0) {
    SetChildPadding(ParseDecimal(value));
  } else if (wcscmp(attr, L"childalign") == 0) {
    // Stored without a relayout request, unlike SetChildAlign.
    if (wcscmp(value, L"left") == 0) {
      // Unrecognised alignment values leave the previous setting unchanged.
      childAlign = DT_LEFT;
    } else if (wcscmp(value, L"center") == 0) {
      childAlign = DT_CENTER;
    } else if (wcscmp(value, L"right") == 0) {
      childAlign = DT_RIGHT;
    }
  } else if (wcscmp(attr, L"childvalign") == 0) {
    if (wcscmp(value, L"top") == 0) {
      childVAlign = DT_TOP;
    } else if (wcscmp(value, L"vcenter") == 0) {
      childVAlign = DT_VCENTER;
    } else if (wcscmp(value, L"bottom") == 0) {
      childVAlign = DT_BOTTOM;
    }
  } else {
    CControlUI::SetAttribute(attr, value);
  }
}

// A false result means stopControl was reached and painting must stop all the way up; true means
// carry on.
bool CContainerUI::PaintContent(HDC hdc, const RECT& dirtyRect, CControlUI* stopControl) {
  RECT tmp;
  if (!IntersectRect(&tmp, &dirtyRect, &itemRect)) {
    return true;
  }
  PaintClip clip;
  PaintClip::ClipToRect(hdc, tmp, clip);
  // The container's own content is painted first, so the children draw over it.
  CControlUI::PaintContent(hdc, dirtyRect, stopControl);

  if (!items.IsEmpty()) {
    const CUIRect client = ToPixels(ChildArea());
    RECT inClient;
    // Only the margins dirty: just the floating children can reach into them, and no clip to
    // the client area is needed.
    const bool marginsOnly = !IntersectRect(&inClient, &dirtyRect, &client);
    PaintClip childClip;
    if (!marginsOnly) {
      PaintClip::ClipToRect(hdc, inClient, childClip);
    }
    for (int i = 0; i < items.GetSize(); ++i) {
      CControlUI* child = static_cast<CControlUI*>(items[i]);
      // The stop check comes before the visibility check, so reaching stopControl ends painting
      // even when it is hidden.
      if (child == stopControl) {
        return false;
      }
      const CUIRect childRect = child->PixelRect();
      RECT unused;
      if (!child->IsVisible() || !IntersectRect(&unused, &dirtyRect, &childRect)) {
        continue;
      }
      if (child->IsFloat()) {
        // Floating children lying wholly outside the container are skipped.
        if (!IntersectRect(&unused, &itemRect, &childRect)) {
          continue;
        }
        // Floating children are clipped to the container, not to its client area.
        if (!marginsOnly) {
          // The clip is switched to the outer region for the floating child, then restored to the
          // client clip for the following children.
          PaintClip::SelectOuterClip(hdc, childClip);
        }
        const bool goOn = child->Paint(hdc, dirtyRect, stopControl);
        if (!marginsOnly) {
          PaintClip::SelectInnerClip(hdc, childClip);
        }
        if (!goOn) {
          return false;
        }
      } else if (!marginsOnly && IntersectRect(&unused, &client, &childRect)) {
        if (!child->Paint(hdc, dirtyRect, stopControl)) {
          return false;
        }
      }
    }
  }

  // Bars are painted after the children, so they end up on top; stopControl is honoured for them
  // as well.
  CControlUI* const bars[] = {verticalScrollBar, horizontalScrollBar};
  for (CControlUI* bar : bars) {
    if (bar == nullptr) {
      continue;
    }
    if (bar == stopControl) {
      return false;
    }
    const CUIRect barRect = bar->PixelRect();
    RECT unused;
    if (bar->IsVisible() && IntersectRect(&unused, &dirtyRect, &barRect) && !bar->Paint(hdc, dirtyRect, stopControl)) {
      return false;
    }
  }
  return true;
}

bool CContainerUI::PostPaint(HDC hdc, const RECT& dirtyRect) {
  if (scrollToEndPending) {
    // Scrolls to the full vertical range, then clears the flag and unregisters, so the scroll
    // happens only once per ScrollToBottom.
    SetScrollPos(CUISize(ScrollPos().cx, ScrollRange().cy));
    scrollToEndPending = false;
    if (host != nullptr) {
      host->RemovePostPaint(this);
    }
  }
  return CControlUI::PostPaint(hdc, dirtyRect);
}

CControlUI* CContainerUI::ItemAt(int index) const {
  // Out-of-range indices yield null instead of failing.
  if (index < 0 || index >= items.GetSize()) {
    return nullptr;
  }
  return static_cast<CControlUI*>(items[index]);
}

int CContainerUI::IndexOf(CControlUI* control) const {
  return items.Find(control);
}

bool CContainerUI::MoveItem(CControlUI* control, int newIndex) {
  const int index = items.Find(control);
  if (index < 0) {
    return false;
  }
  // Layout is requested even if the insert below fails.
  RequestLayout();
  items.Remove(index);
  // newIndex counts within the list after removal. For example, moving A in [A,B,C] to 2 gives
  // [B,C,A].
  return items.InsertAt(newIndex, control);
}

bool CContainerUI::MoveItems(CControlUI* first, int count, int newIndex) {
  if (first == nullptr || count < 0 || newIndex < 0) {
    return false;
  }
  const int index = items.Find(first);
  if (newIndex == index) {
    return true;
  }
  // For example, with 5 items, first at 1, count 2 and newIndex 3: both 1+2 and 3+2 are at most 5,
  // so the block is reinserted at 3 and 4.
  if (index < 0 || count + index > items.GetSize() || count + newIndex > items.GetSize()) {
    return false;
  }
  CUIPtrArray block;
  for (int i = 0; i < count; ++i) {
    block.Add(items[index + i]);
  }
  items.Remove(index, count);
  for (int i = 0; i < count; ++i) {
    if (!items.InsertAt(newIndex + i, block[i])) {
      return false;
    }
  }
  RequestLayout();
  return true;
}

int CContainerUI::Count() const {
  return items.GetSize();
}

bool CContainerUI::Add(CControlUI* control) {
  // Appending is an insert at the current end.
  return Insert(control, items.GetSize());
}

bool CContainerUI::Insert(CControlUI* control, int index) {
  if (control == nullptr) {
    return false;
  }
  if (host != nullptr) {
    // The host initialises the new subtree before it joins the list.
    host->InitTree(control, this);
  }
  if (IsVisible()) {
    RequestLayout();
  } else {
    // A child added to a hidden container starts out inherited-hidden.
    control->SetInheritedVisible(false);
  }
  // Appending at the end uses Add; any other index is left to InsertAt.
  if (index == items.GetSize()) {
    return items.Add(control);
  }
  return items.InsertAt(index, control);
}

void CContainerUI::DestroyChild(CControlUI* control) {
  // Deletion is queued with the host only when delayed destruction is on and a host exists;
  // otherwise the child deletes itself at once.
  if (delayedDestroy && host != nullptr) {
    host->ScheduleDelete(control);
  } else {
    control->DeleteSelf();
  }
}

bool CContainerUI::Remove(CControlUI* control, bool keepAlive) {
  if (control == nullptr) {
    return false;
  }
  const int index = items.Find(control);
  if (index < 0) {
    return false;
  }
  RequestLayout();
  // With keepAlive or autoDestroy off the child survives and the caller keeps it. The pointer is
  // removed from the list after destruction, using the index found earlier.
  if (!keepAlive && autoDestroy) {
    DestroyChild(control);
  }
  return items.Remove(index);
}

bool CContainerUI::RemoveAt(int index, bool keepAlive) {
  CControlUI* control = ItemAt(index);
  if (control == nullptr) {
    return false;
  }
  return Remove(control, keepAlive);
}

void CContainerUI::RemoveAll() {
  // autoDestroy sits in the loop condition, so when it is off no child is destroyed.
  for (int i = 0; autoDestroy && i < items.GetSize(); ++i) {
    DestroyChild(static_cast<CControlUI*>(items[i]));
  }
  items.Empty();
  RequestLayout();
}

CUIRect CContainerUI::Inset() const {
  return inset;
}

void CContainerUI::SetInset(const CUIRect& rect) {
  inset = rect;
  RequestLayout();
}

int CContainerUI::ChildPadding() const {
  return childPadding;
}

void CContainerUI::SetChildPadding(int newPadding) {
  // A negative padding is clamped to 0.
  childPadding = newPadding < 0 ? 0 : newPadding;
  RequestLayout();
}

UINT CContainerUI::ChildAlign() const {
  return childAlign;
}

void CContainerUI::SetChildAlign(UINT align) {
  childAlign = align;
  RequestLayout();
}

UINT CContainerUI::ChildVAlign() const {
  return childVAlign;
}

void CContainerUI::SetChildVAlign(UINT align) {
  childVAlign = align;
  RequestLayout();
}

bool CContainerUI::IsAutoDestroy() const {
  return autoDestroy;
}

void CContainerUI::SetAutoDestroy(bool destroy) {
  // Only the flag changes; it takes effect on later removals.
  autoDestroy = destroy;
}

bool CContainerUI::IsDelayedDestroy() const {
  return delayedDestroy;
}

void CContainerUI::SetDelayedDestroy(bool delayed) {
  delayedDestroy = delayed;
}

bool CContainerUI::IsMouseChildEnabled() const {
  return mouseChildEnabled;
}

void CContainerUI::SetMouseChildEnabled(bool enable) {
  mouseChildEnabled = enable;
}

// Returns the index of a visible, enabled child that exposes IListItem, or -1 when there is none.
int CContainerUI::FindSelectable(int index, bool forward) const {
  const int count = items.GetSize();
  if (count == 0) {
    return -1;
  }
  // The start index is clamped into range, so out-of-range input still searches.
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  auto selectable = [this](int i) {
    CControlUI* child = static_cast<CControlUI*>(items[i]);
    return child->FindInterface(L"IListItem") != nullptr && child->IsVisible() && child->IsEnabled();
  };
  if (forward) {
    for (int i = index; i < count; ++i) {
      if (selectable(i)) return i;
    }
    return -1;
  }
  for (int i = index; i >= 0; --i) {
    if (selectable(i)) return i;
  }
  // A failed backward search falls back to a full forward scan from 0. For example, with 5 items,
  // start 2 and only item 4 selectable, items 2, 1 and 0 fail and 4 is returned.
  return FindSelectable(0, true);
}

// Without a scroll bar control in this program there is no bar to read a position or a range
// from; both stay 0.
CUISize CContainerUI::ScrollPos() const {
  return CUISize(0, 0);
}

CUISize CContainerUI::ScrollRange() const {
  return CUISize(0, 0);
}

void CContainerUI::SetScrollPos(CUISize pos, bool) {
  // A bar would report how far it moved; with none, nothing moves.
  const CUISize old = ScrollPos();
  // A position change counts only along a visible bar. With ScrollPos at (0,0) and a visible
  // vertical bar, pos (0,40) gives dy 40, and every non-floating child moves up 40.
  const int dx = IsBarVisible(horizontalScrollBar) ? pos.cx - old.cx : 0;
  const int dy = IsBarVisible(verticalScrollBar) ? pos.cy - old.cy : 0;
  if (dx == 0 && dy == 0) {
    return;
  }
  for (int i = 0; i < items.GetSize(); ++i) {
    CControlUI* child = static_cast<CControlUI*>(items[i]);
    if (child->IsVisible() && !child->IsFloat()) {
      child->MoveBy(-dx, -dy, false);
    }
  }
  Invalidate();
}

// A line step is the default font height plus 8, or 8 without a host or font. For example,
// tmHeight 16 gives 24.
int CContainerUI::VerticalLineStep() const {
  if (host == nullptr) {
    return 8;
  }
  const FontData* font = host->DefaultFontInfo();
  return font != nullptr ? font->textMetrics.tmHeight + 8 : 8;
}

void CContainerUI::LineUp() {
  SetScrollPos(CUISize(ScrollPos().cx, ScrollPos().cy - VerticalLineStep()));
}

void CContainerUI::LineDown() {
  SetScrollPos(CUISize(ScrollPos().cx, ScrollPos().cy + VerticalLineStep()));
}

void CContainerUI::PageUp() {
  SetScrollPos(CUISize(ScrollPos().cx, ScrollPos().cy - ChildArea().GetHeight()));
}

void CContainerUI::PageDown() {
  SetScrollPos(CUISize(ScrollPos().cx, ScrollPos().cy + ChildArea().GetHeight()));
}

void CContainerUI::ScrollToTop() {
  SetScrollPos(CUISize(ScrollPos().cx, 0));
}

void CContainerUI::ScrollToBottom() {
  // The scroll is deferred until PostPaint rather than applied here.
  scrollToEndPending = true;
  if (host != nullptr) {
    host->AddPostPaint(this);
  }
}

void CContainerUI::LineLeft() {
  // Horizontal line steps are a fixed 8 units.
  SetScrollPos(CUISize(ScrollPos().cx - 8, ScrollPos().cy));
}

void CContainerUI::LineRight() {
  SetScrollPos(CUISize(ScrollPos().cx + 8, ScrollPos().cy));
}

void CContainerUI::PageLeft() {
  SetScrollPos(CUISize(ScrollPos().cx - ChildArea().GetWidth(), ScrollPos().cy));
}

void CContainerUI::PageRight() {
  SetScrollPos(CUISize(ScrollPos().cx + ChildArea().GetWidth(), ScrollPos().cy));
}

void CContainerUI::ScrollToLeftEnd() {
  SetScrollPos(CUISize(0, ScrollPos().cy));
}

void CContainerUI::ScrollToRightEnd() {
  SetScrollPos(CUISize(ScrollRange().cx, ScrollPos().cy));
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
  // Bars that are no longer wanted go; new ones would come from the scroll bar control, which
  // this program does not contain.
  if (!vertical && verticalScrollBar != nullptr) {
    verticalScrollBar->DeleteSelf();
    verticalScrollBar = nullptr;
  }
  if (!horizontal && horizontalScrollBar != nullptr) {
    horizontalScrollBar->DeleteSelf();
    horizontalScrollBar = nullptr;
  }
  RequestLayout();
}

CControlUI* CContainerUI::VerticalScrollBar() const {
  return verticalScrollBar;
}

CControlUI* CContainerUI::HorizontalScrollBar() const {
  return horizontalScrollBar;
}

void CContainerUI::PlaceFloatingChild(int index) {
  CControlUI* child = ItemAt(index);
  // Hidden, non-floating or out-of-range entries are ignored.
  if (child == nullptr || !child->IsVisible() || !child->IsFloat()) {
    return;
  }
  child->SetItemRect(child->FloatingRect(Width(), Height()), false);
}

void CContainerUI::UpdateScrollBars(const CUIRect&, int, int) {
  // Without bars there is nothing to show, hide or place.
}

CControlUI* CContainerUI::FindSubControl(const wchar_t* subName) {
  // Sub-controls are looked up through the host; without a host every lookup yields null.
  return host != nullptr ? host->SubControlByName(this, subName) : nullptr;
}

bool CContainerUI::SetSubControlText(const wchar_t* subName, const wchar_t* newText) {
  return ApplyToControl(FindSubControl(subName), [newText](CControlUI& c) { c.SetText(newText); });
}

bool CContainerUI::SetSubControlFixedHeight(const wchar_t* subName, int cy) {
  return ApplyToControl(FindSubControl(subName), [cy](CControlUI& c) { c.SetFixedHeight(cy); });
}

bool CContainerUI::SetSubControlFixedWidth(const wchar_t* subName, int cx) {
  return ApplyToControl(FindSubControl(subName), [cx](CControlUI& c) { c.SetFixedWidth(cx); });
}

bool CContainerUI::SetSubControlUserData(const wchar_t* subName, const wchar_t* newText) {
  return ApplyToControl(FindSubControl(subName), [newText](CControlUI& c) { c.SetUserData(newText); });
}

CUIString CContainerUI::GetSubControlText(const wchar_t* subName) {
  CControlUI* control = FindSubControl(subName);
  return control != nullptr ? control->GetText() : CUIString();
}

int CContainerUI::GetSubControlFixedHeight(const wchar_t* subName) {
  CControlUI* control = FindSubControl(subName);
  // -1 signals that the sub-control was not found.
  return control != nullptr ? control->FixedHeight() : -1;
}

int CContainerUI::GetSubControlFixedWidth(const wchar_t* subName) {
  CControlUI* control = FindSubControl(subName);
  return control != nullptr ? control->FixedWidth() : -1;
}

CUIString CContainerUI::GetSubControlUserData(const wchar_t* subName) {
  CControlUI* control = FindSubControl(subName);
  return control != nullptr ? control->UserData() : CUIString();
}

}  // namespace SkinUI
