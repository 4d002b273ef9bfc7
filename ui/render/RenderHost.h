#pragma once

// SkinUI render (ui/render): what the renderer and the text layout ask of the host they paint
// for. The paint host (ui/window/PaintHost.h) is the one implementation; the renderer keeps
// no host beyond one call and never deletes one.

#include <windows.h>

namespace SkinUI {

struct FontData;
struct ImageData;

class IRenderHostUI {
public:
  // Records are measured on demand; unregistered ids and handles give the default font's record.
  virtual FontData* FontInfo(int id) = 0;
  virtual FontData* FontInfo(HFONT font) = 0;
  // A registered font with exactly these properties, or null.
  virtual HFONT FindFont(const wchar_t* face, int size, bool bold, bool underline, bool italic,
                         bool strikeout) = 0;
  // Null when the font cannot be created; a font already registered under `id` is replaced.
  virtual HFONT AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic,
                        bool strikeout, bool shared) = 0;
  // The registered image, loaded and registered on first use; null when it cannot be loaded.
  virtual ImageData* FindImageOrLoad(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl) = 0;
  // Colours are 0xAARRGGBB.
  virtual DWORD DefaultLinkColor() const = 0;
  virtual DWORD DefaultLinkHoverColor() const = 0;
  virtual DWORD DefaultSelectedColor() const = 0;
  // Last mouse position seen, in client coordinates; (-1, -1) before any.
  virtual POINT MousePosition() const = 0;
  // The window's DPI: 96 draws layout units as pixels, 192 twice as large.
  virtual UINT Dpi() const = 0;
  // What `image` (registered as `name`) is drawn as at the host's DPI: itself at 96, else an
  // image at the scale of the DPI, made from the nearest variant at or above it (name@2x.png,
  // name@1.5x.png) or from `image` itself. Owned by the host, kept until its DPI changes.
  virtual ImageData* ImageAtDpi(const wchar_t* name, ImageData* image) = 0;

protected:
  ~IRenderHostUI() {}
};

}  // namespace SkinUI
