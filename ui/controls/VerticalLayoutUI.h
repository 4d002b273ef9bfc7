#pragma once

// Controls layer (ui/controls).

#include "ui/controls/BoxLayoutUI.h"

namespace SkinUI {

// Stacks its children from top to bottom. A separator band along the bottom (or, for a negative
// size, the top) edge can be dragged to change the layout's fixed height ("sepheight").
class CVerticalLayoutUI : public CBoxLayoutUI {
public:
  CVerticalLayoutUI() : CBoxLayoutUI(BoxAxis::Vertical) {}
  ~CVerticalLayoutUI() override {}
};

}  // namespace SkinUI
