#pragma once

// SkinUI's window folder, ui/window, holds the control contract with the paint host that
// speaks it: this control base, the event records and flags (UIEvents.h), the listener
// interfaces (UIListeners.h) and the paint clip (PaintClip.h); the attribute readers
// (ui/base/AttributeValues.h) lie below it. The controls (ui/controls) and the layout builder
// (ui/builder) build on it; nothing in ui/window or below includes them (the build checks:
// cmake/CheckLayers.cmake).

#include <windows.h>

#include "ui/base/UIDelegate.h"
#include "ui/base/UIGeometry.h"
#include "ui/base/UIString.h"
#include "ui/base/UIStringMap.h"
#include "ui/render/ImageAttributeText.h"
#include "ui/window/UIEvents.h"

namespace SkinUI {

class CPaintHost;
struct AccessibleProps;

// Relative anchors of a floating control: fractions of the parent's width (left, right) and
// height (top, bottom).
struct UIFloatAnchors {
  double left;
  double top;
  double right;
  double bottom;
};

// Base of every windowless control. The paint host and the window base talk to controls only
// through these virtual operations, whose order is fixed: subclasses keep it and append their
// own operations after PostPaint. A control is owned by its parent (the root by its host) and
// is destroyed through DeleteSelf.
class CControlUI {
public:
  CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // ---- Virtual operations, in slot order ----

  virtual void DeleteSelf();
  virtual ~CControlUI();
  virtual CUIString GetName() const;
  virtual void SetName(const wchar_t* name);
  virtual const wchar_t* ControlClass() const;
  virtual void* FindInterface(const wchar_t* name);
  virtual UINT ControlFlags() const;
  virtual HWND NativeWindow() const;
  virtual bool Activate();
  virtual CPaintHost* Host() const;
  virtual void AttachHost(CPaintHost* host, CControlUI* parent, bool init = true);
  virtual CControlUI* Parent() const;
  virtual CControlUI* Cover() const;
  virtual void SetCover(CControlUI* control);  // takes ownership
  virtual CUIString GetText() const;
  virtual void SetText(const wchar_t* text);

  virtual CUIRect ItemRect() const;
  virtual CUIRect RelativeRect() const;
  virtual CUIRect ClientRect() const;
  virtual void SetItemRect(const CUIRect& rect, bool invalidate = true);
  virtual void MoveBy(int dx, int dy, bool invalidate = true);
  virtual int Width() const;
  virtual int Height() const;
  virtual int Left() const;
  virtual int Top() const;
  virtual CUIRect Padding() const;
  virtual void SetPadding(const CUIRect& rect);
  virtual CUISize FixedOffset() const;
  virtual void SetFixedOffset(const CUISize& size);
  virtual UIFloatAnchors FloatAnchors() const;
  virtual void SetFloatAnchors(double left, double top, double right, double bottom);
  virtual int FixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int FixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int MinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int MaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int MinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int MaxHeight() const;
  virtual void SetMaxHeight(int cy);

  virtual CUIString ToolTip() const;
  virtual void SetToolTip(const wchar_t* text);
  virtual void SetToolTipWidth(int cx);
  virtual int ToolTipWidth() const;
  virtual wchar_t Shortcut() const;
  virtual void SetShortcut(wchar_t ch);
  virtual bool IsContextMenuUsed() const;
  virtual void SetContextMenuUsed(bool used);
  virtual const CUIString& UserData() const;
  virtual void SetUserData(const wchar_t* text);
  virtual UINT_PTR Tag() const;
  virtual void SetTag(UINT_PTR value);

  virtual bool IsVisible() const;
  virtual void SetVisible(bool show = true);
  virtual void SetInheritedVisible(bool show = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool enable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool enable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool enable = true);
  virtual bool IsFocused() const;
  virtual void RequestFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool floating = true);

  virtual CControlUI* FindControl(FindControlProc proc, void* data, UINT flags);

  virtual void Initialize();
  virtual void OnInitialize();
  virtual void HandleEvent(UIEvent& event);
  virtual void ProcessEvent(UIEvent& event);

  virtual CUIString GetAttribute(const wchar_t* name);
  virtual void SetAttribute(const wchar_t* name, const wchar_t* value);
  virtual CUIString GetAttributeList();
  virtual void ApplyAttributeList(const wchar_t* list);

  virtual bool IsAutoCalcWidth() const;
  virtual void SetAutoCalcWidth(bool autoCalc);
  virtual bool IsAutoCalcHeight() const;
  virtual void SetAutoCalcHeight(bool autoCalc);
  virtual CUISize MeasureSize(CUISize available);

  virtual bool Paint(HDC hdc, const RECT& paintRect, CControlUI* stopControl);
  virtual bool PaintContent(HDC hdc, const RECT& paintRect, CControlUI* stopControl);
  virtual void PaintBackgroundColor(HDC hdc);
  virtual void PaintBackgroundImage(HDC hdc);
  virtual void PaintStateImage(HDC hdc);
  virtual void PaintText(HDC hdc);
  virtual void PaintBorder(HDC hdc);
  virtual bool PostPaint(HDC hdc, const RECT& paintRect);
  // After the border: the focus cue, while this Tab stop has the focus and the window shows
  // focus cues (the system's UI state, WM_QUERYUISTATE).
  void PaintFocusCue(HDC hdc);

  // ---- Non-virtual operations the host relies on ----

  void Invalidate();
  void RequestLayout();
  void RequestParentLayout();
  bool IsLayoutPending() const;
  CUIString VirtualWindow() const;
  void SetVirtualWindow(const wchar_t* name);

  // Where the anchors and fixed offset and size put a floating control inside a parent of the
  // given size; relative to the parent's top-left corner.
  CUIRect FloatingRect(int parentWidth, int parentHeight) const;

  // ---- Display scale ----
  // Layout values (ItemRect and every size attribute) are logical units of 96 DPI. SetItemRect
  // turns the logical rectangle into the pixel one at the host's DPI: painting, hit testing,
  // invalidation, tooltips and screen readers use that one.

  CUIRect PixelRect() const { return itemRect; }
  // A layout value in pixels of the host's DPI (unchanged without a host).
  int ToPixels(int value) const;
  RECT ToPixels(const RECT& rect) const;
  // Pixels of the host's DPI in layout units.
  int FromPixels(int value) const;

  // ---- Look ----

  DWORD BackgroundColor() const { return backgroundColor; }
  void SetBackgroundColor(DWORD color);
  DWORD BackgroundColor2() const { return backgroundColor2; }
  void SetBackgroundColor2(DWORD color);
  DWORD BackgroundColor3() const { return backgroundColor3; }
  void SetBackgroundColor3(DWORD color);
  DWORD BorderColor() const { return borderColor; }
  void SetBorderColor(DWORD color);
  DWORD FocusBorderColor() const { return focusBorderColor; }
  void SetFocusBorderColor(DWORD color);
  // The dotted frame a focused Tab stop shows after keyboard use ("focuscuecolor"); 0: the
  // host's default text colour.
  DWORD FocusCueColor() const { return focusCueColor; }
  void SetFocusCueColor(DWORD color);
  bool IsColorHsl() const { return colorHsl; }
  void SetColorHsl(bool hsl);
  CUIRect BorderSize() const { return borderSize; }
  void SetBorderSize(int size);
  void SetBorderSize(const CUIRect& sizes);
  int BorderStyle() const { return borderStyle; }
  void SetBorderStyle(int style);
  CUISize BorderRound() const { return borderRound; }
  void SetBorderRound(int cx, int cy);
  const wchar_t* BackgroundImage() const { return backgroundImage.attributeText; }
  void SetBackgroundImage(const wchar_t* text);
  const wchar_t* ForegroundImage() const { return foregroundImage.attributeText; }
  void SetForegroundImage(const wchar_t* text);

  // Loads (null hdc) or draws one image spec over itemRect, limited to paintRect.
  bool DrawImageSpec(HDC hdc, ImageDrawSpec& spec);
  // The colour through the host's hue/saturation/lightness shift when colorHsl is set.
  DWORD AdjustedColor(DWORD color) const;
  // Hue shift in degrees around 180, saturation and lightness in percent (100 = unchanged).
  static DWORD AdjustColorHsl(DWORD color, int hue, int saturation, int lightness);

  // ---- Accessibility (ControlUIAccessible.cpp; served to clients by the host's CAccessibleServer) ----
  // The layout attributes "accname", "accrole" (AccessibleRoles.h), "accvalue" and "accaction"
  // set these. An empty name leaves it to the text (then the tooltip), role 0 to the class, an
  // empty action to the role. A change raises its WinEvent through the host.

  const wchar_t* AccessibleName() const;
  void SetAccessibleName(const wchar_t* text);
  int AccessibleRole() const;
  void SetAccessibleRole(int role);
  const wchar_t* AccessibleValue() const;
  void SetAccessibleValue(const wchar_t* text);
  const wchar_t* AccessibleAction() const;
  void SetAccessibleAction(const wchar_t* text);
  // The record behind them: null until something is set or a client asks for the control.
  const AccessibleProps* AccessibleRecord() const { return accessible; }
  // The record, made when missing.
  AccessibleProps& Accessible();
  // Raises WinEvent `event` (EVENT_OBJECT_*) for this control through its host, if any.
  void RaiseAccessibleEvent(DWORD event);

  // ---- Custom attributes (values are heap copies owned by the control) ----

  void AddCustomAttribute(const wchar_t* name, const wchar_t* value);
  const wchar_t* GetCustomAttribute(const wchar_t* name);
  bool RemoveCustomAttribute(const wchar_t* name);
  void RemoveAllCustomAttributes();

  // ---- Event sources (the first fields of every control) ----

  CUIEventSource onInit;
  CUIEventSource onDestroy;
  CUIEventSource onSize;
  CUIEventSource onEvent;
  CUIEventSource onNotify;
  CUIEventSource onPaint;
  CUIEventSource onPostPaint;

protected:
  // Stores a new value of a field that shows, and repaints when it changed.
  template <class T>
  void ChangeAndInvalidate(T& field, T value) {
    if (field == value) {
      return;
    }
    field = value;
    Invalidate();
  }
  // A mouse event for a control that takes no mouse input belongs to its parent (at the root,
  // to this base's handling); true when it was passed on so.
  bool PassOnMouseEvent(UIEvent& event);
  // Sets `dirty` to its intersection with every ancestor's rectangle; false when an ancestor
  // is hidden (with `stopAtHidden`) or an intersection is empty.
  bool ClipToAncestors(CUIRect& dirty, bool stopAtHidden) const;

  CPaintHost* host;
  CControlUI* parent;
  CControlUI* cover;  // owned
  CUIString virtualWindow;
  CUIString name;
  bool layoutPending;
  bool contextMenuUsed;
  CUIRect itemRect;    // pixels, client coordinates of the window
  CUIRect layoutRect;  // the same in logical units, as the layout placed it
  CUIRect padding;
  CUISize fixedOffset;
  CUISize fixedSize;
  CUISize minSize;
  CUISize maxSize;
  bool visible;
  bool inheritedVisible;
  bool enabled;
  bool mouseEnabled;
  bool keyboardEnabled;
  bool focused;
  bool floating;
  UIFloatAnchors floatAnchors;
  bool inSizeNotification;
  CUIString text;
  CUIString toolTip;
  wchar_t shortcut;
  CUIString userData;
  UINT_PTR tag;
  DWORD backgroundColor;
  DWORD backgroundColor2;
  DWORD backgroundColor3;
  ImageDrawSpec backgroundImage;
  ImageDrawSpec foregroundImage;
  DWORD borderColor;
  DWORD focusBorderColor;
  DWORD focusCueColor;
  bool colorHsl;
  int borderStyle;
  int toolTipWidth;
  CUISize borderRound;
  CUIRect paintRect;
  CUIRect borderSize;
  CUIStringMap customAttributes;  // name -> CUIString*, owned
  AccessibleProps* accessible;    // owned; null until needed
  bool autoCalcWidth;
  bool autoCalcHeight;
};

}  // namespace SkinUI
