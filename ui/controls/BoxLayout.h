#pragma once

// Controls layer (ui/controls): the layouts' stacking algorithm.

#include <windows.h>

#include "ui/base/UIGeometry.h"

namespace SkinUI {

class CContainerUI;

// The stacking algorithm shared by the vertical and the horizontal layout, written once along a
// main axis (the stacking direction) and a cross axis.
enum class BoxAxis { Vertical, Horizontal };

// Places the children of `layout` (already at its new rectangle) one after another along
// `axis`, shares the space left among the flexible children, and reports the space needed to
// the layout's UpdateScrollBars. Uses only the container's public operations.
void LayoutBoxChildren(CContainerUI& layout, BoxAxis axis);

// The separator band of a layout: along the bottom (vertical) or right (horizontal) edge for a
// size >= 0, along the top or left edge for a negative size. Client coordinates.
CUIRect BoxSeparatorRect(BoxAxis axis, const RECT& rect, int separatorSize);

// Applies one drag step to `dragRect` along the axis. False when the step is ignored (outside
// the accepted range, or against a limit that was already reached).
bool DragBoxSeparator(BoxAxis axis, int separatorSize, const POINT& point, int delta, int minSize, int maxSize,
                      CUIRect& dragRect);

}  // namespace SkinUI
