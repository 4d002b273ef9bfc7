#pragma once

// Controls layer (ui/controls): the layouts.

#include <windows.h>

#include "ui/controls/BoxLayout.h"
#include "ui/controls/ContainerUI.h"

namespace SkinUI {

// What the vertical and the horizontal layout share, written once along `axis`: the stacking of
// the children and the separator band that can be dragged to change the layout's fixed size
// along the axis. Made only as one of the two layouts, which answer to their own class names.
class CBoxLayoutUI : public CContainerUI {
public:
  static constexpr DWORD separatorDragging = 0x40;

  ~CBoxLayoutUI() override;

  const wchar_t* ControlClass() const override;
  void* FindInterface(const wchar_t* name) override;
  UINT ControlFlags() const override;
  void SetAttribute(const wchar_t* name, const wchar_t* value) override;
  void ProcessEvent(UIEvent& event) override;
  void SetItemRect(const CUIRect& rect, bool invalidate = true) override;
  bool PostPaint(HDC hdc, const RECT& paintRect) override;

  int SeparatorSize() const { return separatorSize; }
  void SetSeparatorSize(int size) { separatorSize = size; }
  bool IsSeparatorImmediate() const { return separatorImmediate; }
  void SetSeparatorImmediate(bool immediate);
  // The band in client coordinates, of the rectangle the drag would leave when useNew.
  CUIRect SeparatorRect(bool useNew) const;

protected:
  explicit CBoxLayoutUI(BoxAxis axis);

private:
  bool IsDragging() const { return (separatorState & separatorDragging) != 0; }
  // Not ControlClass(): a class derived from a layout may rename itself and still be one.
  const wchar_t* LayoutName() const;

  int separatorSize;
  DWORD separatorState;
  POINT lastMousePoint;
  CUIRect dragRect;
  bool separatorImmediate;
  const BoxAxis axis;
};

}  // namespace SkinUI
