#pragma once

// SkinUI's middle layer, ui/controls: the controls the layouts are made of (this container,
// the vertical and horizontal layouts, the label, the button), each a CControlUI of ui/window.
// Includes only the folders below it and its own; the layout builder (ui/builder) sits above it.

#include <windows.h>

#include "ui/base/UIArrays.h"
#include "ui/window/ControlUI.h"

namespace SkinUI {

// The child list of a container. Slot order is fixed.
class IContainerUI {
public:
  virtual CControlUI* ItemAt(int index) const = 0;
  virtual int IndexOf(CControlUI* control) const = 0;
  virtual bool MoveItem(CControlUI* control, int newIndex) = 0;
  virtual bool MoveItems(CControlUI* first, int count, int newIndex) = 0;
  virtual int Count() const = 0;
  // Add and Insert take ownership of the control.
  virtual bool Add(CControlUI* control) = 0;
  virtual bool Insert(CControlUI* control, int index) = 0;
  // With keepAlive the control is handed back to the caller, who then owns it.
  virtual bool Remove(CControlUI* control, bool keepAlive = false) = 0;
  virtual bool RemoveAt(int index, bool keepAlive = false) = 0;
  virtual void RemoveAll() = 0;

protected:
  ~IContainerUI() {}
};

// A control holding an ordered list of children, which it owns: a removed child is deleted
// unless autoDestroy is off or the caller keeps it alive. A plain container stacks every child
// over its whole client area; the layouts replace only that placement.
class CContainerUI : public CControlUI, public IContainerUI {
public:
  CContainerUI();
  ~CContainerUI() override;

  const wchar_t* ControlClass() const override;
  void* FindInterface(const wchar_t* name) override;
  void AttachHost(CPaintHost* host, CControlUI* parent, bool init = true) override;
  CUIRect ClientRect() const override;
  void SetItemRect(const CUIRect& rect, bool invalidate = true) override;
  void MoveBy(int dx, int dy, bool invalidate = true) override;
  void SetVisible(bool show = true) override;
  void SetInheritedVisible(bool show = true) override;
  void SetMouseEnabled(bool enable = true) override;
  CControlUI* FindControl(FindControlProc proc, void* data, UINT flags) override;
  void ProcessEvent(UIEvent& event) override;
  void SetAttribute(const wchar_t* name, const wchar_t* value) override;
  bool PaintContent(HDC hdc, const RECT& paintRect, CControlUI* stopControl) override;
  bool PostPaint(HDC hdc, const RECT& paintRect) override;

  // ---- Virtual operations appended after those of CControlUI, in slot order ----

  virtual CUIRect Inset() const;
  virtual void SetInset(const CUIRect& rect);
  virtual int ChildPadding() const;
  virtual void SetChildPadding(int padding);
  virtual UINT ChildAlign() const;
  virtual void SetChildAlign(UINT align);
  virtual UINT ChildVAlign() const;
  virtual void SetChildVAlign(UINT align);
  virtual bool IsAutoDestroy() const;
  virtual void SetAutoDestroy(bool autoDestroy);
  virtual bool IsDelayedDestroy() const;
  virtual void SetDelayedDestroy(bool delayed);
  virtual bool IsMouseChildEnabled() const;
  virtual void SetMouseChildEnabled(bool enable = true);
  virtual int FindSelectable(int index, bool forward = true) const;
  // (horizontal, vertical) of the visible bars; 0 for a missing or hidden bar.
  virtual CUISize ScrollPos() const;
  virtual CUISize ScrollRange() const;
  virtual void SetScrollPos(CUISize pos, bool notify = true);
  virtual void LineUp();
  virtual void LineDown();
  virtual void PageUp();
  virtual void PageDown();
  virtual void ScrollToTop();
  virtual void ScrollToBottom();
  virtual void LineLeft();
  virtual void LineRight();
  virtual void PageLeft();
  virtual void PageRight();
  virtual void ScrollToLeftEnd();
  virtual void ScrollToRightEnd();
  virtual void EnableScrollBar(bool vertical = true, bool horizontal = false);
  virtual CControlUI* VerticalScrollBar() const;
  virtual CControlUI* HorizontalScrollBar() const;
  // Places a floating child by its anchors against this container's size.
  virtual void PlaceFloatingChild(int index);
  // Called by the layouts with the client rectangle and the space the children need.
  virtual void UpdateScrollBars(const CUIRect& rect, int cxNeeded, int cyNeeded);

  // IContainerUI. Declared after the appended operations: GCC also gives these overriders
  // entries in the primary table, in declaration order, and the appended operations must
  // directly follow those of CControlUI.
  CControlUI* ItemAt(int index) const override;
  int IndexOf(CControlUI* control) const override;
  bool MoveItem(CControlUI* control, int newIndex) override;
  bool MoveItems(CControlUI* first, int count, int newIndex) override;
  int Count() const override;
  bool Add(CControlUI* control) override;
  bool Insert(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool keepAlive = false) override;
  bool RemoveAt(int index, bool keepAlive = false) override;
  void RemoveAll() override;

  // ---- Named descendants, found through the host ----

  CControlUI* FindSubControl(const wchar_t* name);
  bool SetSubControlText(const wchar_t* name, const wchar_t* text);
  bool SetSubControlFixedHeight(const wchar_t* name, int cy);
  bool SetSubControlFixedWidth(const wchar_t* name, int cx);
  bool SetSubControlUserData(const wchar_t* name, const wchar_t* text);
  CUIString GetSubControlText(const wchar_t* name);
  int GetSubControlFixedHeight(const wchar_t* name);
  int GetSubControlFixedWidth(const wchar_t* name);
  CUIString GetSubControlUserData(const wchar_t* name);

protected:
  // A bar's position goes back to 0 when the container's size changes along its direction.
  void ResetScrollForResize(const CUIRect& rect);
  // itemRect shrunk by inset and by the visible bars.
  CUIRect ChildArea() const;
  bool IsBarVisible(const CControlUI* bar) const;
  // The default font's height plus 8 with a host, else 8.
  int VerticalLineStep() const;
  // Deletes a child that is leaving the list: at once, or through the host's delayed deletion.
  void DestroyChild(CControlUI* control);
  // The scroll of a key or a wheel turn; false when no bar takes it.
  bool ScrollByKey(wchar_t key);
  bool ScrollByWheel(bool up, POINT point);

  CUIPtrArray items;  // CControlUI*, owned
  CUIRect inset;
  int childPadding;
  UINT childAlign;
  UINT childVAlign;
  bool autoDestroy;
  bool delayedDestroy;
  bool mouseChildEnabled;
  bool scrollBarUpdating;
  bool scrollToEndPending;
  // Scroll bar controls, owned. The scroll bar control is not part of this program, so they
  // stay null here; the code that honours them works through CControlUI's operations.
  CControlUI* verticalScrollBar;
  CControlUI* horizontalScrollBar;
};

}  // namespace SkinUI
