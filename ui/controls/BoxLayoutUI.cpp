/*
 * Implements the layout control shared by both axes. Attributes set the separator size and mode,
 * SetItemRect re-stacks the children through LayoutBoxChildren, and ProcessEvent runs the
 * separator drag. A drag starts with a button-down inside the band and follows mouse moves in
 * layout units through DragBoxSeparator. It ends on button-up, when the dragged rectangle becomes
 * the layout's rectangle and the parent is asked to lay out again. In immediate mode each accepted
 * step resizes the layout at once; otherwise the host's post-paint pass draws a preview until
 * release.
 */
#include "ui/controls/BoxLayoutUI.h"

#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

CBoxLayoutUI::CBoxLayoutUI(BoxAxis boxAxis)
    : separatorSize(0), separatorState(0), lastMousePoint{0, 0}, separatorImmediate(false), axis(boxAxis) {}

CBoxLayoutUI::~CBoxLayoutUI() {}

const wchar_t* CBoxLayoutUI::LayoutName() const {
  return axis == BoxAxis::Vertical ? L"VerticalLayout" : L"HorizontalLayout";
}

const wchar_t* CBoxLayoutUI::ControlClass() const {
  return LayoutName();
}

void* CBoxLayoutUI::FindInterface(const wchar_t* interfaceName) {
  if (interfaceName != nullptr && wcscmp(interfaceName, LayoutName()) == 0) {
    return this;
  }
  return CContainerUI::FindInterface(interfaceName);
}

UINT CBoxLayoutUI::ControlFlags() const {
  // The cursor flag is set only while enabled and with a separator, so that set-cursor events
  // reach the band check.
  return IsEnabled() && separatorSize != 0 ? static_cast<UINT>(ControlFlagSetCursor) : 0u;
}

void CBoxLayoutUI::SetAttribute(const wchar_t* attr, const wchar_t* value) {
  // The size attribute name follows the axis (sepheight for vertical, sepwidth for horizontal);
  // the other name passes to the container.
  if (wcscmp(attr, axis == BoxAxis::Vertical ? L"sepheight" : L"sepwidth") == 0) {
    SetSeparatorSize(ParseDecimal(value));
  } else if (wcscmp(attr, L"sepimm") == 0) {
    SetSeparatorImmediate(IsTrue(value));
  } else {
    CContainerUI::SetAttribute(attr, value);
  }
}

void CBoxLayoutUI::SetSeparatorImmediate(bool immediate) {
  if (separatorImmediate == immediate) {
    return;
  }
  // Leaving preview mode during a drag unregisters the post-paint preview.
  if (IsDragging() && !separatorImmediate && host != nullptr) {
    host->RemovePostPaint(this);
  }
  separatorImmediate = immediate;
}

CUIRect CBoxLayoutUI::SeparatorRect(bool useNew) const {
  // In pixels, for the mouse and the paint; the drag itself runs in layout units.
  const RECT r = useNew && IsDragging() ? ToPixels(dragRect) : RECT(itemRect);
  return BoxSeparatorRect(axis, r, ToPixels(separatorSize));
}

void CBoxLayoutUI::SetItemRect(const CUIRect& rect, bool invalidate) {
  // The scroll reset and the base rectangle come first, because LayoutBoxChildren reads the new
  // item rect and scroll state.
  ResetScrollForResize(rect);
  CControlUI::SetItemRect(rect, invalidate);
  LayoutBoxChildren(*this, axis);
}

void CBoxLayoutUI::ProcessEvent(UIEvent& event) {
  if (separatorSize != 0) {
    const bool vertical = axis == BoxAxis::Vertical;
    if (event.kind == UIEventKind::ButtonDown && IsEnabled()) {
      const CUIRect band = SeparatorRect(false);
      if (PtInRect(&band, event.mousePoint)) {
        separatorState |= separatorDragging;
        lastMousePoint = event.mousePoint;
        // The drag works on a copy of the layout rectangle; the real one changes on release, or at
        // each step in immediate mode.
        dragRect = layoutRect;
        if (!separatorImmediate && host != nullptr) {
          host->AddPostPaint(this);
        }
        // Returning here keeps a press on the band from reaching the container's handling.
        return;
      }
    }
    if (event.kind == UIEventKind::ButtonUp && IsDragging()) {
      separatorState &= ~separatorDragging;
      layoutRect = dragRect;
      itemRect = ToPixels(layoutRect);
      if (!separatorImmediate && host != nullptr) {
        host->RemovePostPaint(this);
      }
      RequestParentLayout();
      return;
    }
    if (event.kind == UIEventKind::MouseMove && IsDragging()) {
      // Both points are converted before subtracting, so the delta is in whole layout units.
      const POINT point = {FromPixels(event.mousePoint.x), FromPixels(event.mousePoint.y)};
      const POINT last = {FromPixels(lastMousePoint.x), FromPixels(lastMousePoint.y)};
      const int delta = vertical ? point.y - last.y : point.x - last.x;
      if (delta != 0) {
        lastMousePoint = event.mousePoint;  // a move under one layout unit adds up
      }
      // The band before the step is kept, so that the invalidated area covers the old preview, the
      // new one and the band at the current rectangle.
      CUIRect dirty = SeparatorRect(true);
      CUIRect moved = dragRect;
      if (DragBoxSeparator(axis, separatorSize, point, delta, vertical ? MinHeight() : MinWidth(),
                           vertical ? MaxHeight() : MaxWidth(), moved)) {
        dragRect = moved;
        if (vertical) {
          // The fixed size follows the drag along the axis, so the parent's next layout uses the
          // new size.
          fixedSize.cy = dragRect.bottom - dragRect.top;
        } else {
          fixedSize.cx = dragRect.right - dragRect.left;
        }
        if (separatorImmediate) {
          layoutRect = dragRect;
          itemRect = ToPixels(layoutRect);
          RequestParentLayout();
        } else {
          dirty.Join(SeparatorRect(true));
          dirty.Join(SeparatorRect(false));
          if (host != nullptr) {
            host->Invalidate(dirty);
          }
        }
      }
      // Every move during a drag is consumed, whether the step was accepted or not.
      return;
    }
    if (event.kind == UIEventKind::SetCursor && IsEnabled()) {
      const CUIRect band = SeparatorRect(false);
      if (PtInRect(&band, event.mousePoint)) {
        ::SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
        return;
      }
    }
  }
  CContainerUI::ProcessEvent(event);
}

bool CBoxLayoutUI::PostPaint(HDC hdc, const RECT& paintRect) {
  if (IsDragging() && !separatorImmediate) {
    // Preview of the new separator position.
    CRenderer::DrawColor(hdc, SeparatorRect(true), 0xAA000000);
  }
  return CContainerUI::PostPaint(hdc, paintRect);
}

}  // namespace SkinUI
