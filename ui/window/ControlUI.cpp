/*
 * Implements the behaviour every windowless control shares: geometry and size limits, visibility
 * and input flags, look attributes, heap-owned custom attributes and the parsing of layout
 * attribute strings. Setters that change placement call RequestParentLayout, which marks the
 * parent for layout (the control itself at the root) and asks the host for an update. Setters that
 * only change the look go through ChangeAndInvalidate or Invalidate, which repaint the control's
 * pixel rectangle clipped to its ancestors. SetAttribute maps attribute names onto these setters,
 * and ApplyAttributeList feeds it pairs parsed from a single string. A control ends through
 * DeleteSelf, which detaches it from the host before the destructor runs.
 */
#include "ui/window/ControlUI.h"

#include <stdlib.h>
#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"
#include "ui/window/accessibility/AccessibleProps.h"
#include "ui/window/accessibility/AccessibleRoles.h"
#include "ui/window/accessibility/AccessibleServer.h"

namespace SkinUI {

namespace {

// No anchor lies more than a thousand parent sizes away; beyond that, parent sizes of millions
// of pixels would give anchor points no coordinate can hold.
const double kMaxAnchorFraction = 1000.0;

// "bkcolor" tolerates leading blanks and control characters before the "#".
DWORD ParseBackgroundColor(const wchar_t* value) {
  // Skips every character from 1 to 32, which covers space, tab, CR and LF, so L"  #FF00FF00"
  // reaches ParseColor as L"#FF00FF00"; the terminator 0 stops the loop.
  while (*value >= 1 && *value <= 32) {
    ++value;
  }
  return ParseColor(value);
}

// Up to `count` floating-point numbers, one separator character after each.
void ParseFractionList(const wchar_t* text, double* values, int count) {
  // All outputs are zeroed first, so missing numbers read as 0.0: "0.5,0.5" with a count of 4
  // gives {0.5, 0.5, 0, 0}.
  for (int i = 0; i < count; ++i) {
    values[i] = 0.0;
  }
  const wchar_t* p = text;
  for (int i = 0; i < count && *p != L'\0'; ++i) {
    wchar_t* end = nullptr;
    // When the text at p is not a number, wcstod returns 0.0 and leaves end at p; the step below
    // then skips that character as if it were the separator, so each pass still moves forward.
    values[i] = wcstod(p, &end);
    p = end;
    // Any single character works as the separator, so "0.1 0.2" reads the same as "0.1,0.2".
    if (*p != L'\0') {
      ++p;
    }
  }
}

}  // namespace

// maxSize starts at 9999 in both dimensions and layoutPending starts true, so IsLayoutPending
// reports a new control as needing layout.
CControlUI::CControlUI()
    : host(nullptr),
      parent(nullptr),
      cover(nullptr),
      layoutPending(true),
      contextMenuUsed(false),
      maxSize(9999, 9999),
      visible(true),
      inheritedVisible(true),
      enabled(true),
      mouseEnabled(true),
      keyboardEnabled(true),
      focused(false),
      floating(false),
      floatAnchors{0.0, 0.0, 0.0, 0.0},
      inSizeNotification(false),
      shortcut(L'\0'),
      tag(0),
      backgroundColor(0),
      backgroundColor2(0),
      backgroundColor3(0),
      borderColor(0),
      focusBorderColor(0),
      focusCueColor(0),
      colorHsl(false),
      borderStyle(0),
      toolTipWidth(300),
      customAttributes(CUIStringMap::kDefaultBuckets),
      accessible(nullptr),
      autoCalcWidth(false),
      autoCalcHeight(false) {}

// The host drops this control from its leave listeners before the delete, so it keeps no pointer
// to the freed object; delete then runs the virtual destructor of the most derived class.
void CControlUI::DeleteSelf() {
  if (host != nullptr) {
    host->RemoveLeaveListener(this);
  }
  delete this;
}

// The cover goes first through its own DeleteSelf, then the custom attribute copies; onDestroy
// runs while the host link and the accessibility record are still intact.
CControlUI::~CControlUI() {
  if (cover != nullptr) {
    cover->DeleteSelf();
    cover = nullptr;
  }
  RemoveAllCustomAttributes();
  // This runs inside the base destructor: the derived parts are already destroyed, and virtual
  // calls made by listeners resolve to CControlUI.
  if (onDestroy) {
    onDestroy(this);
  }
  if (host != nullptr) {
    host->ForgetControl(this);
  }
  if (accessible != nullptr) {
    // The server that numbered it may be another host's: the number dies with the control.
    if (accessible->owner != nullptr) {
      accessible->owner->Forget(this);
    }
    delete accessible;
  }
}

CUIString CControlUI::GetName() const {
  return name;
}

void CControlUI::SetName(const wchar_t* newName) {
  // Null counts as the empty name, so clearing a name that is already empty returns here and no
  // rename reaches the host.
  if (name == (newName != nullptr ? newName : L"")) {
    return;
  }
  name = newName;
  if (host != nullptr) {
    host->RenameControl(this, newName);
  }
}

const wchar_t* CControlUI::ControlClass() const {
  return L"Control";
}

void* CControlUI::FindInterface(const wchar_t* interfaceName) {
  // Only the exact, case-sensitive name "Control" answers with this; any other name, or null,
  // gives null.
  if (interfaceName != nullptr && wcscmp(interfaceName, L"Control") == 0) {
    return this;
  }
  return nullptr;
}

UINT CControlUI::ControlFlags() const {
  return 0;
}

HWND CControlUI::NativeWindow() const {
  return nullptr;
}

bool CControlUI::Activate() {
  // True only when the control is enabled and both its own and its inherited visibility flags are
  // set.
  return IsVisible() && IsEnabled();
}

CPaintHost* CControlUI::Host() const {
  return host;
}

CControlUI* CControlUI::Parent() const {
  return parent;
}

CControlUI* CControlUI::Cover() const {
  return cover;
}

CUIString CControlUI::GetText() const {
  return text;
}

void CControlUI::SetText(const wchar_t* newText) {
  // Null counts as empty text. The name-change event is raised only when no explicit accessible
  // name is set, because the text then serves as the accessible name.
  if (text == (newText != nullptr ? newText : L"")) {
    return;
  }
  text = newText;
  Invalidate();
  if (accessible == nullptr || accessible->name.IsEmpty()) {
    RaiseAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
  }
}

CUIRect CControlUI::ItemRect() const {
  return layoutRect;
}

// Logical units relative to the parent's ItemRect: layoutRect (110,20,210,60) in a parent at
// (100,10) gives (10,10,110,50). A control without a parent gets an empty rectangle.
CUIRect CControlUI::RelativeRect() const {
  if (parent == nullptr) {
    return CUIRect();
  }
  const CUIRect parentRect = parent->ItemRect();
  CUIRect rc = layoutRect;
  rc.Offset(-parentRect.left, -parentRect.top);
  return rc;
}

CUIRect CControlUI::ClientRect() const {
  return layoutRect;
}

int CControlUI::Width() const {
  return layoutRect.right - layoutRect.left;
}

int CControlUI::Height() const {
  return layoutRect.bottom - layoutRect.top;
}

int CControlUI::Left() const {
  return layoutRect.left;
}

int CControlUI::Top() const {
  return layoutRect.top;
}

int CControlUI::ToPixels(int value) const {
  // With no host the value passes through unscaled, so a detached control works in logical units.
  return host != nullptr ? ScaleToDpi(value, host->Dpi()) : value;
}

RECT CControlUI::ToPixels(const RECT& rect) const {
  return host != nullptr ? ScaleToDpi(rect, host->Dpi()) : rect;
}

int CControlUI::FromPixels(int value) const {
  return host != nullptr ? ScaleFromDpi(value, host->Dpi()) : value;
}

CUIRect CControlUI::Padding() const {
  return padding;
}

void CControlUI::SetPadding(const CUIRect& rect) {
  padding = rect;
  RequestParentLayout();
}

CUISize CControlUI::FixedOffset() const {
  return fixedOffset;
}

void CControlUI::SetFixedOffset(const CUISize& size) {
  fixedOffset = size;
  RequestParentLayout();
}

UIFloatAnchors CControlUI::FloatAnchors() const {
  return floatAnchors;
}

void CControlUI::SetFloatAnchors(double left, double top, double right, double bottom) {
  // Fractions of the parent's size. Not a number, an infinity or a fraction so large that its
  // anchor point would leave the coordinate range: the whole set is ignored.
  const double fractions[] = {left, top, right, bottom};
  // The negated test also rejects NaN, because every comparison with NaN is false. A single bad
  // value, such as 1e6 among three 0.5 values, discards all four.
  for (double fraction : fractions) {
    if (!(fraction >= -kMaxAnchorFraction && fraction <= kMaxAnchorFraction)) {
      return;
    }
  }
  floatAnchors = UIFloatAnchors{left, top, right, bottom};
  RequestParentLayout();
}

int CControlUI::FixedWidth() const {
  return fixedSize.cx;
}

void CControlUI::SetFixedWidth(int cx) {
  // A negative width is ignored and the old width stays; a "pos" whose right lies left of its left
  // leaves the width unchanged in this way.
  if (cx < 0) {
    return;
  }
  // Requests a layout even when unchanged: the progress bar relies on repeated calls.
  fixedSize.cx = cx;
  RequestParentLayout();
}

int CControlUI::FixedHeight() const {
  return fixedSize.cy;
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) {
    return;
  }
  fixedSize.cy = cy;
  RequestParentLayout();
}

int CControlUI::MinWidth() const {
  return minSize.cx;
}

void CControlUI::SetMinWidth(int cx) {
  if (cx < 0 || cx == minSize.cx) {
    return;
  }
  minSize.cx = cx;
  RequestParentLayout();
}

int CControlUI::MaxWidth() const {
  // The larger of the two wins, so a minimum of 200 with a maximum of 100 reports 200.
  return maxSize.cx > minSize.cx ? maxSize.cx : minSize.cx;
}

void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0 || cx == maxSize.cx) {
    return;
  }
  maxSize.cx = cx;
  RequestParentLayout();
}

int CControlUI::MinHeight() const {
  return minSize.cy;
}

void CControlUI::SetMinHeight(int cy) {
  if (cy < 0 || cy == minSize.cy) {
    return;
  }
  minSize.cy = cy;
  RequestParentLayout();
}

int CControlUI::MaxHeight() const {
  return maxSize.cy > minSize.cy ? maxSize.cy : minSize.cy;
}

void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0 || cy == maxSize.cy) {
    return;
  }
  maxSize.cy = cy;
  RequestParentLayout();
}

CUIString CControlUI::ToolTip() const {
  return toolTip;
}

void CControlUI::SetToolTip(const wchar_t* newText) {
  // Null becomes empty; each "<n>" becomes a line break, so "Open<n>Ctrl+O" shows on two lines.
  CUIString copy(newText != nullptr ? newText : L"");
  copy.Replace(L"<n>", L"\r\n");
  toolTip = copy;
}

void CControlUI::SetToolTipWidth(int cx) {
  toolTipWidth = cx;
}

int CControlUI::ToolTipWidth() const {
  return toolTipWidth;
}

wchar_t CControlUI::Shortcut() const {
  return shortcut;
}

void CControlUI::SetShortcut(wchar_t ch) {
  shortcut = ch;
}

bool CControlUI::IsContextMenuUsed() const {
  return contextMenuUsed;
}

void CControlUI::SetContextMenuUsed(bool used) {
  contextMenuUsed = used;
}

const CUIString& CControlUI::UserData() const {
  return userData;
}

void CControlUI::SetUserData(const wchar_t* newText) {
  userData = newText;
}

UINT_PTR CControlUI::Tag() const {
  return tag;
}

void CControlUI::SetTag(UINT_PTR value) {
  tag = value;
}

bool CControlUI::IsVisible() const {
  return visible && inheritedVisible;
}

bool CControlUI::IsEnabled() const {
  return enabled;
}

void CControlUI::SetEnabled(bool enable) {
  if (enabled != enable) {
    ChangeAndInvalidate(enabled, enable);
    RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE);
  }
}

bool CControlUI::IsMouseEnabled() const {
  return mouseEnabled;
}

void CControlUI::SetMouseEnabled(bool enable) {
  mouseEnabled = enable;
}

bool CControlUI::IsKeyboardEnabled() const {
  // A disabled control never takes keyboard input, whatever its keyboardEnabled flag says.
  return IsEnabled() ? keyboardEnabled : false;
}

void CControlUI::SetKeyboardEnabled(bool enable) {
  keyboardEnabled = enable;
}

bool CControlUI::IsFocused() const {
  return focused;
}

void CControlUI::RequestFocus() {
  if (host != nullptr) {
    host->FocusControl(this, false);
  }
}

bool CControlUI::IsFloat() const {
  return floating;
}

void CControlUI::SetFloat(bool floatIt) {
  if (floating == floatIt) {
    return;
  }
  floating = floatIt;
  RequestParentLayout();
}

void CControlUI::Initialize() {
  // The subclass hook runs before the onInit listeners, so listeners see a control whose own
  // initialisation is done.
  OnInitialize();
  if (onInit) {
    onInit(this);
  }
}

void CControlUI::OnInitialize() {}

CUIString CControlUI::GetAttribute(const wchar_t*) {
  return CUIString();
}

void CControlUI::SetAttribute(const wchar_t* attr, const wchar_t* value) {
  // attr is passed to wcscmp and must not be null. Names match case-sensitively, except
  // autocalwidth and autocalheight, which are compared without regard to case.
  if (wcscmp(attr, L"pos") == 0) {
    // "pos" is "left,top,right,bottom": "10,20,110,60" gives offset (10,20), width 100 and height
    // 40.
    const CUIRect rc = ParseRect(value);
    SetFixedOffset(CUISize(rc.left, rc.top));
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (wcscmp(attr, L"padding") == 0) {
    SetPadding(ParseRect(value));
  } else if (wcscmp(attr, L"bkcolor") == 0 || wcscmp(attr, L"bkcolor1") == 0) {
    SetBackgroundColor(ParseBackgroundColor(value));
  } else if (wcscmp(attr, L"bkcolor2") == 0) {
    SetBackgroundColor2(ParseBackgroundColor(value));
  } else if (wcscmp(attr, L"bkcolor3") == 0) {
    SetBackgroundColor3(ParseBackgroundColor(value));
  } else if (wcscmp(attr, L"bordercolor") == 0) {
    SetBorderColor(ParseColor(value));
  } else if (wcscmp(attr, L"focusbordercolor") == 0) {
    SetFocusBorderColor(ParseColor(value));
  } else if (wcscmp(attr, L"focuscuecolor") == 0) {
    SetFocusCueColor(ParseColor(value));
  } else if (wcscmp(attr, L"colorhsl") == 0) {
    SetColorHsl(IsTrue(value));
  } else if (wcscmp(attr, L"bordersize") == 0) {
    // A single number sets all four border sides; a comma-separated value sets each side on its
    // own.
    if (wcschr(value, L',') == nullptr) {
      SetBorderSize(ParseDecimal(value));
    } else {
      SetBorderSize(ParseRect(value));
    }
  } else if (wcscmp(attr, L"borderstyle") == 0) {
    SetBorderStyle(ParseDecimal(value));
  } else if (wcscmp(attr, L"borderround") == 0) {
    const CUISize round = ParseSize(value);
    SetBorderRound(round.cx, round.cy);
  } else if (wcscmp(attr, L"bkimage") == 0) {
    SetBackgroundImage(value);
  } else if (wcscmp(attr, L"foreimage") == 0) {
    SetForegroundImage(value);
  } else if (wcscmp(attr, L"width") == 0) {
    SetFixedWidth(ParseDecimal(value));
  } else if (wcscmp(attr, L"height") == 0) {
    SetFixedHeight(ParseDecimal(value));
  } else if (wcscmp(attr, L"minwidth") == 0) {
    SetMinWidth(ParseDecimal(value));
  } else if (wcscmp(attr, L"minheight") == 0) {
    SetMinHeight(ParseDecimal(value));
  } else if (wcscmp(attr, L"maxwidth") == 0) {
    SetMaxWidth(ParseDecimal(value));
  } else if (wcscmp(attr, L"maxheight") == 0) {
    SetMaxHeight(ParseDecimal(value));
  } else if (wcscmp(attr, L"name") == 0) {
    SetName(value);
  } else if (wcscmp(attr, L"text") == 0) {
    SetText(value);
  } else if (wcscmp(attr, L"tooltip") == 0) {
    SetToolTip(value);
  } else if (wcscmp(attr, L"userdata") == 0) {
    SetUserData(value);
  } else if (wcscmp(attr, L"tag") == 0) {
    // A negative tag wraps like the integer conversion of the original value.
    SetTag(static_cast<UINT_PTR>(static_cast<INT_PTR>(ParseDecimal(value))));
  } else if (wcscmp(attr, L"enabled") == 0) {
    SetEnabled(IsTrue(value));
  } else if (wcscmp(attr, L"mouse") == 0) {
    SetMouseEnabled(IsTrue(value));
  } else if (wcscmp(attr, L"keyboard") == 0) {
    SetKeyboardEnabled(IsTrue(value));
  } else if (wcscmp(attr, L"visible") == 0) {
    SetVisible(IsTrue(value));
  } else if (wcscmp(attr, L"float") == 0) {
    if (wcschr(value, L',') == nullptr) {
      SetFloat(IsTrue(value));
    } else {
      // Four anchor fractions also switch floating on; when SetFloatAnchors rejects them, the
      // control still floats with its previous anchors.
      double f[4];
      ParseFractionList(value, f, 4);
      SetFloatAnchors(f[0], f[1], f[2], f[3]);
      SetFloat(true);
    }
  } else if (wcscmp(attr, L"shortcut") == 0) {
    // Only the first character counts; an empty value sets the shortcut to L'\0'.
    SetShortcut(value[0]);
  } else if (wcscmp(attr, L"menu") == 0) {
    SetContextMenuUsed(IsTrue(value));
  } else if (wcscmp(attr, L"virtualwnd") == 0) {
    SetVirtualWindow(value);
  } else if (wcscmp(attr, L"accname") == 0) {
    SetAccessibleName(value);
  } else if (wcscmp(attr, L"accrole") == 0) {
    SetAccessibleRole(ParseAccessibleRole(value));
  } else if (wcscmp(attr, L"accvalue") == 0) {
    SetAccessibleValue(value);
  } else if (wcscmp(attr, L"accaction") == 0) {
    SetAccessibleAction(value);
  } else if (_wcsicmp(attr, L"autocalwidth") == 0) {
    SetAutoCalcWidth(IsTrueNoCase(value));
  } else if (_wcsicmp(attr, L"autocalheight") == 0) {
    SetAutoCalcHeight(IsTrueNoCase(value));
  } else {
    // Unrecognised names are kept as custom attributes, where empty values are dropped and the
    // first definition of a name wins.
    AddCustomAttribute(attr, value);
  }
}

CUIString CControlUI::GetAttributeList() {
  return CUIString();
}

// Reads pairs such as `width="40" height="20"`, with exactly one space between them. Parsing stops
// without error at the first malformed spot, and pairs applied before it stay applied. A value
// cannot contain a double quote.
void CControlUI::ApplyAttributeList(const wchar_t* list) {
  if (list == nullptr) {
    return;
  }
  CUIString attrName;
  CUIString attrValue;
  const wchar_t* p = list;
  while (*p != L'\0') {
    attrName.Empty();
    attrValue.Empty();
    while (*p != L'\0' && *p != L'=') {
      // CharNextW may step over more than one wchar_t, so each character is copied whole as a
      // substring of the span it covers.
      const wchar_t* next = CharNextW(p);
      attrName += CUIString(p, static_cast<int>(next - p));
      p = next;
    }
    // A name that has no '=' after it ends the parse and is not applied.
    if (*p == L'\0') {
      return;
    }
    ++p;
    if (*p != L'"') {
      return;
    }
    ++p;
    while (*p != L'\0' && *p != L'"') {
      const wchar_t* next = CharNextW(p);
      attrValue += CUIString(p, static_cast<int>(next - p));
      p = next;
    }
    // An unterminated quote drops the pair that is being read.
    if (*p == L'\0') {
      return;
    }
    SetAttribute(attrName, attrValue);
    ++p;
    // The end of the string also exits here, because '\0' is not a space.
    if (*p != L' ') {
      return;
    }
    ++p;
  }
}

bool CControlUI::IsAutoCalcWidth() const {
  return autoCalcWidth;
}

void CControlUI::SetAutoCalcWidth(bool autoCalc) {
  // Only repaints on a change; unlike the size setters, it asks for no layout.
  ChangeAndInvalidate(autoCalcWidth, autoCalc);
}

bool CControlUI::IsAutoCalcHeight() const {
  return autoCalcHeight;
}

void CControlUI::SetAutoCalcHeight(bool autoCalc) {
  ChangeAndInvalidate(autoCalcHeight, autoCalc);
}

CUISize CControlUI::MeasureSize(CUISize) {
  // The base ignores the available space and returns the fixed size, which is 0 in any dimension
  // left unset.
  return fixedSize;
}

bool CControlUI::PostPaint(HDC, const RECT&) {
  if (!onPostPaint) {
    return false;
  }
  // Without a listener, PostPaint reports false; otherwise it returns the listener's result.
  return onPostPaint(this);
}

void CControlUI::Invalidate() {
  // Hidden controls, whether by their own flag or by an inherited one, trigger no repaint.
  if (!IsVisible()) {
    return;
  }
  CUIRect rc = itemRect;
  // Ancestors are not checked for visibility here; a rectangle wholly clipped away by them also
  // triggers no repaint.
  if (!ClipToAncestors(rc, false)) {
    return;
  }
  if (host != nullptr) {
    host->Invalidate(rc);
  }
}

void CControlUI::RequestLayout() {
  // A hidden control is not marked as pending layout and does not ask the host for an update.
  if (!IsVisible()) {
    return;
  }
  layoutPending = true;
  Invalidate();
  if (host != nullptr) {
    host->NeedUpdate();
  }
}

void CControlUI::RequestParentLayout() {
  // The parent lays out its children, so the change is requested there; a root control lays itself
  // out.
  if (parent != nullptr) {
    parent->RequestLayout();
    parent->Invalidate();
  } else {
    RequestLayout();
  }
  // This asks even when RequestLayout above returned early because the control was hidden.
  if (host != nullptr) {
    host->NeedUpdate();
  }
}

bool CControlUI::IsLayoutPending() const {
  return layoutPending;
}

bool CControlUI::ClipToAncestors(CUIRect& dirty, bool stopAtHidden) const {
  // Walks from the parent up to the root. A dirty rectangle of (0,0,100,100) inside a parent at
  // (50,50,200,200) becomes (50,50,100,100); disjoint rectangles give false.
  for (const CControlUI* ancestor = parent; ancestor != nullptr; ancestor = ancestor->Parent()) {
    if (stopAtHidden && !ancestor->IsVisible()) {
      return false;
    }
    const CUIRect ancestorRect = ancestor->PixelRect();
    RECT clipped;
    if (!IntersectRect(&clipped, &dirty, &ancestorRect)) {
      return false;
    }
    dirty = clipped;
  }
  return true;
}

CUIString CControlUI::VirtualWindow() const {
  // An empty name falls back to the nearest ancestor that has one; if none does, the result is
  // empty.
  if (!virtualWindow.IsEmpty()) {
    return virtualWindow;
  }
  if (parent != nullptr) {
    return parent->VirtualWindow();
  }
  return CUIString();
}

void CControlUI::SetVirtualWindow(const wchar_t* windowName) {
  virtualWindow = windowName;
  // Any call, even one with an empty name, turns on the host's use of virtual windows.
  if (host != nullptr) {
    host->SetUseVirtualWindow(true);
  }
}

void CControlUI::SetBackgroundColor(DWORD color) {
  ChangeAndInvalidate(backgroundColor, color);
}

void CControlUI::SetBackgroundColor2(DWORD color) {
  ChangeAndInvalidate(backgroundColor2, color);
}

void CControlUI::SetBackgroundColor3(DWORD color) {
  ChangeAndInvalidate(backgroundColor3, color);
}

void CControlUI::SetBorderColor(DWORD color) {
  ChangeAndInvalidate(borderColor, color);
}

void CControlUI::SetFocusBorderColor(DWORD color) {
  ChangeAndInvalidate(focusBorderColor, color);
}

void CControlUI::SetFocusCueColor(DWORD color) {
  ChangeAndInvalidate(focusCueColor, color);
}

void CControlUI::SetColorHsl(bool hsl) {
  ChangeAndInvalidate(colorHsl, hsl);
}

void CControlUI::SetBorderSize(int size) {
  borderSize = CUIRect(size, size, size, size);
  Invalidate();
}

void CControlUI::SetBorderSize(const CUIRect& sizes) {
  borderSize = sizes;
  Invalidate();
}

void CControlUI::SetBorderStyle(int style) {
  borderStyle = style;
  Invalidate();
}

void CControlUI::SetBorderRound(int cx, int cy) {
  borderRound = CUISize(cx, cy);
  Invalidate();
}

void CControlUI::SetBackgroundImage(const wchar_t* imageText) {
  const wchar_t* newText = imageText != nullptr ? imageText : L"";
  // A return happens only when an image is loaded and the text is unchanged; the same text with no
  // image loaded tries the load again.
  if (backgroundImage.image != nullptr && backgroundImage.attributeText == newText) {
    return;
  }
  backgroundImage.SetAttributeText(newText);
  // A null device context makes this a load only, so the image size is known before anything is
  // drawn.
  DrawImageSpec(nullptr, backgroundImage);
  // A floating control that has no fixed size takes its size from the background image.
  if (floating && fixedSize.cx == 0 && fixedSize.cy == 0 && backgroundImage.image != nullptr) {
    fixedSize.cx = backgroundImage.image->width;
    fixedSize.cy = backgroundImage.image->height;
  }
  Invalidate();
}

void CControlUI::SetForegroundImage(const wchar_t* imageText) {
  const wchar_t* newText = imageText != nullptr ? imageText : L"";
  if (foregroundImage.image != nullptr && foregroundImage.attributeText == newText) {
    return;
  }
  // Unlike the background, the foreground image is not loaded here.
  foregroundImage.SetAttributeText(newText);
  Invalidate();
}

bool CControlUI::DrawImageSpec(HDC hdc, ImageDrawSpec& spec) {
  return CRenderer::DrawImageSpec(hdc, host, itemRect, paintRect, spec);
}

DWORD CControlUI::AdjustedColor(DWORD color) const {
  if (!colorHsl) {
    return color;
  }
  // These defaults mean "unchanged"; CPaintHost::Hsl may overwrite them with the host's shift.
  short hue = 180;
  short saturation = 100;
  short lightness = 100;
  CPaintHost::Hsl(&hue, &saturation, &lightness);
  return AdjustColorHsl(color, hue, saturation, lightness);
}

DWORD CControlUI::AdjustColorHsl(DWORD color, int hue, int saturation, int lightness) {
  // 180/100/100 is the identity shift and skips the conversion entirely.
  if (hue == 180 && saturation == 100 && lightness == 100) {
    return color;
  }
  float h = 0.0f;
  float s = 0.0f;
  float l = 0.0f;
  CRenderer::RgbToHsl(color, &h, &s, &l);
  // A hue setting of 90 moves h by -90, so h = 30 becomes -60 and wraps to 300. A saturation of 50
  // then halves s.
  h += static_cast<float>(hue - 180);
  if (h <= 0.0f) {
    h += 360.0f;
  }
  s *= static_cast<float>(saturation) / 100.0f;
  l *= static_cast<float>(lightness) / 100.0f;
  DWORD result = color;
  CRenderer::HslToRgb(&result, h, s, l);
  return result;
}

void CControlUI::AddCustomAttribute(const wchar_t* attr, const wchar_t* value) {
  // An empty or null name or value is ignored.
  if (attr == nullptr || *attr == L'\0' || value == nullptr || *value == L'\0') {
    return;
  }
  CUIString* copy = new CUIString(value);
  // A name that is already present keeps its first value, and the new copy is freed.
  if (customAttributes.Find(attr) != nullptr) {
    delete copy;  // the first definition wins
    return;
  }
  // If the insert fails, the copy is freed, so no value is left without an owner.
  if (!customAttributes.Insert(attr, copy)) {
    delete copy;
  }
}

const wchar_t* CControlUI::GetCustomAttribute(const wchar_t* attr) {
  if (attr == nullptr || *attr == L'\0') {
    return nullptr;
  }
  const CUIString* value = static_cast<CUIString*>(customAttributes.Find(attr));
  // The pointer refers to the control's own copy; it stays valid until the attribute is removed or
  // the control is destroyed.
  return value != nullptr ? value->GetData() : nullptr;
}

bool CControlUI::RemoveCustomAttribute(const wchar_t* attr) {
  if (attr == nullptr || *attr == L'\0') {
    return false;
  }
  CUIString* value = static_cast<CUIString*>(customAttributes.Find(attr));
  if (value == nullptr) {
    return false;
  }
  // The heap copy is freed before its key is removed, because the map holds only the pointer.
  delete value;
  return customAttributes.Remove(attr);
}

void CControlUI::RemoveAllCustomAttributes() {
  // Every value copy is freed by walking the keys by index before the map itself is reset.
  for (int i = 0; i < customAttributes.GetSize(); ++i) {
    const wchar_t* key = customAttributes.GetAt(i);
    if (key != nullptr) {
      delete static_cast<CUIString*>(customAttributes.Find(key, false));
    }
  }
  customAttributes.Resize(CUIStringMap::kDefaultBuckets);
}

}  // namespace SkinUI
