// The Window element's attributes, and the layered settings among them, which the host's
// CPaintSurface keeps.
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <cmath>

#include "ui/base/AttributeValues.h"
#include "ui/render/Renderer.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {


// ---- Window element attributes ----

void CPaintHost::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
  // Either argument null drops the call with nothing stored, not even as a custom attribute.
  if (name == nullptr || value == nullptr) {
    return;
  }
  // Three names are matched only in lower case; written otherwise they are custom attributes.
  if (_wcsicmp(name, L"size") == 0) {
    m_initialSize = ParseSize(value);
    // The window is resized at once only while no root control exists yet. Later, the stored size
    // is all that changes.
    if (m_window != nullptr && m_root == nullptr) {
      const SIZE size = ToPixels(m_initialSize);
      SetWindowPos(m_window, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
  } else if (_wcsicmp(name, L"sizebox") == 0) {
    m_sizeBox = ParseRect(value);
  } else if (_wcsicmp(name, L"caption") == 0) {
    m_captionRect = ParseRect(value);
  } else if (_wcsicmp(name, L"roundcorner") == 0) {
    m_roundCorner = ParseSize(value);
  } else if (_wcsicmp(name, L"mininfo") == 0) {
    m_minTrackSize = ParseSize(value);
  } else if (_wcsicmp(name, L"maxinfo") == 0) {
    m_maxTrackSize = ParseSize(value);
  } else if (_wcsicmp(name, L"showdirty") == 0) {
    m_showDirty = IsTrueNoCase(value);
  } else if (wcscmp(name, L"noactivate") == 0) {
    m_noActivate = IsTrueNoCase(value);
  } else if (_wcsicmp(name, L"opacity") == 0) {
    // The parsed number keeps only its low byte, so it wraps rather than clamps: "300" gives 300 &
    // 0xFF = 44.
    SetOpacity(static_cast<BYTE>(ParseLeadingDigits(value) & 0xFF));
  } else if (wcscmp(name, L"layeredopacity") == 0) {
    SetLayeredOpacity(static_cast<BYTE>(ParseLeadingDigits(value) & 0xFF));
  } else if (wcscmp(name, L"layeredimage") == 0) {
    SetLayeredImage(value);
  } else if (_wcsicmp(name, L"nolayeredpadding") == 0) {
    SetLayeredPadding(ParseRect(value));
  } else if (_wcsicmp(name, L"shadowsize") == 0) {
    SetShadowSize(static_cast<int>(ParseLeadingDigits(value)));
  } else if (_wcsicmp(name, L"shadowcolor") == 0) {
    SetShadowColor(ParseHexColor(value));
  } else if (_wcsicmp(name, L"shadowfocusscales") == 0) {
    SetShadowFocusScale(ParseFloat(value));
  } else if (_wcsicmp(name, L"disabledfontcolor") == 0) {
    SetDefaultDisabledColor(ParseHexColor(value), false);
  } else if (_wcsicmp(name, L"defaultfontcolor") == 0) {
    SetDefaultFontColor(ParseHexColor(value), false);
  } else if (_wcsicmp(name, L"linkfontcolor") == 0) {
    SetDefaultLinkColor(ParseHexColor(value), false);
  } else if (_wcsicmp(name, L"linkhoverfontcolor") == 0) {
    SetDefaultLinkHoverColor(ParseHexColor(value), false);
  } else if (_wcsicmp(name, L"selectedcolor") == 0) {
    SetDefaultSelectedColor(ParseHexColor(value), false);
  } else {
    // Any name not matched above, including the three case-sensitive ones written in another case,
    // lands here. A second value for a name already stored is dropped.
    AddWindowCustomAttribute(name, value);
  }
}

bool CPaintHost::AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value) {
  // An empty name or value is refused with false, the same as null.
  if (name == nullptr || value == nullptr || *name == L'\0' || *value == L'\0') {
    return false;
  }
  // The first value stored for a name wins; a duplicate returns false and leaves it unchanged.
  if (m_windowCustomAttributes.Find(name) != nullptr) {
    return false;
  }
  // On a successful Insert the map keeps the heap copy. When Insert fails, the copy is deleted
  // here so it is not lost.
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
  // The result points into the stored copy, not into a new string; null when the name is absent.
  const CUIString* value = static_cast<CUIString*>(m_windowCustomAttributes.Find(name));
  return value != nullptr ? value->GetData() : nullptr;
}

void CPaintHost::RemoveAllWindowCustomAttributes() {
  HostResources::RemoveAllTexts(m_windowCustomAttributes);
}

RECT CPaintHost::CaptionRect() {
  // A bottom of -1 means the caption reaches the window's full height. It is computed on first use
  // from the window rectangle, scaled from the window's DPI back to layout units, and cached in
  // the field. If GetWindowRect fails, it stays -1 and is tried again on the next call.
  if (m_captionRect.bottom == -1 && m_window != nullptr) {
    RECT window;
    if (GetWindowRect(m_window, &window)) {
      m_captionRect.bottom = ScaleFromDpi(window.bottom - window.top, m_dpi);
    }
  }
  return m_captionRect;
}

// ---- Layered rendering settings ----

void CPaintHost::SetLayered(bool on) {
  // The surface returns false when nothing changed, so an unchanged mode costs no layout or
  // repaint.
  if (!m_surface.SetLayered(on)) {
    return;
  }
  // The back buffer changes kind and the content moves inside the shadow ring.
  if (m_root != nullptr) {
    m_root->RequestLayout();
  }
  Invalidate();
}

void CPaintHost::SetOpacity(BYTE opacity) {
  // Read before the call, because the surface's SetOpacity turns per-pixel mode off itself.
  const bool wasLayered = m_surface.IsLayered();
  m_surface.SetOpacity(opacity);
  if (wasLayered && !m_surface.IsLayered() && m_root != nullptr) {
    // The content leaves the shadow ring.
    m_root->RequestLayout();
  }
}

void CPaintHost::SetLayeredOpacity(BYTE opacity) {
  // Only flags change in the surface; this repaint is what brings the new constant alpha to the
  // screen.
  m_surface.SetLayeredOpacity(opacity);
  Invalidate();
}

void CPaintHost::SetLayeredImage(const wchar_t* description) {
  // The image is only meaningful in per-pixel mode, so that mode is switched on first.
  SetLayered(true);
  // Not cleared first: once a load was tried, a later description is not loaded.
  ImageDrawSpec& image = m_surface.BackgroundImage();
  image.attributeText = description != nullptr ? description : L"";
  const RECT none = {0, 0, 0, 0};
  // With no DC and empty rectangles nothing is painted here. The call is made for its effect on
  // `image`, which FillLayeredBackground uses only once its image member is set.
  CRenderer::DrawImageSpec(nullptr, this, none, none, image);
}

void CPaintHost::SetShadowSize(int size) {
  // An unchanged size returns early, so no relayout happens.
  if (!m_surface.SetShadowSize(size)) {
    return;
  }
  // The content moves inside the new ring, onto a buffer without the old one.
  if (m_root != nullptr) {
    m_root->RequestLayout();
  }
  Invalidate();
}

void CPaintHost::SetShadowColor(DWORD color) {
  // A colour does not move content, so only a repaint is needed, with no layout.
  if (m_surface.SetShadowColor(color)) {
    Invalidate();
  }
}

void CPaintHost::SetShadowFocusScale(float scale) {
  // The gradient's focus needs a number.
  if (!std::isfinite(scale)) {
    return;
  }
  if (m_surface.SetShadowFocusScale(scale)) {
    Invalidate();
  }
}

}  // namespace SkinUI
