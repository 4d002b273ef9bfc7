#pragma once

#include <windows.h>

#include "ui/controls/ContainerUI.h"

namespace SkinUI {

// Stacks its children from top to bottom. A separator band along the bottom (or, for a negative
// size, the top) edge can be dragged to change the layout's fixed height.
class CVerticalLayoutUI : public CContainerUI {
public:
  static constexpr DWORD separatorDragging = 0x40;

  CVerticalLayoutUI();
  ~CVerticalLayoutUI() override;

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

private:
  bool IsDragging() const { return (separatorState & separatorDragging) != 0; }

  int separatorSize;
  DWORD separatorState;
  POINT lastMousePoint;
  CUIRect dragRect;
  bool separatorImmediate;
};

}  // namespace SkinUI
