/*
 * Lays children out along the vertical axis and lets the user drag a separator band to change the
 * layout's fixed height. "sepheight" sets the band size and "sepimm" chooses live resizing. A
 * press inside the band starts a drag from a copy of itemRect in dragRect. Mouse moves adjust
 * dragRect within the minimum and maximum height, and release commits it and asks the parent to
 * lay out again. In deferred mode the layout sits on the host's post-paint list, drawing a
 * translucent preview of the band until release.
 */
#include "ui/controls/VerticalLayoutUI.h"

#include <stdlib.h>
#include <wchar.h>

#include "ui/controls/BoxLayout.h"
#include "ui/core/PaintHost.h"
#include "ui/core/Renderer.h"

namespace SkinUI {

CVerticalLayoutUI::CVerticalLayoutUI()
    : separatorSize(0), separatorState(0), lastMousePoint{0, 0}, separatorImmediate(false) {}

CVerticalLayoutUI::~CVerticalLayoutUI() {}

const wchar_t* CVerticalLayoutUI::ControlClass() const {
  return L"VerticalLayout";
}

void* CVerticalLayoutUI::FindInterface(const wchar_t* interfaceName) {
  if (interfaceName != nullptr && wcscmp(interfaceName, L"VerticalLayout") == 0) {
    return this;
  }
  return CContainerUI::FindInterface(interfaceName);
}

UINT CVerticalLayoutUI::ControlFlags() const {
  // SetCursor events are asked for only while enabled with a separator, so the sizing cursor can
  // be shown over the band.
  return IsEnabled() && separatorSize != 0 ? static_cast<UINT>(ControlFlagSetCursor) : 0u;
}

void CVerticalLayoutUI::SetAttribute(const wchar_t* attr, const wchar_t* value) {
  if (wcscmp(attr, L"sepheight") == 0) {
    // Read as base-10 text; a value with no leading digits gives 0, which turns the separator off.
    SetSeparatorSize(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(attr, L"sepimm") == 0) {
    SetSeparatorImmediate(wcscmp(value, L"true") == 0);
  } else {
    CContainerUI::SetAttribute(attr, value);
  }
}

void CVerticalLayoutUI::SetSeparatorImmediate(bool immediate) {
  if (separatorImmediate == immediate) {
    return;
  }
  // A deferred-mode drag put this layout on the post-paint list, so leaving deferred mode mid-drag
  // takes it off again.
  if (IsDragging() && !separatorImmediate && host != nullptr) {
    host->RemovePostPaint(this);
  }
  separatorImmediate = immediate;
}

CUIRect CVerticalLayoutUI::SeparatorRect(bool useNew) const {
  // During a drag with `useNew`, the band is placed from the dragged rectangle (the preview),
  // otherwise from the committed itemRect.
  const RECT& r = useNew && IsDragging() ? dragRect : itemRect;
  return BoxSeparatorRect(BoxAxis::Vertical, r, separatorSize);
}

void CVerticalLayoutUI::SetItemRect(const CUIRect& rect, bool invalidate) {
  // Scroll is reset for the new size, then the rectangle is stored, and only then are the children
  // laid out inside it.
  ResetScrollForResize(rect);
  CControlUI::SetItemRect(rect, invalidate);
  LayoutBoxChildren(*this, BoxAxis::Vertical);
}

void CVerticalLayoutUI::ProcessEvent(UIEvent& event) {
  if (separatorSize != 0) {
    if (event.kind == UIEventKind::ButtonDown && IsEnabled()) {
      const CUIRect band = SeparatorRect(false);
      if (PtInRect(&band, event.mousePoint)) {
        separatorState |= separatorDragging;
        lastMousePoint = event.mousePoint;
        // The drag starts from the committed rectangle. Returning keeps the press from reaching
        // the container's own handling.
        dragRect = itemRect;
        if (!separatorImmediate && host != nullptr) {
          host->AddPostPaint(this);
        }
        return;
      }
    }
    if (event.kind == UIEventKind::ButtonUp && IsDragging()) {
      separatorState &= ~separatorDragging;
      // Release commits the dragged rectangle before the parent lays out again.
      itemRect = dragRect;
      if (!separatorImmediate && host != nullptr) {
        host->RemovePostPaint(this);
      }
      RequestParentLayout();
      return;
    }
    if (event.kind == UIEventKind::MouseMove && IsDragging()) {
      // Example: a last y of 100 and a new y of 112 give a delta of 12. DragBoxSeparator applies
      // it within MinHeight..MaxHeight, and dragRect changes only when it returns true.
      const int delta = event.mousePoint.y - lastMousePoint.y;
      lastMousePoint = event.mousePoint;
      CUIRect dirty = SeparatorRect(true);
      CUIRect moved = dragRect;
      if (DragBoxSeparator(BoxAxis::Vertical, separatorSize, event.mousePoint, delta, MinHeight(), MaxHeight(), moved)) {
        dragRect = moved;
        // Storing the height in fixedSize makes the parent's later layouts keep the dragged
        // height.
        fixedSize.cy = dragRect.bottom - dragRect.top;
        if (separatorImmediate) {
          itemRect = dragRect;
          RequestParentLayout();
        } else {
          // The dirty area joins the old preview band, the new one and the committed band, so both
          // the erased and the newly drawn preview are repainted.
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
        ::SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        return;
      }
    }
  }
  CContainerUI::ProcessEvent(event);
}

bool CVerticalLayoutUI::PostPaint(HDC hdc, const RECT& paintRect) {
  if (IsDragging() && !separatorImmediate) {
    // Preview of the new separator position.
    CRenderer::DrawColor(hdc, SeparatorRect(true), 0xAA000000);
  }
  return CContainerUI::PostPaint(hdc, paintRect);
}

}  // namespace SkinUI
