// Display scale: the window's DPI, the images drawn at it, and a change of DPI (WM_DPICHANGED).
// The fonts at the DPI are made with the other fonts (PaintHostResources.cpp).
#include <wchar.h>

#include <new>

#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

// One registered image as drawn at the host's DPI. `scaled` is owned (null when no image could
// be made: the registered one is drawn then); `base` is the registered record it was made for.
struct DpiImage {
  const ImageData* base = nullptr;
  ImageData* scaled = nullptr;
};

namespace {

// Variants an archive or folder may hold beside name.png, by their scale in hundredths.
struct Variant {
  int percent;
  const wchar_t* suffix;
};
const Variant kVariants[] = {{150, L"@1.5x"}, {200, L"@2x"}};

// "img/close.png" with "@2x" becomes "img/close@2x.png"; a name without extension gets it at
// the end.
CUIString VariantName(const wchar_t* name, const wchar_t* suffix) {
  const wchar_t* dot = wcsrchr(name, L'.');
  const wchar_t* slash = wcsrchr(name, L'/');
  const wchar_t* backslash = wcsrchr(name, L'\\');
  if (backslash != nullptr && (slash == nullptr || backslash > slash)) {
    slash = backslash;
  }
  if (dot == nullptr || (slash != nullptr && dot < slash)) {
    return CUIString(name) + suffix;
  }
  CUIString result(name, static_cast<int>(dot - name));
  result += suffix;
  result += dot;
  return result;
}

typedef UINT(WINAPI* GetDpiForWindowProc)(HWND);

// user32 is mapped into every GUI process; the entry exists from Windows 10 1607 on.
GetDpiForWindowProc DpiForWindowEntry() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 != nullptr ? reinterpret_cast<GetDpiForWindowProc>(
                                 reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                           : nullptr;
}

}  // namespace

UINT CPaintHost::ReadWindowDpi() const {
  UINT dpi = 0;
  if (m_window != nullptr) {
    static const GetDpiForWindowProc entry = DpiForWindowEntry();
    if (entry != nullptr) {
      dpi = entry(m_window);
    }
  }
  if (dpi == 0 && m_paintDC != nullptr) {
    const int logPixels = GetDeviceCaps(m_paintDC, LOGPIXELSX);
    dpi = logPixels > 0 ? static_cast<UINT>(logPixels) : 0;
  }
  return dpi != 0 ? dpi : kLogicalDpi;
}

ImageData* CPaintHost::ImageAtDpi(const wchar_t* name, ImageData* image) {
  if (image == nullptr || m_dpi == kLogicalDpi || name == nullptr || *name == L'\0') {
    return image;
  }
  DpiImage* entry = static_cast<DpiImage*>(m_dpiImages.Find(name));
  if (entry != nullptr && entry->base == image) {
    return entry->scaled != nullptr ? entry->scaled : image;
  }
  if (entry == nullptr) {
    entry = new (std::nothrow) DpiImage;
    if (entry == nullptr) {
      return image;
    }
    if (!m_dpiImages.Insert(name, entry)) {
      delete entry;
      return image;
    }
  }
  // The registered image was replaced since: start again.
  CRenderer::FreeImageData(entry->scaled, true);
  entry->scaled = nullptr;
  entry->base = image;

  const int width = ToPixels(image->width);
  const int height = ToPixels(image->height);
  // The nearest variant at or above the scale; images of a resource type, colours and images
  // recoloured by HSL have none.
  ImageData* variant = nullptr;
  if (image->resourceType.IsEmpty() && !image->useHsl) {
    const int percent = static_cast<int>(m_dpi * 100 / kLogicalDpi);
    for (const Variant& v : kVariants) {
      if (v.percent < percent) {
        continue;
      }
      variant = CRenderer::LoadImageData(VariantName(name, v.suffix), nullptr, image->mask);
      if (variant != nullptr) {
        break;
      }
    }
  }
  if (variant != nullptr && variant->width == width && variant->height == height) {
    entry->scaled = variant;
  } else {
    entry->scaled = CRenderer::ScaleImage(variant != nullptr ? variant : image, width, height);
    CRenderer::FreeImageData(variant, true);
  }
  return entry->scaled != nullptr ? entry->scaled : image;
}

void CPaintHost::ReleaseDpiImages() {
  for (int i = 0; i < m_dpiImages.GetSize(); ++i) {
    const wchar_t* key = m_dpiImages.GetAt(i);
    DpiImage* entry = key != nullptr ? static_cast<DpiImage*>(m_dpiImages.Find(key)) : nullptr;
    if (entry != nullptr) {
      CRenderer::FreeImageData(entry->scaled, true);
      delete entry;
    }
  }
  m_dpiImages.RemoveAll();
}

void CPaintHost::ChangeDpi(UINT dpi, const RECT* suggested) {
  if (dpi != 0 && dpi != m_dpi) {
    m_dpi = dpi;
    m_surface.SetDpi(dpi);
    ReleaseDpiFonts();
    ReleaseDpiImages();
    // Every pixel rectangle comes from the layout: lay the whole tree out again, onto new
    // buffers, with the shadow drawn again at its new width.
    m_surface.ReleaseBuffers();
    m_surface.SetShadowDirty(m_surface.IsLayered());
    if (m_root != nullptr) {
      m_root->RequestLayout();
    }
    NeedUpdate();
    m_input.DestroyToolTip();
  }
  if (suggested != nullptr && m_window != nullptr) {
    SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Invalidate();
}

}  // namespace SkinUI
