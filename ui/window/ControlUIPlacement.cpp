/*
 * Places controls and keeps placement, visibility, lookup and event routing in step between a
 * control and its cover, a second control attached to it that is placed, shown and searched with
 * it. SetItemRect clamps the incoming layout rectangle, stores it as anchor offset and fixed size
 * for floating controls, converts it to the pixel itemRect, runs the onSize callback, invalidates
 * the old and new area and then places the cover. MoveBy shifts both rectangles without any size
 * notification. Visibility changes and host attachment are pushed down to the cover, while
 * ProcessEvent passes events it does not handle up to the parent.
 */
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

LONG AnchorPoint(int size, double fraction) {
  // The fraction of the size is truncated toward zero: size 200 with fraction 0.5 gives 100, and
  // 0.333 gives 66.
  return static_cast<LONG>(static_cast<double>(size) * fraction);
}

}  // namespace

void CControlUI::AttachHost(CPaintHost* newHost, CControlUI* newParent, bool init) {
  // The cover is attached first and gets this control as its parent, not newParent.
  if (cover != nullptr) {
    cover->AttachHost(newHost, this, init);
  }
  host = newHost;
  parent = newParent;
  // A control without a parent is not initialized here even when init is set.
  if (init && parent != nullptr) {
    Initialize();
  }
}

void CControlUI::SetCover(CControlUI* control) {
  if (control == cover) {
    return;
  }
  // The control owns its cover: replacing it calls DeleteSelf on the old one, and setting the same
  // cover again does nothing.
  if (cover != nullptr) {
    cover->DeleteSelf();
  }
  cover = control;
  if (cover == nullptr) {
    return;
  }
  if (host != nullptr) {
    host->InitTree(cover, this);
  }
  // A hidden owner passes its hidden state to the new cover at once.
  if (IsVisible()) {
    RequestLayout();
  } else {
    cover->SetInheritedVisible(false);
  }
}

// Relative to the top-left corner of a parent of the given size.
CUIRect CControlUI::FloatingRect(int parentWidth, int parentHeight) const {
  // Anchors place each edge at a fraction of the parent's size, then the fixed offset and size are
  // added: parent width 200, left and right anchors 0.5, offset 10 and fixed width 40 give left
  // 110 and right 150.
  const CUISize offset = FixedOffset();
  const UIFloatAnchors anchors = FloatAnchors();
  return CUIRect(AnchorPoint(parentWidth, anchors.left) + offset.cx, AnchorPoint(parentHeight, anchors.top) + offset.cy,
                 AnchorPoint(parentWidth, anchors.right) + offset.cx + FixedWidth(),
                 AnchorPoint(parentHeight, anchors.bottom) + offset.cy + FixedHeight());
}

void CControlUI::SetItemRect(const CUIRect& rect, bool invalidate) {
  CUIRect rc = rect;
  // An inverted rectangle collapses to zero width or height instead of being rejected.
  if (rc.right < rc.left) {
    rc.right = rc.left;
  }
  if (rc.bottom < rc.top) {
    rc.bottom = rc.top;
  }

  CUIRect dirty = itemRect;
  // An empty itemRect means the control was never placed, so only its new rectangle is invalidated
  // below.
  const bool wasPlaced = !IsRectEmpty(&dirty);

  if (floating) {
    if (parent != nullptr) {
      // rc is relative to the parent's top-left corner; keep it as offset and size so that the
      // next placement by anchors yields the same rectangle.
      const CUIRect parentRect = parent->ItemRect();
      const int w = parentRect.right - parentRect.left;
      const int h = parentRect.bottom - parentRect.top;
      layoutRect = CUIRect(parentRect.left + rc.left, parentRect.top + rc.top, parentRect.left + rc.right,
                           parentRect.top + rc.bottom);
      // Example: parent width 200, anchors 0.5 and 0.5, rc.left 110 and rc.right 150 give aL = aR
      // = 100, offset 10 and fixed width 150 - 100 - 10 = 40, which FloatingRect turns back into
      // 110 to 150.
      const LONG aL = AnchorPoint(w, floatAnchors.left);
      const LONG aT = AnchorPoint(h, floatAnchors.top);
      const LONG aR = AnchorPoint(w, floatAnchors.right);
      const LONG aB = AnchorPoint(h, floatAnchors.bottom);
      fixedOffset = CUISize(rc.left - aL, rc.top - aT);
      fixedSize = CUISize(rc.right - aR - fixedOffset.cx, rc.bottom - aB - fixedOffset.cy);
    }
  } else {
    layoutRect = rc;
  }
  // The one place where layout units become pixels.
  itemRect = ToPixels(layoutRect);
  if (!wasPlaced) {
    dirty = itemRect;
  }

  if (host == nullptr) {
    return;
  }
  // The flag stops an onSize handler that places this control again from calling onSize
  // recursively.
  if (!inSizeNotification) {
    inSizeNotification = true;
    if (onSize) {
      onSize(this);
    }
    inSizeNotification = false;
  }
  layoutPending = false;

  if (invalidate && IsVisible()) {
    dirty.Union(itemRect);
    // When nothing of the dirty area survives clipping by the ancestors, the method returns here.
    if (!ClipToAncestors(dirty, true)) {
      return;
    }
    host->Invalidate(dirty);
  }

  if (cover != nullptr && cover->IsVisible()) {
    // A floating cover is placed by its anchors within this control's width and height; any other
    // cover starts at this control's top-left corner with its size clamped to its own minimum and
    // maximum.
    if (cover->IsFloat()) {
      cover->SetItemRect(cover->FloatingRect(Width(), Height()), false);
    } else {
      LONG cx = rc.right - rc.left;
      LONG cy = rc.bottom - rc.top;
      if (cx < cover->MinWidth()) cx = cover->MinWidth();
      if (cx > cover->MaxWidth()) cx = cover->MaxWidth();
      if (cy < cover->MinHeight()) cy = cover->MinHeight();
      if (cy > cover->MaxHeight()) cy = cover->MaxHeight();
      cover->SetItemRect(CUIRect(rc.left, rc.top, rc.left + cx, rc.top + cy), false);
    }
  }
}

void CControlUI::MoveBy(int dx, int dy, bool invalidate) {
  // Moving sends no size notification; the old and new areas are invalidated together and the
  // cover moves by the same amount without its own invalidation.
  CUIRect dirty = itemRect;
  layoutRect.Offset(dx, dy);
  itemRect = ToPixels(layoutRect);
  if (invalidate && host != nullptr && IsVisible()) {
    dirty.Union(itemRect);
    if (!ClipToAncestors(dirty, true)) {
      return;
    }
    host->Invalidate(dirty);
  }
  if (cover != nullptr && cover->IsVisible()) {
    cover->MoveBy(dx, dy, false);
  }
}

void CControlUI::SetVisible(bool show) {
  if (show == visible) {
    return;
  }
  const bool wasVisible = IsVisible();
  visible = show;
  // Any change of the own flag clears the focused flag, and hiding the control that has the host's
  // focus moves focus to none.
  focused = false;
  if (!show && host != nullptr && host->FocusedControl() == this) {
    host->FocusControl(nullptr, true);
  }
  // Parent layout and the show or hide event follow only a change of IsVisible(), not every change
  // of the own flag.
  if (IsVisible() != wasVisible) {
    RequestParentLayout();
    RaiseAccessibleEvent(wasVisible ? EVENT_OBJECT_HIDE : EVENT_OBJECT_SHOW);
  }
  if (cover != nullptr) {
    cover->SetInheritedVisible(IsVisible());
  }
}

void CControlUI::SetInheritedVisible(bool show) {
  inheritedVisible = show;
  // The cover gets IsVisible() rather than show, so a cover follows whichever of its owner's flags
  // hides it.
  if (!show && host != nullptr && host->FocusedControl() == this) {
    host->FocusControl(nullptr, true);
  }
  if (cover != nullptr) {
    cover->SetInheritedVisible(IsVisible());
  }
}

CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, UINT flags) {
  // The filters run in this order; a hit test reads data as the POINT to test against itemRect.
  if ((flags & FindVisible) != 0 && !IsVisible()) {
    return nullptr;
  }
  if ((flags & FindEnabled) != 0 && !IsEnabled()) {
    return nullptr;
  }
  if ((flags & FindHitTest) != 0 && !PtInRect(&itemRect, *static_cast<POINT*>(data))) {
    return nullptr;
  }
  // With FindUpdateTest a non-null result from proc excludes this control and its cover.
  if ((flags & FindUpdateTest) != 0 && proc(this, data) != nullptr) {
    return nullptr;
  }
  // In a hit test a control that ignores the mouse is never returned itself, but its cover is
  // still searched.
  const bool mayBeHit = (flags & FindHitTest) == 0 || IsMouseEnabled();
  CControlUI* result = nullptr;
  // FindMeFirst asks this control before its cover; without it the cover is asked first and this
  // control only when the cover finds nothing.
  if ((flags & FindMeFirst) != 0 && mayBeHit) {
    result = proc(this, data);
  }
  if (result == nullptr && cover != nullptr) {
    result = cover->FindControl(proc, data, flags);
  }
  if (result == nullptr && (flags & FindMeFirst) == 0 && mayBeHit) {
    result = proc(this, data);
  }
  return result;
}

void CControlUI::HandleEvent(UIEvent& event) {
  // The onEvent callback returning false consumes the event before ProcessEvent sees it.
  if (!onEvent(&event)) {
    return;
  }
  ProcessEvent(event);
}

bool CControlUI::PassOnMouseEvent(UIEvent& event) {
  // Returns true only when it forwarded a mouse event for a control that ignores the mouse; a
  // control without a parent handles it with the base ProcessEvent.
  if (IsMouseEnabled() || !IsMouseEventKind(event.kind)) {
    return false;
  }
  if (parent != nullptr) {
    parent->ProcessEvent(event);
  } else {
    CControlUI::ProcessEvent(event);
  }
  return true;
}

void CControlUI::ProcessEvent(UIEvent& event) {
  // Kinds handled here stop; all others, and a context menu when the control uses none, go up to
  // the parent, and at the root they are dropped.
  switch (event.kind) {
    case UIEventKind::SetCursor:
      ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return;
    case UIEventKind::SetFocus:
      focused = true;
      Invalidate();
      return;
    case UIEventKind::KillFocus:
      focused = false;
      Invalidate();
      return;
    case UIEventKind::Timer:
      if (host != nullptr) {
        host->Notify(this, L"timer", event.wParam, event.lParam, false, true);
      }
      return;
    case UIEventKind::ContextMenu:
      if (IsContextMenuUsed()) {
        if (host != nullptr) {
          host->Notify(this, L"menu", event.wParam, event.lParam, false, true);
        }
        return;
      }
      break;
    default:
      break;
  }
  if (parent != nullptr) {
    parent->ProcessEvent(event);
  }
}

}  // namespace SkinUI
