/*
 * Stacks a container's visible, non-floating children along one axis in two passes. The first pass
 * measures every child, sums the space that fixed children, paddings and gaps take along the main
 * axis, and counts the flexible children. The second pass places the children one after another.
 * Each flexible child gets an equal share of what is left, and the last flexible child gets the
 * remainder. The Axis view lets one body of code serve both directions by mapping main and cross
 * to height and width or the reverse. The space needed along both axes goes to the container's
 * UpdateScrollBars, and two further helpers compute and drag a layout's separator band.
 */
#include "ui/controls/BoxLayout.h"

#include "ui/controls/ContainerUI.h"

namespace SkinUI {

namespace {

// Low is applied first and high last, so when low exceeds high the result is high; e.g. Clamp(5,
// 10, 8) gives 8.
LONG Clamp(LONG value, LONG low, LONG high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

// Caps value at limit and sets no lower bound.
LONG LowerTo(LONG value, LONG limit) {
  return value > limit ? limit : value;
}

// Views of a child and of sizes along the main (stacking) axis and the cross axis.
class Axis {
public:
  explicit Axis(BoxAxis axis) : vertical_(axis == BoxAxis::Vertical) {}

  bool IsVertical() const { return vertical_; }

  // The reference overloads let callers assign to a component in place, as in axis.Main(m) = 0.
  LONG& Main(SIZE& s) const { return vertical_ ? s.cy : s.cx; }
  LONG& Cross(SIZE& s) const { return vertical_ ? s.cx : s.cy; }
  LONG Main(const SIZE& s) const { return vertical_ ? s.cy : s.cx; }
  LONG Cross(const SIZE& s) const { return vertical_ ? s.cx : s.cy; }

  LONG MainLead(const RECT& r) const { return vertical_ ? r.top : r.left; }
  LONG MainTrail(const RECT& r) const { return vertical_ ? r.bottom : r.right; }
  LONG CrossLead(const RECT& r) const { return vertical_ ? r.left : r.top; }
  LONG CrossTrail(const RECT& r) const { return vertical_ ? r.right : r.bottom; }

  LONG FixedMain(const CControlUI* c) const { return vertical_ ? c->FixedHeight() : c->FixedWidth(); }
  LONG FixedCross(const CControlUI* c) const { return vertical_ ? c->FixedWidth() : c->FixedHeight(); }
  LONG MinMain(const CControlUI* c) const { return vertical_ ? c->MinHeight() : c->MinWidth(); }
  LONG MaxMain(const CControlUI* c) const { return vertical_ ? c->MaxHeight() : c->MaxWidth(); }
  LONG MinCross(const CControlUI* c) const { return vertical_ ? c->MinWidth() : c->MinHeight(); }
  LONG MaxCross(const CControlUI* c) const { return vertical_ ? c->MaxWidth() : c->MaxHeight(); }
  bool AutoMain(const CControlUI* c) const { return vertical_ ? c->IsAutoCalcHeight() : c->IsAutoCalcWidth(); }
  bool AutoCross(const CControlUI* c) const { return vertical_ ? c->IsAutoCalcWidth() : c->IsAutoCalcHeight(); }

  // The size a child may take: its fixed size where set, else its maximum.
  CUISize LimitTo(const CControlUI* c, CUISize s) const {
    // A fixed size of 0 counts as unset, so the maximum applies; e.g. fixed width 0, maximum 200
    // and an offered width of 350 give 200.
    const LONG limitW = c->FixedWidth() > 0 ? c->FixedWidth() : c->MaxWidth();
    const LONG limitH = c->FixedHeight() > 0 ? c->FixedHeight() : c->MaxHeight();
    return CUISize(LowerTo(s.cx, limitW), LowerTo(s.cy, limitH));
  }

  // Rectangle from main-axis and cross-axis edges.
  CUIRect Make(LONG mainLead, LONG mainTrail, LONG crossLead, LONG crossTrail) const {
    // In the vertical case the main edges are top and bottom and the cross edges are left and
    // right, so the arguments are reordered into CUIRect's left, top, right, bottom.
    return vertical_ ? CUIRect(crossLead, mainLead, crossTrail, mainTrail)
                     : CUIRect(mainLead, crossLead, mainTrail, crossTrail);
  }

private:
  bool vertical_;
};

enum class CrossAlign { Start, Centre, End };

// Only an exact match with the tested constants is recognised; any other value, including a
// combination of flags, falls back to Start.
CrossAlign AlignmentOf(const CContainerUI& layout, const Axis& axis) {
  if (axis.IsVertical()) {
    const UINT align = layout.ChildAlign();
    return align == DT_CENTER ? CrossAlign::Centre : align == DT_RIGHT ? CrossAlign::End : CrossAlign::Start;
  }
  const UINT align = layout.ChildVAlign();
  return align == DT_VCENTER ? CrossAlign::Centre : align == DT_BOTTOM ? CrossAlign::End : CrossAlign::Start;
}

// The vertical layout decides by the measured height alone; the horizontal one by its fixed width
// and its automatic-width flag, taking the fixed height as the measured height meanwhile.
bool MeasureFirstPass(const Axis& axis, const CControlUI* child, CUISize& m) {
  // Returns true when the child is flexible along the main axis.
  if (axis.IsVertical()) {
    if (m.cy == 0) {
      return true;
    }
    m.cy = Clamp(m.cy, child->MinHeight(), child->MaxHeight());
    return false;
  }
  // Horizontal with no fixed width: the child is flexible unless it computes its width
  // automatically, and a flexible child's width is zeroed. In both cases the height becomes the
  // fixed height, which is 0 when none is set.
  if (child->FixedWidth() == 0) {
    bool flexible = false;
    if (!child->IsAutoCalcWidth()) {
      m.cx = 0;
      flexible = true;
    }
    m.cy = child->FixedHeight();
    return flexible;
  }
  // With a fixed width set, a measured width of 0 still makes the child flexible; otherwise the
  // width is clamped.
  if (m.cx == 0) {
    return true;
  }
  m.cx = Clamp(m.cx, child->MinWidth(), child->MaxWidth());
  return false;
}

// Horizontal: flexible only when the child does not compute its width automatically and either has
// no fixed width or measured a width of 0.
bool IsFlexibleSecondPass(const Axis& axis, const CControlUI* child, const CUISize& m) {
  if (axis.IsVertical()) {
    return m.cy == 0;
  }
  return !child->IsAutoCalcWidth() && (child->FixedWidth() == 0 || m.cx == 0);
}

}  // namespace

void LayoutBoxChildren(CContainerUI& layout, BoxAxis boxAxis) {
  const Axis axis(boxAxis);
  CControlUI* vBar = layout.VerticalScrollBar();
  CControlUI* hBar = layout.HorizontalScrollBar();
  const bool vBarVisible = vBar != nullptr && vBar->IsVisible();
  const bool hBarVisible = hBar != nullptr && hBar->IsVisible();
  // Scroll position and range are read once; each shifts placement along an axis only when that
  // axis's bar is visible.
  const CUISize scrollPos = layout.ScrollPos();
  const CUISize scrollRange = layout.ScrollRange();
  const int childPadding = layout.ChildPadding();

  // Client area: the rectangle inside the inset and the visible bars.
  const CUIRect item = layout.ItemRect();
  const CUIRect inset = layout.Inset();
  // E.g. item (0,0,300,200), an inset of 10 all round and a visible vertical bar of width 12 give
  // rc (10,10,278,190).
  CUIRect rc(item.left + inset.left, item.top + inset.top, item.right - inset.right, item.bottom - inset.bottom);
  if (vBarVisible) rc.right -= vBar->FixedWidth();
  if (hBarVisible) rc.bottom -= hBar->FixedHeight();

  // With no children the bars are still updated, with a needed size of 0.
  if (layout.Count() == 0) {
    layout.UpdateScrollBars(rc, 0, 0);
    return;
  }

  // A visible bar adds its scroll range to the available size, so the children are laid out over
  // the whole scrollable extent and not only the visible client.
  CUISize available(rc.GetWidth(), rc.GetHeight());
  if (hBarVisible) available.cx += scrollRange.cx;
  if (vBarVisible) available.cy += scrollRange.cy;

  // Pass 1: measure, sum the fixed space along the main axis, count the flexible children.
  int nEstimate = 0;
  int nAdjustables = 0;
  LONG mainFixed = 0;
  CUISize needed(0, 0);
  for (int i = 0; i < layout.Count(); ++i) {
    CControlUI* child = layout.ItemAt(i);
    // Hidden and floating children take no space here and are not counted; floating ones are
    // placed in pass 2.
    if (!child->IsVisible() || child->IsFloat()) {
      continue;
    }
    ++nEstimate;
    const CUIRect pad = child->Padding();
    // Each child is offered the available size minus its cross padding, capped by its fixed or
    // maximum size.
    CUISize sz = available;
    axis.Cross(sz) -= axis.CrossLead(pad) + axis.CrossTrail(pad);
    sz = axis.LimitTo(child, sz);
    CUISize m = child->MeasureSize(sz);
    if (MeasureFirstPass(axis, child, m)) {
      ++nAdjustables;
      // A flexible child adds only its padding to the fixed sum; its main size is shared out
      // later.
      axis.Main(m) = 0;
    }
    mainFixed += axis.Main(m) + axis.MainLead(pad) + axis.MainTrail(pad);
    // The cross extent needed is the largest child cross size plus padding, with negative measures
    // read as 0.
    LONG cross = axis.Cross(m) < 0 ? 0 : axis.Cross(m);
    cross = Clamp(cross, axis.MinCross(child), axis.MaxCross(child));
    const LONG crossWithPad = cross + axis.CrossLead(pad) + axis.CrossTrail(pad);
    if (crossWithPad > axis.Cross(needed)) {
      axis.Cross(needed) = crossWithPad;
    }
  }
  // Gaps fall only between counted children, so n children add n-1 gaps.
  mainFixed += (nEstimate - 1) * childPadding;

  LONG expand = 0;
  if (nAdjustables > 0) {
    // E.g. an available main size of 300, a fixed sum of 120 and three flexible children give each
    // child 60. Integer division drops any remainder, and the last flexible child takes it back in
    // pass 2. A negative share, where the content is larger than the space, becomes 0.
    expand = (axis.Main(available) - mainFixed) / nAdjustables;
    if (expand < 0) expand = 0;
  }

  // Pass 2: place the children one after another; the last flexible child takes the rest.
  CUISize remaining = available;
  const bool mainBarVisible = axis.IsVertical() ? vBarVisible : hBarVisible;
  // Placement starts at the client's leading edge, moved back by the scroll position when the
  // main-axis bar is visible.
  LONG pos = axis.MainLead(rc) - (mainBarVisible ? axis.Main(scrollPos) : 0);
  // fixedRemaining is the fixed space not yet placed. Each child's padding, each gap and each
  // non-flexible child's size are subtracted as they are placed.
  LONG fixedRemaining = mainFixed;
  int nPlaced = 0;
  int nFlexiblePlaced = 0;
  const CrossAlign align = AlignmentOf(layout, axis);
  for (int i = 0; i < layout.Count(); ++i) {
    CControlUI* child = layout.ItemAt(i);
    if (!child->IsVisible()) {
      continue;
    }
    if (child->IsFloat()) {
      // Floating children are placed by the container itself and do not advance pos.
      layout.PlaceFloatingChild(i);
      continue;
    }
    ++nPlaced;
    const CUIRect pad = child->Padding();
    const LONG mainLead = axis.MainLead(pad);
    const LONG mainTrail = axis.MainTrail(pad);
    const LONG crossLead = axis.CrossLead(pad);
    const LONG crossTrail = axis.CrossTrail(pad);

    // remaining shrinks by the leading padding before the measure, so the child is offered only
    // the space that is still free.
    axis.Main(remaining) -= mainLead;
    CUISize sz = remaining;
    axis.Cross(sz) -= crossLead + crossTrail;
    sz = axis.LimitTo(child, sz);
    fixedRemaining -= mainLead + mainTrail;
    if (nPlaced > 1) {
      fixedRemaining -= childPadding;
    }

    // The second measure runs against the remaining size, so a child may report a different size
    // than in pass 1.
    CUISize m = child->MeasureSize(sz);
    LONG main = axis.Main(m);
    if (IsFlexibleSecondPass(axis, child, m)) {
      ++nFlexiblePlaced;
      main = expand;
      // E.g. remaining 200, trailing padding 0 and 20 of fixed space still to come give the last
      // flexible child 180, whatever the equal share was.
      if (nFlexiblePlaced == nAdjustables) {
        // The last flexible child absorbs the remainder of the division.
        main = axis.Main(remaining) - mainTrail - fixedRemaining;
        if (main < 0) main = 0;
      }
      // Min and max apply after the share, so clamped flexible children can leave the total short
      // of the space or past it.
      main = Clamp(main, axis.MinMain(child), axis.MaxMain(child));
    } else {
      main = Clamp(main, axis.MinMain(child), axis.MaxMain(child));
      // Only non-flexible children reduce fixedRemaining by their size, because flexible sizes
      // were never in mainFixed.
      fixedRemaining -= main;
    }

    // The cross size is the measured one for an auto-sized child and its maximum otherwise. A
    // value of 0 falls back to the full available cross extent less padding. The result is then
    // capped by the offered size and raised to the minimum, so the minimum wins over the cap.
    LONG cross = axis.AutoCross(child) ? axis.Cross(m) : axis.MaxCross(child);
    if (cross == 0) {
      cross = axis.Cross(available) - crossLead - crossTrail;
    }
    if (cross < 0) cross = 0;
    cross = LowerTo(cross, axis.Cross(sz));
    if (cross < axis.MinCross(child)) cross = axis.MinCross(child);

    // Cross-axis position; the cross bar's scroll offsets apply when that bar is visible.
    const bool crossBarVisible = axis.IsVertical() ? hBarVisible : vBarVisible;
    const LONG crossScrollPos = crossBarVisible ? axis.Cross(scrollPos) : 0;
    const LONG crossScrollRange = crossBarVisible ? axis.Cross(scrollRange) : 0;
    LONG crossStart = 0;
    if (align == CrossAlign::Centre) {
      // E.g. client cross edges of 10 and 190 give a middle of 100, and a cross size of 41 then
      // spans 80 to 121, with the odd pixel going to the trailing side.
      const LONG mid = (axis.CrossLead(rc) + axis.CrossTrail(rc)) / 2 + crossScrollRange / 2 - crossScrollPos;
      // The vertical layout centres on the client without the child's padding; the horizontal
      // one shifts the centred child by its top minus its bottom padding.
      const LONG shift = axis.IsVertical() ? 0 : crossLead - crossTrail;
      crossStart = mid - cross / 2 + shift;
      const LONG crossEnd = mid + cross - cross / 2 + shift;
      const CUIRect placed = axis.Make(pos + mainLead, pos + mainLead + main, crossStart, crossEnd);
      child->SetItemRect(placed, false);
    } else {
      if (align == CrossAlign::End) {
        // End alignment puts the child's trailing edge, plus its trailing padding, at the client's
        // trailing edge extended by the scroll range.
        crossStart = axis.CrossTrail(rc) + crossScrollRange - crossScrollPos - crossTrail - cross;
      } else {
        crossStart = axis.CrossLead(rc) - crossScrollPos + crossLead;
      }
      child->SetItemRect(axis.Make(pos + mainLead, pos + mainLead + main, crossStart, crossStart + cross), false);
    }

    // pos moves past the child, its padding and one gap. needed adds the child and its padding,
    // and the gaps are added once after the loop.
    pos += main + childPadding + mainLead + mainTrail;
    axis.Main(needed) += main + mainLead + mainTrail;
    // remaining loses the child's main size, its trailing padding and one gap; the leading padding
    // was taken at the start of the iteration.
    axis.Main(remaining) -= main + childPadding + mainTrail;
  }
  axis.Main(needed) += (nEstimate - 1) * childPadding;
  // The needed cross size is the widest child; the needed main size is the sum of children,
  // paddings and gaps.
  layout.UpdateScrollBars(rc, needed.cx, needed.cy);
}

// The vertical band's top never rises above r.top and, for a negative size, its bottom never falls
// below r.bottom; e.g. top 0, bottom 10 and s 4 give rows 6 to 10. The horizontal band takes s
// pixels from the edge as given.
CUIRect BoxSeparatorRect(BoxAxis axis, const RECT& r, int s) {
  if (axis == BoxAxis::Vertical) {
    // The vertical band stays inside the rectangle.
    if (s >= 0) {
      return CUIRect(r.left, r.top > r.bottom - s ? r.top : r.bottom - s, r.right, r.bottom);
    }
    return CUIRect(r.left, r.top, r.right, r.top - s < r.bottom ? r.top - s : r.bottom);
  }
  if (s >= 0) {
    return CUIRect(r.right - s, r.top, r.right, r.bottom);
  }
  return CUIRect(r.left, r.top, r.left - s, r.bottom);
}

// Moves the trailing edge by d when s >= 0 and the leading edge otherwise. A step that grows the
// rectangle is dropped while the point is short of a threshold, and a step that shrinks it is
// dropped while the point lies past the moving edge. The moved size is then held to minSize and
// maxSize.
bool DragBoxSeparator(BoxAxis boxAxis, int s, const POINT& point, int d, int minSize, int maxSize,
                      CUIRect& dragRect) {
  const bool vertical = boxAxis == BoxAxis::Vertical;
  const LONG p = vertical ? point.y : point.x;
  LONG& lead = vertical ? dragRect.top : dragRect.left;
  LONG& trail = vertical ? dragRect.bottom : dragRect.right;
  CUIRect r = dragRect;
  LONG& movedLead = vertical ? r.top : r.left;
  LONG& movedTrail = vertical ? r.bottom : r.right;

  // The accepted ranges of the two layouts are not mirror images of each other.
  if (s >= 0) {
    // E.g. trail 100 and s 4: a downward step at y 102 is ignored vertically (threshold 104), and
    // a rightward step at x 95 is ignored horizontally (threshold 96).
    const LONG threshold = vertical ? trail + s : trail - s;
    if ((d > 0 && p < threshold) || (d < 0 && p > trail)) {
      return false;
    }
    movedTrail += d;
  } else {
    const LONG threshold = vertical ? lead + s : lead - s;
    if ((d > 0 && p < lead) || (d < 0 && p > threshold)) {
      return false;
    }
    movedLead += d;
  }

  const LONG oldSize = trail - lead;
  // Reaching minSize clamps the size to exactly minSize unless the old size was already at or
  // below it, in which case the step is refused; e.g. min 50, old size 60 and a step of -20 give
  // 50.
  if (movedTrail - movedLead <= minSize) {
    if (oldSize <= minSize) {
      return false;
    }
    if (s >= 0) {
      movedTrail = movedLead + minSize;
    } else {
      movedLead = movedTrail - minSize;
    }
  }
  // The same rule as for minSize: clamp the size to exactly maxSize, or refuse the step when the
  // old size was already at or beyond it.
  if (movedTrail - movedLead >= maxSize) {
    if (oldSize >= maxSize) {
      return false;
    }
    if (s >= 0) {
      movedTrail = movedLead + maxSize;
    } else {
      movedLead = movedTrail - maxSize;
    }
  }
  // dragRect changes only when the step is accepted; r is a copy that was moved through the
  // movedLead and movedTrail references.
  dragRect = r;
  return true;
}

}  // namespace SkinUI
