/*
 * Horizontal box layout with a draggable separator band. Placement of the children and of the band
 * is left to LayoutBoxChildren and BoxSeparatorRect; this file handles the drag. A ButtonDown
 * inside the band starts it and copies itemRect into dragRect. Each MouseMove reshapes dragRect
 * and fixedSize.cx through DragBoxSeparator. ButtonUp commits dragRect to itemRect and asks the
 * parent to lay out again. In immediate mode every move commits at once. Otherwise the layout is
 * registered for post-paint and draws a preview band until the drag ends.
 */
#include "ui/controls/HorizontalLayoutUI.h"

#include <stdlib.h>
#include <wchar.h>

#include "ui/controls/BoxLayout.h"
#include "ui/core/PaintHost.h"
#include "ui/core/Renderer.h"

namespace SkinUI {

CHorizontalLayoutUI::CHorizontalLayoutUI()
    : separatorSize(0), separatorState(0), lastMousePoint{0, 0}, separatorImmediate(false) {}

CHorizontalLayoutUI::~CHorizontalLayoutUI() {}

const wchar_t* CHorizontalLayoutUI::ControlClass() const {
  return L"HorizontalLayout";
}

void* CHorizontalLayoutUI::FindInterface(const wchar_t* interfaceName) {
  if (interfaceName != nullptr && wcscmp(interfaceName, L"HorizontalLayout") == 0) {
    return this;
  }
  return CContainerUI::FindInterface(interfaceName);
}

UINT CHorizontalLayoutUI::ControlFlags() const {
  // The cursor flag is reported only for an enabled layout with a separator, so only then does
  // ProcessEvent get SetCursor events.
  return IsEnabled() && separatorSize != 0 ? static_cast<UINT>(ControlFlagSetCursor) : 0u;
}

void CHorizontalLayoutUI::SetAttribute(const wchar_t* attr, const wchar_t* value) {
  if (wcscmp(attr, L"sepwidth") == 0) {
    // wcstol returns 0 for text that is not a number, and a size of 0 turns the separator off.
    SetSeparatorSize(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(attr, L"sepimm") == 0) {
    SetSeparatorImmediate(wcscmp(value, L"true") == 0);
  } else {
    CContainerUI::SetAttribute(attr, value);
  }
}

void CHorizontalLayoutUI::SetSeparatorImmediate(bool immediate) {
  if (separatorImmediate == immediate) {
    return;
  }
  // Leaving preview mode during a drag unregisters the layout, so the host stops calling PostPaint
  // for it.
  if (IsDragging() && !separatorImmediate && host != nullptr) {
    host->RemovePostPaint(this);
  }
  separatorImmediate = immediate;
}

CUIRect CHorizontalLayoutUI::SeparatorRect(bool useNew) const {
  // During a drag, useNew gives the band at its dragged position instead of the committed one.
  const RECT& r = useNew && IsDragging() ? dragRect : itemRect;
  return BoxSeparatorRect(BoxAxis::Horizontal, r, separatorSize);
}

void CHorizontalLayoutUI::SetItemRect(const CUIRect& rect, bool invalidate) {
  // The scroll reset runs before the base call, while itemRect still holds the old size it is
  // compared against.
  ResetScrollForResize(rect);
  CControlUI::SetItemRect(rect, invalidate);
  LayoutBoxChildren(*this, BoxAxis::Horizontal);
}

void CHorizontalLayoutUI::ProcessEvent(UIEvent& event) {
  if (separatorSize != 0) {
    if (event.kind == UIEventKind::ButtonDown && IsEnabled()) {
      const CUIRect band = SeparatorRect(false);
      if (PtInRect(&band, event.mousePoint)) {
        separatorState |= separatorDragging;
        lastMousePoint = event.mousePoint;
        dragRect = itemRect;
        if (!separatorImmediate && host != nullptr) {
          host->AddPostPaint(this);
        }
        // Returning here keeps the container from also handling the click that started the drag.
        return;
      }
    }
    if (event.kind == UIEventKind::ButtonUp && IsDragging()) {
      separatorState &= ~separatorDragging;
      itemRect = dragRect;
      if (!separatorImmediate && host != nullptr) {
        host->RemovePostPaint(this);
      }
      RequestParentLayout();
      return;
    }
    if (event.kind == UIEventKind::MouseMove && IsDragging()) {
      const int delta = event.mousePoint.x - lastMousePoint.x;
      lastMousePoint = event.mousePoint;
      // dirty starts as the old preview band. The new preview band and the committed band are
      // joined in, so one Invalidate repaints all three.
      CUIRect dirty = SeparatorRect(true);
      CUIRect moved = dragRect;
      if (DragBoxSeparator(BoxAxis::Horizontal, separatorSize, event.mousePoint, delta, MinWidth(), MaxWidth(), moved)) {
        dragRect = moved;
        // The fixed width follows the drag, so the parent's next layout keeps the new width.
        fixedSize.cx = dragRect.right - dragRect.left;
        if (separatorImmediate) {
          itemRect = dragRect;
          RequestParentLayout();
        } else {
          dirty.Join(SeparatorRect(true));
          dirty.Join(SeparatorRect(false));
          if (host != nullptr) {
            host->Invalidate(dirty);
          }
        }
      }
      return;
    }
    if (event.kind == UIEventKind::SetCursor && IsEnabled()) {
      const CUIRect band = SeparatorRect(false);
      if (PtInRect(&band, event.mousePoint)) {
        ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return;
      }
    }
  }
  CContainerUI::ProcessEvent(event);
}

bool CHorizontalLayoutUI::PostPaint(HDC hdc, const RECT& paintRect) {
  if (IsDragging() && !separatorImmediate) {
    // Preview of the new separator position.
    CRenderer::DrawColor(hdc, SeparatorRect(true), 0xAA000000);
  }
  return CContainerUI::PostPaint(hdc, paintRect);
}

}  // namespace SkinUI
