/*
 * Applies window-element attributes written as text to the host and sets up layered rendering.
 * SetWindowAttribute parses each value with small readers for number lists, leading decimals, hex
 * colours and "true", calls the matching setter, and stores unknown names as custom text
 * attributes. Layered mode switches WS_EX_LAYERED and a repaint timer; the opacity and shadow
 * setters record the change, mark it dirty and invalidate.
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "ui/core/ControlUI.h"
#include "ui/core/PaintHost.h"
#include "ui/core/Renderer.h"

namespace SkinUI {

namespace {

// Id of the 10 ms repaint timer SetLayered starts and kills; StartTimer's ids stay below 255 and
// cannot clash with it.
const UINT_PTR kLayeredRepaintTimer = 0x2000;

typedef BOOL(WINAPI* UpdateLayeredWindowProc)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                              DWORD);
typedef BOOL(WINAPI* SetLayeredWindowAttributesProc)(HWND, COLORREF, BYTE, DWORD);

SIZE ReadPair(const wchar_t* value) {
  LONG v[2];
  ParseNumberList(value, v, 2);
  SIZE size = {v[0], v[1]};
  return size;
}

RECT ReadRect(const wchar_t* value) {
  LONG v[4];
  ParseNumberList(value, v, 4);
  RECT rect = {v[0], v[1], v[2], v[3]};
  return rect;
}

// Leading decimal digits only; no number gives 0.
unsigned int ReadDecimal(const wchar_t* value) {
  // No overflow check: "128px" gives 128, and digits beyond the range wrap.
  unsigned int number = 0;
  for (const wchar_t* p = value; *p >= L'0' && *p <= L'9'; ++p) {
    number = number * 10 + static_cast<unsigned int>(*p - L'0');
  }
  return number;
}

// An optional '#' is skipped and the rest read as hexadecimal: "#FF0000FF" gives 0xFF0000FF, and
// text with no hex digit gives 0.
DWORD ReadColor(const wchar_t* value) {
  if (*value == L'#') {
    ++value;
  }
  return static_cast<DWORD>(wcstoul(value, nullptr, 16));
}

// Only "true" in any case counts; "1" or "yes" give false.
bool ReadBool(const wchar_t* value) {
  return _wcsicmp(value, L"true") == 0;
}

// Writes the style only when it changes and reports whether it did.
bool SetExtendedStyle(HWND window, LONG_PTR add, LONG_PTR remove) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  const LONG_PTR changed = (style | add) & ~remove;
  if (changed != style) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, changed);
    return true;
  }
  return false;
}

}  // namespace

// ---- Window element attributes ----

void CPaintHost::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
  // Null name or value is ignored.
  if (name == nullptr || value == nullptr) {
    return;
  }
  // Three names are matched only in lower case; written otherwise they are custom attributes.
  if (_wcsicmp(name, L"size") == 0) {
    m_initialSize = ReadPair(value);
    // The size reaches the window only while no root exists; otherwise it is just stored.
    if (m_window != nullptr && m_root == nullptr) {
      SetWindowPos(m_window, nullptr, 0, 0, m_initialSize.cx, m_initialSize.cy,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
  } else if (_wcsicmp(name, L"sizebox") == 0) {
    m_sizeBox = ReadRect(value);
  } else if (_wcsicmp(name, L"caption") == 0) {
    m_captionRect = ReadRect(value);
  } else if (_wcsicmp(name, L"roundcorner") == 0) {
    m_roundCorner = ReadPair(value);
  } else if (_wcsicmp(name, L"mininfo") == 0) {
    m_minTrackSize = ReadPair(value);
  } else if (_wcsicmp(name, L"maxinfo") == 0) {
    m_maxTrackSize = ReadPair(value);
  } else if (_wcsicmp(name, L"showdirty") == 0) {
    m_showDirty = ReadBool(value);
  } else if (wcscmp(name, L"noactivate") == 0) {
    m_noActivate = ReadBool(value);
  } else if (_wcsicmp(name, L"opacity") == 0) {
    // Only the low byte is kept: "300" gives 300 & 0xFF = 44.
    SetOpacity(static_cast<BYTE>(ReadDecimal(value) & 0xFF));
  } else if (wcscmp(name, L"layeredopacity") == 0) {
    SetLayeredOpacity(static_cast<BYTE>(ReadDecimal(value) & 0xFF));
  } else if (wcscmp(name, L"layeredimage") == 0) {
    SetLayeredImage(value);
  } else if (_wcsicmp(name, L"nolayeredpadding") == 0) {
    SetLayeredPadding(ReadRect(value));
  } else if (_wcsicmp(name, L"shadowsize") == 0) {
    SetShadowSize(static_cast<int>(ReadDecimal(value)));
  } else if (_wcsicmp(name, L"shadowcolor") == 0) {
    SetShadowColor(ReadColor(value));
  } else if (_wcsicmp(name, L"shadowfocusscales") == 0) {
    SetShadowFocusScale(static_cast<float>(wcstod(value, nullptr)));
  } else if (_wcsicmp(name, L"disabledfontcolor") == 0) {
    SetDefaultDisabledColor(ReadColor(value), false);
  } else if (_wcsicmp(name, L"defaultfontcolor") == 0) {
    SetDefaultFontColor(ReadColor(value), false);
  } else if (_wcsicmp(name, L"linkfontcolor") == 0) {
    SetDefaultLinkColor(ReadColor(value), false);
  } else if (_wcsicmp(name, L"linkhoverfontcolor") == 0) {
    SetDefaultLinkHoverColor(ReadColor(value), false);
  } else if (_wcsicmp(name, L"selectedcolor") == 0) {
    SetDefaultSelectedColor(ReadColor(value), false);
  } else {
    // Every unmatched name lands here, including the case-sensitive names written with capitals,
    // such as "NoActivate".
    AddWindowCustomAttribute(name, value);
  }
}

// Empty names and values are refused; the first value stored for a name wins and later ones return
// false. The map owns the copied string until RemoveAllWindowCustomAttributes frees it.
bool CPaintHost::AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value) {
  if (name == nullptr || value == nullptr || *name == L'\0' || *value == L'\0') {
    return false;
  }
  if (m_windowCustomAttributes.Find(name) != nullptr) {
    return false;
  }
  CUIString* copy = new CUIString(value);
  if (!m_windowCustomAttributes.Insert(name, copy)) {
    delete copy;
    return false;
  }
  return true;
}

const wchar_t* CPaintHost::WindowCustomAttribute(const wchar_t* name) {
  if (name == nullptr) {
    return nullptr;
  }
  const CUIString* value = static_cast<CUIString*>(m_windowCustomAttributes.Find(name));
  return value != nullptr ? value->GetData() : nullptr;
}

void CPaintHost::RemoveAllWindowCustomAttributes() {
  HostResources::RemoveAllTexts(m_windowCustomAttributes);
}

// A bottom of -1 is filled once with the window height, e.g. a window from 0 to 480 gives 480, and
// kept, so later resizes do not change it.
RECT CPaintHost::CaptionRect() {
  if (m_captionRect.bottom == -1 && m_window != nullptr) {
    RECT window;
    if (GetWindowRect(m_window, &window)) {
      m_captionRect.bottom = window.bottom - window.top;
    }
  }
  return m_captionRect;
}

// ---- Layered rendering settings ----

void CPaintHost::SetLayered(bool on) {
  // Does nothing without a window, when the mode is unchanged, or for child windows.
  if (m_window == nullptr || on == m_layered || (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_CHILD) != 0) {
    return;
  }
  // Looked up once per process and kept; when the export is missing the mode is never changed.
  static UpdateLayeredWindowProc updateLayeredWindow = reinterpret_cast<UpdateLayeredWindowProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "UpdateLayeredWindow")));
  if (updateLayeredWindow == nullptr) {
    return;
  }
  if (on) {
    SetTimer(m_window, kLayeredRepaintTimer, 10, nullptr);
    SetExtendedStyle(m_window, WS_EX_LAYERED, 0);
  } else {
    KillTimer(m_window, kLayeredRepaintTimer);
    SetExtendedStyle(m_window, 0, WS_EX_LAYERED);
  }
  m_layered = on;
  m_layeredChanged = true;
  // The back buffer changes kind and the content moves inside the shadow ring.
  if (m_root != nullptr) {
    m_root->RequestLayout();
  }
  Invalidate();
}

// The opacity is stored even without a window. It applies constant alpha through
// SetLayeredWindowAttributes, which is looked up on every call, and clears m_layered.
void CPaintHost::SetOpacity(BYTE opacity) {
  m_opacity = opacity;
  if (m_window == nullptr) {
    return;
  }
  SetLayeredWindowAttributesProc setAttributes = reinterpret_cast<SetLayeredWindowAttributesProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "SetLayeredWindowAttributes")));
  if (setAttributes == nullptr) {
    return;
  }
  SetExtendedStyle(m_window, WS_EX_LAYERED, 0);
  setAttributes(m_window, 0, opacity, LWA_ALPHA);
  m_layered = false;
  InvalidateRect(m_window, nullptr, FALSE);
}

// Shares m_opacity with SetOpacity but leaves the window style alone; it only flags the layered
// state as changed and invalidates.
void CPaintHost::SetLayeredOpacity(BYTE opacity) {
  m_opacity = opacity;
  m_layeredChanged = true;
  Invalidate();
}

void CPaintHost::SetLayeredImage(const wchar_t* description) {
  // Layered mode is switched on before the image description is applied.
  SetLayered(true);
  // Not cleared first: once a load was tried, a later description is not loaded.
  m_layeredImage.attributeText = description != nullptr ? description : L"";
  const RECT none = {0, 0, 0, 0};
  CRenderer::DrawImageSpec(nullptr, this, none, none, m_layeredImage);
}

void CPaintHost::SetLayeredPadding(const RECT& padding) {
  m_layeredPadding = padding;
}

// Equal values return early, so setting the same shadow value again neither dirties nor repaints.
void CPaintHost::SetShadowSize(int size) {
  if (size == m_shadowSize) {
    return;
  }
  m_shadowSize = size;
  m_shadowDirty = true;
  Invalidate();
}

void CPaintHost::SetShadowColor(DWORD color) {
  if (color == m_shadowColor) {
    return;
  }
  m_shadowColor = color;
  m_shadowDirty = true;
  Invalidate();
}

void CPaintHost::SetShadowFocusScale(float scale) {
  if (scale == m_shadowFocusScale) {
    return;
  }
  m_shadowFocusScale = scale;
  m_shadowDirty = true;
  Invalidate();
}

}  // namespace SkinUI
