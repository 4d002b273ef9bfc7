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

protected:
  ~IRenderHostUI() {}
};

}  // namespace SkinUI
