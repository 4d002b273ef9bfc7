#pragma once

// Controls layer (ui/controls): GDI+ text for the label and the button.

#include <windows.h>

namespace SkinUI {

class CPaintHost;

// The GDI+ objects a control's effect text keeps from one paint to the next: the font made from
// the host's font (or the device context's), the string format of the DT_ flags and the
// line-gradient brushes. Each is made on first use and made again when what it was made from
// changes, so a paint draws with exactly the objects a fresh one would make. Owns them; Release
// and the destructor free them. While it holds any, it holds a GDI+ start-up of its own (GDI+
// counts them), so a control kept alive after its host is gone still frees them before GDI+
// shuts down.
class CEffectTextCache {
public:
  // The brushes kept, one per use.
  enum BrushSlot { TextBrush, ShadowBrush, StrokeBrush, BrushSlots };

  CEffectTextCache() = default;
  CEffectTextCache(const CEffectTextCache&) = delete;
  CEffectTextCache& operator=(const CEffectTextCache&) = delete;
  ~CEffectTextCache() { Release(); }

  void Release();

  // True while it holds a GDI+ start-up of its own (between its first object and Release).
  bool KeepsGdiplusStarted() const { return m_gdiplusToken != 0; }

  // The GpFont* for `fontIndex` of `host` (its LOGFONTW through GdipCreateFontFromLogfontW), or
  // for the device context's current font when the host has none; null when GDI+ fails.
  void* Font(HDC hdc, CPaintHost* host, int fontIndex);
  // The GpStringFormat* for `textStyle`: line alignment, alignment and no-wrap.
  void* Format(UINT textStyle);
  // The GpLineGradient* from (angle, 0) to (0, length), `from` to `to`, tiled.
  void* Gradient(BrushSlot slot, int angle, int length, DWORD from, DWORD to);

private:
  struct FontKey {
    bool fromDC;
    LOGFONTW logFont;
  };
  struct GradientKey {
    int angle;
    int length;
    DWORD from;
    DWORD to;
  };

  // Starts GDI+ for this cache when it has not yet; false when GDI+ cannot start.
  bool StartGdiplusOnce();

  ULONG_PTR m_gdiplusToken = 0;  // our GDI+ start-up, ended by Release
  void* m_font = nullptr;  // GpFont*, made from m_fontKey
  FontKey m_fontKey = {};
  bool m_fontKnown = false;  // m_fontKey could be read: the font may serve later paints
  void* m_format = nullptr;  // GpStringFormat*, made from m_formatStyle
  UINT m_formatStyle = 0;
  void* m_brushes[BrushSlots] = {};  // GpLineGradient*, made from m_brushKeys
  GradientKey m_brushKeys[BrushSlots] = {};
};

// One paint's effect text: the cache's font and format and a graphics object on the device
// context (made per paint: it takes the context's clipping when made). Owns the graphics
// object only. Needs GDI+ started (the paint host does that).
class CEffectText {
public:
  CEffectText(HDC hdc, CEffectTextCache& cache, CPaintHost* host, int fontIndex, UINT textStyle,
              int renderingHint);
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
  void* m_font = nullptr;      // GpFont*, the cache's
  void* m_graphics = nullptr;  // GpGraphics*, owned
  void* m_format = nullptr;    // GpStringFormat*, the cache's
};

}  // namespace SkinUI
