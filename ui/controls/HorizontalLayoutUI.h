#pragma once

// Controls layer (ui/controls).

#include "ui/controls/BoxLayoutUI.h"

namespace SkinUI {

// Stacks its children from left to right. A separator band along the right (or, for a negative
// size, the left) edge can be dragged to change the layout's fixed width ("sepwidth").
class CHorizontalLayoutUI : public CBoxLayoutUI {
public:
  CHorizontalLayoutUI() : CBoxLayoutUI(BoxAxis::Horizontal) {}
  ~CHorizontalLayoutUI() override {}
};

}  // namespace SkinUI
