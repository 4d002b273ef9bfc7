#pragma once

// Controls layer (ui/controls): GDI+ text for the label and the button.

#include <windows.h>

namespace SkinUI {

class CPaintHost;

// The GDI+ objects every effect-text drawing starts from: a font made from the host's font,
// a graphics object on the device context and a string format from the DT_ flags. Owns them
// and releases them when it goes. Needs GDI+ started (the paint host does that).
class CEffectText {
public:
  CEffectText(HDC hdc, CPaintHost* host, int fontIndex, UINT textStyle, int renderingHint);
  CEffectText(const CEffectText&) = delete;
  CEffectText& operator=(const CEffectText&) = delete;
  ~CEffectText();

  bool IsReady() const { return m_font != nullptr && m_graphics != nullptr && m_format != nullptr; }
  void* Graphics() const { return m_graphics; }
  void* Format() const { return m_format; }

  // Draws `text` with `brush` (a GpBrush*) in the rectangle, on `graphics` (a GpGraphics*;
  // null: the device context's).
  void Draw(const wchar_t* text, void* brush, float x, float y, float width, float height,
            void* graphics = nullptr) const;

private:
  void* m_font = nullptr;      // GpFont*
  void* m_graphics = nullptr;  // GpGraphics*
  void* m_format = nullptr;    // GpStringFormat*
};

}  // namespace SkinUI
